/*
 * Judges each completed load of the start address and, after a failure, shows a notice and arms a
 * one-shot timer for the next load. Control runs in a circle: isStartPageShown plans a try,
 * tryAgain loads the page, and its completion must lead the caller back to isStartPageShown. The
 * pending flag lets one try count as one failure at most, and stop ends the circle.
 */
#include "StartPageWatch.h"

#include "BrowserDocument.h"
#include "Pacing.h"
#include "PortalBrowsersUi.h"
#include "PortalPage.h"
#include "StartPageCheck.h"

#include <QDateTime>
#include <QUrl>

using namespace Qt::StringLiterals;

StartPageWatch::StartPageWatch(PortalPage* mainPage, const QString& startAddress, PortalBrowsersUi& ui,
                               const Pacing& pacing, QObject* parent)
    : QObject(parent), m_mainPage(mainPage), m_startAddress(startAddress), m_ui(ui),
      m_schedule(RetrySchedule::forStartPage(pacing))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &StartPageWatch::tryAgain);
}

bool StartPageWatch::isStartPageShown()
{
    if (!m_mainPage)
        return false;
    // Describes the load whose documentComplete is being handled, so call this from that handler.
    const PortalPage::LoadEnd& end = m_mainPage->completedLoad();
    StartPageCheck::Load load{end.ok, end.errorDomain, end.errorCode, false};
    // The engine's error page and a busy page hold no login script; asked only of a page that loaded.
    if (end.ok)
        load.loginScript = BrowserDocument::evaluate(m_mainPage, u"typeof openLoginPopup === 'function'"_s, false)
                               .value_or(false)
                               .toBool();
    const StartPageCheck::Verdict verdict = StartPageCheck::decide(load);
    if (verdict.isStartPage()) {
        stop();
        return true;
    }
    // A second report of the same failure finds the flag cleared and leaves the running timer and
    // the failure count alone.
    if (m_tryPending) {
        m_tryPending = false;
        const int pause = m_schedule.pauseMs(++m_failures);
        m_retry.start(pause);
        tellUnreachable(StartPageCheck::reasonText(verdict), pause);
    }
    return false;
}

void StartPageWatch::tellUnreachable(const QString& reason, int pauseMs)
{
    // Rounded up to whole seconds: 1500 ms is told as 2, 5000 ms as 5.
    const int seconds = (pauseMs + 999) / 1000;
    const QString at = QDateTime::currentDateTime().addMSecs(pauseMs).toString(u"HH:mm:ss"_s);
    m_ui.showPortalNotice(
        u"E-Beyanname portalına şu anda ulaşılamıyor: "_s + reason + u". "_s +
        u"%1 saniye sonra (saat %2) yeniden denenecek; hemen denemek için yenile düğmesine basın."_s.arg(seconds).arg(
            at));
    // No portal page is shown, so no padlock closed.
    m_ui.showSecureState(PortalBrowsersUi::Browser::Main, false);
    m_ui.setMainTabVisible(true);
    m_ui.bringMainTabToFront();
}

void StartPageWatch::stop()
{
    m_retry.stop();
    // Armed again, so the next failed load of the start address opens a new series with failure 1.
    m_tryPending = true;
    m_failures = 0;
    m_ui.hidePortalNotice();
}

bool StartPageWatch::tryNowIfWaiting()
{
    if (!m_retry.isActive())
        return false;
    // Without this the planned try would still fire and load the page a second time.
    m_retry.stop();
    tryAgain();
    return true;
}

void StartPageWatch::tryAgain()
{
    m_tryPending = true;
    if (m_mainPage)
        m_mainPage->load(QUrl(m_startAddress));
}

#include "PortalBrowsers.h"

#include "AppError.h"
#include "AppState.h"
#include "BrowserDocument.h"
#include "ExLib.h"
#include "InstallSettings.h"
#include "OpenSessionCloser.h"
#include "Pacing.h"
#include "PortalDocumentPage.h"
#include "PortalPage.h"
#include "PortalProfile.h"
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"
#include "StartPageWatch.h"
#include "UserMessages.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// The interface, state, messages, pacing and lifetime are held by reference and must outlive this
// object. The host and CA file are copied out of the settings.
PortalBrowsers::PortalBrowsers(const Views& views, PortalBrowsersUi& ui, AppState& state,
                               const InstallSettings& settings, UserMessages& messages, const Pacing& pacing,
                               ProcessLifetime& lifetime, QObject* parent)
    : QObject(parent), m_views(views), m_ui(ui), m_state(state), m_messages(messages), m_pacing(pacing),
      m_lifetime(lifetime), m_extraCaFile(settings.extraCaFile), m_addresses(settings.portalHost), m_login(m_addresses),
      m_profile(new PortalProfile(settings.extraCaFile, this)), m_restart([&lifetime] { lifetime.restart(); })
{
    // Each page belongs to its view, so the views take their pages along before the profile goes.
    m_mainPage = new PortalPage(*m_profile, views.main);
    m_popupPage = new PortalPage(*m_profile, views.popup);
    m_downloadPage = new PortalPage(*m_profile, views.download);
    views.main->setPage(m_mainPage);
    views.popup->setPage(m_popupPage);
    views.download->setPage(m_downloadPage);
    // Windows opened by the main page land in the pop-up page, and those opened by the pop-up land
    // in the download page.
    m_mainPage->setNewWindowTarget(m_popupPage);
    m_popupPage->setNewWindowTarget(m_downloadPage);
    m_startPage = new StartPageWatch(m_mainPage, m_addresses.StartPage(), ui, pacing, this);

    connect(m_mainPage, &PortalPage::beforeNavigate, this, [this](const QUrl& url, bool*) { mainPageNavigates(url); });
    connect(m_popupPage, &PortalPage::beforeNavigate, this,
            [this](const QUrl& url, bool*) { popupPageNavigates(url); });
    // The window is already routed into the pop-up page by the time this runs; the rest waits and
    // runs scripts, which the engine only allows once its own call has returned.
    connect(m_mainPage, &PortalPage::newWindowRequested, this, &PortalBrowsers::mainPageOpensWindow,
            Qt::QueuedConnection);
    connect(m_popupPage, &QWebEnginePage::windowCloseRequested, this, &PortalBrowsers::popupPageCloses,
            Qt::QueuedConnection);
    connect(m_mainPage, &PortalPage::documentComplete, this, &PortalBrowsers::mainPageLoaded);
    connect(m_popupPage, &PortalPage::documentComplete, this, &PortalBrowsers::popupPageLoaded);
}

void PortalBrowsers::openAddress(Browser browser, const QString& typed)
{
    QWebEngineView* view = browser == Browser::Main ? m_views.main : m_views.popup;
    view->setUrl(QUrl::fromUserInput(TrimBlanks(typed)));
}

void PortalBrowsers::reloadMainPage()
{
    // While the start page waits for its next try, that try is brought forward; a plain reload
    // happens only when none is waiting.
    if (!m_startPage->tryNowIfWaiting())
        m_views.main->reload();
}

void PortalBrowsers::showAddress(Browser browser, const QUrl& url)
{
    const QString address = url.toString();
    m_ui.showAddress(browser, u' ' + address);
    m_ui.showSecureState(browser, address.toLower().contains(u"https://"_s));
}

void PortalBrowsers::mainPageNavigates(const QUrl& url)
{
    showAddress(Browser::Main, url);
}

void PortalBrowsers::popupPageNavigates(const QUrl& url)
{
    // The token is taken before the address is shown, as the navigation starts, without waiting
    // for the page to load.
    m_login.CaptureToken(PortalAddresses::AddressText(url), m_state.SessionToken);
    showAddress(Browser::Popup, url);
}

void PortalBrowsers::mainPageOpensWindow()
{
    // Without waiting, so this returns at once and the logout request runs on its worker during
    // the settle pause.
    EBeyanname_AcikOturumKapat(false, m_ui.credentials().userCode);
    // The pause runs on a timer, not as a nested wait: the start page's handler is still waiting for
    // the answer of the script that opened the window, and a wait nested on top of it would hold
    // that handler, and the pop-up page it brings to the front, until the pause is over.
    QTimer::singleShot(m_pacing.newWindowSettle, this, &PortalBrowsers::showOpenedWindow);
}

void PortalBrowsers::showOpenedWindow()
{
    m_ui.clearList();
    m_ui.setPopupTabVisible(true);
    m_ui.bringPopupTabToFront();
}

void PortalBrowsers::popupPageCloses()
{
    // The pop-up page stays; only its work area is given up.
    m_state.SessionToken.clear();
    m_state.StoredListHtml.clear();
    // Unloads the portal's page, so the pop-up view can be used again for a later window.
    m_views.popup->setUrl(QUrl(u"about:blank"_s));
    m_ui.setPopupTabVisible(false);
    m_ui.setMainTabVisible(true);
    m_ui.bringMainTabToFront();
    m_ui.setListTabVisible(false);
    m_ui.setControllerTimerActive(false);
    // Without this check, a pop-up closed during shutdown would start the program again.
    if (!m_state.AppClosing && !m_lifetime.terminationRequested())
        m_restart();
}

void PortalBrowsers::offerNewLogin()
{
    // A session that ended by its documents' answers leaves the list page of the ended session behind,
    // whose every link the portal now refuses.
    if (!m_login.IsLoginPage(PortalAddresses::AddressText(m_views.popup->url())))
        m_views.popup->setUrl(QUrl(m_addresses.LoginPage()));
    m_ui.bringPopupTabToFront();
}

void PortalBrowsers::switchToPopupPage()
{
    m_ui.setPopupTabVisible(true);
    m_ui.bringPopupTabToFront();
    m_ui.setMainTabVisible(false);
}

void PortalBrowsers::mainPageLoaded(const QUrl& url)
{
    // Any other page in the main view ends the watch, so no later try pulls the user back to the
    // start page.
    if (!m_login.IsStartPage(PortalAddresses::AddressText(url))) {
        m_startPage->stop();
        return;
    }
    // A matching address is not enough: the watch must also confirm that the start page itself is
    // shown.
    if (!m_startPage->isStartPageShown())
        return;
    PortalLogin::OpenLoginWindow(m_mainPage, m_messages);
    switchToPopupPage();
    // The controller timer starts here and is stopped again in popupPageCloses.
    m_ui.setControllerTimerActive(true);
    emit startPageLoaded();
}

void PortalBrowsers::popupPageLoaded(const QUrl& url)
{
    const bool loginPage = m_login.IsLoginPage(PortalAddresses::AddressText(url));
    // Sent before the form is filled, so listeners hear of the login page even when filling fails
    // or has to wait.
    if (loginPage)
        emit popupReachedLoginPage();
    const bool filled = fillLoginForm(url);
    // Set anew on every load, so a pop-up that has moved on from the login page is not filled
    // later. It stays false when the form was filled or no credentials are coming.
    m_loginFormWaiting = loginPage && !filled && m_ui.credentialsComing();
}

void PortalBrowsers::fillWaitingLoginForm()
{
    if (!m_loginFormWaiting || m_ui.credentialsComing() || !m_popupPage)
        return;
    // Cleared before filling, so a second call arriving meanwhile does nothing.
    m_loginFormWaiting = false;
    fillLoginForm(m_popupPage->url());
}

// True once the form is filled. An AppError is shown to the user here and becomes false, so it
// does not escape into the signal handlers.
bool PortalBrowsers::fillLoginForm(const QUrl& url)
{
    try {
        PortalDocumentPage page(m_popupPage, m_messages, m_pacing);
        const PortalBrowsersUi::Credentials typed = m_ui.credentials();
        if (!m_login.FillLoginForm(page, PortalAddresses::AddressText(url), typed.userCode, typed.password, typed.pin))
            return false;
        emit loginFormFilled();
        return true;
    } catch (const AppError& error) {
        m_messages.showMessage(error.text());
        return false;
    }
}

bool PortalBrowsers::loginFormWillBeFilled() const
{
    const PortalBrowsersUi::Credentials typed = m_ui.credentials();
    // With a user code typed and the password still coming from the keyring this is already true;
    // with a blank code it is not, since the keyring brings just the password and PIN.
    return PortalLogin::HasCredentials(typed.userCode, typed.password, typed.pin) ||
           (m_ui.credentialsComing() && !TrimBlanks(typed.userCode).isEmpty());
}

void PortalBrowsers::EBeyanname_AcikOturumKapat(bool wait, const QString& userCode)
{
    OpenSessionCloser::EBeyanname_AcikOturumKapat(wait, userCode, m_addresses.Host(), m_extraCaFile, m_views.popup,
                                                  m_lifetime);
}

void PortalBrowsers::rescueSession()
{
    if (TrimBlanks(m_ui.rescueUserCode()).isEmpty()) {
        m_messages.showMessage(u"Kullanıcı Kodu Girilmemiş."_s);
        return;
    }
    m_ui.focusRescueUserCode();
    m_ui.setRescueIndicatorRunning(true);
    // Both waits below handle window messages, so an enabled button could start a second rescue
    // inside the first.
    m_ui.setRescueButtonEnabled(false);
    WaitWithMessages(m_pacing.sessionRescueStart);
    // Waits for the worker, or until the process is ending. The outcome is not reported back, so
    // the message below tells that the attempt is over, not that the portal accepted it.
    EBeyanname_AcikOturumKapat(true, m_ui.rescueUserCode());
    m_ui.setRescueIndicatorRunning(false);
    m_messages.showMessage(u"Oturum kapatma işlemi tamamlandı."_s);
    m_ui.setRescueButtonEnabled(true);
}

void PortalBrowsers::EBeyanname_Logout()
{
    // ajaxLogout belongs to the portal's page, so it has to run in the page's own global scope.
    // ExecuteScript shows a failure itself, and its result is not used here.
    BrowserDocument::ExecuteScript(m_popupPage, u"ajaxLogout(\"eyeks\")"_s, u"JavaScript"_s, m_messages);
}

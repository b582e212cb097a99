#include "PortalBrowsers.h"

#include "ActivityIndicator.h"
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
#include "UserMessages.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

PortalBrowsers::PortalBrowsers(const PortalWidgets& widgets, AppState& state, const InstallSettings& settings,
                               UserMessages& messages, const Pacing& pacing, QObject* parent)
    : QObject(parent), m_widgets(widgets), m_state(state), m_messages(messages), m_pacing(pacing),
      m_extraCaFile(settings.extraCaFile), m_addresses(settings.portalHost), m_login(m_addresses),
      m_profile(new PortalProfile(settings.extraCaFile, this)), m_restart([] { RestartApplication(); })
{
    // Each page belongs to its view, so the views take their pages along before the profile goes.
    m_mainPage = new PortalPage(*m_profile, widgets.WebBrowser);
    m_popupPage = new PortalPage(*m_profile, widgets.WebBrowserPopup);
    m_downloadPage = new PortalPage(*m_profile, widgets.WebBrowser2);
    widgets.WebBrowser->setPage(m_mainPage);
    widgets.WebBrowserPopup->setPage(m_popupPage);
    widgets.WebBrowser2->setPage(m_downloadPage);
    m_mainPage->setNewWindowTarget(m_popupPage);
    m_popupPage->setNewWindowTarget(m_downloadPage);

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

    connectNavigation(widgets.WebBrowser, widgets.Button_WebBrowserBack, widgets.Button_WebBrowserNext,
                      widgets.Button_WebBrowserReload, widgets.Edit_WebBrowserURL);
    connectNavigation(widgets.WebBrowserPopup, widgets.Button_WebbrowserPopupBack, widgets.Button_WebbrowserPopupNext,
                      widgets.Button_WebbrowserPopupReload, widgets.Edit_WebBrowserPopupURL);
    for (QToolButton* secureState : {widgets.Button_WebBrowserSecureState, widgets.Button_WebBrowserPopupSecureState})
        connect(secureState, &QToolButton::clicked, widgets.WebBrowserPopup, &QWebEngineView::reload);
    connect(widgets.PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_widgets.PageControl->widget(index) == m_widgets.TabSheet_WebBrowserPopup)
            fitPopupPage();
    });
    connect(widgets.Button_TabOturumKutar_OturumuKurtar, &QPushButton::clicked, this, &PortalBrowsers::rescueSession);
}

void PortalBrowsers::connectNavigation(QWebEngineView* view, QToolButton* back, QToolButton* next, QToolButton* reload,
                                       QLineEdit* address)
{
    connect(back, &QToolButton::clicked, view, &QWebEngineView::back);
    connect(next, &QToolButton::clicked, view, &QWebEngineView::forward);
    connect(reload, &QToolButton::clicked, view, &QWebEngineView::reload);
    connect(address, &QLineEdit::returnPressed, view,
            [view, address] { view->setUrl(QUrl::fromUserInput(TrimBlanks(address->text()))); });
}

void PortalBrowsers::showAddress(QLineEdit* field, QToolButton* secureState, const QUrl& url)
{
    const QString address = url.toString();
    field->setText(u' ' + address);
    m_widgets.SetButtonImage(secureState, address.toLower().contains(u"https://"_s) ? 7 : 6);
}

void PortalBrowsers::mainPageNavigates(const QUrl& url)
{
    showAddress(m_widgets.Edit_WebBrowserURL, m_widgets.Button_WebBrowserSecureState, url);
}

void PortalBrowsers::popupPageNavigates(const QUrl& url)
{
    m_login.CaptureToken(PortalAddresses::AddressText(url), m_state.SessionToken);
    showAddress(m_widgets.Edit_WebBrowserPopupURL, m_widgets.Button_WebBrowserPopupSecureState, url);
}

void PortalBrowsers::mainPageOpensWindow()
{
    EBeyanname_AcikOturumKapat(false, m_widgets.Edit_eBeyannameKullaniciKodu->text());
    WaitWithMessages(m_pacing.newWindowSettle);
    m_widgets.ListView_BeyannameListesi->clear();
    QTabWidget* pages = m_widgets.PageControl;
    pages->setTabVisible(pages->indexOf(m_widgets.TabSheet_WebBrowserPopup), true);
    pages->setCurrentWidget(m_widgets.TabSheet_WebBrowserPopup);
}

void PortalBrowsers::popupPageCloses()
{
    // The pop-up page stays; only its work area is given up.
    m_state.SessionToken.clear();
    m_state.StoredListHtml.clear();
    m_widgets.WebBrowserPopup->setUrl(QUrl(u"about:blank"_s));
    QTabWidget* pages = m_widgets.PageControl;
    pages->setTabVisible(pages->indexOf(m_widgets.TabSheet_WebBrowserPopup), false);
    pages->setTabVisible(pages->indexOf(m_widgets.TabSheet_WebBrowser), true);
    pages->setCurrentWidget(m_widgets.TabSheet_WebBrowser);
    pages->setTabVisible(pages->indexOf(m_widgets.TabSheet_YuklemeIslemleri), false);
    m_widgets.Timer_BeyannameController->stop();
    if (!m_state.AppClosing && !TerminationRequested())
        m_restart();
}

void PortalBrowsers::switchToPopupPage()
{
    QTabWidget* pages = m_widgets.PageControl;
    pages->setTabVisible(pages->indexOf(m_widgets.TabSheet_WebBrowserPopup), true);
    pages->setCurrentWidget(m_widgets.TabSheet_WebBrowserPopup);
    pages->setTabVisible(pages->indexOf(m_widgets.TabSheet_WebBrowser), false);
}

void PortalBrowsers::mainPageLoaded(const QUrl& url)
{
    if (!m_login.IsStartPage(PortalAddresses::AddressText(url)))
        return;
    PortalLogin::OpenLoginWindow(m_mainPage, m_messages);
    switchToPopupPage();
    m_widgets.Timer_BeyannameController->start();
}

void PortalBrowsers::popupPageLoaded(const QUrl& url)
{
    try {
        PortalDocumentPage page(m_popupPage, m_messages, m_pacing);
        m_login.FillLoginForm(page, PortalAddresses::AddressText(url), m_widgets.Edit_eBeyannameKullaniciKodu->text(),
                              m_widgets.Edit_eBeyannameParola->text(), m_widgets.Edit_eBeyannameSifre->text());
    } catch (const AppError& error) {
        m_messages.showMessage(error.text());
    }
}

void PortalBrowsers::fitPopupPage()
{
    // The browser takes the page's current size.
    if (QLayout* layout = m_widgets.TabSheet_WebBrowserPopup->layout())
        layout->activate();
}

void PortalBrowsers::EBeyanname_AcikOturumKapat(bool wait, const QString& userCode)
{
    OpenSessionCloser::EBeyanname_AcikOturumKapat(wait, userCode, m_addresses.Host(), m_extraCaFile,
                                                  m_widgets.WebBrowserPopup);
}

void PortalBrowsers::rescueSession()
{
    QLineEdit* userCode = m_widgets.Edit_TabOturumKurtar_KullaniciKodu;
    if (TrimBlanks(userCode->text()).isEmpty()) {
        m_messages.showMessage(u"Kullanıcı Kodu Girilmemiş."_s);
        return;
    }
    userCode->setFocus();
    m_widgets.ActivityIndicator_TabOturumKurtar->startAnimation();
    m_widgets.ActivityIndicator_TabOturumKurtar->show();
    m_widgets.Button_TabOturumKutar_OturumuKurtar->setEnabled(false);
    WaitWithMessages(m_pacing.sessionRescueStart);
    EBeyanname_AcikOturumKapat(true, userCode->text());
    m_widgets.ActivityIndicator_TabOturumKurtar->hide();
    m_widgets.ActivityIndicator_TabOturumKurtar->stopAnimation();
    m_messages.showMessage(u"Oturum kapatma işlemi tamamlandı."_s);
    m_widgets.Button_TabOturumKutar_OturumuKurtar->setEnabled(true);
}

void PortalBrowsers::EBeyanname_Logout()
{
    BrowserDocument::ExecuteScript(m_popupPage, u"ajaxLogout(\"eyeks\")"_s, u"JavaScript"_s, m_messages);
}

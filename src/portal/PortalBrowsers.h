#pragma once

#include "PortalBrowsersUi.h"
#include "PortalLogin.h"

#include <QObject>
#include <QPointer>
#include <functional>

class PortalPage;
class PortalProfile;
class ProcessLifetime;
class StartPageWatch;
class QUrl;
class QWebEngineView;
struct AppState;
struct InstallSettings;
struct Pacing;
class UserMessages;

// The three portal browser pages of the main window and what happens in them: the addresses and
// secure states they show, the addresses typed for them, new windows routed from the main page into the
// pop-up page and from there into the download page, the portal closing its pop-up window, the
// automatic login and session token, the open-session closing and the logout on exit.
class PortalBrowsers : public QObject
{
    Q_OBJECT

public:
    using Browser = PortalBrowsersUi::Browser;

    // The main window's three portal views; each gets its page of the portal's profile.
    struct Views
    {
        QWebEngineView* main = nullptr;     // WebBrowser
        QWebEngineView* popup = nullptr;    // WebBrowserPopup
        QWebEngineView* download = nullptr; // WebBrowser2
    };

    PortalBrowsers(const Views& views, PortalBrowsersUi& ui, AppState& state, const InstallSettings& settings,
                   UserMessages& messages, const Pacing& pacing, ProcessLifetime& lifetime, QObject* parent = nullptr);

    PortalPage* MainPage() const { return m_mainPage; }
    PortalPage* PopupPage() const { return m_popupPage; }
    PortalPage* DownloadPage() const { return m_downloadPage; }
    const PortalAddresses& Addresses() const { return m_addresses; }

    // What a closed work area does unless the program is closing; the lifetime's restart by default.
    void SetRestart(std::function<void()> restart) { m_restart = std::move(restart); }

    // The pages' events: an address shown (and the session token taken from the pop-up's), a new
    // window of the main page routed into the pop-up page, the pop-up's work area given up when the
    // portal closes it, the login window opened on the start page and its form filled.
    void mainPageNavigates(const QUrl& url);
    void popupPageNavigates(const QUrl& url);
    void mainPageOpensWindow();
    void popupPageCloses();
    void mainPageLoaded(const QUrl& url);
    void popupPageLoaded(const QUrl& url);
    // What Enter in a page's address field does: the page goes to the typed address, trimmed.
    void openAddress(Browser browser, const QString& typed);
    // The main page's reload button: while the start page is tried again later, the try comes at once.
    void reloadMainPage();
    // Whether the login page will be filled: the settings page holds all three credentials, or the
    // user code while the password and PIN are on their way from the keyring.
    bool loginFormWillBeFilled() const;
    // The password and PIN have come from the keyring: a login page that completed before them is
    // filled now.
    void fillWaitingLoginForm();

    void EBeyanname_AcikOturumKapat(bool wait, const QString& userCode);
    // "Oturumu Kurtar": closes the session of the page's user code, behind the activity indicator.
    void rescueSession();
    // Runs the portal's own logout function in the pop-up page.
    void EBeyanname_Logout();
    // The portal's session ended under a bulk run: the pop-up page, in front, shows the portal's login
    // page, its form filled from the settings page, so that the new login the box asks for is at hand.
    void offerNewLogin();

signals:
    // The start page has completed and the portal was asked for its login window.
    void startPageLoaded();
    // The login page's form holds the credentials of the settings page.
    void loginFormFilled();
    // The pop-up page has completed the portal's login page (during a run: the session has ended).
    void popupReachedLoginPage();

private:
    // The rest of a main-page new window once its settle pause is over.
    void showOpenedWindow();
    void showAddress(Browser browser, const QUrl& url);
    void switchToPopupPage();
    bool fillLoginForm(const QUrl& url);

    Views m_views;
    PortalBrowsersUi& m_ui;
    AppState& m_state;
    UserMessages& m_messages;
    const Pacing& m_pacing;
    ProcessLifetime& m_lifetime;
    QString m_extraCaFile;
    PortalAddresses m_addresses;
    PortalLogin m_login;
    PortalProfile* m_profile;
    StartPageWatch* m_startPage = nullptr;
    QPointer<PortalPage> m_mainPage;
    QPointer<PortalPage> m_popupPage;
    QPointer<PortalPage> m_downloadPage;
    std::function<void()> m_restart;
    // The pop-up shows a login page that completed while the credentials were still coming.
    bool m_loginFormWaiting = false;
};

#pragma once

#include "PortalLogin.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ActivityIndicator;
class PortalPage;
class PortalProfile;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QUrl;
class QWebEngineView;
struct AppState;
struct InstallSettings;
struct Pacing;
class UserMessages;

// The main window's controls the portal browsers work with.
struct PortalWidgets
{
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet_WebBrowser = nullptr;
    QWidget* TabSheet_WebBrowserPopup = nullptr;
    QWidget* TabSheet_YuklemeIslemleri = nullptr;
    QWebEngineView* WebBrowser = nullptr;
    QWebEngineView* WebBrowserPopup = nullptr;
    QWebEngineView* WebBrowser2 = nullptr;
    QToolButton* Button_WebBrowserBack = nullptr;
    QToolButton* Button_WebBrowserNext = nullptr;
    QToolButton* Button_WebBrowserReload = nullptr;
    QToolButton* Button_WebBrowserSecureState = nullptr;
    QLineEdit* Edit_WebBrowserURL = nullptr;
    QToolButton* Button_WebbrowserPopupBack = nullptr;
    QToolButton* Button_WebbrowserPopupNext = nullptr;
    QToolButton* Button_WebbrowserPopupReload = nullptr;
    QToolButton* Button_WebBrowserPopupSecureState = nullptr;
    QLineEdit* Edit_WebBrowserPopupURL = nullptr;
    QTreeWidget* ListView_BeyannameListesi = nullptr;
    QTimer* Timer_BeyannameController = nullptr;
    QLineEdit* Edit_eBeyannameKullaniciKodu = nullptr;
    QLineEdit* Edit_eBeyannameParola = nullptr;
    QLineEdit* Edit_eBeyannameSifre = nullptr;
    QLineEdit* Edit_TabOturumKurtar_KullaniciKodu = nullptr;
    QPushButton* Button_TabOturumKutar_OturumuKurtar = nullptr;
    ActivityIndicator* ActivityIndicator_TabOturumKurtar = nullptr;
    // Shows picture N of ImageList_WebBrowser on a button.
    std::function<void(QToolButton*, int)> SetButtonImage;
};

// The three portal browser pages of the main window and what happens in them: navigation controls
// and address fields, the secure-state pictures, new windows routed from the main page into the
// pop-up page and from there into the download page, the portal closing its pop-up window, the
// automatic login and session token, the open-session closing and the logout on exit.
class PortalBrowsers : public QObject
{
    Q_OBJECT

public:
    PortalBrowsers(const PortalWidgets& widgets, AppState& state, const InstallSettings& settings,
                   UserMessages& messages, const Pacing& pacing, QObject* parent = nullptr);

    PortalPage* MainPage() const { return m_mainPage; }
    PortalPage* PopupPage() const { return m_popupPage; }
    PortalPage* DownloadPage() const { return m_downloadPage; }
    const PortalAddresses& Addresses() const { return m_addresses; }

    // What a closed work area does unless the program is closing; RestartApplication by default.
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
    // The pop-up page takes its tab's current size when the tab is shown.
    void fitPopupPage();

    void EBeyanname_AcikOturumKapat(bool wait, const QString& userCode);
    // "Oturumu Kurtar": closes the session of the page's user code, behind the activity indicator.
    void rescueSession();
    // Runs the portal's own logout function in the pop-up page.
    void EBeyanname_Logout();

private:
    void connectNavigation(QWebEngineView* view, QToolButton* back, QToolButton* next, QToolButton* reload,
                           QLineEdit* address);
    void showAddress(QLineEdit* field, QToolButton* secureState, const QUrl& url);
    void switchToPopupPage();

    PortalWidgets m_widgets;
    AppState& m_state;
    UserMessages& m_messages;
    const Pacing& m_pacing;
    QString m_extraCaFile;
    PortalAddresses m_addresses;
    PortalLogin m_login;
    PortalProfile* m_profile;
    QPointer<PortalPage> m_mainPage;
    QPointer<PortalPage> m_popupPage;
    QPointer<PortalPage> m_downloadPage;
    std::function<void()> m_restart;
};

#pragma once

#include <QString>

// What the portal browsers show on and read from the main window: the address fields and
// secure-state pictures of the two browsing pages, the main page's notice line, the tabs they switch, the list they
// clear, the controller timer, the login texts of the settings page and the "Oturum Kurtar" page's controls. The main
// window implements it over its controls (PortalControls); tests record the calls.
class PortalBrowsersUi
{
public:
    // The two pages with navigation controls.
    enum class Browser
    {
        Main,
        Popup
    };

    // The settings page's login texts as typed, saved or not.
    struct Credentials
    {
        QString userCode; // Edit_eBeyannameKullaniciKodu
        QString password; // Edit_eBeyannameParola
        QString pin;      // Edit_eBeyannameSifre
    };

    virtual ~PortalBrowsersUi() = default;

    virtual void showAddress(Browser browser, const QString& text) = 0; // Edit_WebBrowserURL, Edit_WebBrowserPopupURL
    // A closed padlock when secure, an open one otherwise (Button_WebBrowserSecureState, …PopupSecureState).
    virtual void showSecureState(Browser browser, bool secure) = 0;

    // The line above the main page that says why the portal cannot be reached and when it is tried
    // again; hidden while the portal answers.
    virtual void showPortalNotice(const QString& text) = 0;
    virtual void hidePortalNotice() = 0;

    virtual void setMainTabVisible(bool visible) = 0;  // TabSheet_WebBrowser
    virtual void setPopupTabVisible(bool visible) = 0; // TabSheet_WebBrowserPopup
    virtual void setListTabVisible(bool visible) = 0;  // TabSheet_YuklemeIslemleri
    virtual void bringMainTabToFront() = 0;
    virtual void bringPopupTabToFront() = 0;

    virtual void clearList() = 0;                           // ListView_BeyannameListesi
    virtual void setControllerTimerActive(bool active) = 0; // Timer_BeyannameController
    virtual Credentials credentials() const = 0;
    // Whether the password and PIN are still on their way from the system's keyring.
    virtual bool credentialsComing() const = 0;

    virtual QString rescueUserCode() const = 0; // Edit_TabOturumKurtar_KullaniciKodu
    virtual void focusRescueUserCode() = 0;
    virtual void setRescueIndicatorRunning(bool running) = 0; // ActivityIndicator_TabOturumKurtar
    virtual void setRescueButtonEnabled(bool enabled) = 0;    // Button_TabOturumKutar_OturumuKurtar
};

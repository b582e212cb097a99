#pragma once

#include "PortalAddresses.h"

#include <QString>

class DocumentPage;
class QWebEnginePage;
class UserMessages;

// The automatic login: the portal's login window opened when its start page has loaded, the login
// form filled from the settings page (never submitted), and the session token taken from the login
// dispatch address.
class PortalLogin
{
public:
    explicit PortalLogin(const PortalAddresses& addresses) : m_addresses(addresses) {}

    // The completed address is the start page, letter case aside (a query or fragment makes it another).
    bool IsStartPage(const QString& address) const;
    bool IsLoginPage(const QString& address) const;

    // Runs the portal's openLoginPopup() in the main page; its failures are shown by ExecuteScript.
    static bool OpenLoginWindow(QWebEnginePage* mainPage, UserMessages& messages);

    // None of the user code, password and PIN is empty once trimmed.
    static bool HasCredentials(const QString& userCode, const QString& password, const QString& pin);

    // On the login page, puts the user code, password and PIN (trimmed) into "username",
    // "password2" and "password1" when none of the three is empty; true when it filled the form.
    bool FillLoginForm(DocumentPage& page, const QString& address, const QString& userCode, const QString& password,
                       const QString& pin) const;

    // A login dispatch address with "TOKEN=" replaces the token with everything after the first
    // "TOKEN=", later parameters included; true when it did.
    bool CaptureToken(const QString& address, QString& sessionToken) const;

private:
    PortalAddresses m_addresses;
};

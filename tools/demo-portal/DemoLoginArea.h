#pragma once

#include <QString>

class DemoPortal;

// The portal's entrance and session routes: the start page with openLoginPopup(), the login page
// with its three inputs, the login dispatch that hands out the session token, the work area page,
// and the logout request that ajaxLogout("eyeks") and the open-session closing send.
class DemoLoginArea
{
public:
    static void registerRoutes(DemoPortal& portal);

    // The script block every work page carries: ajaxLogout(context) sends the logout for the
    // page's session and then closes the page's window.
    static QString sessionScript(const QString& token);

    // The login page with its three inputs, as "/giris.html" serves it.
    static QString loginPage();

    // The user code named by a logout TOKEN of the "0,0,0,0,<code>" form (Base64, padding dropped,
    // "%3D%3D" appended); empty when the token is not of that form.
    static QString userCodeFromLogoutToken(const QString& rawToken);
};

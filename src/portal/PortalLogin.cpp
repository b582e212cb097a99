/*
 * Recognises the portal's login addresses, fills the login form through a DocumentPage and cuts
 * the session token out of an address. Nothing is remembered between calls but the addresses. The
 * token goes into the caller's string.
 */
#include "PortalLogin.h"

#include "BrowserDocument.h"
#include "DocumentPage.h"
#include "ExLib.h"

using namespace Qt::StringLiterals;

bool PortalLogin::IsStartPage(const QString& address) const
{
    return address.toLower() == m_addresses.StartPage().toLower();
}

bool PortalLogin::IsLoginPage(const QString& address) const
{
    return address.toLower() == m_addresses.LoginPage().toLower();
}

bool PortalLogin::OpenLoginWindow(QWebEnginePage* mainPage, UserMessages& messages)
{
    return BrowserDocument::ExecuteScript(mainPage, u"openLoginPopup()"_s, u"JavaScript"_s, messages);
}

bool PortalLogin::HasCredentials(const QString& userCode, const QString& password, const QString& pin)
{
    return !TrimBlanks(userCode).isEmpty() && !TrimBlanks(password).isEmpty() && !TrimBlanks(pin).isEmpty();
}

bool PortalLogin::FillLoginForm(DocumentPage& page, const QString& address, const QString& userCode,
                                const QString& password, const QString& pin) const
{
    // Both checks come before the first write, so a refusal leaves the form untouched.
    if (!IsLoginPage(address) || !HasCredentials(userCode, password, pin))
        return false;
    page.setInputValue(u"username"_s, TrimBlanks(userCode));
    page.setInputValue(u"password2"_s, TrimBlanks(password));
    page.setInputValue(u"password1"_s, TrimBlanks(pin));
    return true;
}

bool PortalLogin::CaptureToken(const QString& address, QString& sessionToken) const
{
    // The search minds letter case. An address ending in "TOKEN=abc&x=1" gives "abc&x=1".
    const QString marker = u"TOKEN="_s;
    const qsizetype tokenAt = address.indexOf(marker);
    // On false the caller's token keeps its old value.
    if (!address.contains(m_addresses.LoginDispatch()) || tokenAt < 0)
        return false;
    sessionToken = address.mid(tokenAt + marker.size());
    return true;
}

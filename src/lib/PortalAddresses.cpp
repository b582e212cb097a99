#include "PortalAddresses.h"

#include "ExLib.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

QString PortalAddresses::StartPage() const
{
    return u"https://"_s + m_host + u"/index.html"_s;
}

QString PortalAddresses::LoginPage() const
{
    return u"https://"_s + m_host + u"/giris.html"_s;
}

QString PortalAddresses::LoginDispatch() const
{
    return u"https://"_s + m_host + u"/dispatch?cmd=LOGIN"_s;
}

bool PortalAddresses::IsOnPortal(const QUrl& address) const
{
    const QUrl host(u"https://"_s + m_host);
    if (address.host().compare(host.host(), Qt::CaseInsensitive) != 0)
        return false;
    // A host without a port is served on the usual ones, over https or http.
    const int port = address.port(-1);
    return host.port(-1) != -1 ? port == host.port(-1) : port == -1 || port == 443 || port == 80;
}

bool PortalAddresses::IsPortalPage(const QUrl& address) const
{
    if (!IsOnPortal(address))
        return false;
    const QString path = address.path();
    if (path.isEmpty() || path == u"/"_s)
        return true;
    for (const QString& page : {StartPage(), LoginPage()}) {
        if (path.compare(QUrl(page).path(), Qt::CaseInsensitive) == 0)
            return true;
    }
    // The portal's documents are dispatch commands too: only its login command is the login.
    const QUrl dispatch(LoginDispatch());
    return path.compare(dispatch.path(), Qt::CaseInsensitive) == 0 &&
           QUrlQuery(address).queryItemValue(u"cmd"_s).compare(u"LOGIN"_s, Qt::CaseInsensitive) == 0;
}

QString PortalAddresses::LogoutAddress(const QString& userCode) const
{
    QString token = Base64EncodeText(u"0,0,0,0,"_s + TrimBlanks(userCode));
    // The encoder breaks lines after 76 characters, which have no place in an address.
    token.remove(u'\r').remove(u'\n').remove(u'=');
    return u"https://"_s + m_host + u"/eyeks?eyekscommand=ajaxlogout&redirectionpath=context1&TOKEN="_s + token +
           u"%3D%3D"_s;
}

QString PortalAddresses::AddressText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

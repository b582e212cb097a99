/*
 * Builds the portal's HTTPS addresses from the configured host and gives the text form in which
 * page addresses are compared.
 */
#include "PortalAddresses.h"

#include "ExLib.h"

#include <QUrl>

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

QString PortalAddresses::LogoutAddress(const QString& userCode) const
{
    // Padding is stripped and sent percent-encoded instead. At one byte a character, an
    // eight-character code makes 16 bytes, which encode to 22 characters and two "=", hence the
    // two "%3D".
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

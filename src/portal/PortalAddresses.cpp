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
    QString token = Base64EncodeText(u"0,0,0,0,"_s + TrimText(userCode));
    // The encoder breaks lines after 76 characters, which have no place in an address.
    token.remove(u'\r').remove(u'\n').remove(u'=');
    return u"https://"_s + m_host + u"/eyeks?eyekscommand=ajaxlogout&redirectionpath=context1&TOKEN="_s + token
           + u"%3D%3D"_s;
}

QString PortalAddresses::TrimText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) <= u' ')
        ++first;
    while (last > first && text.at(last - 1) <= u' ')
        --last;
    return text.mid(first, last - first);
}

QString PortalAddresses::AddressText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

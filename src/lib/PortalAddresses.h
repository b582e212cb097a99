#pragma once

#include <QString>

class QUrl;

// The portal's addresses, all formed from the portal host (Portal/Host, which may carry ":port").
class PortalAddresses
{
public:
    explicit PortalAddresses(const QString& host) : m_host(host) {}

    const QString& Host() const { return m_host; }
    QString StartPage() const;     // https://<host>/index.html
    QString LoginPage() const;     // https://<host>/giris.html
    QString LoginDispatch() const; // https://<host>/dispatch?cmd=LOGIN

    // Whether the address is on this host (and port), whatever its scheme.
    bool IsOnPortal(const QUrl& address) const;
    // Whether the address is one of the pages above on this host, whatever its scheme; the bare host
    // stands for the start page, and the dispatch address counts only with cmd=LOGIN. A portal sends
    // an ended session to these.
    bool IsPortalPage(const QUrl& address) const;

    // The portal's logout request for a user code, sent without any browser session: the token is
    // the Base64 of "0,0,0,0," and the trimmed code with every "=" removed and "%3D%3D" appended.
    QString LogoutAddress(const QString& userCode) const;

    // An address as the page reported it, its escapes kept as they were sent.
    static QString AddressText(const QUrl& url);

private:
    QString m_host;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

// Decides whether a server's certificate chain, which the browser engine could not verify against the
// system's roots, verifies to the installation's extra CA (Tls/ExtraCaFile) for the host it was
// presented for. Nothing else is ever accepted.
class ExtraCaCheck
{
public:
    // extraCaFile: PEM file of the extra CA; empty or unreadable accepts nothing.
    explicit ExtraCaCheck(const QString& extraCaFile = {});

    bool hasExtraCa() const { return !m_caPem.isEmpty(); }

    // chain: the server's certificates, leaf first; host: a host name or an IP address.
    bool verifies(const QList<QSslCertificate>& chain, const QString& host) const;

private:
    QByteArray m_caPem;
};

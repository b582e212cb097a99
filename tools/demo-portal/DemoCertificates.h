#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct ssl_ctx_st SSL_CTX;

// A certificate authority made up at start, and the server certificates it issues: the demo portal
// and the tests serve HTTPS on loopback with them, and Kandil trusts the CA through Tls/ExtraCaFile.
class DemoCertificates
{
public:
    // One issued certificate with its private key.
    struct Leaf
    {
        std::shared_ptr<X509> certificate;
        std::shared_ptr<EVP_PKEY> key;
        QByteArray pem() const;
    };

    // Creates a new CA key and a self-signed CA certificate with the given common name.
    explicit DemoCertificates(const QString& commonName = QStringLiteral("Kandil Demo CA"));

    QByteArray caPem() const;
    // Writes the CA certificate as PEM (for Tls/ExtraCaFile); false when the file cannot be written.
    bool writeCaPem(const QString& path) const;

    // A server certificate for the given host names and IP addresses (subject alternative names).
    Leaf issue(const QStringList& dnsNames, const QStringList& ipAddresses) const;

    // Sets up a server's TLS context to present the leaf and this CA as its chain.
    bool configureServer(SSL_CTX& context, const Leaf& leaf) const;

private:
    std::shared_ptr<X509> m_caCertificate;
    std::shared_ptr<EVP_PKEY> m_caKey;
};

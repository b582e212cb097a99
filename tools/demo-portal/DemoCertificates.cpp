/*
 * Builds a small certificate authority in memory with OpenSSL and issues server certificates from
 * it. The constructor and issue() follow the same path: newKey, newCertificate, then issuer name,
 * extensions and finally the signature, which must come last because it covers everything before
 * it. The CA's key and certificate are made once and then only read, by issue() for signing and by
 * configureServer() for the chain. Failed key generation, extensions and signing throw
 * std::runtime_error, while writing the file and setting up a server report failure as false.
 */
#include "DemoCertificates.h"

#include <QFile>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

// The pointer carries EVP_PKEY_free as its deleter, so holders of the key need only the forward
// declaration of the type.
std::shared_ptr<EVP_PKEY> newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("EC key generation failed");
    return {key, &EVP_PKEY_free};
}

void setRandomSerial(X509* cert)
{
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    // The bytes are read with the highest first, so this clears the top bit of the whole number:
    // 0xf3 becomes 0x73.
    bytes[0] &= 0x7f; // a positive serial number
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
    BN_free(number);
}

// The context tells OpenSSL where to look up computed values: "hash" is taken from the key of
// cert, "keyid:always" from the key identifier of issuer. Both must therefore be in place before
// the call.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("certificate extension rejected");
    // The certificate gets its own copy, placed after the extensions it has, so the local one is
    // freed.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// Returns an unsigned certificate without an issuer; the caller has to add both.
std::shared_ptr<X509> newCertificate(const QString& commonName, EVP_PKEY* key, int validDays)
{
    std::shared_ptr<X509> cert(X509_new(), &X509_free);
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    setRandomSerial(cert.get());
    // Starting an hour ago lets a client whose clock runs slightly behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Seconds from now: 30 days give 2,592,000. A 32-bit long holds up to 24,855 days.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Kandil Demo"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    return cert;
}

QByteArray toPem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
    // freed.
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

} // namespace

// Holds the certificate alone, without the private key.
QByteArray DemoCertificates::Leaf::pem() const
{
    return toPem(certificate.get());
}

DemoCertificates::DemoCertificates(const QString& commonName)
{
    m_caKey = newKey();
    m_caCertificate = newCertificate(commonName, m_caKey.get(), 3650);
    X509* ca = m_caCertificate.get();
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // CA self-signed.
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Issued certificates copy this identifier into their authority key identifier; without it
    // "keyid:always" would fail in issue().
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    if (!X509_sign(ca, m_caKey.get(), EVP_sha256()))
        throw std::runtime_error("CA signing failed");
}

QByteArray DemoCertificates::caPem() const
{
    return toPem(m_caCertificate.get());
}

// Replaces an existing file. A short write counts as failure, and the flush brings out errors that
// buffering would otherwise hide until the file closes.
bool DemoCertificates::writeCaPem(const QString& path) const
{
    QFile file(path);
    const QByteArray pem = caPem();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pem) == pem.size() && file.flush();
}

// The common name is the first host name, else the first address, else empty.
DemoCertificates::Leaf DemoCertificates::issue(const QStringList& dnsNames, const QStringList& ipAddresses) const
{
    Leaf leaf;
    leaf.key = newKey();
    const QString commonName = dnsNames.isEmpty() ? ipAddresses.value(0) : dnsNames.first();
    leaf.certificate = newCertificate(commonName, leaf.key.get(), 30);
    X509* cert = leaf.certificate.get();
    X509* ca = m_caCertificate.get();
    X509_set_issuer_name(cert, X509_get_subject_name(ca));
    QStringList names;
    for (const QString& dns : dnsNames)
        names << QStringLiteral("DNS:") + dns;
    for (const QString& ip : ipAddresses)
        names << QStringLiteral("IP:") + ip;
    addExtension(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert, ca, NID_ext_key_usage, "serverAuth");
    addExtension(cert, ca, NID_authority_key_identifier, "keyid:always");
    if (!names.isEmpty())
        addExtension(cert, ca, NID_subject_alt_name, names.join(QLatin1Char(',')).toUtf8().constData());
    // Signed with the CA's key, not the leaf's own, so that trust in the CA extends to the leaf.
    if (!X509_sign(cert, m_caKey.get(), EVP_sha256()))
        throw std::runtime_error("certificate signing failed");
    return leaf;
}

// Stops at the first step that fails. The certificate goes in before the key so the two can be
// checked against each other. The context takes its own references, so the leaf may be released
// afterwards.
bool DemoCertificates::configureServer(SSL_CTX& context, const Leaf& leaf) const
{
    SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
    return SSL_CTX_use_certificate(&context, leaf.certificate.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&context, leaf.key.get()) == 1 && SSL_CTX_check_private_key(&context) == 1 &&
           SSL_CTX_add1_chain_cert(&context, m_caCertificate.get()) == 1;
}

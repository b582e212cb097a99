/*
 * Verifies a server chain with OpenSSL against a store built solely from the extra CA file. The
 * constructor reads the file once; verifies then parses it anew on each call, builds the chain
 * from the presented certificates, and finally compares the leaf with the host.
 */
#include "ExtraCaCheck.h"

#include <QFile>
#include <QHostAddress>
#include <memory>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// Null when the bytes do not parse. d2i_X509 advances the pointer it is given, hence the local
// copy.
X509Ptr fromDer(const QByteArray& der)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &bytes, long(der.size())), &X509_free);
}

// An IP address is compared with the certificate's address entries, another host with its names.
bool matchesHost(X509* leaf, const QString& host)
{
    const QByteArray name = host.toUtf8();
    if (!QHostAddress(host).isNull())
        return X509_check_ip_asc(leaf, name.constData(), 0) == 1;
    return X509_check_host(leaf, name.constData(), size_t(name.size()), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                           nullptr) == 1;
}

} // namespace

ExtraCaCheck::ExtraCaCheck(const QString& extraCaFile)
{
    if (extraCaFile.isEmpty())
        return;
    QFile file(extraCaFile);
    if (file.open(QIODevice::ReadOnly))
        m_caPem = file.readAll();
}

bool ExtraCaCheck::verifies(const QList<QSslCertificate>& chain, const QString& host) const
{
    if (m_caPem.isEmpty() || chain.isEmpty() || host.isEmpty())
        return false;

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(m_caPem.constData(), int(m_caPem.size())), &BIO_free);
    int trusted = 0;
    while (X509* ca = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // The store takes its own reference, so ours is released either way.
        trusted += X509_STORE_add_cert(store.get(), ca) == 1 ? 1 : 0;
        X509_free(ca);
    }
    // The read that finds no further certificate leaves an error in OpenSSL's per-thread queue,
    // which later calls on this thread could mistake for their own.
    ERR_clear_error();
    if (trusted == 0)
        return false;

    X509Ptr leaf = fromDer(chain.first().toDer());
    if (!leaf)
        return false;
    // Frees the certificates together with the stack that owns them.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> intermediates(
        sk_X509_new_null(), [](STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); });
    // Starts at 1 because the leaf is passed separately. Intermediates help build the path but are
    // no anchors.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (X509* cert = fromDer(chain.at(i).toDer()).release())
            sk_X509_push(intermediates.get(), cert);
    }

    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1)
        return false;
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    const bool chainOk = X509_verify_cert(context.get()) == 1;
    ERR_clear_error();
    return chainOk && matchesHost(leaf.get(), host);
}

/*
 * Signs and checks update files with Ed25519 through OpenSSL, and decides where in the
 * installation folder a file may land. A destination first goes through relativeDestination, and
 * the path it gives, together with the digest from fileDigest, forms the message that sign and
 * verify both take from signedMessage. Keys and signatures arrive as Base64 and are size-checked
 * before OpenSSL sees them. Bad input to verify, keyProblem or relativeDestination comes back as a
 * Turkish reason, while fileDigest, sign and generateKeyPair throw AppError. No state changes
 * between calls.
 */
#include "UpdateSignature.h"

#include "AppError.h"
#include "ExLib.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <memory>
#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace {

// Length of a raw public key, of a private seed and of the first half of a signature alike.
constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Strict Base64: blanks around it are allowed, anything else outside the alphabet is not.
std::optional<QByteArray> decodeBase64(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    // Empty text would decode without error to zero bytes, so it is refused here as no value at
    // all.
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// The y coordinates of the eight Ed25519 points of small order, little-endian, with 0 and 1 also in
// their non-canonical forms p and p + 1. With such a public key (or such an R in a signature) one fixed
// signature verifies for many messages, so neither is accepted whatever the sign bit says.
bool hasSmallOrder(const QByteArray& encoded)
{
    static const QList<QByteArray> smallOrderY = {
        QByteArray::fromHex("0000000000000000000000000000000000000000000000000000000000000000"),
        QByteArray::fromHex("0100000000000000000000000000000000000000000000000000000000000000"),
        QByteArray::fromHex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
        QByteArray::fromHex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"),
        QByteArray::fromHex("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"),
        QByteArray::fromHex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
        QByteArray::fromHex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
    };
    QByteArray y = encoded.left(kKeySize);
    if (y.size() != kKeySize)
        return false;
    // The top bit of the last byte holds the sign of x and is not part of y, so it is cleared
    // before the lookup: 0xff becomes 0x7f and 0x85 becomes 0x05.
    y[kKeySize - 1] = char(y.at(kKeySize - 1) & 0x7f);
    return smallOrderY.contains(y);
}

// Gives a null pointer for text that is not Base64, a wrong length, a small-order point or a
// refusal by OpenSSL, so callers need only test the pointer.
PKey publicKeyFrom(const QString& base64)
{
    const std::optional<QByteArray> raw = decodeBase64(base64.toLatin1());
    if (!raw || raw->size() != kKeySize || hasSmallOrder(*raw))
        return PKey(nullptr, &EVP_PKEY_free);
    return PKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(raw->constData()), kKeySize),
                &EVP_PKEY_free);
}

// A seed is 32 arbitrary bytes and not a curve point, so the small-order test of the public key
// has no place here.
PKey privateKeyFrom(const QString& base64)
{
    const std::optional<QByteArray> raw = decodeBase64(base64.toLatin1());
    if (!raw || raw->size() != kKeySize)
        return PKey(nullptr, &EVP_PKEY_free);
    return PKey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                             reinterpret_cast<const unsigned char*>(raw->constData()), kKeySize),
                &EVP_PKEY_free);
}

QString checkPart(const QString& part)
{
    if (part.isEmpty())
        return u"boş klasör adı"_s;
    if (part == u"."_s || part == u".."_s)
        return u"\"%1\" klasör adı"_s.arg(part);
    for (const QChar ch : part) {
        if (ch.unicode() < 0x20 || ch == u':' || ch == u'*' || ch == u'?' || ch == u'"' || ch == u'<' || ch == u'>' ||
            ch == u'|')
            return u"geçersiz karakter"_s;
    }
    // Windows drops trailing dots and blanks, so "Kandil.exe." would open Kandil.exe while the
    // signed message named something else.
    if (part.endsWith(u'.') || part.endsWith(u' '))
        return u"nokta ya da boşlukla biten ad"_s;
    if (IsWindowsDeviceName(part))
        return u"aygıt adı"_s;
    return {};
}

// A plain text comparison, so the folder has to end with its separator: "C:\Kandil" without one
// would also match "C:\Kandil2\x.dll".
bool folderPrefixMatches(const QString& destination, const QString& folder)
{
#ifdef Q_OS_WIN
    return destination.startsWith(folder, Qt::CaseInsensitive);
#else
    return destination.startsWith(folder);
#endif
}

} // namespace

namespace UpdateSignature {

QByteArray signedMessage(const QString& relativeDestination, const QByteArray& sha256Digest)
{
    // Line breaks can separate the fields because checkPart refuses control characters in a path.
    // A change to these bytes makes existing signatures fail.
    return "kandil-update-v1\n" + relativeDestination.toUtf8() + '\n' + sha256Digest.toHex();
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"\"%1\": %2"_s.arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw AppError(u"\"%1\": %2"_s.arg(path, file.errorString()));
    return hash.result();
}

std::optional<QString> relativeDestination(const QString& installationFolder, const QString& destination,
                                           QString* reason)
{
    const auto refuse = [&](const QString& why) -> std::optional<QString> {
        if (reason)
            *reason = u"Hedef kurulum klasörünün dışında ya da geçersiz (%1): %2"_s.arg(why, destination);
        return std::nullopt;
    };
    if (installationFolder.isEmpty() || !folderPrefixMatches(destination, installationFolder))
        return refuse(u"başka klasör"_s);
    // With the folder "C:\Kandil\" and the destination "C:\Kandil\lang\tr.qm", rest is
    // "lang\tr.qm", which becomes "lang/tr.qm" and splits into two parts.
    QString rest = destination.mid(installationFolder.size());
    rest.replace(u'\\', u'/');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return refuse(u"dosya adı yok"_s);
    // Empty parts are kept by split, so "lang//tr.qm" and a trailing "/" both reach checkPart as
    // an empty name and are refused.
    const QStringList parts = rest.split(u'/');
    for (const QString& part : parts) {
        const QString problem = checkPart(part);
        if (!problem.isEmpty())
            return refuse(problem);
    }
    return parts.join(u'/');
}

QString keyProblem(const QString& publicKeyBase64)
{
    if (publicKeyBase64.trimmed().isEmpty())
        return u"Güncelleme imza anahtarı tanımlı değil."_s;
    if (!publicKeyFrom(publicKeyBase64))
        return u"Güncelleme imza anahtarı geçersiz."_s;
    return {};
}

QString verify(const QString& publicKeyBase64, const QString& relativeDestination, const QByteArray& sha256Digest,
               const QByteArray& signatureText)
{
    const QString problem = keyProblem(publicKeyBase64);
    if (!problem.isEmpty())
        return problem;
    const PKey key = publicKeyFrom(publicKeyBase64);
    const std::optional<QByteArray> signature = decodeBase64(signatureText);
    // The size test has to precede the small-order test, which looks at the first 32 bytes, the R
    // half of the signature.
    if (!signature || signature->size() != kSignatureSize || hasSmallOrder(signature->left(kKeySize)))
        return u"İmza dosyası geçersiz: %1"_s.arg(relativeDestination);
    const QByteArray message = signedMessage(relativeDestination, sha256Digest);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes the message itself, so no digest is named and the whole message goes in one
    // call. OpenSSL returns 1 for a good signature and 0 or a negative value otherwise; comparing
    // with 1 keeps an error from passing as success.
    const bool authentic =
        context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->constData()),
                         size_t(signature->size()), reinterpret_cast<const unsigned char*>(message.constData()),
                         size_t(message.size())) == 1;
    return authentic ? QString() : u"Dosyanın imzası doğrulanamadı: %1"_s.arg(relativeDestination);
}

KeyPair generateKeyPair()
{
    EVP_PKEY* generated = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &generated) != 1)
        throw AppError(u"Anahtar üretilemedi."_s);
    // Takes ownership at once, so the throw below still frees the key.
    const PKey key(generated, &EVP_PKEY_free);
    QByteArray publicRaw(kKeySize, '\0');
    QByteArray privateRaw(kKeySize, '\0');
    size_t publicSize = kKeySize;
    size_t privateSize = kKeySize;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicRaw.data()), &publicSize) != 1 ||
        EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(privateRaw.data()), &privateSize) != 1)
        throw AppError(u"Anahtar üretilemedi."_s);
    return {QString::fromLatin1(publicRaw.toBase64()), QString::fromLatin1(privateRaw.toBase64())};
}

QString sign(const QString& privateKeyBase64, const QString& relativeDestination, const QByteArray& sha256Digest)
{
    const PKey key = privateKeyFrom(privateKeyBase64);
    if (!key)
        throw AppError(u"Özel anahtar geçersiz: 32 baytın Base64 metni olmalı."_s);
    // The path must already be in the form relativeDestination returns; with "lang\tr.qm" instead
    // of "lang/tr.qm", verify would build another message and refuse the signature.
    const QByteArray message = signedMessage(relativeDestination, sha256Digest);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(kSignatureSize, '\0');
    size_t size = kSignatureSize;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1)
        throw AppError(u"İmza oluşturulamadı."_s);
    return QString::fromLatin1(signature.toBase64());
}

} // namespace UpdateSignature

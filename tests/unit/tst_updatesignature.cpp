/*
 * Checks the signature rules of the updater without network or files: the exact text that is
 * signed, which keys and signatures are accepted, and which destinations count as inside the
 * installation. The verification test signs one fixed destination and content, then varies what is
 * presented for checking in its data rows. Key pairs are generated once in initTestCase(), before
 * the data functions that read them. Refusals by verify(), keyProblem() and relativeDestination()
 * come back as a reason text, where an empty text means accepted, while sign() throws.
 */
#include "AppError.h"
#include "UpdateSignature.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns the 32 raw bytes of the digest, not hex text; signedMessage() does the conversion to hex
// itself.
QByteArray digestOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

// The identity point: with it as the public key, R = identity and S = 0 verify for every message.
const QByteArray kIdentity = QByteArray::fromHex("0100000000000000000000000000000000000000000000000000000000000000");
// The S half of a signature. Appended to a 32-byte R it gives the full 64 bytes, so the rows built
// with it are refused for their values and not for their length.
const QByteArray kZeroScalar(32, '\0');

QString base64Text(const QByteArray& raw)
{
    return QString::fromLatin1(raw.toBase64());
}

} // namespace

// The two key pairs are the only state, and the tests only read them after initTestCase(), so the
// order of the tests does not matter.
class tst_UpdateSignature : public QObject
{
    Q_OBJECT

private:
    UpdateSignature::KeyPair m_key;
    UpdateSignature::KeyPair m_otherKey;

private slots:
    void initTestCase()
    {
        m_key = UpdateSignature::generateKeyPair();
        m_otherKey = UpdateSignature::generateKeyPair();
        // Keys travel as base64 text, so the size is checked on the decoded bytes.
        QCOMPARE(QByteArray::fromBase64(m_key.publicKey.toLatin1()).size(), 32);
        QCOMPARE(QByteArray::fromBase64(m_key.privateKey.toLatin1()).size(), 32);
        QVERIFY(m_key.publicKey != m_otherKey.publicKey);
    }

    // Pins the signed text byte for byte: a fixed first line, the destination with forward
    // slashes, and the digest in lower-case hex, with a line feed between them and none at the
    // end. Signer and updater must build the same bytes, so a change to this form invalidates
    // signatures already made.
    void signedMessageForm()
    {
        const QByteArray digest = digestOf("abc");
        QCOMPARE(UpdateSignature::signedMessage(u"lang/tr.qm"_s, digest),
                 QByteArray("kandil-update-v1\nlang/tr.qm\n"
                            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    // Two kinds of refusal are kept apart: text that cannot be a signature is reported as an
    // invalid signature file, while a well-formed signature that does not fit is reported as not
    // verified.
    void verify_data()
    {
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QString>("verifiedDestination");
        QTest::addColumn<QByteArray>("verifiedContent");
        QTest::addColumn<QByteArray>("signatureText"); // "*" stands for the good signature
        QTest::addColumn<QString>("reasonStart");      // empty: authentic

        const QByteArray content("new program");
        QTest::newRow("good") << m_key.publicKey << u"Kandil.exe"_s << content << QByteArray("*") << QString();
        // Blanks and line ends around the base64 text are tolerated, as a signature saved as a
        // text file may end with a line break.
        QTest::newRow("good with blanks and a line break around")
            << m_key.publicKey << u"Kandil.exe"_s << content << QByteArray(" * \r\n") << QString();
        QTest::newRow("tampered file") << m_key.publicKey << u"Kandil.exe"_s << QByteArray("new program!")
                                       << QByteArray("*") << u"Dosyanın imzası doğrulanamadı"_s;
        QTest::newRow("signed for another destination") << m_key.publicKey << u"lib/other.dll"_s << content
                                                        << QByteArray("*") << u"Dosyanın imzası doğrulanamadı"_s;
        QTest::newRow("wrong key") << m_otherKey.publicKey << u"Kandil.exe"_s << content << QByteArray("*")
                                   << u"Dosyanın imzası doğrulanamadı"_s;
        QTest::newRow("unsigned") << m_key.publicKey << u"Kandil.exe"_s << content << QByteArray()
                                  << u"İmza dosyası geçersiz"_s;
        QTest::newRow("not base64") << m_key.publicKey << u"Kandil.exe"_s << content << QByteArray("<html>404</html>")
                                    << u"İmza dosyası geçersiz"_s;
        // Valid base64, but it decodes to 63 bytes, one short of a signature. The length has to be
        // checked after decoding.
        QTest::newRow("too short") << m_key.publicKey << u"Kandil.exe"_s << content << QByteArray(63, 'A').toBase64()
                                   << u"İmza dosyası geçersiz"_s;
        QTest::newRow("no key configured") << QString() << u"Kandil.exe"_s << content << QByteArray("*")
                                           << u"Güncelleme imza anahtarı tanımlı değil."_s;
        // Decodes cleanly to 31 bytes, one short of a key.
        QTest::newRow("key of the wrong size") << QString::fromLatin1(QByteArray(31, 'k').toBase64()) << u"Kandil.exe"_s
                                               << content << QByteArray("*") << u"Güncelleme imza anahtarı geçersiz."_s;
        // The signature in this row is also one that the next row refuses, yet the reason expected
        // is the one about the key. The key is therefore judged before the signature.
        QTest::newRow("identity key with the signature that fits every file")
            << base64Text(kIdentity) << u"Kandil.exe"_s << content << QByteArray(kIdentity + kZeroScalar).toBase64()
            << u"Güncelleme imza anahtarı geçersiz."_s;
        // The key is a good one here, so the refusal has to come from looking at R itself.
        QTest::newRow("signature whose R is the identity")
            << m_key.publicKey << u"Kandil.exe"_s << content << QByteArray(kIdentity + kZeroScalar).toBase64()
            << u"İmza dosyası geçersiz"_s;
        QTest::newRow("signature whose R has order 8")
            << m_key.publicKey << u"Kandil.exe"_s << content
            << QByteArray(QByteArray::fromHex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05") +
                          kZeroScalar)
                   .toBase64()
            << u"İmza dosyası geçersiz"_s;
    }

    // Every encoding of a point of small order, with either sign bit, is refused as a key.
    void smallOrderKeysAreRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        const QList<QPair<const char*, const char*>> points = {
            {"y = 0 (order 4)", "0000000000000000000000000000000000000000000000000000000000000000"},
            {"identity", "0100000000000000000000000000000000000000000000000000000000000000"},
            {"y = -1 (order 2)", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
            {"order 8", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"},
            {"order 8, other y", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"},
            {"y = p, non-canonical 0", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
            {"y = p + 1, non-canonical identity", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
        };
        // Each point gives two rows, as written and with the sign bit flipped, so the seven points
        // make 14 rows.
        for (const auto& [name, hex] : points) {
            const QByteArray key = QByteArray::fromHex(hex);
            QTest::newRow(name) << key;
            QByteArray negated = key;
            // The encoding is little-endian, so the top bit of the last byte, number 31, is the
            // sign bit. The lower 255 bits, which hold y, stay unchanged.
            negated[31] = char(negated.at(31) ^ 0x80);
            QTest::newRow(qPrintable(QString::fromLatin1(name) + u", sign bit flipped"_s)) << negated;
        }
    }

    // Asks keyProblem() directly, so a key is refused on its own, before there is a signature to
    // check.
    void smallOrderKeysAreRefused()
    {
        QFETCH(QByteArray, key);
        QCOMPARE(UpdateSignature::keyProblem(base64Text(key)), u"Güncelleme imza anahtarı geçersiz."_s);
    }

    // The counterpart to the refusals: a check that turned down ordinary keys too would fail here.
    void generatedKeysAreAccepted() { QCOMPARE(UpdateSignature::keyProblem(m_key.publicKey), QString()); }

    // What is signed stays the same in all rows: "Kandil.exe" with the content "new program". The
    // row decides which key, destination, content and signature text are presented against it.
    void verify()
    {
        QFETCH(QString, publicKey);
        QFETCH(QString, verifiedDestination);
        QFETCH(QByteArray, verifiedContent);
        QFETCH(QByteArray, signatureText);
        QFETCH(QString, reasonStart);

        const QByteArray good =
            UpdateSignature::sign(m_key.privateKey, u"Kandil.exe"_s, digestOf("new program")).toLatin1();
        // The good signature can only be filled in here, since the keys are new in each run. Rows
        // without a star keep their text as it is, and " * \r\n" keeps its surrounding blanks.
        signatureText.replace("*", good);
        const QString reason =
            UpdateSignature::verify(publicKey, verifiedDestination, digestOf(verifiedContent), signatureText);
        // An empty expectation needs the exact comparison: startsWith() is true for an empty text,
        // so any refusal would pass as authentic.
        if (reasonStart.isEmpty())
            QCOMPARE(reason, QString());
        else
            QVERIFY2(reason.startsWith(reasonStart), qPrintable(reason));
    }

    void signRefusesABadPrivateKey()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, UpdateSignature::sign(u"not a key"_s, u"a"_s, digestOf("a")));
    }

    // The rules are those of Windows names on whatever system the test runs, so a destination is
    // judged alike everywhere. Accepted paths come back relative to the folder and with forward
    // slashes, the form used in the signed text.
    void relativeDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected"); // empty: refused

        const QString folder = u"/inst/"_s;
        QTest::newRow("file in the folder") << folder + u"Kandil"_s << u"Kandil"_s;
        // Comes about when "%AppDir%\" is expanded with a folder that already ends in a separator;
        // the extra one is dropped.
        QTest::newRow("backslash after the folder") << folder + u"\\Kandil.exe"_s << u"Kandil.exe"_s;
        QTest::newRow("sub-folder with backslashes") << folder + u"lang\\tr.qm"_s << u"lang/tr.qm"_s;
        QTest::newRow("non-ASCII names") << folder + u"Şirket/çizelge.txt"_s << u"Şirket/çizelge.txt"_s;
        QTest::newRow("parent folder") << folder + u"..\\evil.exe"_s << QString();
        QTest::newRow("parent folder further down") << folder + u"lang/../../evil"_s << QString();
        // Refused although it would stay inside the folder: one file must have just one accepted
        // spelling, as the spelling is part of what is signed.
        QTest::newRow("current folder part") << folder + u"./Kandil"_s << QString();
        QTest::newRow("another folder") << u"/other/Kandil"_s << QString();
        // "/installed" begins with the same letters as "/inst", so the comparison has to include
        // the separator after the folder.
        QTest::newRow("folder name as a prefix only") << u"/installed/Kandil"_s << QString();
        QTest::newRow("the folder itself") << folder << QString();
        QTest::newRow("drive letter") << folder + u"C:\\Windows\\evil.dll"_s << QString();
        // On Windows a colon after a file name addresses a second data stream of that file, not a
        // file of that name.
        QTest::newRow("alternate stream") << folder + u"Kandil:stream"_s << QString();
        QTest::newRow("device name") << folder + u"NUL"_s << QString();
        // Windows reserves device names whatever their letter case and even with an extension, so
        // the part before the dot has to be compared.
        QTest::newRow("device name with extension") << folder + u"com1.txt"_s << QString();
        QTest::newRow("device name in lower case") << folder + u"lang/aux.qm"_s << QString();
        QTest::newRow("empty part") << folder + u"lang//tr.qm"_s << QString();
        // Windows drops a trailing dot, so this name would reach the file Kandil under a different
        // signed text.
        QTest::newRow("trailing dot") << folder + u"Kandil."_s << QString();
        QTest::newRow("wildcard") << folder + u"*.exe"_s << QString();
    }

    void relativeDestination()
    {
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        QString reason;
        const std::optional<QString> relative = UpdateSignature::relativeDestination(u"/inst/"_s, destination, &reason);
        QCOMPARE(relative.value_or(QString()), expected);
        // The reason must be filled exactly when the destination is refused; an accepted one
        // leaves it empty.
        QCOMPARE(reason.isEmpty(), !expected.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_UpdateSignature)
#include "tst_updatesignature.moc"

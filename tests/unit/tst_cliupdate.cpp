/*
 * Runs the built command-line program and checks key generation and signing from the outside: exit
 * code, printed text and the signature file. The key pair and the small input file made in
 * initTestCase are shared by the later tests. An accepted signature has to pass
 * UpdateSignature::verify; a refused request has to exit with 2, give its reason on the error
 * output and leave no signature file behind.
 */
#include "KandilCli.h"
#include "UpdateSignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The maker's update commands of the built kandil-cli, run as a child process; what they write is
// checked with the updater's own verification.
class tst_CliUpdate : public QObject
{
    Q_OBJECT

private:
    // Returns the rest of the first line that begins with the name and an equals sign. For
    // "public=AbC=" and the name "public" it skips 7 characters and gives "AbC=", so Base64
    // padding survives. A missing name gives a null string.
    static QString valueOf(const QString& output, const QString& name)
    {
        for (const QString& line : output.split(u'\n')) {
            if (line.startsWith(name + u'='))
                return line.mid(name.size() + 1);
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_public;
    QString m_private;
    QString m_file;

private slots:
    void initTestCase()
    {
        const KandilCliRun keygen = runKandilCli({u"update"_s, u"keygen"_s});
        QCOMPARE(keygen.exitCode, 0);
        m_public = valueOf(keygen.out, u"public"_s);
        m_private = valueOf(keygen.out, u"private"_s);
        // A key that was not printed would decode to 0 bytes and fail here.
        QCOMPARE(QByteArray::fromBase64(m_public.toLatin1()).size(), 32);
        QCOMPARE(QByteArray::fromBase64(m_private.toLatin1()).size(), 32);
        QVERIFY(runKandilCli({u"update"_s, u"keygen"_s}).out != keygen.out);

        m_file = m_dir.filePath(u"tr.qm"_s);
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("çeviri");
    }

    void sign_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("verifiedAs"); // relative destination the updater will check

        QTest::newRow("sub-folder") << u"lang/tr.qm"_s << u"lang/tr.qm"_s;
        // A signature made for lang\tr.qm has to verify as lang/tr.qm, so the separators must be
        // brought into one form before signing.
        QTest::newRow("backslashes as the lists write them") << u"lang\\tr.qm"_s << u"lang/tr.qm"_s;
    }

    void sign()
    {
        QFETCH(QString, dest);
        QFETCH(QString, verifiedAs);
        const KandilCliRun result =
            runKandilCli({u"update"_s, u"sign"_s, u"--key"_s, m_private, u"--dest"_s, dest, m_file});
        QCOMPARE(result.exitCode, 0);
        QFile signature(m_file + u".sig"_s);
        QVERIFY(signature.open(QIODevice::ReadOnly));
        // The same literal that initTestCase wrote, so this is the digest of the signed file.
        const QByteArray digest = QCryptographicHash::hash("çeviri", QCryptographicHash::Sha256);
        QCOMPARE(UpdateSignature::verify(m_public, verifiedAs, digest, signature.readAll()), QString());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");

        QTest::newRow("destination outside")
            << QStringList{u"--key"_s, u"*"_s, u"--dest"_s, u"../tr.qm"_s, u"FILE"_s} << u"dışında"_s;
        QTest::newRow("bad key") << QStringList{u"--key"_s, u"abc"_s, u"--dest"_s, u"tr.qm"_s, u"FILE"_s}
                                 << u"Özel anahtar geçersiz"_s;
        QTest::newRow("missing file") << QStringList{u"--key"_s, u"*"_s, u"--dest"_s, u"tr.qm"_s, u"/nonexistent/x"_s}
                                      << u"/nonexistent/x"_s;
        QTest::newRow("no destination") << QStringList{u"--key"_s, u"*"_s, u"FILE"_s} << u"usage"_s;
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // "*" stands for the generated private key and FILE for a file made below. The replacement
        // works on substrings, so no other argument of a row may contain either.
        arguments.replaceInStrings(u"*"_s, m_private);
        arguments.replaceInStrings(u"FILE"_s, m_dir.filePath(u"other.bin"_s));
        QFile(m_dir.filePath(u"other.bin"_s)).open(QIODevice::WriteOnly);
        const KandilCliRun result = runKandilCli(QStringList{u"update"_s, u"sign"_s} + arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
        QVERIFY(!QFile::exists(m_dir.filePath(u"other.bin.sig"_s)));
    }
};

QTEST_GUILESS_MAIN(tst_CliUpdate)
#include "tst_cliupdate.moc"

/*
 * Writes small INI files into temporary folders, loads them with InstallSettings::load() and
 * compares the resulting fields, which pins down the result for missing, valid and unusable lines.
 */
#include "InstallSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The installation settings beside the program: how long a bulk run waits out an outage, and whether
// the portal password and PIN stay in the settings file.
class tst_InstallSettings : public QObject
{
    Q_OBJECT

private slots:
    void outageMinutes_data()
    {
        QTest::addColumn<QByteArray>("line"); // empty: no such line
        QTest::addColumn<int>("minutes");
        // Taken from the class, so the rows follow when the default changes.
        const int standard = InstallSettings::kDefaultOutageMinutes;
        QTest::newRow("missing") << QByteArray() << standard;
        QTest::newRow("a number") << QByteArray("OutageMinutes=3") << 3;
        // Zero counts as a real setting, whereas -1 and text without a number fall back to the
        // default.
        QTest::newRow("zero: no waiting") << QByteArray("OutageMinutes=0") << 0;
        QTest::newRow("negative keeps the default") << QByteArray("OutageMinutes=-1") << standard;
        QTest::newRow("no number keeps the default") << QByteArray("OutageMinutes=beş") << standard;
        QTest::newRow("empty keeps the default") << QByteArray("OutageMinutes=") << standard;
    }

    void outageMinutes()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, minutes);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Kandil.ini"_s);
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // In the "missing" row just a blank line follows [Download]. The host is checked too,
        // since its port must survive: portal.example:8443 comes back whole.
        ini.write("[Portal]\nHost=portal.example:8443\n[Download]\n" + line + "\n");
        // Closed first, so that the text is on disk when load() reads the path.
        ini.close();

        const InstallSettings settings = InstallSettings::load(path);
        QCOMPARE(settings.outageMinutes, minutes);
        QCOMPARE(settings.portalHost, u"portal.example:8443"_s);
    }

    void secretsInFile_data()
    {
        QTest::addColumn<QByteArray>("line"); // empty: no such line
        QTest::addColumn<bool>("inFile");
        QTest::newRow("missing: the keyring") << QByteArray() << false;
        QTest::newRow("true") << QByteArray("SecretsInFile=true") << true;
        QTest::newRow("1") << QByteArray("SecretsInFile=1") << true;
        // Letter case and surrounding blanks do not matter.
        QTest::newRow("upper case, blanks") << QByteArray("SecretsInFile= TRUE ") << true;
        QTest::newRow("false") << QByteArray("SecretsInFile=false") << false;
        // "no" and an empty value count as false, the same result as a missing line.
        QTest::newRow("no: the keyring") << QByteArray("SecretsInFile=no") << false;
        QTest::newRow("empty: the keyring") << QByteArray("SecretsInFile=") << false;
    }

    void secretsInFile()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, inFile);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Kandil.ini"_s);
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Store]\n" + line + "\n");
        ini.close();
        QCOMPARE(InstallSettings::load(path).secretsInFile, inFile);
    }
};

QTEST_GUILESS_MAIN(tst_InstallSettings)
#include "tst_installsettings.moc"

#include "InstallSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The installation settings beside the program: how long a bulk run waits out an outage.
class tst_InstallSettings : public QObject
{
    Q_OBJECT

private slots:
    void outageMinutes_data()
    {
        QTest::addColumn<QByteArray>("line"); // empty: no such line
        QTest::addColumn<int>("minutes");
        const int standard = InstallSettings::kDefaultOutageMinutes;
        QTest::newRow("missing") << QByteArray() << standard;
        QTest::newRow("a number") << QByteArray("OutageMinutes=3") << 3;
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
        ini.write("[Portal]\nHost=portal.example:8443\n[Download]\n" + line + "\n");
        ini.close();

        const InstallSettings settings = InstallSettings::load(path);
        QCOMPARE(settings.outageMinutes, minutes);
        QCOMPARE(settings.portalHost, u"portal.example:8443"_s);
    }
};

QTEST_GUILESS_MAIN(tst_InstallSettings)
#include "tst_installsettings.moc"

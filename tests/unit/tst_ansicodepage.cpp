/*
 * Checks the conversion between Unicode text and a single-byte Turkish code page, first by sending
 * all 256 bytes there and back, then by encoding fixed samples.
 */
#include "AnsiCodePage.h"

#include <QTest>

class tst_AnsiCodePage : public QObject
{
    Q_OBJECT

private slots:
    void everyByteSurvivesARoundTrip()
    {
        QByteArray all;
        for (int value = 0; value < 256; ++value)
            all.append(char(value));
        const QString wide = AnsiCodePage::toUnicode(all);
        // One UTF-16 unit per byte: none dropped, none merged.
        QCOMPARE(wide.size(), 256);
        QCOMPARE(AnsiCodePage::fromUnicode(wide), all);
    }

    void knownMappings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Ayarlar") << QByteArray("Ayarlar");
        QTest::newRow("turkish letters") << QStringLiteral("ĞğİıŞşÇçÖöÜü")
                                         << QByteArray("\xD0\xF0\xDD\xFD\xDE\xFE\xC7\xE7\xD6\xF6\xDC\xFC");
        QTest::newRow("euro and quotes") << QStringLiteral("€“”") << QByteArray("\x80\x93\x94");
        // Bytes without a letter pair with the control character of the same number, 0x81 with
        // U+0081, which keeps the round trip lossless.
        QTest::newRow("unassigned bytes") << QStringLiteral("\u0081\u008D\u008E\u008F\u0090\u009D\u009E")
                                          << QByteArray("\x81\x8D\x8E\x8F\x90\x9D\x9E");
        // Each unmappable character becomes one '?'; U+0101 is not reduced to a plain 'a'.
        QTest::newRow("missing characters") << QStringLiteral("a\u4E2Db\u0101") << QByteArray("a?b?");
    }

    // Tests encoding only, as a '?' cannot be turned back.
    void knownMappings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(AnsiCodePage::fromUnicode(text), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_AnsiCodePage)
#include "tst_ansicodepage.moc"

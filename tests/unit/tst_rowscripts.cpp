/*
 * Runs FindRowScripts over two stored HTML fixtures and compares the declaration and accrual
 * scripts it cuts out of one row with literal texts. The page kind picks the grammar:
 * DeclarationList and PackageContents are tried on the list fixture, PackageArchive and
 * ArchiveList on the archive one. A script that is absent or has no end is expected as an empty
 * string. The second test passes either no kind or no text and expects a default RowScripts.
 */
#include "RowScripts.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// Names the enum to Qt's meta-type system, through which a test table stores and checks its
// columns.
Q_DECLARE_METATYPE(ListPageKind)

// Finding a row's document scripts in the stored list text, for the list and the archive layouts.
class tst_RowScripts : public QObject
{
    Q_OBJECT

private slots:
    void findsTheRowsScripts_data();
    void findsTheRowsScripts();
    void nothingIsSearchedWithoutTextOrKind_data();
    void nothingIsSearchedWithoutTextOrKind();

private:
    static QString fixture(const QString& name);
};

QString tst_RowScripts::fixture(const QString& name)
{
    // The macro has to expand to a string literal, because the compiler joins it with the literal
    // behind it.
    QFile file(QStringLiteral(KANDIL_TEST_DATA_DIR "/download/") + name);
    // A missing fixture ends the whole run. An empty text would instead let the rows that expect
    // no scripts pass.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

void tst_RowScripts::findsTheRowsScripts_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<ListPageKind>("kind");
    QTest::addColumn<QString>("rowId");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("accrual");

    const QString list = u"list-rows.html"_s;
    const QString archive = u"archive-rows.html"_s;
    const auto dl = ListPageKind::DeclarationList;
    const auto pc = ListPageKind::PackageContents;
    const auto pa = ListPageKind::PackageArchive;
    const auto al = ListPageKind::ArchiveList;

    QTest::newRow("list: both scripts, up to the double quote, trimmed")
        << list << dl << u"123"_s << u"beyannameGoruntule('123','KDV1'); return false;"_s
        << u"tahakkukGoruntule('123','KDV1')"_s;
    QTest::newRow("package contents: same grammar")
        << list << pc << u"123"_s << u"beyannameGoruntule('123','KDV1'); return false;"_s
        << u"tahakkukGoruntule('123','KDV1')"_s;
    // 12 is the beginning of 123, and the scripts expected are those of row 123: the id is matched
    // as a prefix.
    QTest::newRow("list: id that begins a longer one finds the first such row")
        << list << dl << u"12"_s << u"beyannameGoruntule('123','KDV1'); return false;"_s
        << u"tahakkukGoruntule('123','KDV1')"_s;
    QTest::newRow("list: row without scripts; later rows' scripts are not taken")
        << list << dl << u"45"_s << QString() << QString();
    // No double quote closes the declaration in its own cell, so the text runs on through the tags
    // to the quote that opens the next onclick value.
    QTest::newRow("list: text runs to the next double quote, whatever lies between")
        << list << dl << u"46"_s << u"beyannameGoruntule('46') </TD><TD><A onclick="_s << u"tahakkukGoruntule('46')"_s;
    QTest::newRow("list: accrual only") << list << dl << u"47"_s << QString() << u"tahakkukGoruntule('47','KDV2')"_s;
    QTest::newRow("list: no double quote after the call in the row") << list << dl << u"48"_s << QString() << QString();
    QTest::newRow("list: row without a closing </TR>") << list << dl << u"49"_s << QString() << QString();
    // The prefix match works one way only: 1234 is longer than the stored 123 and must not find
    // it.
    QTest::newRow("list: unknown id") << list << dl << u"1234"_s << QString() << QString();
    // The archive kinds do find scripts for 900 in this text, so the empty result here comes from
    // the list grammar and not from a missing id.
    QTest::newRow("list grammar on archive text") << archive << dl << u"900"_s << QString() << QString();

    QTest::newRow("archive: both scripts") << archive << pa << u"9001"_s << u"beyannameGoruntule('9001','KDV1')"_s
                                           << u"tahakkukGoruntule('9001','KDV1')"_s;
    QTest::newRow("archive: id that begins a longer one earlier in the text")
        << archive << al << u"900"_s << u"beyannameGoruntule('9001','KDV1')"_s << u"tahakkukGoruntule('9001','KDV1')"_s;
    QTest::newRow("archive: accrual only")
        << archive << al << u"901"_s << QString() << u"tahakkukGoruntule('901','MUHSGK')"_s;
    QTest::newRow("archive: row without scripts") << archive << pa << u"902"_s << QString() << QString();
    QTest::newRow("archive: call without a closing double quote")
        << archive << pa << u"903"_s << QString() << QString();
}

void tst_RowScripts::findsTheRowsScripts()
{
    QFETCH(QString, fixtureName);
    QFETCH(ListPageKind, kind);
    QFETCH(QString, rowId);
    QFETCH(QString, declaration);
    QFETCH(QString, accrual);

    const RowScripts scripts = FindRowScripts(fixture(fixtureName), rowId, kind);
    QCOMPARE(scripts.declaration, declaration);
    QCOMPARE(scripts.accrual, accrual);
    // One script is enough for found, as with id 47, which has an accrual only.
    QCOMPARE(scripts.found, !declaration.isEmpty() || !accrual.isEmpty());
}

void tst_RowScripts::nothingIsSearchedWithoutTextOrKind_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<ListPageKind>("kind");

    QTest::newRow("kind None") << u"list-rows.html"_s << ListPageKind::None;
    QTest::newRow("kind None, archive text") << u"archive-rows.html"_s << ListPageKind::None;
    QTest::newRow("empty text") << QString() << ListPageKind::DeclarationList;
    QTest::newRow("empty text, archive") << QString() << ListPageKind::ArchiveList;
}

void tst_RowScripts::nothingIsSearchedWithoutTextOrKind()
{
    QFETCH(QString, fixtureName);
    QFETCH(ListPageKind, kind);

    const QString html = fixtureName.isEmpty() ? QString() : fixture(fixtureName);
    // 123 has scripts in the list fixture and 9001 in the archive one, so whichever text is loaded
    // holds something that must not be found.
    QCOMPARE(FindRowScripts(html, u"123"_s, kind), RowScripts{});
    QCOMPARE(FindRowScripts(html, u"9001"_s, kind), RowScripts{});
}

QTEST_APPLESS_MAIN(tst_RowScripts)
#include "tst_rowscripts.moc"

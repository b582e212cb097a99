#include "AccumulatedPages.h"
#include "DeclarationRows.h"
#include "ExLib.h"
#include "HtmlReferences.h"
#include "ListExportText.h"
#include "ListPageGenerator.h"
#include "ListParser.h"
#include "RowIds.h"
#include "TextScan.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

// The straightforward reading of the list pages, written out step by step: every row searched from
// the start of the whole text, the text cut into lines as a whole, every identifier compared with
// all earlier ones. The parser and the row collection must give exactly its answers.
using namespace Qt::StringLiterals;

namespace reference {

// Blanks and control characters (codes up to 32) off both ends, said as a pattern so that it shares
// nothing with the program's own trim.
QString trim(const QString& text)
{
    // Two anchored alternatives are needed because remove() deletes each match: one run at the
    // front and one at the end. A no-break space (code 160) is outside the range and stays.
    static const QRegularExpression ends(u"^[\\x{0}-\\x{20}]+|[\\x{0}-\\x{20}]+$"_s);
    return QString(text).remove(ends);
}

// Cuts at CR LF, CR or LF alike. A final line end opens no further line: "a\n" gives one line,
// "a\n\n" gives "a" and an empty one, and an empty text gives no lines.
QStringList lines(const QString& text)
{
    // CR LF must be folded before the lone CR; in the other order one CR LF would turn into two
    // line ends and add an empty line.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList result = normalised.split(u'\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// The decoded text with every control character (C0, DEL, C1) and every no-break space made a blank,
// or the no-break spaces dropped.
QString blanked(QString decoded, bool dropNoBreakSpaces)
{
    if (dropNoBreakSpaces)
        decoded.remove(QChar(0xA0));
    static const QRegularExpression blanks(u"[\\x{0}-\\x{1F}\\x{7F}-\\x{A0}]"_s);
    return decoded.replace(blanks, u" "_s);
}

// A value as the page shows it: the cut text decoded and blanked, then trimmed.
QString value(const QString& cut)
{
    return trim(blanked(DecodeHtmlReferences(cut), false));
}

// Positions here count from 1, a failed search gives 0, and CopyRange includes both ends. c is the
// first character of the cell's content, so the copy stops at e - 1, just before "</TD>".
QString cell(const QString& T, int c)
{
    const int e = FindForward(c, T, QStringLiteral("</TD>"));
    return value(CopyRange(T, c, e - 1));
}

bool parse(ListPageKind kind, const QString& H, const QString& I, RowCells& out)
{
    out = RowCells();
    if (kind == ListPageKind::PackageContents || kind == ListPageKind::DeclarationList) {
        const QString marker = QStringLiteral("<TR id=row") + I;
        const int p = FindForward(1, H, marker);
        if (p == 0)
            return false;
        const int a = p + int(marker.size());
        const int e = FindForward(a + 1, H, QStringLiteral("</TR>"));
        const QString R = trim(CopyRange(H, a, e));
        if (R.isEmpty())
            return false;
        const int f = FindForward(1, R, QStringLiteral("<TD>"));
        if (f != 0)
            out.Turu = cell(R, f + 4);
        const int g = FindForward(1, R, QStringLiteral("<TD align=left>"));
        if (g != 0)
            out.VergiNo = cell(R, g + 15);
        const int h1 = FindForward(1, R, QStringLiteral("<TD align="));
        if (h1 != 0) {
            const int h2 = FindForward(h1 + 11, R, QStringLiteral("<TD align="));
            const int h3 = FindForward(h2 + 11, R, QStringLiteral("<TD align="));
            const int q = FindCharFrom(h3 + 11, R, u'>');
            out.Donemi = cell(R, q + 1);
        }
        const int d = FindForward(1, R, QStringLiteral("<TD id=durum"));
        if (d != 0) {
            const int q1 = FindCharFrom(d + 1, R, u'>');
            const int q2 = FindCharFrom(q1 + 1, R, u'>');
            const int e = FindForward(q2 + 1, R, QStringLiteral("</TD>"));
            out.Durumu = blanked(DecodeHtmlReferences(trim(CopyRange(R, q2 + 1, e - 1))), true);
        }
        const int t = FindForward(1, R, QStringLiteral("<TD title="));
        if (t != 0) {
            const int z = FindCharFrom(t + 11, R, u'"');
            out.AdSoyadUnvan = value(CopyRange(R, t + 11, z - 1));
        } else {
            const int o1 = FindForward(1, R, QStringLiteral("<TD>"));
            const int o2 = FindForward(o1 + 1, R, QStringLiteral("<TD>"));
            if (o2 != 0)
                out.AdSoyadUnvan = cell(R, o2 + 4);
        }
        const int l1 = FindForward(1, R, QStringLiteral("<TD align=left>"));
        const int l2 = FindForward(l1 + 1, R, QStringLiteral("<TD align=left>"));
        if (l2 != 0)
            out.VergiDairesi = cell(R, l2 + 15);
        return true;
    }
    if (kind == ListPageKind::PackageArchive || kind == ListPageKind::ArchiveList) {
        const int p = FindForward(1, H, QStringLiteral("<TD id=durumTD") + I + QStringLiteral(">"));
        if (p == 0)
            return false;
        const int c = FindForward(p + 1, H, QStringLiteral("<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->"));
        const int s = FindBackward(c, H, QStringLiteral("<TR"));
        const QString B = CopyRange(H, s, c);
        auto set = [](QString& field, const QString& value) {
            if (!value.isEmpty())
                field = value;
        };
        const int g = FindForward(1, B, QStringLiteral("<TD>"));
        const int e1 = FindForward(g + 1, B, QStringLiteral("</TD>"));
        set(out.Turu, value(CopyRange(B, g + 4, e1 - 1)));
        const int g2 = FindForward(e1, B, QStringLiteral("<TD align=left>"));
        const int e2 = FindForward(g2 + 1, B, QStringLiteral("</TD>"));
        set(out.VergiNo, value(CopyRange(B, g2 + 15, e2 - 1)));
        const int g3 = FindForward(e2, B, QStringLiteral("<TD"));
        const int e3 = FindForward(g3 + 1, B, QStringLiteral("</TD>"));
        const QString V = trim(CopyRange(B, g3 + 1, e3 - 1));
        if (!V.isEmpty()) {
            const int ti = FindForward(1, V, QStringLiteral("title=\""));
            if (ti != 0) {
                const int close = FindForward(ti + 7, V, QStringLiteral("\">"));
                set(out.AdSoyadUnvan, value(CopyRange(V, ti + 7, close - 1)));
            } else {
                set(out.AdSoyadUnvan, value(CopyRange(V, 4, int(V.size()))));
            }
        }
        const int g4 = FindForward(e3, B, QStringLiteral("<TD align="));
        const int q4 = FindCharFrom(g4 + 1, B, u'>');
        set(out.VergiDairesi, cell(B, q4 + 1));
        const int e4 = FindForward(q4 + 1, B, QStringLiteral("</TD>"));
        const int g5 = FindForward(e4, B, QStringLiteral("<TD align="));
        const int q5 = FindCharFrom(g5 + 1, B, u'>');
        set(out.Donemi, cell(B, q5 + 1));
        const int e5 = FindForward(q5 + 1, B, QStringLiteral("</TD>"));
        const int g6 = FindForward(e5, B, QStringLiteral("<IMG src="));
        const int k = FindForward(g6 + 1, B, QStringLiteral("\">"));
        const int e6 = FindForward(k + 1, B, QStringLiteral("</TD>"));
        set(out.Durumu, value(CopyRange(B, k + 2, e6 - 1)));
        return true;
    }
    return false;
}

// Lists the identifiers in order of first appearance. Whether a row can be found for them is not
// checked, so entries that stand only in the script table are listed as well.
QStringList collectRowIds(ListPageKind kind, const QString& H)
{
    // Under Turkish rules "I" equals "ı" but not "i", so of 'I', 'ı' and 'i' the first and the
    // last are kept. Plain case folding would merge a different pair.
    QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList ids;
    // The first spelling wins: with "a1" held, "A1" is dropped. An empty identifier counts like
    // the others and is held at most once.
    auto add = [&](const QString& id) {
        for (const QString& held : ids) {
            if (collator.compare(held, id) == 0)
                return;
        }
        ids.append(id);
    };
    // Bringing the line ends to one form and closing the last line lets the lone CRs inserted
    // below act as extra line breaks.
    QString text = lines(H).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (kind == ListPageKind::PackageContents || kind == ListPageKind::DeclarationList) {
        text.replace(QStringLiteral("<SCRIPT>"), QStringLiteral("\r"), Qt::CaseInsensitive);
        text.replace(QStringLiteral("</SCRIPT>"), QStringLiteral("\r"), Qt::CaseInsensitive);
        // This does two things: it puts each table entry at the start of a line, so several
        // entries on one line are told apart, and it rewrites the marker in one letter case, which
        // the case-sensitive startsWith below depends on.
        text.replace(QStringLiteral("beyannameTipleri["), QStringLiteral("\rbeyannameTipleri["), Qt::CaseInsensitive);
        for (const QString& line : lines(text)) {
            const QString t = trim(line);
            // The marker is 17 characters long and the line is already trimmed, so a marker
            // followed by nothing but blanks is passed over, while "beyannameTipleri[x" goes on.
            if (t.startsWith(QStringLiteral("beyannameTipleri[")) && t.size() > 17) {
                const int a = FindCharFrom(1, t, u'\'');
                // The closing apostrophe is searched from two places after the opening one, so an
                // identifier has at least one character if its apostrophes are found. With no
                // apostrophe at all both searches give 0 and an empty identifier is added.
                const int b = FindCharFrom(a + 2, t, u'\'');
                add(CopyRange(t, a + 1, b - 1));
            }
        }
    } else {
        // "»" stands in for the marker and the CR makes it open a line, so the identifier begins
        // at character 2. A line of the page that itself opens with "»" is therefore read as a row
        // too.
        text.replace(QStringLiteral("<TD id=durumTD"), QStringLiteral("\r»"), Qt::CaseInsensitive);
        for (const QString& line : lines(text)) {
            const QString t = trim(line);
            // The status is tested here already, with exactly one blank on either side, so rows
            // with another status never enter the archive's list.
            if (t.startsWith(QStringLiteral("»")) && t.contains(QStringLiteral("\"> Onaylandı </TD>"))) {
                // Starting at 3 skips the "»" and the identifier's first character.
                const int q = FindCharFrom(3, t, u'>');
                add(CopyRange(t, 2, q - 1));
            }
        }
    }
    // Joining, trimming and cutting again touches just the two ends of the list: empty identifiers
    // there vanish and the outer blanks of the first and last go. Those in the middle stay as they
    // are, so " 6 " between two others keeps its blanks.
    return lines(trim(ids.join(QStringLiteral("\r\n"))));
}

QList<DeclarationRow> rows(ListPageKind kind, const QString& H, const QStringList& ids)
{
    // The width follows the number of identifiers handed in, not the number of rows that come out:
    // 120 identifiers with 96 approved give 001 to 096.
    const int width = int(QString::number(ids.size()).size());
    QList<DeclarationRow> result;
    int n = 0;
    for (const QString& raw : ids) {
        // Inner identifiers may still carry blanks from the collection, so each is trimmed before
        // the lookup and stored trimmed.
        const QString id = trim(raw);
        if (id.isEmpty())
            continue;
        RowCells cells;
        if (!parse(kind, H, id, cells))
            continue;
        QString status = cells.Durumu;
        QString approved = QStringLiteral("Onaylandı");
        // Both sides are lowered, and only A to Z, without regard to language. "ONAYLANDı"
        // matches, while "ONAYLANDI" becomes "onaylandi" and fails on its last letter.
        for (QString* s : {&status, &approved}) {
            for (QChar& ch : *s) {
                if (ch >= u'A' && ch <= u'Z')
                    ch = QChar(ch.unicode() + 32);
            }
        }
        if (status != approved)
            continue;
        // Counting after the checks keeps the numbers without gaps when rows are missing or not
        // approved.
        ++n;
        result.append({ZeroPad(n, width), QStringLiteral("Evet"), QStringLiteral("Evet"), cells.AdSoyadUnvan,
                       cells.Durumu, cells.Turu, cells.Donemi, cells.VergiNo, cells.VergiDairesi, id});
    }
    return result;
}

} // namespace reference

// QTest keeps its data columns by metatype, so both types must be declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(ListPageKind)
Q_DECLARE_METATYPE(RowCells)

namespace {

// A missing file ends the whole run through qFatal; an empty text would otherwise show up as
// puzzling parser failures. The contents are read as UTF-8 because the Turkish letters matter to
// the comparisons.
QString fixture(const QString& name)
{
    QFile file(QStringLiteral(KANDIL_TEST_DATA_DIR "/list/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return QString::fromUtf8(file.readAll());
}

// The arguments follow the field order of RowCells, which is neither the order of the cells on the
// page nor that of DeclarationRow. They are all strings, so a swapped pair would still compile.
RowCells cells(const char* ad, const char* durum, const char* turu, const char* donem, const char* vno, const char* vd)
{
    return {QString::fromUtf8(ad),    QString::fromUtf8(durum), QString::fromUtf8(turu),
            QString::fromUtf8(donem), QString::fromUtf8(vno),   QString::fromUtf8(vd)};
}

// The untouched default, which is also what a failed lookup must leave behind.
const RowCells kUnknown;

QString accumulate(const QStringList& pages)
{
    AccumulatedPages accumulated;
    for (const QString& page : pages)
        accumulated.add(page);
    return accumulated.text();
}

} // namespace

class tst_ListParser : public QObject
{
    Q_OBJECT

private slots:
    void parseRow_data();
    void parseRow();
    void referencesInValues_data();
    void referencesInValues();
    void exportKeepsItsColumnsAndRows();
    void kindNoneFindsNothing();
    void collectRowIds_data();
    void collectRowIds();
    void buildRows_data();
    void buildRows();
    void approvedStatus_data();
    void approvedStatus();
    void fastPathEqualsStraightforwardScan_data();
    void fastPathEqualsStraightforwardScan();
    void keysOfAnyShapeMatchTheStraightforwardScan_data();
    void keysOfAnyShapeMatchTheStraightforwardScan();
    void charScanVisitsEveryOccurrenceInOrder();
    void accumulatedPages_data();
    void accumulatedPages();
};

void tst_ListParser::parseRow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<ListPageKind>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("found");
    QTest::addColumn<RowCells>("expected");

    const QString list = QStringLiteral("list_rows.html");
    const QString archive = QStringLiteral("archive_rows.html");
    // The leading blank in the status is intended: it stood after "&nbsp;" in the markup and
    // survives the parser. It also keeps this row out of the built rows later on.
    const RowCells bekar = cells("BEKAR AHMET", " Onaylandı", "MUHSGK", "02/2026-02/2026", "11111111111", "BEŞİKTAŞ");
    const RowCells acme = cells("ACME Ltd. Şti.", "Onaylandı", "KDV1", "01/2026-01/2026", "1234567890", "KADIKÖY");

    QTest::newRow("list: full row, title name, &nbsp; before the status")
        << list << ListPageKind::DeclarationList << u"100"_s << true << acme;
    QTest::newRow("list: package contents uses the same grammar")
        << list << ListPageKind::PackageContents << u"100"_s << true << acme;
    QTest::newRow("list: no title, name from the second plain cell, blank after &nbsp; stays")
        << list << ListPageKind::DeclarationList << u"1234"_s << true << bekar;
    QTest::newRow("list: identifier 12 finds row 1234 that comes first")
        << list << ListPageKind::DeclarationList << u"12"_s << true << bekar;
    QTest::newRow("list: empty identifier finds the first row")
        << list << ListPageKind::DeclarationList << u""_s << true << acme;
    // Too few cells: fields with a guarded search keep "?", the empty number cell gives an empty
    // string, and Donemi shows the text reached when a later search falls back to the front of the
    // row.
    QTest::newRow("list: few cells give what the steps give")
        << list << ListPageKind::DeclarationList << u"200"_s << true << cells("?", "?", "GEKAP", "<TD>GEKAP", "", "?");
    QTest::newRow("list: marker without a following </TR>")
        << list << ListPageKind::DeclarationList << u"300"_s << false << kUnknown;
    QTest::newRow("list: identifier only in the script table")
        << list << ListPageKind::DeclarationList << u"999"_s << false << kUnknown;

    QTest::newRow("archive: full row") << archive << ListPageKind::ArchiveList << u"500"_s << true
                                       << cells("ACME Ltd. Şti.", "Onaylandı", "KDV1", "01/2026", "1234567890",
                                                "KADIKÖY");
    QTest::newRow("archive: package archive uses the same grammar")
        << archive << ListPageKind::PackageArchive << u"500"_s << true
        << cells("ACME Ltd. Şti.", "Onaylandı", "KDV1", "01/2026", "1234567890", "KADIKÖY");
    QTest::newRow("archive: bare name cell, empty tax number keeps ?")
        << archive << ListPageKind::ArchiveList << u"501"_s << true
        << cells("BEKAR AHMET", "Onaylandı", "MUHSGK", "02/2026", "?", "BEŞİKTAŞ");
    // Found is true although no field was read, so callers can't take the return value as proof of
    // a complete row.
    QTest::newRow("archive: status cell without the comment after it")
        << archive << ListPageKind::ArchiveList << u"502"_s << true << kUnknown;
    QTest::newRow("archive: marker is matched with its letter case")
        << archive << ListPageKind::ArchiveList << u"503"_s << false << kUnknown;
    QTest::newRow("archive: identifier is matched whole, not as a prefix")
        << archive << ListPageKind::ArchiveList << u"50"_s << false << kUnknown;
    QTest::newRow("archive: empty identifier") << archive << ListPageKind::ArchiveList << u""_s << false << kUnknown;
    QTest::newRow("list grammar on an archive page")
        << archive << ListPageKind::DeclarationList << u"500"_s << false << kUnknown;
}

// Fields are compared one at a time so that a failure names the field. They are checked for rows
// not found as well, which holds the parser to resetting its output.
void tst_ListParser::parseRow()
{
    QFETCH(QString, file);
    QFETCH(ListPageKind, kind);
    QFETCH(QString, id);
    QFETCH(bool, found);
    QFETCH(RowCells, expected);

    const QString text = fixture(file);
    RowCells parsed;
    QCOMPARE(ParseDeclarationRow(kind, text, id, parsed), found);
    QCOMPARE(parsed.AdSoyadUnvan, expected.AdSoyadUnvan);
    QCOMPARE(parsed.Durumu, expected.Durumu);
    QCOMPARE(parsed.Turu, expected.Turu);
    QCOMPARE(parsed.Donemi, expected.Donemi);
    QCOMPARE(parsed.VergiNo, expected.VergiNo);
    QCOMPARE(parsed.VergiDairesi, expected.VergiDairesi);

    RowCells straightforward;
    QCOMPARE(reference::parse(kind, text, id, straightforward), found);
    QVERIFY(straightforward == parsed);
}

namespace {

// One row of each layout with the given values as the markup holds them; the name in the title
// attribute, or in a cell of its own (the list layout's second plain cell, the archive layout's bare
// name cell).
QString listRowMarkup(const RowCells& v, bool titled)
{
    // The titled cell shows a different text, "kısa", so a reader that took the cell's content and
    // not its title would fail the comparison.
    const QString name =
        titled ? u"<TD title=\""_s + v.AdSoyadUnvan + u"\">kısa</TD>"_s : u"<TD>"_s + v.AdSoyadUnvan + u"</TD>"_s;
    // The cell order matters to the parser: number and office are the first and second
    // left-aligned cells, and the period is the third aligned one. The icon's tag supplies the
    // second ">" after which the status is read.
    return u"<TR id=row7 class=satir><TD>"_s + v.Turu + u"</TD>"_s + name + u"<TD align=left>"_s + v.VergiNo +
           u"</TD><TD align=left>"_s + v.VergiDairesi + u"</TD><TD align=center>"_s + v.Donemi +
           u"</TD><TD id=durum7><IMG src=\"/images/ok.gif\">"_s + v.Durumu + u"</TD></TR>\n"_s;
}

// Unlike the list layout, the number comes before the name here, and the comment after the status
// cell is what ends the block that is read.
QString archiveRowMarkup(const RowCells& v, bool titled)
{
    const QString name =
        titled ? u"<TD title=\""_s + v.AdSoyadUnvan + u"\">kısa</TD>"_s : u"<TD>"_s + v.AdSoyadUnvan + u"</TD>"_s;
    return u"<TR class=satir><TD>"_s + v.Turu + u"</TD><TD align=left>"_s + v.VergiNo + u"</TD>"_s + name +
           u"<TD align=left>"_s + v.VergiDairesi + u"</TD><TD align=center>"_s + v.Donemi +
           u"</TD><TD id=durumTD7><IMG src=\"/images/ok.gif\">"_s + v.Durumu +
           u"</TD><!--bu alanlar onaySonuc.jsp icinde de guncelleniyor--></TR>\n"_s;
}

} // namespace

void tst_ListParser::referencesInValues_data()
{
    QTest::addColumn<RowCells>("markup");
    QTest::addColumn<RowCells>("expected");

    // Names as the serialiser writes them: "&quot;" in the title attribute, "&amp;" and "&nbsp;" in
    // text; other references when the portal's own text holds them.
    const auto named = [](const QString& markupName, const QString& shown) {
        RowCells markup = cells("", " &nbsp;Onaylandı", "KDV1", "01/2026-01/2026", "1234567890", "KADIKÖY");
        RowCells expected = cells("", "Onaylandı", "KDV1", "01/2026-01/2026", "1234567890", "KADIKÖY");
        markup.AdSoyadUnvan = markupName;
        expected.AdSoyadUnvan = shown;
        return std::pair{markup, expected};
    };
    const QList<std::tuple<const char*, QString, QString>> names = {
        {"&quot;", u"ÇINAR; &quot;ÖZ&quot; YAPI A.Ş."_s, u"ÇINAR; \"ÖZ\" YAPI A.Ş."_s},
        {"&amp;", u"KAYA İNŞAAT &amp; TİCARET"_s, u"KAYA İNŞAAT & TİCARET"_s},
        {"&#39;", u"D&#39;ORO MOBİLYA"_s, u"D'ORO MOBİLYA"_s},
        {"&#x15F;", u"Ak&#x15F;am Gıda"_s, u"Akşam Gıda"_s},
        {"&nbsp; inside and at the ends, trimmed after", u"&nbsp; ÖZ&nbsp;YAPI &nbsp;"_s, u"ÖZ YAPI"_s},
        {"unknown &foo;", u"A &foo; B"_s, u"A &foo; B"_s},
        {"bare &", u"İNŞAAT & TİCARET"_s, u"İNŞAAT & TİCARET"_s},
        {"cut off at the end", u"ÇINAR &quot"_s, u"ÇINAR &quot"_s},
        {"decoded once", u"A &amp;quot; B"_s, u"A &quot; B"_s},
        {"&#150; and &#146; as the browser shows them", u"ÖZ&#150;YAPI O&#146;NEIL"_s, u"ÖZ–YAPI O’NEIL"_s},
        {"&#160; trimmed as &nbsp;", u"&#160;ÖZ&#160;YAPI&#xA0;"_s, u"ÖZ YAPI"_s},
        {"a raw no-break space trimmed alike", u"\u00A0ÖZ\u00A0YAPI\u00A0"_s, u"ÖZ YAPI"_s},
        {"&#9; and &#10; are blanks", u"AYŞE&#9;GÜLEÇ&#10;&#13;"_s, u"AYŞE GÜLEÇ"_s},
        {"raw tabs and line breaks are blanks", u"AYŞE\tGÜLEÇ\r\nA.Ş."_s, u"AYŞE GÜLEÇ  A.Ş."_s},
    };
    for (const auto& [what, markupName, shown] : names) {
        const auto [markup, expected] = named(markupName, shown);
        QTest::addRow("name, %s", what) << markup << expected;
    }
    QTest::newRow("every other field") << cells("A", "&nbsp;Onayland&#x131;", "K&amp;D", "01/2026&nbsp;-&nbsp;01/2026",
                                                "&#49;23", "KADIK&Ouml;Y")
                                       << cells("A", "Onaylandı", "K&D", "01/2026 - 01/2026", "123", "KADIKÖY");
    QTest::newRow("&#160; before the status as &nbsp;")
        << cells("A", "&#160;Onaylandı", "KDV1", "01/2026&#9;-&#10;01/2026", "123", "KADIK&#214;Y")
        << cells("A", "Onaylandı", "KDV1", "01/2026 - 01/2026", "123", "KADIKÖY");
}

// The values of both layouts, the name read from its title or from its own cell, come out decoded;
// the markers that find them are matched on the markup as it stands.
void tst_ListParser::referencesInValues()
{
    QFETCH(RowCells, markup);
    QFETCH(RowCells, expected);

    // Four combinations are run for each data row: a titled or a bare name, in the list or the
    // archive layout. The identifier 7 is the one both builders write into their markers.
    for (const bool titled : {true, false}) {
        for (const ListPageKind kind : {ListPageKind::DeclarationList, ListPageKind::ArchiveList}) {
            const bool archive = kind == ListPageKind::ArchiveList;
            RowCells values = markup;
            RowCells wanted = expected;
            // The archive's status follows the icon after a blank, without a no-break space.
            if (archive)
                values.Durumu = u" "_s + QString(values.Durumu).remove(u"&nbsp;"_s) + u" "_s;
            const QString text = archive ? archiveRowMarkup(values, titled) : listRowMarkup(values, titled);
            const QString context =
                u"%1, name %2"_s.arg(archive ? u"archive"_s : u"list"_s, titled ? u"in the title"_s : u"in its cell"_s);
            RowCells parsed;
            QVERIFY2(ParseDeclarationRow(kind, text, u"7"_s, parsed), qPrintable(context));
            QVERIFY2(parsed == wanted, qPrintable(context + u": "_s + parsed.AdSoyadUnvan + u" | "_s + parsed.Durumu +
                                                  u" | "_s + parsed.Turu + u" | "_s + parsed.Donemi + u" | "_s +
                                                  parsed.VergiNo + u" | "_s + parsed.VergiDairesi));
            RowCells straightforward;
            QVERIFY(reference::parse(kind, text, u"7"_s, straightforward));
            QVERIFY(straightforward == parsed);
        }
    }
}

// Tabs and line breaks that the markup holds in a value, raw or as references, would shift the
// tab-separated export's columns or break its row: the parsed rows export as one line of nine values
// each.
void tst_ListParser::exportKeepsItsColumnsAndRows()
{
    RowCells markup = cells("", "&nbsp;Onaylandı", "KDV&#9;1", "01/2026&#10;-01/2026", "12\t34", "KADIKÖY\r\n");
    markup.AdSoyadUnvan = u"AYŞE&#9;GÜLEÇ&#13;&#10;TİCARET\tA.Ş."_s;
    for (const ListPageKind kind : {ListPageKind::DeclarationList, ListPageKind::ArchiveList}) {
        const bool archive = kind == ListPageKind::ArchiveList;
        const QString text = archive ? archiveRowMarkup(markup, true) : listRowMarkup(markup, true);
        RowCells parsed;
        QVERIFY(ParseDeclarationRow(kind, text, u"7"_s, parsed));
        DeclarationRow row;
        row.SiraNo = u"1"_s;
        row.BIndir = row.TIndir = u"Evet"_s;
        row.AdSoyadUnvan = parsed.AdSoyadUnvan;
        row.Durumu = parsed.Durumu;
        row.Turu = parsed.Turu;
        row.Donemi = parsed.Donemi;
        row.VergiNo = parsed.VergiNo;
        row.VergiDairesi = parsed.VergiDairesi;
        const QStringList lines = DeclarationRowsToText({row, row}).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 4); // the header, two rows, and the empty rest after the last line break
        for (const QString& line : lines.first(3))
            QCOMPARE(line.count(u'\t'), 9);
        QCOMPARE(lines.at(1).section(u'\t', 3, 3), u"AYŞE GÜLEÇ  TİCARET A.Ş."_s);
        QVERIFY(!lines.at(1).contains(u'\n') && !lines.at(1).contains(u'\r'));
    }
}

void tst_ListParser::kindNoneFindsNothing()
{
    for (const QString& file : {QStringLiteral("list_rows.html"), QStringLiteral("archive_rows.html")}) {
        RowCells parsed;
        // 100 is an identifier that the list kinds do find in list_rows.html, so the refusal there
        // comes from the kind and not from a missing row.
        QVERIFY(!ParseDeclarationRow(ListPageKind::None, fixture(file), QStringLiteral("100"), parsed));
        QVERIFY(parsed == kUnknown);
    }
}

void tst_ListParser::collectRowIds_data()
{
    QTest::addColumn<ListPageKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // 999 and 300 are listed although parseRow finds no row for either; dropping them is left to
    // the building of rows.
    QTest::newRow("list fixture") << ListPageKind::DeclarationList << fixture(QStringLiteral("list_rows.html"))
                                  << QStringList{u"100"_s, u"1234"_s, u"12"_s, u"200"_s, u"999"_s, u"300"_s};
    // 504 and 502 are collected but yield no approved row afterwards, because the lookup respects
    // the marker's letter case and needs the comment after the status cell.
    QTest::newRow("archive fixture: only blank-Onaylandı-blank cells, marker case ignored")
        << ListPageKind::ArchiveList << fixture(QStringLiteral("archive_rows.html"))
        << QStringList{u"500"_s, u"504"_s, u"502"_s};
    QTest::newRow("script tags and markers in any case, several entries on a line")
        << ListPageKind::DeclarationList
        << QStringLiteral("<script>BEYANNAMETIPLERI['7'] = 'A';beyannameTipleri['8'] = 'B';</Script>"
                          "beyannameTipleri['9']</SCRIPT>x")
        << QStringList{u"7"_s, u"8"_s, u"9"_s};
    QTest::newRow("markers with letters outside ASCII are not markers")
        << ListPageKind::DeclarationList << u"BEYANNAMETİPLERİ['5']\nbeyannameTıpleri['6']\nbeyannameTipleri['7']\n"_s
        << QStringList{u"7"_s};
    QTest::newRow("an identifier repeated, letter case ignored the Turkish way")
        << ListPageKind::DeclarationList
        << QStringLiteral("beyannameTipleri['a1'];\nbeyannameTipleri['A1'];\nbeyannameTipleri['I'];\n"
                          "beyannameTipleri['ı'];\nbeyannameTipleri['i'];\n")
        << QStringList{u"a1"_s, u"I"_s, u"i"_s};
    // An entry without apostrophes gives an empty identifier. It is kept here because it stands
    // between 5 and 6, and the second one falls out as a duplicate.
    QTest::newRow("an empty identifier between others is kept, and listed once")
        << ListPageKind::DeclarationList
        << u"beyannameTipleri['5']\nbeyannameTipleri[y\nbeyannameTipleri['6']\nbeyannameTipleri[z\n"_s
        << QStringList{u"5"_s, u""_s, u"6"_s};
    QTest::newRow("an empty identifier standing first is dropped")
        << ListPageKind::DeclarationList << u"beyannameTipleri[x\nbeyannameTipleri['5']"_s << QStringList{u"5"_s};
    // The apostrophes stand at 18, 19 and 24. The search for the closing one starts at 20 and so
    // finds 24, and characters 19 to 23 are cut out; the final trim takes off the trailing blank.
    QTest::newRow("the second apostrophe is searched from two after the first; the list's end is trimmed")
        << ListPageKind::DeclarationList << QStringLiteral("beyannameTipleri[''] = 'KDV1';") << QStringList{u"'] ="_s};
    QTest::newRow("blank identifiers at the ends dropped, the outer blanks of the first and last trimmed")
        << ListPageKind::DeclarationList
        << u"beyannameTipleri[' ']\nbeyannameTipleri['  5 ']\nbeyannameTipleri[' 6 ']\nbeyannameTipleri[' 7  ']\n"
           u"beyannameTipleri[x"_s
        << QStringList{u"5 "_s, u" 6 "_s, u" 7"_s};
    QTest::newRow("a bare marker line is not longer than the marker")
        << ListPageKind::DeclarationList << u"beyannameTipleri['3']\nbeyannameTipleri[   \nbeyannameTipleri['4']"_s
        << QStringList{u"3"_s, u"4"_s};
    QTest::newRow("archive: a line of the page's own that opens with »")
        << ListPageKind::ArchiveList
        << QStringLiteral("<TD id=durumTD1><IMG src=\"a.gif\"> Onaylandı </TD>\n  »77><IMG src=\"a.gif\"> "
                          "Onaylandı </TD>\nx»78\"> Onaylandı </TD>")
        << QStringList{u"1"_s, u"77"_s};
    // 5 is missing because it shares a line with 4: one line yields one identifier, and a "»" in
    // mid-line starts nothing.
    QTest::newRow("archive: lines of the page's own in CR LF, CR and LF only")
        << ListPageKind::ArchiveList
        << QStringLiteral(
               "»1><IMG src=\"a.gif\"> Onaylandı </TD>\r\n»2><IMG src=\"a.gif\"> Onaylandı </TD>\r"
               "»3><IMG src=\"a.gif\"> Onaylandı </TD>\n»4><IMG src=\"a\"> Onaylandı </TD> »5><IMG src=\"a\"> "
               "Onaylandı </TD>")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    QTest::newRow("archive: status markers in any letter case, not with Turkish letters")
        << ListPageKind::ArchiveList
        << u"<td ID=DURUMtd1><IMG src=\"a\"> Onaylandı </TD>\n<TD İd=durumTD3><IMG src=\"a\"> Onaylandı </TD>"_s
        << QStringList{u"1"_s};
    QTest::newRow("no list page kind") << ListPageKind::None << fixture(QStringLiteral("list_rows.html"))
                                       << QStringList{};
}

void tst_ListParser::collectRowIds()
{
    QFETCH(ListPageKind, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    // The reference is left out for None because its else branch would read such a text as an
    // archive page.
    QCOMPARE(CollectRowIds(kind, text), expected);
    if (kind != ListPageKind::None)
        QCOMPARE(reference::collectRowIds(kind, text), expected);
}

void tst_ListParser::buildRows_data()
{
    QTest::addColumn<ListPageKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedIds");
    QTest::addColumn<QStringList>("expectedCaptions");

    QTest::newRow("list fixture: only the approved row")
        << ListPageKind::DeclarationList << fixture(QStringLiteral("list_rows.html")) << QStringList{u"100"_s}
        << QStringList{u"1"_s};
    QTest::newRow("archive fixture: lower-case marker and missing comment drop rows")
        << ListPageKind::ArchiveList << fixture(QStringLiteral("archive_rows.html")) << QStringList{u"500"_s}
        << QStringList{u"1"_s};

    ListPageOptions options;
    options.rows = 120;
    options.cancelledEvery = 5;
    QStringList ids, captions;
    // Counting from 1, each fifth row is cancelled, which takes 24 of the 120 away. The captions
    // run on without gaps and are three digits wide, since the list layout collects the cancelled
    // identifiers too.
    for (int i = 0, n = 0; i < 120; ++i) {
        if ((i + 1) % 5 == 0)
            continue;
        ids.append(QString::number(100000 + i));
        captions.append(QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0')));
    }
    QTest::newRow("120 identifiers, 96 approved: captions 001 to 096")
        << ListPageKind::DeclarationList << accumulate(GenerateListPages(options)) << ids << captions;
    options.archive = true;
    QStringList approvedOnly = ids;
    QStringList archiveCaptions;
    // The archive collects its 96 approved rows alone, so the same rows get two digits: 01 to 96.
    for (int n = 1; n <= 96; ++n)
        archiveCaptions.append(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    QTest::newRow("archive: only approved rows are collected, so the width follows 96")
        << ListPageKind::ArchiveList << accumulate(GenerateListPages(options)) << approvedOnly << archiveCaptions;
}

// Runs the collection and the building together, as the caption width depends on what the
// collection hands over.
void tst_ListParser::buildRows()
{
    QFETCH(ListPageKind, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, expectedIds);
    QFETCH(QStringList, expectedCaptions);

    const QList<DeclarationRow> rows = BuildDeclarationRows(kind, text, CollectRowIds(kind, text));
    QStringList ids, captions;
    for (const DeclarationRow& row : rows) {
        ids.append(row.RowId);
        captions.append(row.SiraNo);
        QCOMPARE(row.BIndir, QStringLiteral("Evet"));
        QCOMPARE(row.TIndir, QStringLiteral("Evet"));
    }
    QCOMPARE(ids, expectedIds);
    QCOMPARE(captions, expectedCaptions);
}

void tst_ListParser::approvedStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("approved");
    QTest::newRow("as the portal writes it") << QStringLiteral("Onaylandı") << true;
    QTest::newRow("A to Z lowered") << QStringLiteral("ONAYLANDı") << true;
    QTest::newRow("dotted capital I is not lowered to ı") << QStringLiteral("ONAYLANDI") << false;
    QTest::newRow("dotted i") << QStringLiteral("Onaylandi") << false;
    QTest::newRow("leading blank") << QStringLiteral(" Onaylandı") << false;
    QTest::newRow("cancelled") << QStringLiteral("Iptal") << false;
    QTest::newRow("not found") << QStringLiteral("?") << false;
}

// The status must match in full: a leading blank or a dotted i is enough to refuse it, and just
// the letters A to Z may differ in case.
void tst_ListParser::approvedStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, approved);
    QCOMPARE(IsApprovedStatus(status), approved);
}

void tst_ListParser::fastPathEqualsStraightforwardScan_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QTest::addRow("list layout, seed %u", seed) << false << seed;
        QTest::addRow("archive layout, seed %u", seed) << true << seed;
    }
}

// Irregular generated lists: identifiers that are prefixes of one another and repeat across pages,
// table entries without rows, missing and empty cells, status spellings, rows without their end.
void tst_ListParser::fastPathEqualsStraightforwardScan()
{
    QFETCH(bool, archive);
    QFETCH(quint32, seed);

    ListPageOptions options;
    options.archive = archive;
    options.irregular = true;
    options.seed = seed;
    options.rows = 150;
    options.pageSize = 25;
    const QString text = accumulate(GenerateListPages(options));
    const ListPageKind kind = archive ? ListPageKind::ArchiveList : ListPageKind::DeclarationList;

    const QStringList ids = CollectRowIds(kind, text);
    QCOMPARE(ids, reference::collectRowIds(kind, text));
    // Two empty lists would agree as well, so this makes sure that the comparisons have something
    // to compare.
    QVERIFY(!ids.isEmpty());
    QCOMPARE(BuildDeclarationRows(kind, text, ids), reference::rows(kind, text, ids));

    // Every identifier the pages could hold, found or not, with and without prefix collisions.
    const ListMarkup markup(kind, text);
    // One parser serves all the lookups that follow, so a result that depended on an earlier
    // lookup would show up as a difference. The text and the markup are declared before it and
    // outlive it.
    ListParser parser(kind, text, markup);
    // The first round, with -1, tries the empty identifier and "-1x"; the later ones try each
    // number from 0 to 44, plain and with an "x" after it.
    for (int n = -1; n < 45; ++n) {
        for (const QString& id : QStringList{n < 0 ? QString() : QString::number(n), QString::number(n) + u"x"_s}) {
            RowCells fast, straightforward;
            QCOMPARE(parser.parseRow(id, fast), reference::parse(kind, text, id, straightforward));
            QVERIFY2(fast == straightforward, qPrintable(id));
        }
    }
}

void tst_ListParser::keysOfAnyShapeMatchTheStraightforwardScan_data()
{
    QTest::addColumn<ListPageKind>("kind");
    QTest::addColumn<QString>("text");
    const QString row = u"<TD>T</TD><TD align=left>V</TD></TR>"_s;
    // "1" and "12" must both find the row of 123, as it stands first and they are its prefixes. "1
    // b" has to go on to the third row, and "9" finds a marker but no "</TR>" after it, so it
    // fails.
    QTest::newRow("list: prefixes, blanks and > after identifiers, a marker at the very end")
        << ListPageKind::DeclarationList
        << u"<TR id=row123 a>"_s + row + u"<TR id=row12>"_s + row + u"<TR id=row1 b>"_s + row + u"<TR id=row12 c>"_s +
               row + u"<TR id=row1\t2>"_s + row + u"<TR id=row9"_s;
    // Longer keys choose among equal identifiers by the text that follows: "7" takes the first
    // row, "7 y" the second, "7>" the third and "7 y z" the fourth, while "7 z" finds none.
    QTest::newRow("list: the same identifier on many rows, followed by different texts")
        << ListPageKind::DeclarationList
        << u"<TR id=row7 x>"_s + row + u"<TR id=row7 y>"_s + row + u"<TR id=row7>"_s + row + u"<TR id=row7 y z>"_s +
               row;
    // The first marker is followed directly by a cell, so the key "<TD>" counts as an identifier
    // here and must find that row.
    QTest::newRow("list: a marker with nothing after it")
        << ListPageKind::DeclarationList << u"<TR id=row"_s + row + u"<TR id=row5"_s;
    // T, U and W differ so that the value read shows which row was found. "1" must pass over "1 2"
    // and reach the third row, since the ">" has to follow the key at once.
    QTest::newRow("archive: identifiers with blanks and prefixes")
        << ListPageKind::ArchiveList
        << u"<TR><TD>T</TD><TD id=durumTD12>x<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->"
           "<TR><TD>U</TD><TD id=durumTD1 2>y<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->"
           "<TR><TD>W</TD><TD id=durumTD1>z<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->"_s;
}

// Identifiers of every length and shape against hand-made texts: prefixes of one another, blanks and
// ">" inside the key, the same identifier on several rows, markers at the text's end.
void tst_ListParser::keysOfAnyShapeMatchTheStraightforwardScan()
{
    QFETCH(ListPageKind, kind);
    QFETCH(QString, text);
    const QStringList keys = {QString(), u"1"_s,     u"12"_s,   u"123"_s, u"1234"_s, u"1 "_s,      u"1 b"_s,
                              u"1 c"_s,  u"12 "_s,   u"12 c"_s, u"12>"_s, u"12>x"_s, u"1\t2"_s,    u"7"_s,
                              u"7 y"_s,  u"7 y z"_s, u"7 z"_s,  u"7>"_s,  u"7 "_s,   u"9"_s,       u"5"_s,
                              u"<TD>"_s, u">"_s,     u" "_s,    u"1 2"_s, u"1 2>"_s, u"12>x<!--"_s};
    const ListMarkup markup(kind, text);
    ListParser parser(kind, text, markup);
    for (const QString& key : keys) {
        RowCells fast, straightforward;
        QCOMPARE(parser.parseRow(key, fast), reference::parse(kind, text, key, straightforward));
        QVERIFY2(fast == straightforward, qPrintable(key));
    }
}

// The markup scan steps eight characters at a time and finishes the text one by one: a character at
// any place, alone or next to another, is visited once and in order.
void tst_ListParser::charScanVisitsEveryOccurrenceInOrder()
{
    // Sizes up to 35 cover four full steps of eight and each possible remainder from 0 to 7,
    // including texts too short for a single step.
    for (int size = 1; size <= 35; ++size) {
        for (int first = 0; first < size; ++first) {
            // The formula spreads the second place on both sides of the first: with size 10, place
            // 3 pairs with 4, 9 with 6 and 2 with 7.
            const int second = (first * 7 + 3) % size;
            QString text(size, u'x');
            text[first] = u'<';
            // Written second, so where both places coincide, as in a text of one character, "»"
            // replaces "<" and one visit is expected.
            text[second] = u'»';
            QList<qsizetype> visited;
            QString seen;
            ForEachOfTwoChars(text, u'<', u'»', [&](qsizetype at, char16_t ch) {
                visited << at;
                seen += QChar(ch);
            });
            const QList<qsizetype> expected = first == second  ? QList<qsizetype>{second}
                                              : first < second ? QList<qsizetype>{first, second}
                                                               : QList<qsizetype>{second, first};
            QVERIFY2(visited == expected, qPrintable(u"size %1, < at %2, » at %3"_s.arg(size).arg(first).arg(second)));
            // The character handed to the callback must also be the one at the reported position;
            // checking positions alone would miss the two being swapped.
            for (int i = 0; i < seen.size(); ++i)
                QCOMPARE(seen[i], text[visited[i]]);
        }
    }
}

void tst_ListParser::accumulatedPages_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("expected");

    const QString p1 = QStringLiteral("<HTML><BODY>one</BODY></HTML>");
    const QString p2 = QStringLiteral("<HTML><BODY>two</BODY></HTML>");
    QTest::newRow("pages stored once, each after a CR")
        << QStringList{p1, p2, p1, p2} << QStringLiteral("\r") + p1 + u'\r' + p2;
    QTest::newRow("empty reads are not stored") << QStringList{QString(), p1, QString()} << QStringLiteral("\r") + p1;
    const QString nested = QStringLiteral("<HTML><BODY>x<HTML><BODY>one</BODY></HTML></BODY></HTML>");
    QTest::newRow("a page inside an earlier page is not stored again")
        << QStringList{nested, p1} << QStringLiteral("\r") + nested;
    QTest::newRow("a page that is the start of an earlier page")
        << QStringList{p1 + u"</HTML>"_s, p1} << QStringLiteral("\r") + p1 + QStringLiteral("</HTML>");
    // "b" lies within "abc" and is skipped, while "c\rd" is not yet in the text and is added.
    // After that "\rd" is, its CR included, so it is skipped too.
    QTest::newRow("texts that are not whole documents")
        << QStringList{u"abc"_s, u"b"_s, u"c\rd"_s, u"\rd"_s} << QStringLiteral("\rabc\rc\rd");
    // The check runs over the joined text with its separating CRs, so a read that matches the end
    // of one page, the CR and the start of the next counts as already stored.
    QTest::newRow("a page that spans two stored pages")
        << QStringList{u"<HTML>a"_s, u"b</HTML>"_s, u"a\rb"_s} << QStringLiteral("\r<HTML>a\rb</HTML>");
}

void tst_ListParser::accumulatedPages()
{
    QFETCH(QStringList, pages);
    QFETCH(QString, expected);
    QCOMPARE(accumulate(pages), expected);
}

QTEST_GUILESS_MAIN(tst_ListParser)
#include "tst_listparser.moc"

#include "AnsiCodePage.h"
#include "ListExport.h"
#include "ListExportText.h"
#include "ListLoaderControls.h"
#include "ListMarking.h"
#include "ListSorting.h"
#include "ListViewRows.h"
#include "RecordingMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The defaults give an approved row with both download marks set, so a test spells out just the
// cells it cares about. The row id is "id" plus the sequence text, so it is unique as long as sira
// is.
DeclarationRow row(const QString& sira, const QString& name, const QString& status = u"Onaylandı"_s,
                   const QString& b = u"Evet"_s, const QString& t = u"Evet"_s)
{
    // The aggregate follows the field order of DeclarationRow, where the two marks come before the
    // name. The parameters are in another order, so a changed field must be moved here by
    // position.
    return {sira, b, t, name, status, u"KDV1"_s, u"01/2026"_s, u"1234567890"_s, u"KADIKÖY"_s, u"id"_s + sira};
}

// The columns are set up before rows are appended. The caller owns the widget and must keep the
// pointer alive while using items or the raw pointer from get().
std::unique_ptr<QTreeWidget> listOf(const QList<DeclarationRow>& rows)
{
    auto list = std::make_unique<QTreeWidget>();
    SetUpDeclarationList(list.get());
    AppendRows(list.get(), rows);
    return list;
}

// Reads from top to bottom as the list now stands, so the result reflects sorting as well as
// content.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList values;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        values << list->topLevelItem(i)->text(c);
    return values;
}

// Row ids tell apart rows whose visible cells are equal, such as several rows named "x", which
// column() cannot do.
QStringList rowIds(const QTreeWidget* list)
{
    QStringList values;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        values << RowOfItem(list->topLevelItem(i)).RowId;
    return values;
}

// Records the messages and questions; questions are answered with `answer`, "Hayır" unless set.
struct Boxes : RecordingMessages
{
    Boxes() { answer = false; }
    // An alias of the base log, not a second list. A copied Boxes would still refer to the log of
    // the original, so pass it by reference.
    QStringList& shown = log;
};

// Holds the widgets of the bulk marking page without a window. The controls member receives their
// addresses, so it is declared after them and is valid just as long as this object lives.
struct BulkPage
{
    QListWidget statuses;
    QCheckBox beyanname;
    QCheckBox tahakkuk;
    BulkSelectionControls controls{&statuses, &beyanname, &tahakkuk};

    // Sets the state of every entry, so texts left out become unticked. The match is exact, and a
    // text with no entry in the list is ignored without notice.
    void tick(const QStringList& texts)
    {
        for (int i = 0; i < statuses.count(); ++i)
            statuses.item(i)->setCheckState(texts.contains(statuses.item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < statuses.count(); ++i)
            texts << statuses.item(i)->text();
        return texts;
    }
};

// Numbers are padded to two digits, so the first name gets "01" and the eleventh "11". Up to 99
// rows, text order and numeric order then agree; unpadded, "11" would sort before "2" as text.
QList<DeclarationRow> numbered(const QStringList& names)
{
    QList<DeclarationRow> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << row(u"%1"_s.arg(i + 1, 2, 10, QLatin1Char('0')), names[i]);
    return rows;
}

} // namespace

// Lets MarkKind be stored in a test table and fetched again through Qt's meta-type system. The
// macro belongs at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(MarkKind)

class tst_ListView : public QObject
{
    Q_OBJECT

private slots:
    void markSelectedRows_data();
    void markSelectedRows();
    void spaceTogglesTheMarkUnderTheCursor_data();
    void spaceTogglesTheMarkUnderTheCursor();
    void refillStatusList();
    void bulkMarkByStatus_data();
    void bulkMarkByStatus();
    void sortByColumn_data();
    void sortByColumn();
    void sortKeepsRowsWholeAndSelectsNothing();
    void listToText();
    void listToTextOfAnEmptyList();
    void copyToClipboard_data();
    void copyToClipboard();
    void saveAsExcelFile_data();
    void saveAsExcelFile();
    void saveFailureIsReported();
    void loaderControlsOnTheWidgets();
};

void tst_ListView::markSelectedRows_data()
{
    QTest::addColumn<MarkKind>("kind");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("bColumn");
    QTest::addColumn<QStringList>("tColumn");

    const QStringList no(10, u"Hayır"_s);
    // Expected column for the marked kind: "Evet" at indexes 1, 4 and 7, "Hayır" at the other
    // seven. The column of the other kind must stay all "Hayır".
    QStringList three = no;
    for (int i : {1, 4, 7})
        three[i] = u"Evet"_s;
    QTest::newRow("Tahakkuk 'ları > İndir. on three of ten rows")
        << MarkKind::Tahakkuk << true << QList<int>{1, 4, 7} << no << three;
    QTest::newRow("Beyanname 'leri > İndir.") << MarkKind::Beyanname << true << QList<int>{1, 4, 7} << three << no;
    QTest::newRow("nothing selected") << MarkKind::Beyanname << true << QList<int>{} << no << no;
}

void tst_ListView::markSelectedRows()
{
    QFETCH(MarkKind, kind);
    QFETCH(bool, mark);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, bColumn);
    QFETCH(QStringList, tColumn);

    // Both marks start as "Hayır" on all ten rows, so a mark on a wrong row or in a wrong column
    // shows up in the comparisons.
    QList<DeclarationRow> rows;
    for (int i = 0; i < 10; ++i)
        rows << row(QString::number(i), u"Ad"_s, u"Onaylandı"_s, u"Hayır"_s, u"Hayır"_s);
    auto list = listOf(rows);
    for (int i : selected)
        list->topLevelItem(i)->setSelected(true);
    MarkSelectedRows(list.get(), kind, mark);
    QCOMPARE(column(list.get(), ColBIndir), bColumn);
    QCOMPARE(column(list.get(), ColTIndir), tColumn);

    // "İndirme." takes the marks back off the same rows.
    MarkSelectedRows(list.get(), kind, !mark);
    QCOMPARE(column(list.get(), ColBIndir).count(u"Evet"_s), 0);
    QCOMPARE(column(list.get(), ColTIndir).count(u"Evet"_s), 0);

    // Nothing is compared here; the case passes if marking a list with no rows simply returns.
    auto empty = listOf({});
    MarkSelectedRows(empty.get(), kind, mark);
}

void tst_ListView::spaceTogglesTheMarkUnderTheCursor_data()
{
    QTest::addColumn<QStringList>("marks"); // each row's BIndir and TIndir, as "Evet/Hayır"
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("steps"); // Right presses from the first column
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("expected");

    const QStringList marked(3, u"Evet/Evet"_s);
    QTest::newRow("on the name: both marks of the selected rows off")
        << marked << 1 << 3 << QList<int>{0, 1} << QStringList{u"Hayır/Hayır"_s, u"Hayır/Hayır"_s, u"Evet/Evet"_s};
    QTest::newRow("on the name with one mark off: both on")
        << QStringList{u"Evet/Evet"_s, u"Hayır/Evet"_s, u"Hayır/Hayır"_s} << 1 << 0 << QList<int>{1, 2}
        << QStringList{u"Evet/Evet"_s, u"Evet/Evet"_s, u"Evet/Evet"_s};
    QTest::newRow("on \"B. İndir\": the declaration's only")
        << marked << 0 << 1 << QList<int>{0, 2} << QStringList{u"Hayır/Evet"_s, u"Evet/Evet"_s, u"Hayır/Evet"_s};
    QTest::newRow("on \"T. İndir\": the accrual's, the current row deciding")
        << QStringList{u"Evet/Hayır"_s, u"Evet/Evet"_s, u"Evet/Evet"_s} << 0 << 2 << QList<int>{0, 1}
        << QStringList{u"Evet/Evet"_s, u"Evet/Evet"_s, u"Evet/Evet"_s};
    QTest::newRow("no selection: the current row")
        << marked << 2 << 0 << QList<int>{} << QStringList{u"Evet/Evet"_s, u"Evet/Evet"_s, u"Hayır/Hayır"_s};
    QTest::newRow("Right past the last column stays there")
        << marked << 0 << 20 << QList<int>{0} << QStringList{u"Hayır/Hayır"_s, u"Evet/Evet"_s, u"Evet/Evet"_s};
}

void tst_ListView::spaceTogglesTheMarkUnderTheCursor()
{
    QFETCH(QStringList, marks);
    QFETCH(int, current);
    QFETCH(int, steps);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, expected);

    QList<DeclarationRow> rows;
    for (int i = 0; i < marks.size(); ++i)
        rows << row(QString::number(i + 1), u"Ad"_s, u"Onaylandı"_s, marks.at(i).section(u'/', 0, 0),
                    marks.at(i).section(u'/', 1, 1));
    auto list = listOf(rows);
    list->setCurrentItem(list->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    for (int i : selected)
        list->topLevelItem(i)->setSelected(true);
    for (int i = 0; i < steps; ++i)
        MoveCursorColumn(list.get(), 1);
    QCOMPARE(list->currentColumn(), std::min(steps, int(ListColumnCount) - 1));
    QCOMPARE(list->currentItem(), list->topLevelItem(current));

    ToggleMarkAtCursor(list.get());
    QStringList after;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        after << list->topLevelItem(i)->text(ColBIndir) + u'/' + list->topLevelItem(i)->text(ColTIndir);
    QCOMPARE(after, expected);
    MoveCursorColumn(list.get(), -30);
    QCOMPARE(list->currentColumn(), 0);
}

void tst_ListView::refillStatusList()
{
    // Seven rows give four statuses. " onaylandı " joins "Onaylandı" after trimming and case
    // folding, the blank status gives no entry, and "ıptal" is kept as spelled because it comes
    // before "Iptal".
    auto list =
        listOf({row(u"1"_s, u"A"_s, u"Onaylandı"_s), row(u"2"_s, u"B"_s, u" onaylandı "_s),
                row(u"3"_s, u"C"_s, u"Reddedildi"_s), row(u"4"_s, u"D"_s, u"ıptal"_s), row(u"5"_s, u"E"_s, u"  "_s),
                row(u"6"_s, u"F"_s, u"Iptal"_s), row(u"7"_s, u"G"_s, u"İnceleniyor"_s)});
    BulkPage page;
    // Old entries and ticked boxes are put in first, so the checks show that a refill replaces the
    // contents and does not append to them.
    page.statuses.addItems({u"Iptal"_s, u"Onaylandı"_s});
    page.beyanname.setChecked(true);
    page.tahakkuk.setChecked(true);

    RefillStatusList(page.controls, list.get());
    // Distinct with case ignored the Turkish way ("ıptal" and "Iptal" are one status), in Turkish order.
    QCOMPARE(page.entries(), (QStringList{u"ıptal"_s, u"İnceleniyor"_s, u"Onaylandı"_s, u"Reddedildi"_s}));
    QVERIFY(!page.beyanname.isChecked());
    QVERIFY(!page.tahakkuk.isChecked());
    for (int i = 0; i < page.statuses.count(); ++i)
        QCOMPARE(page.statuses.item(i)->checkState(), Qt::Unchecked);

    // Showing the page again loses every tick.
    page.tick({u"Onaylandı"_s});
    page.beyanname.setChecked(true);
    RefillStatusList(page.controls, list.get());
    // Index 2 is "Onaylandı", the entry ticked just before, in the order ıptal, İnceleniyor,
    // Onaylandı, Reddedildi.
    QCOMPARE(page.statuses.item(2)->checkState(), Qt::Unchecked);
    QVERIFY(!page.beyanname.isChecked());
}

void tst_ListView::bulkMarkByStatus_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("beyanname");
    QTest::addColumn<bool>("tahakkuk");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QStringList>("bColumn");
    QTest::addColumn<QStringList>("tColumn");
    QTest::addColumn<QStringList>("boxes");

    const QStringList evet(4, u"Evet"_s);
    const QString noType = u"message: Seçme/Kaldırma işlemi yapmak istediğiniz türü seçmediniz."_s;
    // Expected values follow the four rows built in the test: "Onaylandı", " Onaylandı ", "Iptal",
    // "onaylandı". Here the first two lose the B mark, while the T column keeps all its marks
    // because that type is not ticked.
    QTest::newRow("KALDIR, Onaylandı, only Beyanname")
        << QStringList{u"Onaylandı"_s} << true << false << false
        << QStringList{u"Hayır"_s, u"Hayır"_s, u"Evet"_s, u"Evet"_s} << evet << QStringList{};
    QTest::newRow("KALDIR, Iptal, both types")
        << QStringList{u"Iptal"_s} << true << true << false << QStringList{u"Evet"_s, u"Evet"_s, u"Hayır"_s, u"Evet"_s}
        << QStringList{u"Evet"_s, u"Evet"_s, u"Hayır"_s, u"Evet"_s} << QStringList{};
    QTest::newRow("no status ticked changes nothing")
        << QStringList{} << true << true << false << evet << evet << QStringList{};
    QTest::newRow("İŞARETLE without a type: the message, even with no status ticked")
        << QStringList{} << false << false << true << evet << evet << QStringList{noType};
    // The status list folds case and shows one entry for both spellings, but marking does not
    // fold: the fourth row keeps "Evet" although its status is represented by the ticked entry.
    QTest::newRow("status compared exactly after trimming: 'onaylandı' rows are not 'Onaylandı'")
        << QStringList{u"Onaylandı"_s} << false << true << false << evet
        << QStringList{u"Hayır"_s, u"Hayır"_s, u"Evet"_s, u"Evet"_s} << QStringList{};
}

void tst_ListView::bulkMarkByStatus()
{
    QFETCH(QStringList, ticked);
    QFETCH(bool, beyanname);
    QFETCH(bool, tahakkuk);
    QFETCH(bool, mark);
    QFETCH(QStringList, bColumn);
    QFETCH(QStringList, tColumn);
    QFETCH(QStringList, boxes);

    auto list = listOf({row(u"1"_s, u"A"_s), row(u"2"_s, u"B"_s, u" Onaylandı "_s), row(u"3"_s, u"C"_s, u"Iptal"_s),
                        row(u"4"_s, u"D"_s, u"onaylandı"_s)});
    BulkPage page;
    // Must come before the ticks are set, because a refill clears both the status ticks and the
    // two type boxes.
    RefillStatusList(page.controls, list.get());
    page.tick(ticked);
    page.beyanname.setChecked(beyanname);
    page.tahakkuk.setChecked(tahakkuk);
    Boxes recorded;
    BulkMarkByStatus(page.controls, list.get(), mark, recorded);
    QCOMPARE(column(list.get(), ColBIndir), bColumn);
    QCOMPARE(column(list.get(), ColTIndir), tColumn);
    QCOMPARE(recorded.shown, boxes);

    // With no rows, or no statuses, nothing happens and nothing is said.
    auto empty = listOf({});
    // The same recorder is used again, so an extra message would lengthen its log. In the case
    // without a type this shows that an empty list ends the call before the missing type is
    // reported.
    BulkMarkByStatus(page.controls, empty.get(), mark, recorded);
    page.statuses.clear();
    BulkMarkByStatus(page.controls, list.get(), mark, recorded);
    QCOMPARE(recorded.shown, boxes);
}

void tst_ListView::sortByColumn_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Turkish alphabet, case ignored")
        << QStringList{u"Zeynep"_s, u"Çelik"_s, u"cem"_s, u"İnci"_s, u"Ilgın"_s, u"ali"_s, u"Öz"_s, u"Ostim"_s}
        << int(ColAdSoyadUnvan)
        << QStringList{u"ali"_s, u"cem"_s, u"Çelik"_s, u"Ilgın"_s, u"İnci"_s, u"Ostim"_s, u"Öz"_s, u"Zeynep"_s};
    // The last two of eleven names differ just in case, so they tie and must come out as loaded,
    // "ahmet" then "AHMET", ahead of the nine "x" rows.
    QStringList names(11, u"x"_s);
    names[9] = u"ahmet"_s;
    names[10] = u"AHMET"_s;
    QStringList expected{u"ahmet"_s, u"AHMET"_s};
    expected += QStringList(9, u"x"_s);
    QTest::newRow("names equal but for letter case keep their order, also past ten equal rows")
        << names << int(ColAdSoyadUnvan) << expected;
    QTest::newRow("by Sıra No, zero-padded captions keep numeric order")
        << QStringList{u"b"_s, u"a"_s, u"c"_s} << int(ColSiraNo) << QStringList{u"b"_s, u"a"_s, u"c"_s};
    // "bø2" is loaded before "bø" and must stay before it, although a plain text comparison would
    // put the shorter one first. All three rows must still be there.
    QTest::newRow("a cell holding the separator loses no row")
        << QStringList{u"bø2"_s, u"a"_s, u"bø"_s} << int(ColAdSoyadUnvan) << QStringList{u"a"_s, u"bø2"_s, u"bø"_s};
}

void tst_ListView::sortByColumn()
{
    QFETCH(QStringList, names);
    QFETCH(int, column);
    QFETCH(QStringList, expected);

    auto list = listOf(numbered(names));
    SortByColumn(list.get(), column);
    // The leading :: is needed because the fetched int named column hides the helper function.
    QCOMPARE(::column(list.get(), ColAdSoyadUnvan), expected);
    // Ids are compared, not names, so a swap among equal names would be noticed. A second sort on
    // the same column must change nothing; it does not switch to descending order.
    const QStringList once = rowIds(list.get());
    SortByColumn(list.get(), column);
    QCOMPARE(rowIds(list.get()), once);

    // Sorting by "Sıra No" brings back the load order.
    SortByColumn(list.get(), ColSiraNo);
    // The sequence captions were numbered in load order, so sorting on them gives back the
    // original names list.
    QCOMPARE(::column(list.get(), ColAdSoyadUnvan), names);
}

void tst_ListView::sortKeepsRowsWholeAndSelectsNothing()
{
    const QList<DeclarationRow> rows{row(u"1"_s, u"Zeki"_s, u"Onaylandı"_s, u"Hayır"_s, u"Evet"_s),
                                     row(u"2"_s, u"Ayla"_s, u"Iptal"_s, u"Evet"_s, u"Hayır"_s)};
    auto list = listOf(rows);
    // Both rows are selected beforehand, so the later check proves that sorting clears the
    // selection.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    SortByColumn(list.get(), ColAdSoyadUnvan);
    // Compares whole rows, including the id that has no visible column. "Ayla" was loaded second
    // and must now be first with all her own cells.
    QCOMPARE(RowOfItem(list->topLevelItem(0)), rows[1]);
    QCOMPARE(RowOfItem(list->topLevelItem(1)), rows[0]);
    QVERIFY(list->selectedItems().isEmpty());

    auto empty = listOf({});
    SortByColumn(empty.get(), ColDurumu);
    QCOMPARE(empty->topLevelItemCount(), 0);
}

void tst_ListView::listToText()
{
    // The name holds a tab and a trailing space. In the expected text the space is gone, while the
    // tab passes through unquoted and so splits the name over two fields.
    auto list = listOf({row(u"1"_s, u"Öztürk\tİnşaat "_s), row(u"2"_s, u"ACME"_s, u"Iptal"_s, u"Hayır"_s, u"Evet"_s)});
    // Sorting first shows that the export follows the displayed order: row 2, ACME, is written
    // before row 1.
    SortByColumn(list.get(), ColAdSoyadUnvan);
    Boxes recorded;
    const QString text = ListToText(list.get(), recorded);
    // The header and each row end with a tab before the line break, so the trailing tab is part of
    // the format.
    QCOMPARE(text, u"Sıra No\tB. İndir\tT. İndir\tAd Soyad / Unvan (*)\tDurumu\tTürü\tDönemi\tV. No / TC No\t"
                   u"V. Dairesi / M. Müd.\t\r\n"
                   u"2\tHayır\tEvet\tACME\tIptal\tKDV1\t01/2026\t1234567890\tKADIKÖY\t\r\n"
                   u"1\tEvet\tEvet\tÖztürk\tİnşaat\tOnaylandı\tKDV1\t01/2026\t1234567890\tKADIKÖY\t\r\n"_s);
    QVERIFY(!text.contains(u"id1"_s));
    QVERIFY(recorded.shown.isEmpty());
    // Building the text from plain rows must give the same result as reading the widget, header
    // included.
    QCOMPARE(DeclarationRowsToText({RowOfItem(list->topLevelItem(0)), RowOfItem(list->topLevelItem(1))}), text);

    // The callback returns false on its first call and true from the second on, which stops the
    // export early: two line ends remain out of the full three.
    int checks = 0;
    QCOMPARE(ListToText(list.get(), recorded, [&] { return ++checks > 1; }).count(u"\r\n"_s), 2);
}

void tst_ListView::listToTextOfAnEmptyList()
{
    auto list = listOf({});
    Boxes recorded;
    // An empty list gives no header line either, just an empty text and the message.
    QCOMPARE(ListToText(list.get(), recorded), QString());
    QCOMPARE(recorded.shown, QStringList{u"message: Beyanname Listesi Boş Görünüyor."_s});
}

void tst_ListView::copyToClipboard_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("answer");
    QTest::newRow("rows, Excel wanted") << false << true;
    QTest::newRow("rows, no Excel") << false << false;
    QTest::newRow("empty list: message, empty clipboard, the question still") << true << true;
}

void tst_ListView::copyToClipboard()
{
    QFETCH(bool, empty);
    QFETCH(bool, answer);

    auto list = listOf(empty ? QList<DeclarationRow>{} : QList<DeclarationRow>{row(u"1"_s, u"A"_s)});
    // Old text is placed on the clipboard so that the empty-list case proves it is overwritten and
    // not merely left alone.
    QApplication::clipboard()->setText(u"eski"_s);
    Boxes recorded;
    recorded.answer = answer;
    QStringList opened;
    // The first callback receives the path to open. The other two stay unset because copying asks
    // for no file name.
    PanoyaKopyala(list.get(), nullptr, recorded, {[&](const QString& path) { opened << path; }, {}, {}});

    // The conditional skips ListToText for the empty list. Calling it there would log another
    // message and upset the count of two below.
    QCOMPARE(QApplication::clipboard()->text(), empty ? QString() : ListToText(list.get(), recorded));
    const QString question = u"question: Tüm veriler panoya kopyalandı.\r\rExcel i çalıştırmak istermisiniz?"_s;
    QCOMPARE(recorded.shown.last(), question);
    QCOMPARE(recorded.shown.size(), empty ? 2 : 1);
    // Accepting the question calls the opener once with an empty path, as there is no file to
    // open; declining never calls it.
    QCOMPARE(opened, answer ? QStringList{QString()} : QStringList{});
}

void tst_ListView::saveAsExcelFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("boxes");

    const QString saved =
        u"question: Excel dosyası kayıt edildi.\r\rKayıt edilen excel dosyasını açmak istermisiniz?"_s;
    QTest::newRow("new file, then open it") << u"liste.xls"_s << false << true << true << QStringList{saved};
    // The answer is no here, so this case also covers a file that is saved but not opened.
    QTest::newRow("an existing file is replaced without a question")
        << u"liste.xls"_s << true << false << true << QStringList{saved};
    QTest::newRow("cancelled") << QString() << false << true << false << QStringList{};
    QTest::newRow("folder does not exist: nothing, silently")
        << u"yok/liste.xls"_s << false << true << false << QStringList{};
}

void tst_ListView::saveAsExcelFile()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(bool, answer);
    QFETCH(bool, written);
    QFETCH(QStringList, boxes);

    QTemporaryDir folder;
    // An empty path is how a cancelled choice is reported, so an empty name must not be joined to
    // the folder.
    const QString path = name.isEmpty() ? QString() : folder.filePath(name);
    // The earlier content must vanish completely, since the whole file is compared later;
    // appending to it would fail that comparison.
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski içerik, daha uzun bir metin\r\n");
    }
    auto list = listOf({row(u"1"_s, u"Işık Gıda"_s)});
    Boxes recorded;
    recorded.answer = answer;
    QStringList opened;
    ExcelDosyasiKaydet(list.get(), nullptr, recorded,
                       {[&](const QString& p) { opened << p; }, [&] { return path; }, {}});

    QCOMPARE(recorded.shown, boxes);
    QCOMPARE(QFile::exists(path), written);
    if (written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds exactly the list text converted by AnsiCodePage, with no bytes before or
        // after it.
        QCOMPARE(file.readAll(), AnsiCodePage::fromUnicode(ListToText(list.get(), recorded)));
    }
    QCOMPARE(opened, written && answer ? QStringList{path} : QStringList{});
}

void tst_ListView::saveFailureIsReported()
{
    QTemporaryDir folder;
    auto list = listOf({row(u"1"_s, u"A"_s)});
    Boxes recorded;
    // The chosen path is the folder itself, which exists but cannot be opened as a file for
    // writing. This failure is reported, unlike a missing parent folder, which stays silent.
    ExcelDosyasiKaydet(list.get(), nullptr, recorded, {[](const QString&) {}, [&] { return folder.path(); }, {}});
    // One entry means the failure message alone: the question about opening the file must not
    // follow.
    QCOMPARE(recorded.shown.size(), 1);
    QVERIFY2(recorded.shown[0].startsWith(u"message: Excel dosyası kayıt edilemedi!\r\r("_s),
             qPrintable(recorded.shown[0]));
    QVERIFY(recorded.shown[0].endsWith(u')'));
    QVERIFY(recorded.shown[0].size() > 40);
}

void tst_ListView::loaderControlsOnTheWidgets()
{
    QPushButton button;
    QWidget panel;
    QTimer timer;
    timer.setInterval(1000);
    QTabWidget tabs;
    auto* popupTab = new QWidget;
    auto* listTab = new QWidget;
    auto* browser = new QWidget(popupTab);
    auto* list = new QTreeWidget(listTab);
    SetUpDeclarationList(list);
    tabs.addTab(popupTab, u"E-Beyanname [Popup]"_s);
    tabs.addTab(listTab, u"Yükleme İşlemleri"_s);
    QLabel status;
    QLabel count;
    QListWidget messages;
    ListLoaderControls controls(
        {&button, &panel, &timer, browser, list, &tabs, listTab, popupTab, &status, &count, &messages});

    controls.setLoadButtonEnabled(false);
    controls.setControllerTimerActive(true);
    controls.setBrowserInputEnabled(false);
    QVERIFY(!button.isEnabled());
    QVERIFY(timer.isActive());
    QVERIFY(!browser->isEnabled());
    controls.setControllerTimerActive(false);
    QVERIFY(!timer.isActive());

    controls.appendRows({row(u"1"_s, u"A"_s), row(u"2"_s, u"B"_s)});
    QCOMPARE(controls.rowCount(), 2);
    QCOMPARE(RowOfItem(list->topLevelItem(1)), row(u"2"_s, u"B"_s));
    // A new list takes the old one's count and download messages with it.
    controls.showLoadProgress(u"Sayfa 2 / 3"_s);
    QCOMPARE(status.text(), u"Sayfa 2 / 3"_s);
    controls.showLoadCount(u"Portal 3 satır gösterdi; 2 onaylı beyanname listelendi."_s);
    QCOMPARE(status.text(), count.text());
    messages.addItem(u"Eski mesaj"_s);
    controls.clearList();
    QCOMPARE(controls.rowCount(), 0);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(count.text(), QString());
    controls.setLoadPanelVisible(false);
    QCOMPARE(status.text(), QString());

    controls.setListTabVisible(false);
    controls.bringPopupTabToFront();
    QVERIFY(!tabs.isTabVisible(1));
    QCOMPARE(tabs.currentWidget(), popupTab);
    controls.appendRows({row(u"1"_s, u"A"_s)});
    controls.setListTabVisible(true);
    controls.bringListTabToFront();
    QVERIFY(tabs.isTabVisible(1));
    QCOMPARE(tabs.currentWidget(), listTab);
    // The list's keys work at once: the cursor on the first row.
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QCOMPARE(tabs.focusWidget(), list);
    QCOMPARE(list->headerItem()->text(ColVergiDairesi), u" V. Dairesi / M. Müd."_s);
}

// Supplies main() with a QApplication, which the widgets and the clipboard need. The moc output is
// included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_ListView)
#include "tst_listview.moc"

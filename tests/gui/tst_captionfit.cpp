#include "DataFolder.h"
#include "FormLook.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// The main form is laid out for Tahoma at 11 pixels. Measured with the font and the style sheet the
// program really uses, every caption must fit its control and the longest values of the list must
// fit their columns: a wider fallback font cuts them ("eyanname / Tahakkuk Yükle", "Sıra Nc").
class tst_CaptionFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_window.reset(); }

    void formUsesTahoma();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void tabsFitTheirBars_data();
    void tabsFitTheirBars();
    void columnCaptionsFit_data();
    void columnCaptionsFit();
    void longestValuesFitTheirColumns_data();
    void longestValuesFitTheirColumns();
    void rowsShowWholeLetters_data();
    void rowsShowWholeLetters();

private:
    // Width the control needs for its caption, and the width it has.
    static std::pair<int, int> captionWidths(QWidget* control);

    RecordingMessages m_boxes;
    ProcessLifetime m_lifetime;
    std::unique_ptr<TMain> m_window;
};

void tst_CaptionFit::initTestCase()
{
    FormLook::apply(*qApp, m_boxes); // as main() does
    QCOMPARE(m_boxes.messages, QStringList{});
    InstallSettings settings;
    settings.portalHost = u"127.0.0.1:1"_s; // refused at once, nothing leaves the machine
    m_window = std::make_unique<TMain>(settings, DataFolder::decide(), m_boxes, m_lifetime, briefPacing());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Every page as the user may meet it, the debug-only download page included, each shown once so
    // that its layout has sized its controls.
    for (QTabWidget* tabs : m_window->findChildren<QTabWidget*>()) {
        for (int index = 0; index < tabs->count(); ++index) {
            tabs->setTabVisible(index, true);
            tabs->setCurrentIndex(index);
            QCoreApplication::processEvents();
        }
    }
    m_window->PageControl->setCurrentWidget(m_window->TabSheet_YuklemeIslemleri);
    QCoreApplication::processEvents();
}

void tst_CaptionFit::formUsesTahoma()
{
    const QFontInfo used(m_window->Button_BeyannameTahakkukYukle->font());
    QCOMPARE(used.family(), u"Tahoma"_s);
    QCOMPARE(used.pixelSize(), 11);
}

std::pair<int, int> tst_CaptionFit::captionWidths(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->wordWrap()) // a wrapped caption fits when all its lines fit the height
            return {label->heightForWidth(label->width()), label->height()};
        return {label->sizeHint().width(), label->width()};
    }
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        return {title.right() + 1 + 2, box->width()}; // the title stays clear of the right frame
    }
    return {control->sizeHint().width(), control->width()};
}

void tst_CaptionFit::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("name");
    for (QWidget* control : m_window->findChildren<QWidget*>()) {
        if (control->window() != m_window.get()) // the save dialog is a window of its own
            continue;
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            auto* toolButton = qobject_cast<QToolButton*>(control);
            if (!toolButton || toolButton->toolButtonStyle() != Qt::ToolButtonIconOnly)
                caption = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            caption = label->text();
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            caption = box->title();
        }
        if (!caption.isEmpty())
            QTest::newRow(qPrintable(control->objectName())) << control->objectName();
    }
}

void tst_CaptionFit::captionsFitTheirControls()
{
    QFETCH(QString, name);
    QWidget* control = m_window->findChild<QWidget*>(name);
    const auto [needed, has] = captionWidths(control);
    QVERIFY2(needed <= has, qPrintable(u"needs %1 px, has %2"_s.arg(needed).arg(has)));
}

void tst_CaptionFit::tabsFitTheirBars_data()
{
    QTest::addColumn<QString>("name");
    for (QTabWidget* tabs : m_window->findChildren<QTabWidget*>())
        QTest::newRow(qPrintable(tabs->objectName())) << tabs->objectName();
}

void tst_CaptionFit::tabsFitTheirBars()
{
    QFETCH(QString, name);
    const QTabWidget* tabs = m_window->findChild<QTabWidget*>(name);
    // A bar sizes every tab for its caption; when all of them fit side by side nothing is cut.
    const int needed = tabs->tabBar()->sizeHint().width();
    QVERIFY2(needed <= tabs->width(), qPrintable(u"needs %1 px, has %2"_s.arg(needed).arg(tabs->width())));
    for (int index = 0; index < tabs->count(); ++index) {
        const QString caption = tabs->tabText(index);
        const int textWidth = tabs->tabBar()->fontMetrics().horizontalAdvance(caption);
        QVERIFY2(textWidth < tabs->tabBar()->tabRect(index).width(), qPrintable(caption));
    }
}

void tst_CaptionFit::columnCaptionsFit_data()
{
    QTest::addColumn<int>("column");
    const QStringList captions = ListColumnCaptions();
    for (int column = 0; column < captions.size(); ++column)
        QTest::newRow(qPrintable(captions.at(column))) << column;
}

void tst_CaptionFit::columnCaptionsFit()
{
    QFETCH(int, column);
    const QHeaderView* header = m_window->ListView_BeyannameListesi->header();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.text = m_window->ListView_BeyannameListesi->headerItem()->text(column);
    option.fontMetrics = header->fontMetrics();
    const int needed = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    const int has = header->sectionSize(column);
    QVERIFY2(needed <= has, qPrintable(u"needs %1 px, has %2"_s.arg(needed).arg(has)));
}

void tst_CaptionFit::longestValuesFitTheirColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");

    QTest::newRow("full period") << int(ColDonemi) << u"01/2024-12/2024"_s;
    QTest::newRow("TC number") << int(ColVergiNo) << u"32345678901"_s;
    QTest::newRow("tax number") << int(ColVergiNo) << u"9876543210"_s;
    // The declaration types the lists carry.
    for (const QString& type : {u"KDV1"_s, u"KDV2"_s, u"MUHSGK"_s, u"DAMGA"_s, u"GEKAP"_s, u"TURIZM"_s})
        QTest::newRow(qPrintable(u"type "_s + type)) << int(ColTuru) << type;
    QTest::newRow("row number") << int(ColSiraNo) << u"10000"_s;
    QTest::newRow("status") << int(ColDurumu) << u"Onaylandı"_s;
}

void tst_CaptionFit::longestValuesFitTheirColumns()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    DeclarationRow row;
    auto* item = MakeListItem(row);
    item->setText(column, value);
    list->addTopLevelItem(item);
    const int needed = list->sizeHintForIndex(list->model()->index(list->indexOfTopLevelItem(item), column)).width();
    const int has = list->columnWidth(column);
    delete item;
    QVERIFY2(needed <= has, qPrintable(u"needs %1 px, has %2"_s.arg(needed).arg(has)));
}

void tst_CaptionFit::rowsShowWholeLetters_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");

    // Capitals with marks above and below the letter.
    QTest::newRow("name") << int(ColAdSoyadUnvan) << u"ÇAĞRI ÖZTÜRK"_s;
    QTest::newRow("office") << int(ColVergiDairesi) << u"ŞİŞLİ"_s;
}

void tst_CaptionFit::rowsShowWholeLetters()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QTreeWidget* list = m_window->ListView_BeyannameListesi;
    auto* item = MakeListItem(DeclarationRow());
    item->setText(column, value);
    list->addTopLevelItem(item);
    const QRect row = list->visualItemRect(item);
    delete item;
    // The text line is centred in the row (less its grid line) and drawn clipped to it.
    const QFontMetrics metrics = list->fontMetrics();
    const int height = row.height() - 1;
    const int baseline = (height - metrics.height()) / 2 + metrics.ascent();
    const QRect glyphs = metrics.tightBoundingRect(value).translated(0, baseline);
    QVERIFY2(
        glyphs.top() >= 0 && glyphs.bottom() < height,
        qPrintable(u"letters from %1 to %2 px, row %3 px high"_s.arg(glyphs.top()).arg(glyphs.bottom()).arg(height)));
}

QTEST_MAIN(tst_CaptionFit)
#include "tst_captionfit.moc"

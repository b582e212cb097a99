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
#include <QImage>
#include <QLabel>
#include <QPainter>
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
    void capitalDottedIMatchesI_data();
    void capitalDottedIMatchesI();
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
    // The pixel columns that a text drawn in the font inks, from left to right.
    static QList<int> inkColumns(const QFont& font, const QString& text);

    RecordingMessages m_boxes;
    ProcessLifetime m_lifetime;
    std::unique_ptr<TMain> m_window;
};

void tst_CaptionFit::initTestCase()
{
    FormLook::apply(*qApp, m_boxes, QStringLiteral(KANDIL_FORM_FONT_DIR)); // as main() does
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
    QVERIFY2(QStringList({u"Tahoma"_s, FormLook::standInFamily()}).contains(used.family()), qPrintable(used.family()));
    QCOMPARE(used.pixelSize(), 11);
}

QList<int> tst_CaptionFit::inkColumns(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 2 * metrics.height(), 2 * metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(metrics.height(), metrics.height() + metrics.ascent() / 2, text);
    }
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 255) {
                columns.append(x);
                break;
            }
        }
    }
    return columns;
}

void tst_CaptionFit::capitalDottedIMatchesI_data()
{
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    // The form's size, regular and bold, where the font draws its own small bitmaps, and the
    // settings note's larger size, drawn from the outlines.
    for (const auto& [pixelSize, bold] : {std::pair{11, false}, std::pair{11, true}, std::pair{19, false}}) {
        const QString size = u" %1px%2"_s.arg(pixelSize).arg(bold ? u" bold"_s : QString());
        QTest::newRow(qPrintable(u"İİİ"_s + size)) << u"İİİ"_s << u"III"_s << pixelSize << bold;
        QTest::newRow(qPrintable(u"İletişim"_s + size)) << u"İletişim"_s << u"Iletişim"_s << pixelSize << bold;
    }
}

void tst_CaptionFit::capitalDottedIMatchesI()
{
    QFETCH(QString, dotted);
    QFETCH(QString, plain);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    // "İ" is the "I" with a dot over it: the same advance and the same ink from left to right, so
    // that no gap follows it ("İ letişim").
    QFont font = m_window->TabSheet_Iletisim->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    const QFontMetrics metrics(font);
    QVERIFY2(std::abs(metrics.horizontalAdvance(dotted) - metrics.horizontalAdvance(plain)) <= 1,
             qPrintable(u"advance %1 px against %2"_s.arg(metrics.horizontalAdvance(dotted))
                            .arg(metrics.horizontalAdvance(plain))));
    const QList<int> dottedInk = inkColumns(font, dotted);
    const QList<int> plainInk = inkColumns(font, plain);
    QVERIFY(!dottedInk.isEmpty() && !plainInk.isEmpty());
    // The columns between the letters count too: a narrow "İ" leaves blank ones beside it.
    const auto near = [](qsizetype a, qsizetype b) { return std::abs(a - b) <= 1; };
    QVERIFY2(near(dottedInk.front(), plainInk.front()) && near(dottedInk.back(), plainInk.back()) &&
                 near(dottedInk.size(), plainInk.size()),
             qPrintable(u"ink from %1 to %2 px in %3 columns against %4 to %5 px in %6"_s.arg(dottedInk.front())
                            .arg(dottedInk.back())
                            .arg(dottedInk.size())
                            .arg(plainInk.front())
                            .arg(plainInk.back())
                            .arg(plainInk.size())));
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

#include "DataFolder.h"
#include "FormLook.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "ProcessLifetime.h"
#include "RecordingMessages.h"
#include "TMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Turkish capitals with marks above (İ, Ğ, Ü, Ö) and below (Ş, Ç), and small letters with marks and
// descenders.
const QString kProbe = u"İĞÜŞÖÇ ığüşöç"_s;
// The probe is drawn in pure red, a colour that no part of the form's look has, and only the widget
// that holds it: a group's check boxes stay out of its title's ink.
void drawProbeInRed(QWidget* widget)
{
    if (qobject_cast<QTabBar*>(widget)) {
        widget->setStyleSheet(u"QTabBar::tab { color: #ff0000; }"_s);
        return;
    }
    if (widget->objectName().isEmpty())
        widget->setObjectName(u"probe"_s);
    widget->setStyleSheet(u"#%1 { color: #ff0000; }"_s.arg(widget->objectName()));
}

// How much a pixel is the probe's red rather than the grey, white or turquoise under it: about 255
// times the share of the pixel that the text covers. Pixels covered at least half count as ink.
bool isInk(QRgb pixel)
{
    return qRed(pixel) - qMax(qGreen(pixel), qBlue(pixel)) >= 128;
}

// The first and last pixel rows of the image (in its own pixels) that hold ink; {0, -1} for none.
std::pair<int, int> inkRows(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), isInk)) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return first < 0 ? std::pair{0, -1} : std::pair{first, last};
}

int inkHeight(const QImage& image)
{
    const auto [first, last] = inkRows(image);
    return last - first + 1;
}

// The probe's ink height when nothing cuts it: drawn in the font at the scale on a free canvas. A
// scale of 1.5 puts the baseline on a whole or a half pixel, which changes how the edge rows cover:
// the smaller of the two is what a whole text must reach.
int uncutInkHeight(const QFont& font, qreal scale)
{
    const QFontMetrics metrics(font);
    int height = std::numeric_limits<int>::max();
    for (const int baseline : {2 * metrics.height(), 2 * metrics.height() + 1}) {
        QImage canvas(QSize(metrics.horizontalAdvance(kProbe) + 20, 4 * metrics.height()) * scale,
                      QImage::Format_RGB32);
        canvas.setDevicePixelRatio(scale);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        painter.drawText(QPointF(10, baseline), kProbe);
        painter.end();
        height = qMin(height, inkHeight(canvas));
    }
    return height;
}

} // namespace

// Widgets place a line of text and clip it by the font's line metrics. The form's font must hold the
// marks of the Turkish capitals inside those metrics, or every message box, group title, text box,
// list row, tab and button cuts them ("Indirme bitti.", "Hangi Türler Için"). Each kind of widget the
// program shows is drawn with the probe text as the window draws it, at the scale of this run
// (QT_SCALE_FACTOR: the test runs at 1, 1.5 and 2), and the probe's ink inside the widget's area must
// be as tall as the probe drawn uncut.
class tst_WholeLetters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void marksStayInsideTheWidget_data();
    void marksStayInsideTheWidget();

private:
    // Puts the probe into the widget of this kind; returns the area (in the coordinates of the
    // window that draws it) that the widget draws the probe in, and the widget.
    std::pair<QRect, QWidget*> showProbe(const QString& kind);
    QRect inWindow(QWidget* widget, const QRect& area) const;

    RecordingMessages m_boxes;
    ProcessLifetime m_lifetime;
    std::unique_ptr<TMain> m_window;
    std::unique_ptr<QMessageBox> m_messageBox;
};

void tst_WholeLetters::initTestCase()
{
    FormLook::apply(*qApp, m_boxes, QStringLiteral(KANDIL_FORM_FONT_DIR)); // as main() does
    QCOMPARE(m_boxes.messages, QStringList{});
    InstallSettings settings;
    settings.portalHost = u"127.0.0.1:1"_s; // refused at once, nothing leaves the machine
    m_window = std::make_unique<TMain>(settings, DataFolder::decide(), m_boxes, m_lifetime, briefPacing());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_WholeLetters::cleanupTestCase()
{
    m_messageBox.reset();
    m_window.reset();
}

void tst_WholeLetters::marksStayInsideTheWidget_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind :
         {"message box text", "message box button", "group title", "label", "text box", "text box first line",
          "list row", "message list row", "tab caption", "button", "check box"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

QRect tst_WholeLetters::inWindow(QWidget* widget, const QRect& area) const
{
    return area.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
}

std::pair<QRect, QWidget*> tst_WholeLetters::showProbe(const QString& kind)
{
    TMain* w = m_window.get();
    const auto page = [w](QWidget* sheet) {
        auto* tabs = qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget());
        tabs->setTabVisible(tabs->indexOf(sheet), true);
        tabs->setCurrentWidget(sheet);
    };
    if (kind.startsWith(u"message box")) {
        // As the program's boxes are made: an information box over the main window.
        m_messageBox = std::make_unique<QMessageBox>(QMessageBox::Information, u"Kandil"_s, kProbe, QMessageBox::Ok, w);
        m_messageBox->show();
        if (kind.endsWith(u"button")) {
            QAbstractButton* ok = m_messageBox->button(QMessageBox::Ok);
            ok->setText(kProbe);
            m_messageBox->setText(u"Kandil"_s);
            return {inWindow(ok, ok->rect()), ok};
        }
        auto* label = m_messageBox->findChild<QLabel*>(u"qt_msgbox_label"_s);
        return {inWindow(label, label->rect()), label};
    }
    page(w->TabSheet_YuklemeIslemleri);
    if (kind == u"group title" || kind == u"check box") {
        page(w->TabSheet_YuklemeIslemleri_TopluIsaretleme);
        if (kind == u"check box") {
            w->CheckBox_TopluSecme_Beyanname->setText(kProbe);
            return {inWindow(w->CheckBox_TopluSecme_Beyanname, w->CheckBox_TopluSecme_Beyanname->rect()),
                    w->CheckBox_TopluSecme_Beyanname};
        }
        auto* box = w->findChild<QGroupBox*>(u"GroupBox_HangiTurler"_s);
        box->setTitle(kProbe);
        return {inWindow(box, box->rect()), box};
    }
    page(w->TabSheet_YuklemeIslemleri_Kaydet);
    if (kind == u"label") {
        w->Label_YuklemeIslemleriMesajlar->setText(kProbe);
        return {inWindow(w->Label_YuklemeIslemleriMesajlar, w->Label_YuklemeIslemleriMesajlar->rect()),
                w->Label_YuklemeIslemleriMesajlar};
    }
    if (kind == u"text box") {
        w->Edit_DepolamaKonumu->setText(kProbe);
        w->Edit_DepolamaKonumu->setCursorPosition(0);
        return {inWindow(w->Edit_DepolamaKonumu, w->Edit_DepolamaKonumu->rect()), w->Edit_DepolamaKonumu};
    }
    if (kind == u"button") {
        w->Button1->setText(kProbe);
        return {inWindow(w->Button1, w->Button1->rect()), w->Button1};
    }
    if (kind == u"message list row") {
        QListWidget* list = w->ListBox_YuklemeIslemleriMesajlar;
        list->clear();
        list->addItem(kProbe);
        QCoreApplication::processEvents();
        return {inWindow(list->viewport(), list->visualItemRect(list->item(0))), list};
    }
    if (kind == u"list row") {
        QTreeWidget* list = w->ListView_BeyannameListesi;
        list->clear();
        auto* item = MakeListItem(DeclarationRow());
        item->setText(ColAdSoyadUnvan, kProbe);
        list->addTopLevelItem(item);
        QCoreApplication::processEvents();
        return {inWindow(list->viewport(), list->visualItemRect(item)), list};
    }
    if (kind == u"tab caption") {
        QTabWidget* tabs = w->PageControl;
        const int index = tabs->indexOf(w->TabSheet_YuklemeIslemleri);
        tabs->setTabText(index, kProbe);
        return {inWindow(tabs->tabBar(), tabs->tabBar()->tabRect(index)), tabs->tabBar()};
    }
    page(w->TabSheet_Ayarlar); // "text box first line": the settings note, in its own larger font
    w->Memo1->setPlainText(kProbe);
    return {inWindow(w->Memo1->viewport(), w->Memo1->viewport()->rect()), w->Memo1};
}

void tst_WholeLetters::marksStayInsideTheWidget()
{
    QFETCH(QString, kind);
    const auto [area, widget] = showProbe(kind);
    drawProbeInRed(widget);
    QWidget* window = widget->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();

    const QPixmap drawn = window->grab();
    widget->setStyleSheet(QString());
    const qreal scale = drawn.devicePixelRatio();
    const QRect pixels(area.topLeft() * scale, area.size() * scale);
    const QImage inside = drawn.toImage().convertToFormat(QImage::Format_RGB32).copy(pixels);
    const int needed = uncutInkHeight(widget->font(), scale);
    const auto [first, last] = inkRows(inside);
    const QString context = u"%1 (%2, %3 px) at scale %4: ink on rows %5 to %6 of %7, uncut the probe takes %8 rows"_s
                                .arg(widget->objectName(), QFontInfo(widget->font()).family())
                                .arg(widget->font().pixelSize())
                                .arg(scale)
                                .arg(first)
                                .arg(last)
                                .arg(inside.height())
                                .arg(needed);
    m_messageBox.reset();
    QVERIFY2(last - first + 1 >= needed, qPrintable(context));
}

QTEST_MAIN(tst_WholeLetters)
#include "tst_wholeletters.moc"

/*
 * A small fixed-size window with a running indicator and a Turkish "logging out" text. The
 * constructor builds the controls. The indicator's start, the title and the centring wait until
 * the program shows the window.
 */
#include "TBilgilendirme.h"

#include "ActivityIndicator.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

TBilgilendirme::TBilgilendirme(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TBilgilendirme"));
    // Must precede the label's placing, which reads width(): 190 - 43 - 4 leaves 143 pixels.
    setFixedSize(190, 40);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    // The leading :: is needed because the member of the same name hides the class.
    ActivityIndicator = new ::ActivityIndicator(this);
    ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
    ActivityIndicator->setGeometry(8, 8, 24, 24);

    Label1 = new QLabel(QStringLiteral("Güvenli Çıkış Yapılıyor ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The text is wider than 117 pixels in most fonts; let it run to the window's edge.
    Label1->setGeometry(43, 14, width() - 43 - 4, 13);
}

void TBilgilendirme::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as after minimising, and must not
    // move the window again.
    if (!event->spontaneous())
        FormShow();
}

void TBilgilendirme::FormShow()
{
    ActivityIndicator->startAnimation();
    setWindowTitle(QGuiApplication::applicationDisplayName());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

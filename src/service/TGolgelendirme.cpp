/*
 * Sets up a frameless, plain black tool window that takes neither focus nor mouse input and whose
 * opacity is given as a byte.
 */
#include "TGolgelendirme.h"

TGolgelendirme::TGolgelendirme(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TGolgelendirme"));
    // Plain black whatever the application's style sheet says.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color: black; border: none;"));
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(223, 191);
}

void TGolgelendirme::SetWindowOpacity(quint8 Value)
{
    // Qt expects 0.0 to 1.0, so 175 becomes about 0.686.
    setWindowOpacity(Value / 255.0);
}

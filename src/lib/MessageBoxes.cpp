#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

MessageBoxes::Responder& responder()
{
    static MessageBoxes::Responder instance;
    return instance;
}

QWidget* boxParent()
{
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

} // namespace

namespace MessageBoxes {

void showMessage(const QString& text)
{
    if (responder()) {
        responder()(Kind::Message, text);
        return;
    }
    QMessageBox::information(boxParent(), QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool askYesNo(const QString& text)
{
    if (responder())
        return responder()(Kind::Question, text);
    return QMessageBox::question(boxParent(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void setResponder(Responder newResponder)
{
    responder() = std::move(newResponder);
}

} // namespace MessageBoxes

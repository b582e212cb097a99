#include "MessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace {

#ifdef KANDIL_TEST_HOOKS
// For process-level tests only: when KANDIL_TEST_ANSWERS is set, a child process shows no boxes.
// Its questions take the listed answers in turn ("yes" or "no", comma-separated; missing ones are
// "no"), and every box's text is appended as one line (CR and LF written as \r and \n) to the
// file KANDIL_TEST_MESSAGE_LOG names.
MessageBoxes::Responder environmentResponder()
{
    if (!qEnvironmentVariableIsSet("KANDIL_TEST_ANSWERS"))
        return {};
    auto answers = std::make_shared<QStringList>(
        qEnvironmentVariable("KANDIL_TEST_ANSWERS").split(u',', Qt::SkipEmptyParts));
    const QString logPath = qEnvironmentVariable("KANDIL_TEST_MESSAGE_LOG");
    return [answers, logPath](MessageBoxes::Kind kind, const QString& text) {
        const bool question = kind == MessageBoxes::Kind::Question;
        if (!logPath.isEmpty()) {
            QString line = text;
            line.replace(u'\\', QLatin1String("\\\\"));
            line.replace(u'\r', QLatin1String("\\r"));
            line.replace(u'\n', QLatin1String("\\n"));
            const QLatin1String kindText = question ? QLatin1String("question: ") : QLatin1String("message: ");
            QFile log(logPath);
            if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                log.write((kindText + line + u'\n').toUtf8());
        }
        return question && !answers->isEmpty() && answers->takeFirst().trimmed() == QLatin1String("yes");
    };
}
#else
MessageBoxes::Responder environmentResponder()
{
    return {};
}
#endif

MessageBoxes::Responder& responder()
{
    static MessageBoxes::Responder instance = environmentResponder();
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

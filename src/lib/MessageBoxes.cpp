#include "MessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

namespace {

QWidget* boxParent()
{
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

} // namespace

#ifdef KANDIL_TEST_HOOKS
MessageBoxes::MessageBoxes()
    : m_testAnswersSet(qEnvironmentVariableIsSet("KANDIL_TEST_ANSWERS")),
      m_testAnswers(qEnvironmentVariable("KANDIL_TEST_ANSWERS").split(u',', Qt::SkipEmptyParts)),
      m_testLogPath(qEnvironmentVariable("KANDIL_TEST_MESSAGE_LOG"))
{
}

bool MessageBoxes::answerForTest(bool question, const QString& text)
{
    if (!m_testLogPath.isEmpty()) {
        QString line = text;
        line.replace(u'\\', QLatin1String("\\\\"));
        line.replace(u'\r', QLatin1String("\\r"));
        line.replace(u'\n', QLatin1String("\\n"));
        const QLatin1String kindText = question ? QLatin1String("question: ") : QLatin1String("message: ");
        QFile log(m_testLogPath);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write((kindText + line + u'\n').toUtf8());
    }
    return question && !m_testAnswers.isEmpty() && m_testAnswers.takeFirst().trimmed() == QLatin1String("yes");
}
#else
MessageBoxes::MessageBoxes() = default;
#endif

void MessageBoxes::showMessage(const QString& text)
{
#ifdef KANDIL_TEST_HOOKS
    if (m_testAnswersSet) {
        answerForTest(false, text);
        return;
    }
#endif
    QMessageBox::information(boxParent(), QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool MessageBoxes::askYesNo(const QString& text)
{
#ifdef KANDIL_TEST_HOOKS
    if (m_testAnswersSet)
        return answerForTest(true, text);
#endif
    return QMessageBox::question(boxParent(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

#pragma once

#include "UserMessages.h"

#include <QStringList>

// The real boxes: an OK box for messages and a Yes/No box for questions, over the active window.
class MessageBoxes : public UserMessages
{
public:
    MessageBoxes();

    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;

private:
#ifdef KANDIL_TEST_HOOKS
    // For process-level tests only: when KANDIL_TEST_ANSWERS is set, the process shows no boxes.
    // Its questions take the listed answers in turn ("yes" or "no", comma-separated; missing ones
    // are "no"), and every box's text is appended as one line (CR and LF written as \r and \n) to
    // the file KANDIL_TEST_MESSAGE_LOG names.
    bool answerForTest(bool question, const QString& text);

    bool m_testAnswersSet = false;
    QStringList m_testAnswers;
    QString m_testLogPath;
#endif
};

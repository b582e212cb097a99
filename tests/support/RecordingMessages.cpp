/*
 * Stores each text before whileShown runs, so the hook already finds it in the lists; clear()
 * empties the lists but keeps answer and whileShown.
 */
#include "RecordingMessages.h"

using namespace Qt::StringLiterals;

void RecordingMessages::showMessage(const QString& text)
{
    messages << text;
    log << u"message: "_s + text;
    if (whileShown)
        whileShown(text);
}

bool RecordingMessages::askYesNo(const QString& text)
{
    questions << text;
    log << u"question: "_s + text;
    if (whileShown)
        whileShown(text);
    return answer;
}

void RecordingMessages::clear()
{
    messages.clear();
    questions.clear();
    log.clear();
}

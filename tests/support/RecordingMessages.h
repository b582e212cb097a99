#pragma once

#include "UserMessages.h"

#include <QStringList>
#include <functional>

// Stands in for the message boxes: records every message and question, in the form the process-level
// message log uses ("message: …", "question: …"), and answers every question alike.
class RecordingMessages : public UserMessages
{
public:
    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;

    void clear();

    QStringList messages;  // the OK messages, in order
    QStringList questions; // the questions, in order
    QStringList log;       // both, in order, each with its kind in front
    bool answer = true;    // the answer to every question
    // Runs while a message or question is "open", e.g. to see which thread shows it or to hold it open.
    std::function<void(const QString& text)> whileShown;
};

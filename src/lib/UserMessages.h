#pragma once

#include <QString>

// What Kandil tells the user and asks them: modal OK messages and Yes/No questions. The program
// shows real boxes (MessageBoxes); tests answer and record. Whoever talks to the user is handed one.
class UserMessages
{
public:
    virtual ~UserMessages() = default;

    // An OK message; returns when the user has closed it. Window thread only.
    virtual void showMessage(const QString& text) = 0;

    // A Yes/No question; true when the user answered "Evet". Window thread only.
    virtual bool askYesNo(const QString& text) = 0;
};

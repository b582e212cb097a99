#pragma once

#include <QString>
#include <stdexcept>

// An error raised inside an event handler and not handled there: the handler that catches it shows
// its text in a message box, skips the rest of its work and the program goes on.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

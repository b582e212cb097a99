#pragma once

#include <QString>

#include <functional>

// The one place where Kandil shows modal message boxes: an OK box for messages, a Yes/No box for
// questions. Tests install a responder that answers and records instead of showing a real box.
namespace MessageBoxes {

enum class Kind { Message, Question };

// Returns the answer to a question (true for "Evet"); ignored for a message.
using Responder = std::function<bool(Kind kind, const QString& text)>;

// Shows an OK box on the window thread.
void showMessage(const QString& text);

// Shows a Yes/No box on the window thread; true when the user answered Yes.
bool askYesNo(const QString& text);

// Replaces the real boxes (an empty responder brings them back).
void setResponder(Responder responder);

} // namespace MessageBoxes

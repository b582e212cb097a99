#pragma once

#include <QString>
#include <functional>

class QObject;
struct HttpResponse;

// The one request a run makes to the maker's service: a GET on a short-lived worker thread whose
// trimmed answer is handed to the window thread, the worker blocking until the commands have run.
namespace RemoteSettingsRequest {

using CommandStep = std::function<void(const QString& response)>;

// Starts the worker and returns at once. `windowThreadObject` lives on the window thread for the
// whole process; the command step runs there, and only for a non-empty answer. Failures are silent.
void start(const QString& address, const QString& extraCaFile, QObject* windowThreadObject, CommandStep step);

// The answer's body as text in the character set it declares; without one (or with one we do not
// know) UTF-8 when the bytes are valid UTF-8, else the ANSI code page. Trimmed of blanks and
// control characters.
QString responseText(const HttpResponse& response);

} // namespace RemoteSettingsRequest

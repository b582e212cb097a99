#pragma once

#include <QStringList>
#include <functional>

class PortalBrowsers;
class QWidget;

// A hook for the process-level tests. When the environment variable KANDIL_PROBE names a file,
// the first window, once shown, writes the report lines into that file, a picture of itself
// beside it ("<file>.png"), and then closes as if the user had closed it.
namespace StartupProbe {

void attach(QWidget* window, std::function<QStringList()> report);

// For the start benchmark: when KANDIL_LOGIN_FILLED_FILE names a file, the moment the login form is
// first filled is written into it, in milliseconds since the epoch.
void noteLoginFormFilled(PortalBrowsers* browsers);

} // namespace StartupProbe

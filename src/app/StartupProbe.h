#pragma once

#include <QStringList>
#include <functional>

class QWidget;

// A hook for the process-level tests. When the environment variable KANDIL_PROBE names a file,
// the first window, once shown, writes the report lines into that file, a picture of itself
// beside it ("<file>.png"), and then closes as if the user had closed it.
namespace StartupProbe {

void attach(QWidget* window, std::function<QStringList()> report);

} // namespace StartupProbe

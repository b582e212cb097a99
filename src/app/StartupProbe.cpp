/*
 * Both functions return at once unless their environment variable names a file; otherwise each
 * waits for a single event and then writes its result.
 */
#include "StartupProbe.h"

#include "PortalBrowsers.h"
#include "PortalPage.h"

#include <QDateTime>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace StartupProbe {

void attach(QWidget* window, std::function<QStringList()> report)
{
    const QString path = qEnvironmentVariable("KANDIL_PROBE");
    if (path.isEmpty())
        return;
    // The zero timeout runs only once control is back in the event loop, so the caller can still
    // show the window after attach returns.
    QTimer::singleShot(0, window, [window = QPointer<QWidget>(window), path, report = std::move(report)] {
        if (!window)
            return;
        window->grab().save(path + QStringLiteral(".png"));
        QFile file(path);
        // A file that cannot be opened costs only the report; the window still closes, so the
        // process does not hang.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write((report().join(u'\n') + u'\n').toUtf8());
        file.close();
        window->close();
    });
}

void noteLoginFormFilled(PortalBrowsers* browsers)
{
    const QString path = qEnvironmentVariable("KANDIL_LOGIN_FILLED_FILE");
    if (path.isEmpty())
        return;
    // The connection ends with the first signal, so later fillings cannot overwrite the first
    // time.
    QObject::connect(
        browsers, &PortalBrowsers::loginFormFilled, browsers,
        [path] {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
        },
        Qt::SingleShotConnection);
}

} // namespace StartupProbe

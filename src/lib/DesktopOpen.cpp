/*
 * Opens a path through the desktop and shows one message when nothing takes it. Where xdg-open is
 * found, the outcome arrives later through the signals of a QProcess that deletes itself.
 * Otherwise QDesktopServices answers within the call.
 */
#include "DesktopOpen.h"

#include "UserMessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

#ifndef Q_OS_WIN
// xdg-open's ends for "no program handles this" (no method available, or the desktop's own opener
// found none) as against a bad call or a missing file.
constexpr int kXdgNoMethod = 3;
constexpr int kXdgActionFailed = 4;

void openWithXdgOpen(const QString& xdgOpen, const QString& path, const QString& failure, UserMessages& messages)
{
    // The application is the parent because the process must outlive this call; each of the two
    // handlers below releases it earlier.
    auto* process = new QProcess(QCoreApplication::instance());
    // Nobody reads these streams; without the null device the output would pile up in the
    // QProcess.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The text is captured by value, since the caller's string is gone when the handler runs.
    QObject::connect(process, &QProcess::finished, process,
                     [process, failure, &messages](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // An exit code means something only after a normal exit; other codes,
                         // such as 2, end without a message.
                         if (status == QProcess::NormalExit &&
                             (exitCode == kXdgNoMethod || exitCode == kXdgActionFailed))
                             messages.showMessage(failure);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failure, &messages](QProcess::ProcessError error) {
                         // A process that never started emits no finished signal, so it is
                         // reported and released here. Other errors, such as a crash, are left to
                         // the handler above, which would otherwise release it a second time.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         messages.showMessage(failure);
                     });
    // Started after both connections, so that no early failure is missed. The path is an argument
    // of its own, with no shell between, so blanks in it need no quoting.
    process->start(xdgOpen, {path});
}
#endif

} // namespace

QString NothingOpensMessage(const QString& path, DesktopItem item)
{
    const QString shown = QDir::toNativeSeparators(path);
    return item == DesktopItem::Folder
               ? u"Bu klasörü açacak bir dosya yöneticisi bulunamadı. Klasörü kendiniz açabilirsiniz:\r\r"_s + shown
               : u"Bu dosyayı açacak bir program bulunamadı. Dosyayı kendiniz açabilirsiniz:\r\r"_s + shown;
}

void OpenWithDesktop(const QString& path, DesktopItem item, UserMessages& messages)
{
#ifdef Q_OS_WIN
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        messages.showMessage(NothingOpensMessage(path, item));
#else
    // Qt's desktop services start xdg-open detached and take its start for success.
    const QString xdgOpen = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (!xdgOpen.isEmpty())
        openWithXdgOpen(xdgOpen, path, NothingOpensMessage(path, item), messages);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        messages.showMessage(NothingOpensMessage(path, item));
#endif
}

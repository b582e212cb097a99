#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The peak growth of resident memory while `work` runs, in bytes (-1 when it cannot be measured).
// The work runs in a child process, so that earlier runs leave nothing behind: the child resets the
// kernel's peak mark, works, and reports the peak above where it started.
inline qint64 PeakMemoryBytes(const std::function<void()>& work)
{
    const auto statusKilobytes = [](const char* field) -> qint64 {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    };
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 before = statusKilobytes("VmRSS:");
        work();
        const qint64 peak = (statusKilobytes("VmHWM:") - before) * 1024;
        [[maybe_unused]] const auto written = write(pipeEnds[1], &peak, sizeof peak);
        _exit(0);
    }
    close(pipeEnds[1]);
    qint64 peak = -1;
    if (read(pipeEnds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return peak;
}

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// kandil-cli run as its own process, as a user or a script runs it. Needs KANDIL_BINARY_DIR.
struct KandilCliRun
{
    int exitCode = -1; // -1: it did not end by itself within 30 s
    QString out;
    QString err;
};

inline KandilCliRun runKandilCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KANDIL_BINARY_DIR "/tools/kandil-cli/kandil-cli"), arguments);
    KandilCliRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

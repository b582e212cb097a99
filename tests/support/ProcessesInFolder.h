#pragma once

#include <QString>

// How many running processes execute a program that lies under the folder (Linux: read from /proc).
// A copy started with QProcess::startDetached has its program in place once the call returns, so a
// count of 0 after the starting process has ended means no copy it started is still running.
int processesRunningFrom(const QString& folder);

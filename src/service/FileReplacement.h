#pragma once

#include <QList>
#include <QString>
#include <functional>

// Puts new files in place of installed ones so that no failure can leave the installation without a
// file. First every new file is written completely next to its target; only then is each target
// moved aside (kept) and the new file moved in. When any step fails, every target already replaced
// gets its old file back, the new files written so far go, and AppError tells the reason. The old
// files are deleted only once every new file is in place.
namespace FileReplacement {

struct Item
{
    QString source; // the new content (left as it is)
    QString target; // the installed file; it may be missing, and its folder too
};

// The names a new file and a kept old file have next to their target while the replacement runs.
QString newFileName(const QString& target);
QString oldFileName(const QString& target);

// `beforeMove` is called before each target is moved aside (the updater's pause between the steps of
// a file). A later item with the same target as an earlier one wins, as if both were put in place in
// turn.
void replaceAll(const QList<Item>& items, const std::function<void()>& beforeMove);

} // namespace FileReplacement

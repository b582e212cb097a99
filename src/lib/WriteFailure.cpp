#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The folder itself or, when it is gone, the nearest folder above it that still exists.
QString nearestExisting(const QString& folder)
{
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(at)) {
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    return at;
}

// Qt gives the C library's text for a failed write on POSIX systems: that names the cause exactly.
std::optional<WriteFailure::Cause> causeOfSystemText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A quota used up is a full disk to the user; a file where a folder of the path should be, a
    // missing folder.
    const std::pair<int, WriteFailure::Cause> known[] = {
        {ENOSPC, WriteFailure::Cause::NoSpace},       {EDQUOT, WriteFailure::Cause::NoSpace},
        {EROFS, WriteFailure::Cause::ReadOnly},       {EACCES, WriteFailure::Cause::NoPermission},
        {EPERM, WriteFailure::Cause::NoPermission},   {ENOENT, WriteFailure::Cause::FolderMissing},
        {ENOTDIR, WriteFailure::Cause::FolderMissing}};
    for (const auto& [code, cause] : known) {
        if (text == qt_error_string(code))
            return cause;
    }
    return std::nullopt;
}

} // namespace

WriteFailure WriteFailure::diagnose(const QString& folder, qint64 bytes, const QString& systemText)
{
    if (const std::optional<Cause> cause = causeOfSystemText(systemText))
        return {*cause, systemText};
    // Otherwise (Windows texts, a failed folder creation) the state of the disk tells.
    const QString existing = nearestExisting(folder);
    const QStorageInfo storage(existing);
    if (storage.isValid() && storage.isReadOnly())
        return {Cause::ReadOnly, systemText};
    // A filesystem without a size (such as /proc) is never full.
    if (storage.isValid() && storage.bytesTotal() > 0 && storage.bytesAvailable() < qMax<qint64>(bytes, 1))
        return {Cause::NoSpace, systemText};
    if (!QFileInfo(folder).isDir() && QFileInfo(existing).isDir())
        return {Cause::FolderMissing, systemText};
    if (QFileInfo(existing).isDir() && !QFileInfo(existing).isWritable())
        return {Cause::NoPermission, systemText};
    return {Cause::Other, systemText};
}

QString WriteFailure::reason() const
{
    switch (m_cause) {
    case Cause::NoSpace:
        return u"Diskte yer kalmadı"_s;
    case Cause::FolderMissing:
        return u"Klasör bulunamadı"_s;
    case Cause::NoPermission:
        return u"Yazma izni yok"_s;
    case Cause::ReadOnly:
        return u"Disk salt okunur"_s;
    case Cause::Other:
        break;
    }
    return m_systemText.isEmpty() ? u"Bilinmeyen hata"_s : m_systemText;
}

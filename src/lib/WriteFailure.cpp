#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#endif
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

// The causes a user can act on, by the code the failing call left. A quota used up is a full disk to
// the user; a file where a folder of the path should be, a missing folder; a file another program holds
// open (Windows' sharing rules, a running program on Linux) is in use.
std::optional<WriteFailure::Cause> causeOfCode(int code)
{
    using C = WriteFailure::Cause;
#ifdef Q_OS_WIN
    // ERROR_DISK_QUOTA_EXCEEDED of newer SDKs than MinGW-w64's: a user's NTFS disk quota used up.
    constexpr DWORD diskQuotaExceeded = 1295;
    const std::pair<DWORD, C> known[] = {
        {ERROR_DISK_FULL, C::NoSpace},          {ERROR_HANDLE_DISK_FULL, C::NoSpace},
        {diskQuotaExceeded, C::NoSpace},        {ERROR_WRITE_PROTECT, C::ReadOnly},
        {ERROR_ACCESS_DENIED, C::NoPermission}, {ERROR_PATH_NOT_FOUND, C::FolderMissing},
        {ERROR_BAD_NETPATH, C::FolderMissing},  {ERROR_SHARING_VIOLATION, C::InUse},
        {ERROR_LOCK_VIOLATION, C::InUse},       {ERROR_USER_MAPPED_FILE, C::InUse}};
#else
    const std::pair<int, C> known[] = {
        {ENOSPC, C::NoSpace},     {EDQUOT, C::NoSpace},       {EROFS, C::ReadOnly},        {EACCES, C::NoPermission},
        {EPERM, C::NoPermission}, {ENOENT, C::FolderMissing}, {ENOTDIR, C::FolderMissing}, {ETXTBSY, C::InUse}};
#endif
    for (const auto& [knownCode, cause] : known) {
        if (code == int(knownCode))
            return cause;
    }
    return std::nullopt;
}

} // namespace

WriteFailure WriteFailure::diagnose(const QString& folder, qint64 bytes, const SystemError& error)
{
    const QString& systemText = error.text;
    if (const std::optional<Cause> cause = causeOfCode(error.code))
        return {*cause, systemText};
    // Otherwise (no code, a failed folder creation, a code that names no cause) the state of the disk
    // tells.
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
    case Cause::InUse:
        return u"Dosya başka bir programda açık"_s;
    case Cause::Other:
        break;
    }
    return m_systemText.isEmpty() ? u"Bilinmeyen hata"_s : m_systemText;
}

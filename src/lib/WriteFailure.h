#pragma once

#include <QString>

// Why a file could not be written, in the words the user reads: a full disk, a folder that is gone,
// no permission or a read-only disk are named in Turkish; anything else keeps the system's own text.
// None of these passes by itself, so whoever writes stops and says so.
class WriteFailure
{
public:
    enum class Cause
    {
        NoSpace,
        FolderMissing,
        NoPermission,
        ReadOnly,
        Other
    };

    // Looks at the folder the file was to go into, once writing `bytes` there has failed with the
    // system's text (which may be empty when the failing call gives none).
    static WriteFailure diagnose(const QString& folder, qint64 bytes, const QString& systemText);

    Cause cause() const { return m_cause; }
    // "Diskte yer kalmadı", "Klasör bulunamadı", "Yazma izni yok", "Disk salt okunur", else the
    // system's text.
    QString reason() const;

private:
    WriteFailure(Cause cause, const QString& systemText) : m_cause(cause), m_systemText(systemText) {}

    Cause m_cause;
    QString m_systemText;
};

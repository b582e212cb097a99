#pragma once

#include "SystemError.h"

#include <QString>

// Why a file could not be written, in the words the user reads: a full disk, a folder that is gone,
// no permission, a read-only disk or a file held open by another program are named in Turkish; anything else keeps the
// system's own text. None of these passes by itself, so whoever writes stops and says so.
class WriteFailure
{
public:
    enum class Cause
    {
        NoSpace,
        FolderMissing,
        NoPermission,
        ReadOnly,
        InUse,
        Other
    };

    // Names the cause from the failing call's error code; where that names none (or there is no code,
    // as for a failed folder creation), looks at the folder the file was to go into, once writing
    // `bytes` there has failed.
    static WriteFailure diagnose(const QString& folder, qint64 bytes, const SystemError& error);

    Cause cause() const { return m_cause; }
    // "Diskte yer kalmadı", "Klasör bulunamadı", "Yazma izni yok", "Disk salt okunur", "Dosya başka bir
    // programda açık", else the system's text.
    QString reason() const;

private:
    WriteFailure(Cause cause, const QString& systemText) : m_cause(cause), m_systemText(systemText) {}

    Cause m_cause;
    QString m_systemText;
};

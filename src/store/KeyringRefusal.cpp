#include "KeyringRefusal.h"

#include "PrivateFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

bool KeyringRefusal::isFor(const QString& userCode) const
{
    if (m_path.isEmpty())
        return false;
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == digest(userCode);
}

void KeyringRefusal::remember(const QString& userCode) const
{
    if (m_path.isEmpty())
        return;
    // Not remembered, the prompt comes again at the next start: nothing is lost by it.
    QSaveFile file(m_path);
    if (PrivateFiles::openOwnerOnly(file, QIODevice::WriteOnly)) {
        file.write(digest(userCode) + '\n');
        file.commit();
    }
}

void KeyringRefusal::forget() const
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QByteArray KeyringRefusal::digest(const QString& userCode)
{
    return QCryptographicHash::hash(userCode.toUtf8(), QCryptographicHash::Sha256).toHex();
}

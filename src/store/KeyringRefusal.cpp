#include "KeyringRefusal.h"

#include "PrivateFiles.h"

#include <QFile>
#include <QSaveFile>

bool KeyringRefusal::isSet() const
{
    return !m_path.isEmpty() && QFile::exists(m_path);
}

void KeyringRefusal::remember() const
{
    if (m_path.isEmpty() || isSet())
        return;
    // Not remembered, the prompt comes again at the next start: nothing is lost by it.
    QSaveFile file(m_path);
    if (PrivateFiles::openOwnerOnly(file, QIODevice::WriteOnly)) {
        file.write("A keyring prompt was cancelled: Kandil asks the keyring again after \"Kaydet\".\n");
        file.commit();
    }
}

void KeyringRefusal::forget() const
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

#include "KeyringSession.h"

#include <windows.h>
// wincred.h needs the types windows.h declares.
#include <wincred.h>

// The Credential Manager needs no session of the test's own: the tests run in this process.
namespace KeyringSession {

std::optional<int> runTestsInside(int, char**)
{
    return std::nullopt;
}

QString unavailableReason()
{
    return {};
}

// QtKeychain names a generic credential by its key alone and keeps the text as UTF-8.
std::optional<QString> entryOf(const QString& userCode)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(reinterpret_cast<LPCWSTR>(userCode.utf16()), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(credential->CredentialBlob),
                                           qsizetype(credential->CredentialBlobSize));
    CredFree(credential);
    return text;
}

} // namespace KeyringSession

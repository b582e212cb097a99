#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Update files are signed with Ed25519. For every file the maker publishes, beside its address, a
// detached signature at the same address with ".sig" appended: the Base64 text (standard alphabet,
// padded; surrounding blanks and line breaks allowed) of the 64-byte signature over the message
//
//     "kandil-update-v1\n" + DEST + "\n" + SHA256
//
// in UTF-8 with no line break at its end, where DEST is the file's destination relative to the
// installation folder with "/" between folder and file names (for example "Kandil.exe" or
// "lang/tr.qm") and SHA256 is the file's SHA-256 digest as 64 lower-case hexadecimal digits. Binding
// the destination into the message keeps a signed file from being put in another file's place.
// Keys are Base64 texts of the raw 32-byte Ed25519 public key and private seed.
namespace UpdateSignature {

QByteArray signedMessage(const QString& relativeDestination, const QByteArray& sha256Digest);

// The file's SHA-256 digest (32 bytes); throws AppError when the file cannot be read.
QByteArray fileDigest(const QString& path);

// Where a destination lies inside the installation folder: its relative path with "/" separators,
// or nothing (and the reason) when it is outside the folder or names no plain file there: another
// folder or drive, "." or ".." parts, empty parts, a ":" anywhere, control characters, device names
// (CON, NUL, COM1, …), names ending in a dot or blank.
std::optional<QString> relativeDestination(const QString& installationFolder, const QString& destination,
                                           QString* reason = nullptr);

// Why the configured public key cannot check anything (none set, or not a Base64 Ed25519 key);
// empty when it can.
QString keyProblem(const QString& publicKeyBase64);

// Checks the signature text of a file for this destination against the Base64 public key; an empty
// result means authentic, otherwise the reason it is not (in Turkish, for the user).
QString verify(const QString& publicKeyBase64, const QString& relativeDestination, const QByteArray& sha256Digest,
               const QByteArray& signatureText);

struct KeyPair
{
    QString publicKey;  // Base64 of 32 bytes
    QString privateKey; // Base64 of the 32-byte seed
};
KeyPair generateKeyPair();

// The signature text for a file (Base64 of the 64-byte signature); throws AppError for a bad key.
QString sign(const QString& privateKeyBase64, const QString& relativeDestination, const QByteArray& sha256Digest);

} // namespace UpdateSignature

#pragma once

#include <QStringList>

// kandil-cli update: the maker's side of signed updates. "keygen" prints a new Ed25519 key pair
// (the public key goes into Update/PublicKey of the installations, the private one stays with the
// maker); "sign" writes FILE.sig for a file that is to be installed at the given destination,
// relative to the installation folder.
namespace UpdateCommands {

inline constexpr char name[] = "update";
inline constexpr char synopsis[] = "update keygen | update sign --key PRIVATE --dest RELATIVE FILE";

// The arguments after the command's name. Exit codes: 0 done, 2 bad arguments or a failure.
int run(const QStringList& arguments);

} // namespace UpdateCommands

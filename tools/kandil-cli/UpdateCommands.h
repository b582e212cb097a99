#pragma once

#include <QStringList>

// kandil-cli update: the maker's side of signed updates. "keygen" prints a new Ed25519 key pair
// (the public key goes into Update/PublicKey of the installations, the private one stays with the
// maker); "sign" writes FILE.sig for a file that is to be installed at the given destination,
// relative to the installation folder.
namespace UpdateCommands {

inline constexpr char name[] = "update";
inline constexpr char synopsis[] = "update keygen | update sign --key PRIVATE --dest RELATIVE FILE";
inline constexpr char description[] = "The maker's side of signed updates.\n"
                                      "\n"
                                      "  keygen    prints a new Ed25519 key pair as public=... and private=...\n"
                                      "            (Base64): the public key goes into Update/PublicKey of the\n"
                                      "            installations, the private one stays with the maker\n"
                                      "  sign      writes FILE.sig beside FILE, the signature for installing\n"
                                      "            FILE at the destination RELATIVE\n"
                                      "\n"
                                      "options of sign:\n"
                                      "  --key PRIVATE      the private key (Base64)\n"
                                      "  --dest RELATIVE    the destination relative to the installation folder,\n"
                                      "                     with / separators, such as Kandil or lang/tr.qm\n"
                                      "\n"
                                      "exit status: 0 done; 2 bad arguments or a failure.\n";

// The arguments after the command's name. Exit codes: 0 done, 2 bad arguments or a failure.
int run(const QStringList& arguments);

} // namespace UpdateCommands

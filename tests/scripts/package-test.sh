#!/usr/bin/env bash
# Builds the Debian package with scripts/package, runs lintian on it, unpacks it into a temporary
# root and checks its files, control fields, documentation and software centres' entry; then starts
# the unpacked programs once. The package is built with the
# tests off, so the program runs without its test hooks: it is started offscreen against a closed
# portal port, checked to be still running after a few seconds, and ended.
set -euo pipefail
source_dir="$1"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

deb="$("$source_dir/scripts/package" | tail -n 1)"
[ -f "$deb" ] || fail "scripts/package printed no package: $deb"
[ "$(basename "$deb")" = "kandil_1.4.0.0_$(dpkg --print-architecture).deb" ] || fail "package name $(basename "$deb")"
echo "package: $deb"

work="$(mktemp -d)"
kandil_pid=
cleanup() {
    [ -n "$kandil_pid" ] && kill -KILL -- "-$kandil_pid" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kandil ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.4.0.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# The maker's name and address (a build option; Kandil Destek <destek@example.org> by default).
grep -Eqx '[^<>@]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
grep -q '@localhost>' <<<"$(field Maintainer)" && fail "Maintainer on localhost: $(field Maintainer)"
depends="$(field Depends)"
echo "Depends: $depends"
# Computed from the executables' libraries; the form's font comes with the package.
for package in libqt6webenginewidgets6 libqt6widgets6 libqt6svg6 libqt6keychain1 libsecret-1-0 libcurl4 libssl3 libc6 \
    ca-certificates; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

# Debian's conventions: lintian finds no error and no warning but the program folder in /opt, which
# is where the maker's add-on package belongs.
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
grep -Eq '^[EW]: kandil: dir-or-file-in-opt ' "$work/lintian" || fail "lintian did not check the package"
if grep -E '^[EW]: ' "$work/lintian" | grep -Ev '^[EW]: kandil: dir-or-file-in-opt '; then
    fail "lintian reports errors or warnings"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
(cd "$root" && find . -not -type d | LC_ALL=C sort) >"$work/files"
cat >"$work/expected" <<LIST
./opt/kandil/Kandil
./opt/kandil/fonts/KandilTahoma-Bold.ttf
./opt/kandil/fonts/KandilTahoma.ttf
./opt/kandil/kandil-cli
./usr/bin/kandil
./usr/bin/kandil-cli
./usr/share/applications/kandil.desktop
./usr/share/doc/kandil/changelog.gz
./usr/share/doc/kandil/copyright
./usr/share/icons/hicolor/scalable/apps/kandil.svg
./usr/share/man/man1/kandil-cli.1.gz
./usr/share/man/man1/kandil.1.gz
./usr/share/metainfo/org.example.kandil.metainfo.xml
LIST
diff -u "$work/expected" "$work/files" || fail "file list"
[ "$(readlink "$root/usr/bin/kandil")" = /opt/kandil/Kandil ] || fail "/usr/bin/kandil links elsewhere"
[ "$(readlink "$root/usr/bin/kandil-cli")" = /opt/kandil/kandil-cli ] || fail "/usr/bin/kandil-cli links elsewhere"
[ -x "$root/opt/kandil/Kandil" ] && [ -x "$root/opt/kandil/kandil-cli" ] || fail "programs not executable"
desktop-file-validate "$root/usr/share/applications/kandil.desktop" || fail "desktop entry"
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/kandil.desktop" || fail "desktop categories"
grep -qx 'Exec=kandil' "$root/usr/share/applications/kandil.desktop" || fail "desktop command"

# The changelog is Debian's, its newest entry this version; the copyright file is machine-readable.
zcat "$root/usr/share/doc/kandil/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = 1.4.0.0 ] || fail "changelog version"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$(field Maintainer)" ] || fail "changelog maintainer"
head -n 1 "$root/usr/share/doc/kandil/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright format"

# The manual pages read without a warning; kandil-cli's has a section for every command its help lists.
for page in kandil kandil-cli; do
    file="$root/usr/share/man/man1/$page.1.gz"
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns on $page.1: $warnings"
    for text in FILES ENVIRONMENT; do
        zgrep -q "^\.SH $text" "$file" || fail "$page.1 has no $text section"
    done
done
for text in 'Kandil\.ini' 'Kandil\.exdb' KANDIL_CONFIG 'debug\.on' 'webcontrols\.off'; do
    zgrep -q "$text" "$root/usr/share/man/man1/kandil.1.gz" || fail "kandil.1 does not tell of $text"
done
"$root/opt/kandil/kandil-cli" --help | sed -n 's/^  kandil-cli \([^ ]*\).*/\1/p' >"$work/commands"
[ -s "$work/commands" ] || fail "kandil-cli --help lists no command"
while read -r command; do
    zgrep -qx "\.SS ${command//-/\\\\-}" "$root/usr/share/man/man1/kandil-cli.1.gz" || fail "kandil-cli.1 lacks $command"
done <"$work/commands"

# The software centres' entry is valid and points at the desktop entry the package installs.
appstreamcli validate-tree --no-net "$root" >"$work/appstream" 2>&1 ||
    { cat "$work/appstream" >&2; fail "appstreamcli rejects the metainfo file"; }
if grep -E '^[EW]: ' "$work/appstream"; then fail "appstreamcli warns on the metainfo file"; fi
grep -q '<launchable type="desktop-id">kandil.desktop</launchable>' "$root/usr/share/metainfo/org.example.kandil.metainfo.xml" ||
    fail "metainfo launchable"
grep -q '<release version="1.4.0.0" date="' "$root/usr/share/metainfo/org.example.kandil.metainfo.xml" ||
    fail "metainfo release"

# kandil-cli from the package does real work.
"$root/opt/kandil/kandil-cli" update keygen >"$work/keys" || fail "kandil-cli update keygen"
grep -q '^public=' "$work/keys" || fail "kandil-cli printed no key"

# Kandil from the package, started by an ordinary user as from the menu: the program folder is
# not theirs to write (root runs it as "nobody"), so the data goes to their own folder. No service,
# a portal on a closed loopback port, a temporary home.
cat >"$work/Kandil.ini" <<INI
[Portal]
Host=127.0.0.1:1
INI
chmod -R a-w "$root/opt/kandil"
home="$work/home"
mkdir -p "$home/run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown -R nobody "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$home/run"
(
    cd "$home"
    export KANDIL_CONFIG="$work/Kandil.ini" HOME="$home" XDG_DATA_HOME="$home/data"
    export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen
    unset KANDIL_PROBE KANDIL_TEST_ANSWERS
    exec setsid "${as_user[@]}" "$root/opt/kandil/Kandil" >"$work/kandil.log" 2>&1
) &
kandil_pid=$!
sleep 8
if ! kill -0 "$kandil_pid" 2>/dev/null; then
    cat "$work/kandil.log" >&2
    fail "Kandil from the package ended early"
fi
[ -d "$home/data/Kandil" ] || fail "no per-user data folder $home/data/Kandil"
# It holds the credentials and the documents: its owner's alone.
[ "$(stat -c %a "$home/data/Kandil")" = 700 ] || fail "data folder mode $(stat -c %a "$home/data/Kandil")"
kill -TERM -- "-$kandil_pid" 2>/dev/null || true
for _ in $(seq 50); do
    kill -0 "$kandil_pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL -- "-$kandil_pid" 2>/dev/null || true
wait "$kandil_pid" 2>/dev/null || true
kandil_pid=

# Kandil from the package again, started by a new user with a keyring (GNOME Keyring on a session bus
# of its own, unlocked with a password on its standard input) who brings the settings file of an
# older Kandil with the user code, password and PIN: the keyring gets the password and PIN, and
# Kandil.exdb keeps the user code alone.
khome="$work/keyring-home"
kdata="$khome/data/Kandil"
mkdir -p "$khome/run" "$kdata"
chmod 700 "$khome/run" "$kdata"
exdb="$kdata/Kandil.exdb"
cli="$root/opt/kandil/kandil-cli"
"$cli" exdb "$exdb" set Ayarlar Edit_eBeyannameKullaniciKodu 11111111111
"$cli" exdb "$exdb" set Ayarlar Edit_eBeyannameParola 'eski parola'
"$cli" exdb "$exdb" set Ayarlar Edit_eBeyannameSifre 1234
[ "$("$cli" exdb "$exdb" get Ayarlar Edit_eBeyannameParola)" = 'eski parola' ] || fail "older settings file"
[ "$(id -u)" -eq 0 ] && chown -R nobody "$khome"
# Inside the session: the daemon, Kandil, the look at the file until the password has left it (or 60 s),
# and the keyring's entry as another program of the user reads it.
cat >"$work/keyring-session.sh" <<'SESSION'
printf '%s' kandil-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3
"$1/Kandil" &
kandil=$!
for _ in $(seq 300); do
    [ -z "$("$1/kandil-cli" exdb "$2" get Ayarlar Edit_eBeyannameParola)" ] && break
    sleep 0.2
done
secret-tool lookup server Kandil user 11111111111 >"$3" || true
kill -TERM "$kandil"
wait "$kandil" 2>/dev/null
exit 0
SESSION
chmod 755 "$work/keyring-session.sh"
(
    cd "$khome"
    export KANDIL_CONFIG="$work/Kandil.ini" HOME="$khome" XDG_DATA_HOME="$khome/data"
    export XDG_CONFIG_HOME="$khome/config" XDG_CACHE_HOME="$khome/cache"
    export XDG_RUNTIME_DIR="$khome/run" QT_QPA_PLATFORM=offscreen
    unset KANDIL_PROBE KANDIL_TEST_ANSWERS DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    exec setsid "${as_user[@]}" dbus-run-session -- sh "$work/keyring-session.sh" "$root/opt/kandil" "$exdb" \
        "$khome/entry" >"$work/kandil-keyring.log" 2>&1
) &
kandil_pid=$!
for _ in $(seq 900); do
    kill -0 "$kandil_pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL -- "-$kandil_pid" 2>/dev/null || true
wait "$kandil_pid" 2>/dev/null || true
kandil_pid=
[ -s "$khome/entry" ] || { cat "$work/kandil-keyring.log" >&2; fail "the keyring holds no entry of Kandil"; }
grep -q '"password":"eski parola"' "$khome/entry" || fail "keyring entry $(cat "$khome/entry")"
grep -q '"pin":"1234"' "$khome/entry" || fail "keyring entry without the PIN"
[ "$("$cli" exdb "$exdb" get Ayarlar Edit_eBeyannameKullaniciKodu)" = 11111111111 ] || fail "user code left the file"
[ -z "$("$cli" exdb "$exdb" get Ayarlar Edit_eBeyannameParola)" ] || fail "Kandil.exdb still holds the password"
[ -z "$("$cli" exdb "$exdb" get Ayarlar Edit_eBeyannameSifre)" ] || fail "Kandil.exdb still holds the PIN"
echo "PASS"

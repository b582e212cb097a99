#!/usr/bin/env bash
# Builds the Debian package with scripts/package, unpacks it into a temporary root and checks its
# files and control fields; then starts the unpacked programs once. The package is built with the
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
depends="$(field Depends)"
echo "Depends: $depends"
# Computed from the executables' libraries; the form's font comes with the package.
for package in libqt6webenginewidgets6 libqt6widgets6 libqt6svg6 libcurl4 libssl3 libc6 ca-certificates; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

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
./usr/share/icons/hicolor/scalable/apps/kandil.svg
LIST
diff -u "$work/expected" "$work/files" || fail "file list"
[ "$(readlink "$root/usr/bin/kandil")" = /opt/kandil/Kandil ] || fail "/usr/bin/kandil links elsewhere"
[ "$(readlink "$root/usr/bin/kandil-cli")" = /opt/kandil/kandil-cli ] || fail "/usr/bin/kandil-cli links elsewhere"
[ -x "$root/opt/kandil/Kandil" ] && [ -x "$root/opt/kandil/kandil-cli" ] || fail "programs not executable"
desktop-file-validate "$root/usr/share/applications/kandil.desktop" || fail "desktop entry"
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/kandil.desktop" || fail "desktop categories"
grep -qx 'Exec=kandil' "$root/usr/share/applications/kandil.desktop" || fail "desktop command"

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
kill -TERM -- "-$kandil_pid" 2>/dev/null || true
for _ in $(seq 50); do
    kill -0 "$kandil_pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL -- "-$kandil_pid" 2>/dev/null || true
wait "$kandil_pid" 2>/dev/null || true
kandil_pid=
echo "PASS"

#!/usr/bin/env bash
# Builds Kandil's installer (packaging/windows/kandil.nsi) with Debian's makensis and runs it under Wine
# as a Windows user would: a silent per-user install, an install of the next version over it, the
# program started as its Start-menu entry starts it, and the silent uninstaller, checking that the
# user's settings file and storage folder outlive all of it; then the portable ZIP of the program
# folder. Kandil.exe itself needs Qt WebEngine, which cannot be built here, so the program folder holds
# a stand-in (tests/windows/InstallerPayload.cpp) that carries Kandil's version record, from which the
# installer takes its version.
#
#   scripts/windows/installer-test.sh [SOURCE_DIR] [CACHE_DIR]
#
# SOURCE_DIR defaults to this clone, CACHE_DIR to KANDIL_WINDOWS_CACHE (~/.cache/kandil-windows): the
# Wine prefix is kept there. Each check prints "ok  <what>" or "FAIL <what>: <detail>"; the last line
# counts them, and the exit status is non-zero when one failed.
# The checks are functions that shellcheck sees called only through check().
# shellcheck disable=SC2317
set -euo pipefail

ROOT=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
CACHE=${2:-${KANDIL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kandil-windows}}
export WINEPREFIX=$CACHE/wineprefix-installer WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kandil'

work=$(mktemp -d "${TMPDIR:-/tmp}/kandil-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

ok() {
    echo "ok  $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL $1: $2"
    failed=$((failed + 1))
}
# check WHAT COMMAND...: ok when the command succeeds, otherwise FAIL with what it printed.
check() {
    local what=$1 out
    shift
    if out=$("$@" 2>&1); then ok "$what"; else fail "$what" "${out:-exit status $?}"; fi
}
finish() {
    echo "installer: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

winpath() { echo "Z:${1//\//\\}"; }
unixpath() { winepath -u "$1" 2>/dev/null; }
# Wine's commands answer in the console's code page with CRLF; only the text is wanted.
wine_text() { wine "$@" 2>/dev/null | tr -d '\r'; }
# Waits until every Windows process of the prefix has ended.
settle() { wineserver -w; }
# exit_code STATUS: the exit code a Windows program gave, as Wine passes it to Linux (its low 8 bits).
exit_code() { echo $(($1 & 255)); }
registry_value() {
    wine_text reg query "$UNINSTALL_KEY" /v "$1" | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
equals() {
    [ "$1" = "$2" ] || {
        echo "'$1', expected '$2'"
        return 1
    }
}
exists() {
    local path
    for path; do [ -e "$path" ] || { echo "$path is missing" && return 1; }; done
}
absent() {
    local path
    for path; do [ ! -e "$path" ] || { echo "$path is still there" && return 1; }; done
}

project_version() {
    sed -n 's/^project(Kandil VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

next_version() {
    local head=${1%.*} last=${1##*.}
    echo "$head.$((last + 1))"
}

# build_payload VERSION FOLDER: the stand-in Kandil.exe with the version record CMake would generate,
# a dummy kandil-cli.exe and a file in a subfolder (as windeployqt's plugins are), as build.ps1 stages.
build_payload() {
    local version=$1 folder=$2 major minor patch tweak
    IFS=. read -r major minor patch tweak <<<"$version"
    mkdir -p "$folder/platforms"
    sed -e "s|@KANDIL_ICON_FILE@|$ROOT/packaging/windows/kandil.ico|" -e "s|@PROJECT_VERSION@|$version|g" \
        -e "s|@PROJECT_VERSION_MAJOR@|$major|g" -e "s|@PROJECT_VERSION_MINOR@|$minor|g" \
        -e "s|@PROJECT_VERSION_PATCH@|$patch|g" -e "s|@PROJECT_VERSION_TWEAK@|${tweak:-0}|g" \
        "$ROOT/cmake/Kandil.rc.in" >"$work/Kandil-$version.rc"
    x86_64-w64-mingw32-windres "$work/Kandil-$version.rc" -O coff -o "$work/Kandil-$version.res"
    x86_64-w64-mingw32-g++-posix -municode -mwindows -static -o "$folder/Kandil.exe" "$work/payload.o" \
        "$work/Kandil-$version.res" -lversion -lshell32
    echo "kandil-cli $version (installer test payload)" >"$folder/kandil-cli.exe"
    echo "platform plugin $version (installer test payload)" >"$folder/platforms/qwindows.dll"
}

# compile_installer VERSION: Kandil-VERSION-setup.exe in $work/out, makensis's output in $work/makensis-VERSION.log.
# Warnings fail it: a missing language file or a wrong path is only a warning to makensis.
compile_installer() {
    local version=$1
    makensis -WX -V3 "-DSOURCE_DIR=$work/payload-$version" "-DOUTPUT_DIR=$work/out-$version" \
        "$ROOT/packaging/windows/kandil.nsi" >"$work/makensis-$version.log" 2>&1 || {
        tail -n 5 "$work/makensis-$version.log"
        return 1
    }
    exists "$work/out-$version/Kandil-$version-setup.exe"
}

# run_windows EXPECTED PROGRAM ARGUMENTS...: runs a Windows program under Wine, waits until all it started
# has ended, and compares its exit code with EXPECTED.
run_windows() {
    local expected=$1 status=0
    shift
    timeout 600 wine "$@" >/dev/null 2>&1 || status=$?
    settle
    equals "$(exit_code "$status")" "$expected"
}

# The program folder, Start menu and uninstall entry as a fresh user has them: what an earlier run
# left is removed.
forget_earlier_runs() {
    rm -rf "$app" "$programs/Kandil.lnk"
    wine reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
    settle
}

# Runs the stand-in program with its report sent to $work/run.txt; prints that file. The stand-in
# writes it before anything else, so no report means that Wine did not start it at all (seen once, on a
# loaded machine, in a prefix that ran everything before and after): what Wine said is printed to
# stderr, and the program is started once more. A report with the wrong contents is never retried.
payload_report() {
    local attempt status
    for attempt in 1 2; do
        rm -f "$work/run.txt"
        status=0
        KANDIL_PAYLOAD_OUT=$(winpath "$work/run.txt") WINEDEBUG=fixme-all timeout 120 wine "$@" \
            >"$work/wine.txt" 2>&1 || status=$?
        settle
        [ -f "$work/run.txt" ] && break
        echo "installer test: Wine did not start '$*' (try $attempt, exit status $status): $(tail -n 5 "$work/wine.txt" | tr '\n' '|')" >&2
    done
    tr -d '\r' <"$work/run.txt" 2>/dev/null || true
}
# contains TEXT FILE...: every FILE holds TEXT.
contains() {
    local text=$1 file
    shift
    for file; do grep -qF "$text" "$file" 2>/dev/null || { echo "$file lacks '$text'" && return 1; }; done
}
# report_has REPORT LINE...: every LINE is a line of REPORT.
report_has() {
    local report=$1 line
    shift
    for line; do
        grep -qxF "$line" <<<"$report" || {
            echo "no line '$line' in: $(tr '\n' '|' <<<"$report")"
            return 1
        }
    done
}
# The ZIP of the newer program folder, unpacked: the same files, and its Kandil.exe runs from there.
portable_zip() {
    cmake "-DSOURCE_DIR=$work/payload-$version_b" "-DVERSION=$version_b" "-DOUTPUT_DIR=$work/zip" \
        -P "$ROOT/packaging/windows/PortableZip.cmake" &&
        mkdir -p "$work/unzipped" && (cd "$work/unzipped" && cmake -E tar xf "$work/zip/Kandil-$version_b-portable.zip") &&
        diff -r "$work/payload-$version_b" "$work/unzipped/Kandil" &&
        report_has "$(payload_report "$work/unzipped/Kandil/Kandil.exe")" "version=$version_b"
}

# --- build -----------------------------------------------------------------------------------------
# shellcheck source=wine-prefix.sh
source "$ROOT/scripts/windows/wine-prefix.sh"
wine_prefix_ready
version_a=$(project_version)
version_b=$(next_version "$version_a")
echo "installer test: $version_a, then $version_b over it; $(makensis -VERSION); WINEPREFIX=$WINEPREFIX"

x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -municode -c \
    "$ROOT/tests/windows/InstallerPayload.cpp" -o "$work/payload.o"
for version in "$version_a" "$version_b"; do
    build_payload "$version" "$work/payload-$version"
done
# A file the older version ships and the newer one does not.
echo "dropped in $version_b" >"$work/payload-$version_a/platforms/qoffscreen.dll"
check "stand-in Kandil.exe reports its version record $version_a" \
    report_has "$(payload_report "$work/payload-$version_a/Kandil.exe")" "version=$version_a"

for version in "$version_a" "$version_b"; do
    check "makensis builds the installer of $version" compile_installer "$version"
done
setup_a=$work/out-$version_a/Kandil-$version_a-setup.exe
setup_b=$work/out-$version_b/Kandil-$version_b-setup.exe
[ -f "$setup_a" ] && [ -f "$setup_b" ] || finish
check "the installer is a 64-bit Windows program" bash -c "file -b '$setup_a' | grep -q 'PE32+.*x86-64'"
check "setup and uninstaller carry two languages (Turkish first, then English)" \
    bash -c "grep -q '^Install: .* 2 language tables' '$work/makensis-$version_a.log' &&
             grep -q '^Uninstall: .* 2 language tables' '$work/makensis-$version_a.log'"

# --- install -------------------------------------------------------------------------------------
windows_app="$(wine_text cmd /c 'echo %LOCALAPPDATA%')\Programs\Kandil"
app=$(unixpath "$windows_app")
programs=$(unixpath "$(wine_text cmd /c 'echo %APPDATA%')")/Microsoft/Windows/Start\ Menu/Programs
forget_earlier_runs

check "silent per-user install of $version_a" run_windows 0 "$setup_a" /S
check "program files in %LOCALAPPDATA%\\Programs\\Kandil" \
    exists "$app/Kandil.exe" "$app/kandil-cli.exe" "$app/platforms/qwindows.dll" "$app/Uninstall.exe"
check "Start-menu entry" exists "$programs/Kandil.lnk"
check "uninstall entry in the user's registry with DisplayVersion $version_a" \
    equals "$(registry_value DisplayVersion)" "$version_a"
check "uninstall entry names the publisher" equals "$(registry_value Publisher)" Kandil
check "uninstall entry names the program folder" equals "$(registry_value InstallLocation)" "$windows_app"
check "uninstall entry gives the program's size" bash -c "[ \$((\$(wine reg query '$UNINSTALL_KEY' /v EstimatedSize 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_DWORD *//p'))) -gt 0 ]"
check "uninstall entry's quiet uninstall" \
    equals "$(registry_value QuietUninstallString)" "\"$windows_app\\Uninstall.exe\" /S"

# --- the user's data across an upgrade --------------------------------------------------------------
mkdir -p "$app/Veri/2026"
printf 'settings of the user\r\n' >"$app/Kandil.exdb"
printf '%%PDF-1.4 a downloaded return\n' >"$app/Veri/2026/x.pdf"
cp -a "$app/Kandil.exdb" "$app/Veri" "$work/"
check "install of $version_b over $version_a" run_windows 0 "$setup_b" /S
check "uninstall entry has DisplayVersion $version_b" equals "$(registry_value DisplayVersion)" "$version_b"
check "Kandil.exe is $version_b's" report_has "$(payload_report "$app/Kandil.exe")" "version=$version_b"
check "the other program files are $version_b's" contains "$version_b" "$app/kandil-cli.exe" "$app/platforms/qwindows.dll"
check "a file $version_b no longer ships is gone" absent "$app/platforms/qoffscreen.dll"
check "the settings file is kept" cmp "$work/Kandil.exdb" "$app/Kandil.exdb"
check "the storage folder is kept" diff -r "$work/Veri" "$app/Veri"

# --- the program started as the Start menu starts it -----------------------------------------------
report=$(payload_report start /wait /unix "$programs/Kandil.lnk")
check "the Start-menu entry starts the installed Kandil.exe" report_has "$report" "exe=$windows_app\\Kandil.exe"
check "the Start-menu entry starts it in the program folder" report_has "$report" "cwd=$windows_app"
report=$(cd "$work" && payload_report "$app/Kandil.exe" --debug 'C:\Users\Ayşe\Belgeler\İndirilenler' 'iki kelime')
check "arguments reach the program" \
    report_has "$report" "arg=--debug" "arg=C:\\Users\\Ayşe\\Belgeler\\İndirilenler" "arg=iki kelime"

# --- while Kandil runs -----------------------------------------------------------------------------
# The installed Kandil.exe started and kept running until $work/release exists; held_started waits
# for its report.
hold_kandil() {
    rm -f "$work/release" "$work/held.txt"
    KANDIL_PAYLOAD_HOLD=$(winpath "$work/release") KANDIL_PAYLOAD_OUT=$(winpath "$work/held.txt") \
        timeout 300 wine "$app/Kandil.exe" >/dev/null 2>&1 &
    held=$!
}
held_started() {
    local tick
    for tick in $(seq 600); do
        [ -s "$work/held.txt" ] && return 0
        sleep 0.1
    done
    echo "the held Kandil.exe did not start (waited $((tick / 10)) s)"
    return 1
}
release_kandil() {
    touch "$work/release"
    wait "$held" || true
    settle
}
# run_beside_held EXPECTED PROGRAM ARGUMENTS...: run_windows without waiting for the held program.
run_beside_held() {
    local expected=$1 status=0
    shift
    timeout 600 wine "$@" >/dev/null 2>&1 || status=$?
    equals "$(exit_code "$status")" "$expected"
}
hold_kandil
check "Kandil.exe started and held open" held_started
check "a silent install over the running Kandil ends with an error" run_beside_held 2 "$setup_b" /S
check "a silent uninstall of the running Kandil ends with an error" \
    run_beside_held 2 "$app/Uninstall.exe" /S "_?=$windows_app"
release_kandil
check "the running Kandil's program files are untouched" \
    exists "$app/Kandil.exe" "$app/kandil-cli.exe" "$app/platforms/qwindows.dll" "$app/Uninstall.exe"
check "the running Kandil's uninstall entry is kept" equals "$(registry_value DisplayVersion)" "$version_b"

# --- uninstall -------------------------------------------------------------------------------------
# _?= runs the uninstaller in place and waits for it (it then cannot remove itself: that is left here).
check "silent uninstall" run_windows 0 "$app/Uninstall.exe" /S "_?=$windows_app"
check "the program files are removed" absent "$app/Kandil.exe" "$app/kandil-cli.exe" "$app/platforms"
check "the Start-menu entry is removed" absent "$programs/Kandil.lnk"
check "the uninstall entry is removed" bash -c "! wine reg query '$UNINSTALL_KEY' >/dev/null 2>&1"
check "the settings file is left" cmp "$work/Kandil.exdb" "$app/Kandil.exdb"
check "the storage folder is left" diff -r "$work/Veri" "$app/Veri"
rm -f "$app/Uninstall.exe"

# --- the portable ZIP ------------------------------------------------------------------------------
check "the portable ZIP holds the program folder" portable_zip
finish

#!/usr/bin/env bash
# Builds Kandil's installer (packaging/windows/installer.iss) with Inno Setup's compiler under Wine and
# runs it as a Windows user would: a silent per-user install, an install of the next version over it,
# the program started from its Start-menu entry, and the uninstaller, checking that the user's settings
# file and storage folder outlive all of it. Kandil.exe itself needs Qt WebEngine, which cannot be built
# here, so the program folder holds a stand-in (tests/windows/InstallerPayload.cpp) that carries
# Kandil's version record, from which the installer takes its version.
#
#   scripts/windows/installer-test.sh [SOURCE_DIR] [CACHE_DIR]
#
# SOURCE_DIR defaults to this clone, CACHE_DIR to KANDIL_WINDOWS_CACHE (~/.cache/kandil-windows): Inno
# Setup from npm and the Wine prefix are kept there. Each check prints "ok  <what>" or
# "FAIL <what>: <detail>"; the last line counts them, and the exit status is non-zero when one failed.
#
# Inno Setup's compiler and setup programs are 32-bit Windows programs: they need Wine's 32-bit part
# (wine32) and a kernel that runs 32-bit programs. Where either is missing, the checks that need them
# are listed as skipped with the reason; KANDIL_WINE32 may name another Wine loader that runs them.
# The checks are functions that shellcheck sees called only through check().
# shellcheck disable=SC2317
set -euo pipefail

ROOT=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
CACHE=${2:-${KANDIL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kandil-windows}}
INNO_VERSION=6.4.1
INNO=$CACHE/innosetup-$INNO_VERSION/node_modules/innosetup/bin
WINE32=${KANDIL_WINE32:-wine}
export WINEPREFIX=$CACHE/wineprefix-installer WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{5B0D7C1E-3A1F-4E63-9C41-6E2B8E0A1254}_is1'

work=$(mktemp -d "${TMPDIR:-/tmp}/kandil-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 skipped=0

ok() {
    echo "ok  $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL $1: $2"
    failed=$((failed + 1))
}
skip() {
    echo "SKIP $1: $2"
    skipped=$((skipped + 1))
}
# check WHAT COMMAND...: ok when the command succeeds, otherwise FAIL with what it printed.
check() {
    local what=$1 out
    shift
    if out=$("$@" 2>&1); then ok "$what"; else fail "$what" "${out:-exit status $?}"; fi
}
finish() {
    echo "installer: $passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
    exit
}

winpath() { echo "Z:${1//\//\\}"; }
unixpath() { winepath -u "$1" 2>/dev/null; }
# Wine's commands answer in the console's code page with CRLF; only the text is wanted.
wine_text() { wine "$@" 2>/dev/null | tr -d '\r'; }
# Waits until every Windows process of the prefix has ended (setup and the uninstaller hand over to
# copies of themselves in %TEMP% and return before those are done).
settle() { wineserver -w; }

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

install_inno_setup() {
    [ -f "$INNO/ISCC.exe" ] && return
    local staging=$CACHE/innosetup-$INNO_VERSION.partial
    rm -rf "$staging"
    mkdir -p "$staging"
    npm install --prefix "$staging" --no-audit --no-fund --loglevel=error "innosetup@$INNO_VERSION" >&2
    mv "$staging" "$CACHE/innosetup-$INNO_VERSION"
}

prepare_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return
    wineboot -i >/dev/null 2>&1
    settle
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

# compile_installer VERSION: Kandil-VERSION-setup.exe in $work/out, ISCC's output in $work/iscc-VERSION.log.
compile_installer() {
    local version=$1
    mkdir -p "$work/out"
    timeout 600 "$WINE32" "$INNO/ISCC.exe" "/DSourceDir=$(winpath "$work/payload-$version")" \
        "/DOutputDir=$(winpath "$work/out")" "$(winpath "$ROOT/packaging/windows/installer.iss")" \
        >"$work/iscc-$version.log" 2>&1 || {
        tail -n 5 "$work/iscc-$version.log"
        return 1
    }
    exists "$work/out/Kandil-$version-setup.exe"
}

run_setup() {
    timeout 600 "$WINE32" "$work/out/Kandil-$1-setup.exe" /VERYSILENT /CURRENTUSER /SUPPRESSMSGBOXES /NORESTART \
        "/LOG=$(winpath "$work/setup-$1.log")" >/dev/null 2>&1
    local status=$?
    settle
    return "$status"
}

# The program folder, Start menu and uninstall entry as a fresh user has them: what an earlier run
# left is removed.
forget_earlier_runs() {
    rm -rf "$app" "$programs/Kandil.lnk" "$desktop/Kandil.lnk"
    wine reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
    settle
}

# Runs the installed program with its output sent to $work/run.txt; prints that file.
payload_report() {
    rm -f "$work/run.txt"
    KANDIL_PAYLOAD_OUT=$(winpath "$work/run.txt") timeout 120 wine "$@" >/dev/null 2>&1 || true
    settle
    tr -d '\r' <"$work/run.txt" 2>/dev/null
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

# Why Inno Setup's 32-bit programs cannot run here. The probe is the smallest 32-bit x86 Linux
# program (it only exits): a kernel without IA32 emulation refuses it, and then Wine cannot run any
# 32-bit Windows program either.
no_32bit_reason() {
    printf '%b' '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$work/exit32"
    chmod +x "$work/exit32"
    if ! "$work/exit32" 2>/dev/null; then
        echo "this kernel runs no 32-bit programs (no IA32 emulation), so Wine cannot run Inno Setup's 32-bit ISCC.exe and setup"
    elif [ "$WINE32" = wine ] && [ ! -x /usr/lib/wine/wine ]; then
        echo "Wine's 32-bit part is missing (dpkg --add-architecture i386 && apt-get install wine32:i386)"
    else
        echo "Inno Setup's 32-bit ISCC.exe does not start under $WINE32: $(head -n 1 <<<"$1")"
    fi
}

# --- build -----------------------------------------------------------------------------------------
install_inno_setup
prepare_prefix
version_a=$(project_version)
version_b=$(next_version "$version_a")
echo "installer test: $version_a, then $version_b over it; Inno Setup $INNO_VERSION; WINEPREFIX=$WINEPREFIX"

x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -municode -c \
    "$ROOT/tests/windows/InstallerPayload.cpp" -o "$work/payload.o"
for version in "$version_a" "$version_b"; do
    build_payload "$version" "$work/payload-$version"
done
check "stand-in Kandil.exe reports its version record $version_a" \
    report_has "$(payload_report "$work/payload-$version_a/Kandil.exe")" "version=$version_a"

# ISCC's help ends with a non-zero status; that it printed its banner is what counts.
probe=$(timeout 300 "$WINE32" "$INNO/ISCC.exe" /? 2>&1 || true)
if ! grep -q "Inno Setup" <<<"$probe"; then
    reason=$(no_32bit_reason "$probe")
    for what in "compile installer" "silent per-user install" "Turkish texts" "install over the previous version" \
        "start from the Start-menu entry" "uninstall"; do
        skip "$what" "$reason"
    done
    finish
fi

for version in "$version_a" "$version_b"; do
    check "ISCC compiles the installer of $version" compile_installer "$version"
done
if [ ! -f "$work/out/Kandil-$version_a-setup.exe" ] || [ ! -f "$work/out/Kandil-$version_b-setup.exe" ]; then
    finish
fi
check "the compiler takes the Turkish messages from Turkish.isl" grep -q 'Languages\\Turkish.isl' "$work/iscc-$version_a.log"

# --- install -------------------------------------------------------------------------------------
app=$(unixpath "$(wine_text cmd /c 'echo %LOCALAPPDATA%')")/Programs/Kandil
programs=$(unixpath "$(wine_text cmd /c 'echo %APPDATA%')")/Microsoft/Windows/Start\ Menu/Programs
desktop=$(unixpath "$(wine_text cmd /c 'echo %USERPROFILE%')")/Desktop
forget_earlier_runs

check "silent per-user install of $version_a" run_setup "$version_a"
check "program files in %LOCALAPPDATA%\\Programs\\Kandil" \
    exists "$app/Kandil.exe" "$app/kandil-cli.exe" "$app/platforms/qwindows.dll"
check "Start-menu entry" exists "$programs/Kandil.lnk"
check "no desktop icon unless asked for" absent "$desktop/Kandil.lnk"
check "uninstall entry in the user's registry with DisplayVersion $version_a" \
    equals "$(registry_value DisplayVersion)" "$version_a"
check "uninstall entry names the program folder" \
    equals "$(registry_value InstallLocation)" "$(wine_text cmd /c 'echo %LOCALAPPDATA%')\\Programs\\Kandil\\"
check "setup and uninstaller speak Turkish" equals "$(registry_value 'Inno Setup: Language')" turkish
check "the uninstaller carries Turkish.isl's texts" \
    grep -qaF "$(iconv -f UTF-8 -t UTF-16LE <<<'Kaldırma yardımcısı' | head -c -2)" "$app/unins000.exe"

# --- the user's data across an upgrade --------------------------------------------------------------
mkdir -p "$app/Veri/2026"
printf 'settings of the user\r\n' >"$app/Kandil.exdb"
printf '%%PDF-1.4 a downloaded return\n' >"$app/Veri/2026/x.pdf"
cp -a "$app/Kandil.exdb" "$app/Veri" "$work/"
check "install of $version_b over $version_a" run_setup "$version_b"
check "uninstall entry has DisplayVersion $version_b" equals "$(registry_value DisplayVersion)" "$version_b"
check "Kandil.exe is $version_b's" report_has "$(payload_report "$app/Kandil.exe")" "version=$version_b"
check "the other program files are $version_b's" contains "$version_b" "$app/kandil-cli.exe" "$app/platforms/qwindows.dll"
check "the settings file is kept" cmp "$work/Kandil.exdb" "$app/Kandil.exdb"
check "the storage folder is kept" diff -r "$work/Veri" "$app/Veri"

# --- the program started as the Start menu starts it -----------------------------------------------
report=$(payload_report start /wait /unix "$programs/Kandil.lnk")
windows_app="$(wine_text cmd /c 'echo %LOCALAPPDATA%')\\Programs\\Kandil"
check "the Start-menu entry starts the installed Kandil.exe" report_has "$report" "exe=$windows_app\\Kandil.exe"
check "the Start-menu entry starts it in the program folder" report_has "$report" "cwd=$windows_app"
report=$(cd "$work" && payload_report "$app/Kandil.exe" --debug 'C:\Users\Ayşe\Belgeler\İndirilenler' 'iki kelime')
check "arguments reach the program" \
    report_has "$report" "arg=--debug" "arg=C:\\Users\\Ayşe\\Belgeler\\İndirilenler" "arg=iki kelime"

# --- uninstall -------------------------------------------------------------------------------------
uninstall() {
    timeout 600 "$WINE32" "$app/unins000.exe" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART >/dev/null 2>&1
    local status=$?
    settle
    return "$status"
}
check "silent uninstall" uninstall
check "the program files are removed" \
    absent "$app/Kandil.exe" "$app/kandil-cli.exe" "$app/platforms" "$app/unins000.exe" "$app/unins000.dat"
check "the Start-menu entry is removed" absent "$programs/Kandil.lnk"
check "the uninstall entry is removed" bash -c "! wine reg query '$UNINSTALL_KEY' >/dev/null 2>&1"
check "the settings file is left" cmp "$work/Kandil.exdb" "$app/Kandil.exdb"
check "the storage folder is left" diff -r "$work/Veri" "$app/Veri"
finish

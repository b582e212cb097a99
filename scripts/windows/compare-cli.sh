#!/usr/bin/env bash
# kandil-cli.exe under Wine against the Linux kandil-cli: for each case of the table below, both run
# the same command line in folders holding the same files; their standard output, error output, exit
# code and the files they leave must be the same, byte for byte. Then the same tool writing to a
# console in the Turkish OEM code page: the console shows the Linux tool's text and has its code page
# back afterwards (tests/windows/ConsoleOutput.cpp, on a terminal of its own).
#
#   compare-cli.sh LINUX_KANDIL_CLI WINDOWS_KANDIL_CLI_EXE
#
# Wine's environment (WINEPREFIX, WINEPATH) comes from the caller, as scripts/windows-check sets it.
set -euo pipefail
# The same UTF-8 command lines on both sides (Wine turns them into the Windows command line by the locale).
export LC_ALL=C.UTF-8
linux_cli=$1
windows_cli=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files every case starts from: the saved list pages of the tests, a settings file made by the
# Linux tool, an update file to sign.
mkdir -p "$work/start"
cp "$root/tests/data/list/list_rows.html" "$root/tests/data/list/archive_rows.html" "$work/start/"
"$linux_cli" exdb "$work/start/Kandil.exdb" set Ayarlar KullaniciKodu 'ŞÜĞİÖÇ ışığı' >/dev/null
printf 'Kandil 1.4.0.1\n' >"$work/start/Kandil.exe"
key=$("$linux_cli" update keygen | sed -n 's/^private=//p')

# name<TAB>arguments, one case a line; arguments are split by the shell (quote with '...').
cases=$(
    cat <<EOF
help	--help
version	--version
unknown command	nonsense
file-name worked example	file-name --header 'Content-Disposition: attachment; filename=AA_BB_CC_DD_EE_BYN.pdf' --period 01/2017-01/2017 --name 'ÖRNEK GIDA LTD. ŞTİ.' --tax-no 1234567890 --folder 'Veri/\$YIL/'
file-name Windows traps	file-name --header 'Content-Disposition: attachment; filename=AA_BB_NUL.x_DD_EE_BYN.' --period '01/CON-01/CON' --name 'A<B>C' --tax-no '1|2*3"4' --folder 'Veri/\$YIL/'
file-name no file	file-name --header 'Content-Type: text/html' --period 01/2017-01/2017 --name N --tax-no 1 --folder 'Veri/'
list-rows list	list-rows --kind list list_rows.html
list-rows archive	list-rows --kind archive archive_rows.html
list-rows missing file	list-rows --kind list yok.html
parse-row	parse-row --kind list list_rows.html row1
exdb tables	exdb Kandil.exdb tables
exdb get	exdb Kandil.exdb get Ayarlar KullaniciKodu
exdb set	exdb Kandil.exdb set Ayarlar Parola 'İstanbul Ağrı 1254'
exdb new file	exdb Yeni.exdb set Ayarlar KullaniciKodu 12345678901
exdb delete	exdb Kandil.exdb delete Ayarlar KullaniciKodu
exdb missing key	exdb Kandil.exdb get Ayarlar Yok
update sign	update sign --key $key --dest Kandil.exe Kandil.exe
update bad key	update sign --key kisa --dest Kandil.exe Kandil.exe
EOF
)

passed=0
failed=0
while IFS=$'\t' read -r name arguments; do
    eval "args=($arguments)"
    for side in linux windows; do
        rm -rf "${work:?}/$side"
        cp -a "$work/start" "$work/$side"
    done
    set +e
    (cd "$work/linux" && "$linux_cli" "${args[@]}" >../linux.out 2>../linux.err)
    linux_code=$?
    (cd "$work/windows" && wine "$windows_cli" "${args[@]}" >../windows.out 2>../windows.err)
    windows_code=$?
    set -e
    problems=()
    [ "$linux_code" = "$windows_code" ] || problems+=("exit code $linux_code on Linux, $windows_code on Windows")
    cmp -s "$work/linux.out" "$work/windows.out" ||
        problems+=("output: $(diff <(cat -A "$work/linux.out") <(cat -A "$work/windows.out") | head -n 6 | tr '\n' ' ')")
    cmp -s "$work/linux.err" "$work/windows.err" ||
        problems+=("errors: $(diff <(cat -A "$work/linux.err") <(cat -A "$work/windows.err") | head -n 6 | tr '\n' ' ')")
    diff -r "$work/linux" "$work/windows" >/dev/null ||
        problems+=("files: $(diff -rq "$work/linux" "$work/windows" | head -n 3 | tr '\n' ' ')")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok   kandil-cli $name"
        passed=$((passed + 1))
    else
        echo "FAIL kandil-cli $name: ${problems[*]}"
        failed=$((failed + 1))
    fi
done <<<"$cases"
# On a console: Turkish letters in the output, shown by a console whose own code page has none of them
# in the same places.
console_args=(file-name --header 'Content-Disposition: attachment; filename=AA_BB_CC_DD_EE_BYN.pdf'
    --period 01/2017-01/2017 --name 'ÖRNEK GIDA LTD. ŞTİ. çğışü' --tax-no 1234567890 --folder 'Veri/$YIL/')
"$linux_cli" "${console_args[@]}" >"$work/console-expected.txt"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -municode -static \
    -o "$work/ConsoleOutput.exe" "$root/tests/windows/ConsoleOutput.cpp"
# Wine gives a program a console when it starts on a terminal: script(1) lends it one.
winpath() { echo "Z:${1//\//\\}"; }
console_command=$(printf '%q ' wine "$work/ConsoleOutput.exe" "$(winpath "$work/console-report.txt")" \
    "$(winpath "$work/console-expected.txt")" "$(winpath "$windows_cli")" "${console_args[@]}")
SHELL=/bin/bash script -qec "$console_command" /dev/null >/dev/null 2>&1 || true
console_report=$(tr -d '\r' <"$work/console-report.txt" 2>/dev/null || true)
[ -n "$console_report" ] || console_report="FAIL ConsoleOutput.exe reported nothing"
while read -r status line; do
    if [ "$status" = ok ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    echo "$status kandil-cli on a console: $line"
done <<<"$console_report"
echo "kandil-cli on Linux and Windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

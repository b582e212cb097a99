#!/usr/bin/env bash
# Compiles (without linking: Qt WebEngine builds only with MSVC) the code that shows web pages, as for
# Windows: MinGW-w64 against the Windows Qt of the check, with the headers of Debian's Qt WebEngine and
# the modules it needs after it. Finds what would not compile for Windows, Windows-only branches
# included; whether it runs there stays unchecked.
#
#   compile-web-views.sh QT_FOR_WINDOWS WINDOWS_BUILD_FOLDER OPENSSL_FOR_WINDOWS
set -euo pipefail
qt=$1
build=$2
openssl=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
host_qt=/usr/include/x86_64-linux-gnu/qt6
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT

# The main window's form, as the build generates it.
/usr/lib/qt6/libexec/uic "$root/src/app/TMain.ui" -o "$generated/ui_TMain.h"

flags=(-std=c++20 -fsyntax-only -Wall -Wextra -DUNICODE -D_UNICODE -DQT_NO_CAST_FROM_ASCII -DQT_USE_QSTRINGBUILDER
    -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -I"$generated" -I"$build/generated")
for dir in "$root"/src/*/ "$root"/src/*/*/; do flags+=(-I"$dir"); done
flags+=(-I"$openssl/include" -I"$qt/include")
for module in QtCore QtGui QtWidgets QtNetwork; do flags+=(-I"$qt/include/$module"); done
# Searched last, so that Qt's own modules come from the Windows Qt.
flags+=(-idirafter "$host_qt")
for module in QtWebEngineCore QtWebEngineWidgets QtWebChannel QtPositioning QtQuick QtQml QtQmlModels QtSvg \
    QtOpenGL QtPrintSupport; do
    flags+=(-idirafter "$host_qt/$module")
done

sources=()
for file in "$root"/src/portal/*.cpp "$root"/src/app/*.cpp; do sources+=("$file"); done
for name in AdvertPage MakerService TReklam; do sources+=("$root/src/service/$name.cpp"); done

failed=0
for file in "${sources[@]}"; do
    if output=$(x86_64-w64-mingw32-g++-posix "${flags[@]}" "$file" 2>&1); then
        echo "ok   compiled for Windows: ${file#"$root"/}"
    else
        echo "FAIL compiled for Windows: ${file#"$root"/}"
        echo "$output" | head -n 30
        failed=$((failed + 1))
    fi
done
echo "web views compiled for Windows: $((${#sources[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]

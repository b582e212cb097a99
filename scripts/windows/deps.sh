# Builds the libraries of the Windows check from Debian's own sources, once, into the cache folder:
# OpenSSL and libcurl as the Windows recipe takes them (static), Qt's base modules (shared), and
# cpp-httplib's single header for the stand-in portal the tests start. Sourced by scripts/windows-check.
#
# Each library goes into "$CACHE/<name>-<version>" and is marked done by a "done" file there; a build
# cut off by the time limit carries on where it stopped in the next run. A build step that fails for
# any other reason returns its own status; one cut off by the time limit returns CUT_OFF.
CUT_OFF=99

deb_src_entry() {
    local list=/etc/apt/sources.list.d/kandil-deb-src.sources
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:' && return 0
    # The same archives as the binary packages, for their sources.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ "$f" = "$list" ] || sed -n 's/^Types: deb$/Types: deb-src/;p' "$f"
        echo
    done | as_root tee "$list" >/dev/null
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/kandil-deb-src.list >/dev/null
    fi
    as_root apt-get update -qq
}

# The versions of a source package, best first: the one the Linux build's binary package came from,
# then the others the archive lists, newest first.
source_candidates() {
    local source=$1 binary=$2 installed
    installed=$(dpkg-query -W -f='${source:Version}' "$binary")
    echo "$installed"
    apt-cache showsrc "$source" | sed -n 's/^Version: //p' | sort -Vru | grep -vxF "$installed" || true
}

# The version to build NAME from: the Linux build's own when it is built or can be fetched (an archive
# may list a version it no longer serves), else one already built, else the nearest that can be fetched.
pick_version() {
    local source=$1 binary=$2 name=$3 version candidates
    candidates=$(source_candidates "$source" "$binary")
    version=$(echo "$candidates" | head -n1)
    if [ -f "$CACHE/$name-$version/done" ] || fetch_source "$source" "$version" >/dev/null; then
        echo "$version"
        return 0
    fi
    for version in $candidates; do
        [ -f "$CACHE/$name-$version/done" ] && { echo "$version"; return 0; }
    done
    for version in $candidates; do
        fetch_source "$source" "$version" >/dev/null && { echo "$version"; return 0; }
    done
    return 1
}

# Unpacks a source package into $CACHE/src once; prints its folder. Falls back to the other served
# versions when one is listed but not downloadable.
fetch_source() {
    local source=$1 version=$2 dir
    mkdir -p "$CACHE/src"
    dir=$(find "$CACHE/src" -maxdepth 1 -type d -name "${source}-${version%%-*}*" -print -quit | head -n1)
    if [ -z "$dir" ] || [ ! -f "$CACHE/src/.$source-$version" ]; then
        (cd "$CACHE/src" && apt-get source -qq "$source=$version" >&2) || return 1
        touch "$CACHE/src/.$source-$version"
        dir=$(find "$CACHE/src" -maxdepth 1 -type d -name "${source}-${version%%-*}*" -print -quit)
    fi
    echo "$dir"
}

# Runs a build step within what is left of the time limit: CUT_OFF when the limit ended it, the step's
# own status when it failed.
within_deadline() {
    local left=$((DEADLINE - $(date +%s))) status=0
    [ "$left" -gt 30 ] || return "$CUT_OFF"
    timeout --foreground "$left" "$@" || status=$?
    [ "$status" -eq 124 ] && return "$CUT_OFF"
    return "$status"
}

build_openssl() {
    local version src prefix
    version=$(pick_version openssl libssl-dev openssl) || return
    prefix="$CACHE/openssl-$version"
    [ -f "$prefix/done" ] && { echo "$prefix"; return 0; }
    src=$(fetch_source openssl "$version") || return
    mkdir -p "$prefix/build"
    log "OpenSSL $version for Windows"
    (cd "$prefix/build" &&
        { [ -f Makefile ] || "$src/Configure" mingw64 --cross-compile-prefix=x86_64-w64-mingw32- \
            --prefix="$prefix" --libdir=lib no-shared no-tests no-dso no-engine \
            no-legacy no-ui-console >&2; } &&
        within_deadline make -j"$JOBS" build_libs >&2 && make install_dev >&2) || return
    touch "$prefix/done"
    echo "$prefix"
}

build_curl() {
    local openssl=$1 version src prefix
    version=$(pick_version curl libcurl4-openssl-dev curl) || return
    prefix="$CACHE/curl-$version"
    [ -f "$prefix/done" ] && { echo "$prefix"; return 0; }
    src=$(fetch_source curl "$version") || return
    log "libcurl $version for Windows"
    (cmake -S "$src" -B "$prefix/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DKANDIL_WINDOWS_PREFIXES="$openssl" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_OPENSSL=ON \
        -DOPENSSL_ROOT_DIR="$openssl" -DOPENSSL_USE_STATIC_LIBS=ON -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
        -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DCURL_DISABLE_LDAP=ON \
        -DENABLE_UNICODE=ON >&2 &&
        within_deadline cmake --build "$prefix/build" --parallel "$JOBS" >&2 &&
        cmake --install "$prefix/build" >&2) || return
    touch "$prefix/done"
    echo "$prefix"
}

# Qt's base modules as a MinGW cross build: the host tools (moc, rcc, uic) come from Debian's Qt of
# the same version. Only what Kandil's targets without the web engine use, and the Windows platform.
build_qt() {
    local version src prefix
    version=$(pick_version qt6-base qt6-base-dev qtbase) || return
    prefix="$CACHE/qtbase-$version"
    [ -f "$prefix/done" ] && { echo "$prefix/install"; return 0; }
    src=$(fetch_source qt6-base "$version") || return
    mkdir -p "$prefix/build"
    # Qt 6.4's Gui builds its DirectWrite font database only with Direct2D, which is left out here,
    # while the Windows platform plugin asks for it with DirectWrite 3 alone.
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
    # Qt's installed configuration names the toolchain file: it keeps its own copy.
    cp "$TOOLCHAIN" "$prefix/MinGW-w64.cmake"
    log "Qt $version for Windows (about 40 minutes on 2 cores, once)"
    (cd "$prefix/build" &&
        { [ -f build.ninja ] || "$src/configure" -prefix "$prefix/install" -xplatform win32-g++ \
            -device-option CROSS_COMPILE=x86_64-w64-mingw32- -qt-host-path /usr -release \
            -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -schannel -no-openssl \
            -no-feature-sql -no-feature-printsupport -no-freetype -no-libjpeg -no-feature-vulkan \
            -no-feature-direct2d -no-feature-tuiotouch -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -- \
            -DCMAKE_TOOLCHAIN_FILE="$prefix/MinGW-w64.cmake" \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFEATURE_tabletevent=OFF -G Ninja >&2; } &&
        within_deadline ninja -j"$QT_JOBS" >&2 && ninja install >&2) || return
    touch "$prefix/done"
    echo "$prefix/install"
}

# The single header of cpp-httplib's source (Debian's binary package splits it into a header and a
# shared library, which is for Linux).
fetch_httplib() {
    local version src prefix
    version=$(pick_version cpp-httplib libcpp-httplib-dev httplib) || return
    prefix="$CACHE/httplib-$version"
    [ -f "$prefix/done" ] && { echo "$prefix"; return 0; }
    src=$(fetch_source cpp-httplib "$version") || return
    mkdir -p "$prefix/include"
    cp "$src/httplib.h" "$prefix/include/"
    touch "$prefix/done"
    echo "$prefix"
}

# QtKeychain with the Credential Manager backend (its Windows default), against the Windows Qt, as the
# program links it: static, Qt 6, no translations or test program.
build_qtkeychain() {
    local qt=$1 version src prefix
    version=$(pick_version qtkeychain qtkeychain-qt6-dev qtkeychain) || return
    prefix="$CACHE/qtkeychain-$version"
    [ -f "$prefix/done" ] && { echo "$prefix"; return 0; }
    src=$(fetch_source qtkeychain "$version") || return
    log "QtKeychain $version for Windows"
    (cmake -S "$src" -B "$prefix/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DKANDIL_WINDOWS_PREFIXES="$qt" -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_WITH_QT6=ON -DQTKEYCHAIN_STATIC=ON -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DUSE_CREDENTIAL_STORE=ON >&2 &&
        within_deadline cmake --build "$prefix/build" --parallel "$JOBS" >&2 &&
        cmake --install "$prefix/build" >&2) || return
    touch "$prefix/done"
    echo "$prefix"
}

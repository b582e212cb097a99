# The Wine prefix of WINEPREFIX, made ready before any Windows program of the check runs in it. Sourced by
# scripts/windows-check and scripts/windows/installer-test.sh.
#
# A new prefix is set up by wineboot, which hands part of the work to programs that go on in the
# background; a program started before they are done fails at once. "wineserver -w" waits until the
# prefix's server has ended, that is until every Windows program of the prefix, those included, has.
# A prefix whose set-up was cut off (no .kandil-ready mark) is made anew.
wine_prefix_ready() {
    [ -f "$WINEPREFIX/.kandil-ready" ] && return 0
    echo "== a Wine prefix in $WINEPREFIX" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    # Every start of a Windows program runs through the prefix's set-up: one that answers is the proof.
    local answer
    answer=$(wine cmd /c echo ready 2>/dev/null | tr -d '\r')
    wineserver -w
    if [ "$answer" != ready ]; then
        echo "windows-check: FAILED: the Wine prefix $WINEPREFIX does not run Windows programs ($answer)" >&2
        return 1
    fi
    touch "$WINEPREFIX/.kandil-ready"
}

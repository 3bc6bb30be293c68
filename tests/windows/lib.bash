# Shared by the Windows test scripts: wine with our own prefix, made on first
# use. Sourced, not run.

# One prefix for every run from this build folder; wine makes it (≈ 8 s) the
# first time a program starts in it.
export WINEPREFIX="${VANTRELLE_WINEPREFIX:-$build_windows/wine}"
export WINEDEBUG=-all
# winemenubuilder would copy shortcuts into the host's desktop menus.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"

win_fail() {
    echo "$win_name: FAIL: $*" >&2
    exit 1
}

# Also waits for a wine session of this prefix still winding down: one begun
# without a display would keep new windows off the X server.
make_wine_prefix() {
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    mkdir -p "$WINEPREFIX"
    DISPLAY= wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || win_fail "wine could not make its prefix in $WINEPREFIX"
}

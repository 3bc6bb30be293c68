#!/bin/bash
# With no display to open, the game must fail to start cleanly: status 255
# (runGame's -1), no crash, no core dump, and one line on stderr saying why.
# Usage: no_display.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
. "$(dirname "$0")/lib.bash"

[ -x "$game" ] || fail "no game binary at $game"
mkdir "$e2e_work/run"
ulimit -c unlimited 2>/dev/null || true

# No display named at all; and a display named that no server answers on.
for display in "" ":4095"; do
    rm -f "$e2e_work"/run/core* "$e2e_work/stdout" "$e2e_work/stderr"
    if [ -z "$display" ]; then
        (cd "$e2e_work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
            timeout 30 "$game" >"$e2e_work/stdout" 2>"$e2e_work/stderr")
    else
        (cd "$e2e_work/run" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" \
            timeout 30 "$game" >"$e2e_work/stdout" 2>"$e2e_work/stderr")
    fi
    status=$?
    what="DISPLAY='$display'"
    [ "$status" = 124 ] && fail "$what: the game kept running"
    # A crash ends with 128 + signal, at most 192.
    [ "$status" = 255 ] || fail "$what: exit status $status, not 255"
    ls "$e2e_work"/run/core* >/dev/null 2>&1 && fail "$what: core dump left behind"
    [ -s "$e2e_work/stdout" ] && fail "$what: wrote to stdout: $(head -c 300 "$e2e_work/stdout")"
    [ "$(wc -l <"$e2e_work/stderr")" = 1 ] && grep -q '^vantrelle: cannot start: .*display' "$e2e_work/stderr" ||
        fail "$what: stderr is not one line saying why: $(head -c 300 "$e2e_work/stderr")"
    [ -e "$e2e_work/run/score.dat" ] && fail "$what: wrote score.dat without ever running"
done
echo "$e2e_name: ok"
exit 0

#!/bin/bash
# Display scaling of the Windows game under wine on Xvfb: --scale 2 gives a
# 1600 x 1200 client showing the 1x picture of the same game with every pixel
# doubled, and a real click lands on the game pixel it was over; with
# wine's LogPixels at 192 (200 %) the game opens at scale 2 by itself, and at
# 288 (300 %) at 2 as well, the largest factor that fits the 2048 x 1536
# screen; told it moved to a monitor of 192 dpi, it follows, the mouse too.
# Usage: e2e_scaling.sh BUILD_WINDOWS SOURCE_DIR
set -u
build_windows=$(realpath -e "$1") || { echo "e2e_scaling: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"

need xdotool xwininfo import wine
/usr/bin/python3 -c 'import PIL' 2>/dev/null || fail "python3-pil missing"
package="$build_windows/package/vantrelle"
probe="$build_windows/window_probe.exe"
[ -f "$package/vantrelle.exe" ] || fail "no packed game in $package"
[ -f "$probe" ] || fail "no $probe (built with --tests)"
make_wine_prefix
start_xvfb 2048x1536x24
cp -r "$package" "$e2e_work/run"

# The same seed every time, the pointer off the window: the field stands
# still long enough to be compared.
{
    echo "# vantrelle-recording 1 seed 104"
    echo "0 -50 -50 600"
} >"$e2e_work/still.rec"

window=""
# Starts the game with the given options and waits for its window.
start_game() {
    (cd "$e2e_work/run" && exec wine vantrelle.exe "$@" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    window=$(timeout 60 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$*: no window"
}
client_size() { xwininfo -id "$window" | sed -n 's/^ *\(Width\|Height\): *//p' | paste -sd x; }
close_game() {
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "$1: could not close"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = 0 ] || fail "$1: exit status $e2e_status"
}
# Waits until two shots a second apart agree: the field is drawn and still.
steady_shot() {
    local name=$1 i
    for ((i = 0; i < 30; ++i)); do
        sleep 1
        import -window "$window" "$e2e_work/$name.png" 2>/dev/null || continue
        [ -f "$e2e_work/$name.last.png" ] &&
            cmp -s <(convert "$e2e_work/$name.png" rgb:-) <(convert "$e2e_work/$name.last.png" rgb:-) &&
            return 0
        mv "$e2e_work/$name.png" "$e2e_work/$name.last.png"
    done
    fail "$name: the picture never stood still"
}

start_game --watch "$e2e_work/still.rec" --scale 1
[ "$(client_size)" = 800x600 ] || fail "--scale 1: client $(client_size), not 800x600"
steady_shot one
close_game "--scale 1"

start_game --watch "$e2e_work/still.rec" --scale 2
[ "$(client_size)" = 1600x1200 ] || fail "--scale 2: client $(client_size), not 1600x1200"
steady_shot two
close_game "--scale 2"

/usr/bin/python3 - "$e2e_work/one.png" "$e2e_work/two.png" <<'PY' || fail "--scale 2 is not the 1x picture doubled"
import sys
from PIL import Image
one = Image.open(sys.argv[1]).convert("RGB")
two = Image.open(sys.argv[2]).convert("RGB")
if two.size != (1600, 1200):
    sys.exit(f"the 2x shot is {two.size}")
a, b = one.load(), two.load()
wrong = [(x, y) for y in range(600) for x in range(800)
         if not a[x, y] == b[2 * x, 2 * y] == b[2 * x + 1, 2 * y] == b[2 * x, 2 * y + 1] == b[2 * x + 1, 2 * y + 1]]
if wrong:
    sys.exit(f"{len(wrong)} game pixels are not 2 x 2 blocks of the 1x colour, the first at {wrong[0]}")
PY

# A real click at scale 2: window pixel (121, 501) is game pixel (60, 250),
# where the marker disc is drawn. False, with why in $e2e_work/why, when the
# marker does not show.
shows_marker_after_click() {
    xdotool mousemove --window "$window" 121 501 && sleep 0.1 && xdotool mousedown 1 && sleep 0.1 &&
        xdotool mouseup 1 || fail "the click failed"
    local i
    echo "no picture of the window could be taken" >"$e2e_work/why"
    for ((i = 0; i < 20; ++i)); do
        sleep 0.5
        import -window "$window" "$e2e_work/click.png" 2>/dev/null || continue
        PYTHONPATH="$source_dir/tests/e2e" /usr/bin/python3 - "$e2e_work/click.png" \
            2>"$e2e_work/why" <<'PY' && return 0
import sys
from PIL import Image
from screens import marker_disc_error
two = Image.open(sys.argv[1]).convert("RGB")
one = two.resize((800, 600), Image.NEAREST)
why = marker_disc_error(one, 60, 250)
if why:
    sys.exit(why)
PY
    done
    return 1
}
start_game --scale 2
sleep 2
shows_marker_after_click || fail "a click at scale 2: $(cat "$e2e_work/why")"
close_game "the click at scale 2"
wineserver -w

# Moved to a monitor of another scale (wine never says so itself, so the
# message Windows would send is sent by the probe): at 192 dpi the window
# takes factor 2 at the place suggested, and a real click lands where it did
# at --scale 2; back at 96 it is 1x again.
start_game
[ "$(client_size)" = 800x600 ] || fail "at 96 dpi: client $(client_size), not 800x600"
sleep 2
for case in "192 1600x1200+0+0" "96 800x600+100+50" "192 1600x1200+0+0"; do
    read -r dpi expected <<<"$case"
    place=${expected#*+}
    got=$(wine "$probe" dpi Vantrelle "$dpi" "${place%+*}" "${place#*+}" 2>&1 </dev/null | tr -d '\r')
    [ "$got" = "$expected" ] || fail "moved to $dpi dpi: the game's client is $got, not $expected"
    sleep 0.5
    [ "$(client_size)" = "${expected%%+*}" ] || fail "moved to $dpi dpi: the X window is $(client_size)"
done
shows_marker_after_click || fail "a click after moving to 192 dpi: $(cat "$e2e_work/why")"
close_game "moved to 192 dpi"
wineserver -w

# Display scaling set as Windows sets it, in a prefix of its own.
export WINEPREFIX="$build_windows/wine-dpi"
make_wine_prefix
for case in "192 1600x1200" "288 1600x1200" "96 800x600"; do
    read -r dpi size <<<"$case"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null ||
        fail "could not set LogPixels"
    wineserver -w
    start_game
    [ "$(client_size)" = "$size" ] || fail "LogPixels $dpi: client $(client_size), not $size"
    close_game "LogPixels $dpi"
    wineserver -w
done
echo "$e2e_name: ok"

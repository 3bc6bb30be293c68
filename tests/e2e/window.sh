#!/bin/bash
# The real game on a private X server: its window, what it draws, a click with
# the real pointer, and closing it like a window manager does.
# Usage: window.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"

need xdotool xwininfo xprop import
[ -x /usr/bin/python3 ] || fail "/usr/bin/python3 is missing"
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"
[ -x "$game" ] || fail "no game binary at $game"

start_xvfb

# The game reads Media/ from its working folder; without one it runs on
# without pictures.
mkdir "$e2e_work/run"
[ -d "$source_dir/Media" ] && ln -s "$source_dir/Media" "$e2e_work/run/Media"
(cd "$e2e_work/run" && exec "$game" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!

window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "no window named Vantrelle appeared"
xdotool windowfocus --sync "$window" || fail "could not focus the window"

# Caption, size, place, fixed size.
[ "$(xdotool getwindowname "$window")" = "Vantrelle" ] || fail "WM_NAME is not Vantrelle"
xprop -id "$window" _NET_WM_NAME | grep -q '= "Vantrelle"$' || fail "_NET_WM_NAME is not Vantrelle"
info=$(xwininfo -id "$window")
field() { echo "$info" | sed -n "s/^ *$1: *//p"; }
[ "$(field Width)" = 800 ] && [ "$(field Height)" = 600 ] ||
    fail "client area is $(field Width) x $(field Height), not 800 x 600"
[ "$(field 'Absolute upper-left X')" = 112 ] && [ "$(field 'Absolute upper-left Y')" = 84 ] ||
    fail "window is not centred on the 1024 x 768 screen"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
echo "$hints" | grep -q 'minimum size: 800 by 600' && echo "$hints" | grep -q 'maximum size: 800 by 600' ||
    fail "window is resizable: $hints"

# Pixel checks on a screenshot of the client area.
shot() { import -window "$window" "$e2e_work/$1.png" || fail "screenshot $1 failed"; }
pixels() { PYTHONPATH="$source_dir/tests/e2e" /usr/bin/python3 - "$e2e_work" "$@" <<'EOF'
import sys
from PIL import Image
from screens import marker_disc_error

work, check = sys.argv[1], sys.argv[2]
def load(name):
    image = Image.open(f"{work}/{name}.png").convert("RGB")
    if image.size != (800, 600):
        sys.exit(f"screenshot {name} is {image.size}, not 800 x 600")
    return image

def count(image, box, colour):
    return sum(1 for p in image.crop(box).getdata() if p == colour)

if check == "frame":
    image = load("before")
    grey = count(image, (0, 0, 800, 600), (128, 128, 128))
    black = count(image, (0, 0, 800, 600), (0, 0, 0))
    # The background grey, or the field's ground tiles over it.
    if black > 800 * 600 // 2:
        sys.exit(f"frame is mostly black ({black} black pixels)")
    if grey < 800 * 600 // 2 and len(set(image.getdata())) < 4:
        sys.exit("frame is neither the grey background nor a drawn field")
    # The money read-out, white, in the size-30 game font at the top left.
    white = count(image, (0, 0, 200, 32), (255, 255, 255))
    if white < 40:
        sys.exit(f"no white text at the top left ({white} white pixels)")
elif check == "click":
    x, y = int(sys.argv[3]), int(sys.argv[4])
    box = (x - 20, y - 20, x + 21, y + 21)
    before = count(load("before"), box, (0, 0, 0))
    if before > 100:
        sys.exit(f"the click point was already black before the click ({before} pixels)")
    why = marker_disc_error(load("after"), x, y)
    if why:
        sys.exit(f"at the click: {why}")
EOF
}

# Retried for a while: a loaded machine may take its time to the first frame.
until_drawn() {
    local check=$1 i
    shift
    for ((i = 0; i < 20; ++i)); do
        sleep 0.5
        shot "$@" && pixels "$check" "${@:2}" 2>"$e2e_work/why" && return 0
    done
    fail "$check: $(cat "$e2e_work/why")"
}
until_drawn frame before

# Hidden, the game stands still inside its message pump, sleeping: it must
# use next to no CPU, and come back to the same screen when shown again.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$e2e_game_pid/stat"; }
xdotool windowunmap --sync "$window" || fail "could not hide the window"
sleep 0.5
ticks_before=$(cpu_ticks)
sleep 2
ticks_after=$(cpu_ticks)
kill -0 "$e2e_game_pid" 2>/dev/null || fail "game ended while hidden"
idle=$((ticks_after - ticks_before))
[ "$idle" -le 6 ] || fail "hidden window still busy: $idle CPU ticks in 2 s"
xdotool windowmap --sync "$window" && xdotool windowfocus --sync "$window" ||
    fail "could not show the window again"
# SDL holds a focus change back for up to 200 ms before it reports it.
sleep 0.5

# A left click on the field opens the placement question, with a black
# marker where the pointer was. xdotool's click sends the press and the
# release together, both between two frames, as a touchpad tap does: the
# game must still see it.
click_x=600
click_y=480
xdotool mousemove --window "$window" "$click_x" "$click_y" || fail "mousemove failed"
xdotool click 1 || fail "click failed"
until_drawn click after "$click_x" "$click_y"

close_game_quietly "closing" "$window"
echo "$e2e_name: ok"
exit 0

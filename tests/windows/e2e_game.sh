#!/bin/bash
# The Windows game under wine on a private X server, played through with the
# real pointer: caption and size, placement -> yes -> build choice -> notice
# -> battle -> result (left by a middle click, or by Enter in the installed
# game) -> corrupted-data message -> table, checked on
# screenshots; score.dat written; closing exits 0.
# Usage: e2e_game.sh BUILD_WINDOWS SOURCE_DIR [SCORE_FILE COMMAND...]
#   The unzipped game by default, keeping score.dat beside itself; or the
#   game COMMAND starts (the installed one), keeping it in SCORE_FILE.
set -u
build_windows=$(realpath -e "$1") || { echo "e2e_game: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"
# The screenshots are kept on failure, to be looked at.
fail() {
    echo "$e2e_name: FAIL: $*" >&2
    rm -rf "$build_windows/e2e-screens" && mkdir -p "$build_windows/e2e-screens" &&
        cp "$e2e_work"/*.png "$build_windows/e2e-screens/" 2>/dev/null
    exit 1
}

need xdotool xwininfo import wine
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"
[ -f "$build_windows/package/vantrelle/vantrelle.exe" ] || fail "no packed game in $build_windows/package"
make_wine_prefix
start_xvfb

command_given=""
# Four times the display's pace: the pointer is read each frame all the same,
# and the battle's 1800 frames pass in some 8 s.
export VANTRELLE_PACE=4
if [ $# -gt 2 ]; then
    command_given=yes
    score_file=$3
    shift 3
    [ -e "$score_file" ] && fail "$score_file is there before the game began"
    ("$@" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
else
    # The unzipped folder, as a player has it; no score.dat yet.
    cp -r "$build_windows/package/vantrelle" "$e2e_work/run"
    score_file="$e2e_work/run/score.dat"
    (cd "$e2e_work/run" && exec wine vantrelle.exe >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
fi
e2e_game_pid=$!

window=$(timeout 60 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "no window named Vantrelle appeared"
info=$(xwininfo -id "$window")
field() { echo "$info" | sed -n "s/^ *$1: *//p"; }
[ "$(field Width)" = 800 ] && [ "$(field Height)" = 600 ] ||
    fail "client area is $(field Width) x $(field Height), not 800 x 600"

shot() { import -window "$window" "$e2e_work/$1.png" 2>/dev/null || fail "screenshot $1 failed"; }
# check NAME KIND ARGS: see the cases below.
check() { PYTHONPATH="$source_dir/tests/e2e" /usr/bin/python3 - "$e2e_work" "$@" <<'PY'
import sys
from PIL import Image
from screens import marker_disc_error

work, name, kind = sys.argv[1], sys.argv[2], sys.argv[3]
args = [int(a) for a in sys.argv[4:] if a.lstrip("-").isdigit()]
image = Image.open(f"{work}/{name}.png").convert("RGB")
if image.size != (800, 600):
    sys.exit(f"{name} is {image.size}, not 800 x 600")

def count(box, colour):
    return sum(1 for p in image.crop(box).getdata() if p == colour)

if kind == "text":
    # Pixels of one exact colour in a box: non-antialiased text is drawn in
    # its colour alone.
    x0, y0, x1, y1, r, g, b, least = args
    n = count((x0, y0, x1, y1), (r, g, b))
    if n < least:
        sys.exit(f"{name}: {n} pixels of ({r},{g},{b}) in {x0},{y0}-{x1},{y1}, wanted {least}+")
elif kind == "disc":
    why = marker_disc_error(image, *args)
    if why:
        sys.exit(f"{name}: {why}")
elif kind == "differs":
    other = Image.open(f"{work}/{sys.argv[4]}.png").convert("RGB")
    changed = sum(1 for a, b in zip(image.getdata(), other.getdata()) if a != b)
    if changed < int(sys.argv[5]):
        sys.exit(f"{name}: only {changed} pixels differ from {sys.argv[4]}")
PY
}
# Retried for a while: wine and a loaded machine take their time.
until_shown() {
    local seconds=$1 name=$2 i
    shift 2
    for ((i = 0; i < seconds * 2; ++i)); do
        shot "$name" && check "$name" "$@" 2>"$e2e_work/why" && return 0
        sleep 0.5
    done
    fail "$(cat "$e2e_work/why")"
}
# Press and release in separate frames: a per-frame poll never sees a click
# that starts and ends between two.
click() {
    xdotool mousemove --window "$window" "$2" "$3" && sleep 0.1 &&
        xdotool mousedown "$1" && sleep 0.1 && xdotool mouseup "$1" || fail "click $* failed"
}

# The field with the money read-out, white, in the size-30 font.
until_shown 20 field text 0 0 200 32 255 255 255 40

# Placement: a black marker disc where the pointer was, the question in black.
click 1 60 250
until_shown 10 question disc 60 250
check question text 80 200 760 240 0 0 0 300 || fail "no question text"
check question text 240 270 320 310 0 0 0 60 || fail "no yes/no prompts"
# Over the yes prompt it turns dark red.
xdotool mousemove --window "$window" 280 285
until_shown 5 yes text 240 270 320 310 150 0 0 60

# Yes: the build-choice picture covers the field.
click 1 280 285
until_shown 10 choice differs question 200000
# A plain tower in the first cell: the built notice, in black.
click 1 100 100
until_shown 10 notice text 90 200 700 300 0 0 0 300
click 3 100 100

# End the placement: right click, yes; the battle runs about 8 s.
click 3 500 500
until_shown 10 end text 130 200 700 240 0 0 0 300
click 1 280 285
sleep 1
shot battle1
sleep 1
shot battle2
check battle2 differs battle1 50 || fail "nothing moves in the battle"
# The result screen: white texts on the field; a middle click goes on, or
# Enter for a mouse without one: the unzipped game takes the click, the
# installed one the key (with another key first, which leaves it up).
until_shown 60 result text 250 160 800 200 255 255 255 200
if [ -n "$command_given" ]; then
    xdotool windowfocus --sync "$window" || fail "could not focus the window"
    xdotool key Escape || fail "xdotool key Escape failed"
    sleep 0.5
    shot still_result
    check still_result text 250 160 800 200 255 255 255 200 || fail "Escape left the result screen"
    xdotool key Return || fail "xdotool key Return failed"
else
    click 2 400 400
fi
# No score.dat yet: the corrupted-data message, then the table.
until_shown 10 corrupted text 200 300 600 320 0 0 0 100
[ -f "$score_file" ] && fail "score.dat written before the message was closed"
click 1 400 400
until_shown 10 table text 150 120 700 160 0 0 0 300
[ "$(stat -c %s "$score_file" 2>/dev/null)" = 60 ] || fail "$score_file is not 60 bytes"

# Closing exits 0 (wine's own stderr lines aside).
kill -0 "$e2e_game_pid" 2>/dev/null || fail "the game ended before it was closed"
/usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "could not send WM_DELETE_WINDOW"
wait_for_exit "$e2e_game_pid" 30
e2e_game_pid=""
[ "$e2e_status" = 0 ] || fail "exit status $e2e_status after closing, not 0"
# VANTRELLE_KEEP_SCREENS=1 keeps them after a pass too.
[ -n "${VANTRELLE_KEEP_SCREENS:-}" ] && mkdir -p "$build_windows/e2e-screens" &&
    cp "$e2e_work"/*.png "$build_windows/e2e-screens/"
echo "$e2e_name: ok"

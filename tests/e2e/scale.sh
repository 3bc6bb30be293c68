#!/bin/bash
# --scale 2 and --fullscreen on a private X server: the window's size, every
# game pixel an N x N block, the picture halved equal to the scale-1 picture of
# the same screen, black around a full-screen picture, and real clicks mapped
# back to the game's own coordinates.
# Usage: scale.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need xdotool xwininfo import
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"

# Large enough for a 1600 x 1200 window; full screen fits a factor of 3.
screen_w=2600
screen_h=1900
start_xvfb "${screen_w}x${screen_h}x24"

# Checks a screenshot $2 taken with the picture enlarged $3 times at offset
# ($4, $5) in it: what $1 asks, with the rest of the arguments.
check() { PYTHONPATH="$source_dir/tests/e2e" /usr/bin/python3 - "$e2e_work" "$@" <<'EOF_PY'
import sys
from PIL import Image, ImageChops
from screens import marker_disc_error

work, what, shot, factor, ox, oy = sys.argv[1], sys.argv[2], sys.argv[3], *map(int, sys.argv[4:7])
rest = sys.argv[7:]
image = Image.open(f"{work}/{shot}.png").convert("RGB")
picture = image.crop((ox, oy, ox + 800 * factor, oy + 600 * factor))
# One sample per game pixel (the "blocks" check shows that any one will do).
game = picture.resize((800, 600), Image.NEAREST)

def count(img, box, colour):
    return sum(1 for p in img.crop(box).getdata() if p == colour)

if what == "field":
    grey = count(game, (0, 0, 800, 600), (128, 128, 128))
    if grey > 48000 or len(set(game.getdata())) < 16:
        sys.exit(f"no field drawn yet ({grey} grey pixels)")
elif what == "blocks":
    again = game.resize((800 * factor, 600 * factor), Image.NEAREST)
    box = ImageChops.difference(again, picture).getbbox()
    if box is not None:
        sys.exit(f"game pixels are not {factor} x {factor} blocks: differences within {box}")
    around = image.copy()
    around.paste((0, 0, 0), (ox, oy, ox + 800 * factor, oy + 600 * factor))
    if around.getbbox() is not None:
        sys.exit(f"pixels around the picture are not black, within {around.getbbox()}")
elif what == "disc":
    why = marker_disc_error(game, int(rest[0]), int(rest[1]))
    if why:
        sys.exit(f"in game pixels: {why}")
elif what == "same":
    other = Image.open(f"{work}/{rest[0]}.png").convert("RGB")
    box = ImageChops.difference(other, game).getbbox()
    if other.size != (800, 600) or box is not None:
        sys.exit(f"the picture sampled down differs from the scale-1 picture within {box}")
EOF_PY
}

# Retried for a while: a loaded machine may take its time to draw.
until_drawn() {
    local what=$1 shot=$2 i
    for ((i = 0; i < 20; ++i)); do
        sleep 0.5
        import -window "$window" "$e2e_work/$shot.png" 2>/dev/null &&
            check "$what" "${@:2}" 2>"$e2e_work/why" && return 0
    done
    fail "$case_name: $what: $(cat "$e2e_work/why")"
}

# Press and release in separate frames, at window point ($1, $2).
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" && xdotool mousedown 1 && sleep 0.1 &&
        xdotool mouseup 1 || fail "$case_name: click at ($1, $2) failed"
}

# One game: $1 names it, $2 its factor, then its options. Clicks the field at
# game point (100, 400), expects the dialog's disc there, answers yes and
# keeps a shot of the build-choice screen as "$1-choice".
play_case() {
    case_name=$1
    local factor=$2
    shift 2
    rm -rf "$e2e_work/run" && mkdir "$e2e_work/run"
    ln -s "$source_dir/Media" "$e2e_work/run/Media"
    (cd "$e2e_work/run" && exec "$game" "$@" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$case_name: no window"
    xdotool windowfocus --sync "$window" || fail "$case_name: could not focus"
    local info width height ox oy
    info=$(xwininfo -id "$window")
    width=$(echo "$info" | sed -n 's/^ *Width: *//p')
    height=$(echo "$info" | sed -n 's/^ *Height: *//p')
    ox=$(((width - 800 * factor) / 2))
    oy=$(((height - 600 * factor) / 2))
    echo "$case_name: window $width x $height, picture x$factor at ($ox, $oy)"
    case_geometry="$width $height"

    until_drawn field "$case_name-field" "$factor" "$ox" "$oy"
    click_at $((ox + 100 * factor)) $((oy + 400 * factor))
    until_drawn disc "$case_name-dialog" "$factor" "$ox" "$oy" 100 400
    check blocks "$case_name-dialog" "$factor" "$ox" "$oy" || fail "$case_name: dialog"
    click_at $((ox + 280 * factor)) $((oy + 285 * factor))
    sleep 1
    import -window "$window" "$e2e_work/$case_name-choice.png" || fail "$case_name: screenshot"
    close_game_quietly "$case_name" "$window"
    case_offset="$ox $oy"
}

play_case scale1 1
[ "$case_geometry" = "800 600" ] || fail "scale 1: window is $case_geometry"
# The build-choice screen is its picture drawn whole.
cp "$source_dir/Media/Graphic/Select.png" "$e2e_work/select.png"
check same scale1-choice 1 0 0 select || fail "scale 1: the build-choice screen did not open"

play_case scale2 2 --scale 2
[ "$case_geometry" = "1600 1200" ] || fail "--scale 2: window is $case_geometry, not 1600 x 1200"
check same scale2-choice 2 0 0 scale1-choice || fail "--scale 2: build-choice screen"

# Full screen: the largest whole factor that fits the screen, centred on black.
factor=$(( screen_w / 800 < screen_h / 600 ? screen_w / 800 : screen_h / 600 ))
play_case fullscreen "$factor" --fullscreen
[ "$case_geometry" = "$screen_w $screen_h" ] || fail "--fullscreen: window is $case_geometry, not the screen"
check same fullscreen-choice "$factor" $case_offset scale1-choice || fail "--fullscreen: build-choice screen"
check blocks fullscreen-choice "$factor" $case_offset || fail "--fullscreen: build-choice screen"
echo "$e2e_name: ok"
exit 0

#!/bin/bash
# The game on damaged ground: pictures missing, truncated, hostile or of the
# wrong size, and fonts without Japanese or none at all. It must still run,
# draw what it can, take clicks, say in one line which pictures it missed or
# could not read and what mends it, say that no font draws Japanese (with the
# package that brings one), and end with status 0.
# Usage: bad_media.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"

need xdotool import
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"
start_xvfb

# Damaged pictures, written fresh by this script.
damaged="$e2e_work/damaged/Media/Graphic"
mkdir -p "$damaged"
/usr/bin/python3 "$source_dir/tests/e2e/damage_pictures.py" "$source_dir/Media/Graphic" "$damaged" ||
    fail "could not write the damaged pictures"
# Two damaged pictures among good ones: the hero and the build-choice screen.
two="$e2e_work/two/Media/Graphic"
mkdir -p "$two"
cp "$source_dir"/Media/Graphic/*.png "$two/"
head -c 4096 /dev/urandom >"$two/player.png"
head -c 100 "$source_dir/Media/Graphic/Select.png" >"$two/Select.png"

# A font folder with one face that has no Japanese, and one with no face.
latin=$(fc-list -f '%{file}\n' ':lang=en' | grep -vi -e ipa -e cjk -e japanese | grep -i -e '\.ttf$' -e '\.otf$' | head -n 1)
mkdir -p "$e2e_work/fonts-latin" "$e2e_work/fonts-none" "$e2e_work/cache"
[ -n "$latin" ] && cp "$latin" "$e2e_work/fonts-latin/"
font_config() {
    printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
        "$1" "$e2e_work/cache" >"$e2e_work/$2.conf"
}
font_config "$e2e_work/fonts-latin" latin
font_config "$e2e_work/fonts-none" none

black_near() {
    /usr/bin/python3 - "$e2e_work/shot.png" "$1" "$2" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
x, y = int(sys.argv[2]), int(sys.argv[3])
print(sum(1 for p in image.crop((x - 15, y - 15, x + 16, y + 16)).getdata() if p == (0, 0, 0)))
PY
}

# One run: start in $1 with fonts from $2, click, see the marker, close; the
# only words on stderr are the font's line, then the line $3 about the
# pictures; the game ends with status $4.
run_case() {
    local folder=$1 fonts=$2 said=$3 expected_status=$4 what="media from $(basename "$1"), fonts $2"
    (cd "$folder" && exec env FONTCONFIG_FILE="$e2e_work/$fonts.conf" "$game" \
        >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$what: no window"
    xdotool windowfocus --sync "$window" || fail "$what: could not focus"
    sleep 0.5
    xdotool mousemove --window "$window" 400 450 && xdotool mousedown 1 && sleep 0.1 &&
        xdotool mouseup 1 || fail "$what: click failed"
    local i count=0
    for ((i = 0; i < 20; ++i)); do
        sleep 0.5
        import -window "$window" "$e2e_work/shot.png" 2>/dev/null || continue
        count=$(black_near 400 450)
        [ "$count" -ge 280 ] && break
    done
    [ "$count" -ge 280 ] || fail "$what: the click drew no marker ($count black pixels)"
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "$what: could not close the window"
    wait_for_exit "$e2e_game_pid" 20
    e2e_game_pid=""
    [ "$e2e_status" = "$expected_status" ] ||
        fail "$what: exit status $e2e_status after closing, not $expected_status"
    [ -s "$e2e_work/stdout" ] && fail "$what: wrote to stdout: $(head -c 300 "$e2e_work/stdout")"
    printf '%s\n%s\n' "$no_japanese" "$said" | cmp -s - "$e2e_work/stderr" ||
        fail "$what: stderr is not the two lines expected: $(head -c 600 "$e2e_work/stderr")"
    return 0
}
no_japanese="vantrelle: no installed font draws Japanese, so the game's texts will not show; install the IPAGothic font (Debian: apt-get install fonts-ipafont-gothic)"
# Where the build tree's game tells the player to start from.
build_folder=$(dirname "$game")
sources=$(dirname "$build_folder")
if [ -d "$sources/Media/Graphic" ]; then
    start_from="start the game from $sources (cd $(shell_word "$sources") && ./$(shell_word "$(basename "$build_folder")/vantrelle"))"
else
    start_from="start the game from the folder that holds Media/Graphic"
fi

mkdir -p "$e2e_work/empty"
mend="install the game again, or put back its Media/Graphic folder from the release"
# What is damaged | the fonts | the line told on stderr after the font's | the exit status
cases=(
    "damaged|latin|vantrelle: pictures not found in $e2e_work/damaged/Media/Graphic/: Seed.png; pictures that cannot be read there: enemy.png, player.png, myTower.png, trap.png, Ballet.png, effect.png, blind.png, Select.png; $mend|0"
    "two|latin|vantrelle: pictures that cannot be read in $e2e_work/two/Media/Graphic/: player.png, Select.png; $mend|0"
    "empty|none|vantrelle: the pictures were not found in $e2e_work/empty/Media/Graphic/; $start_from, or install it (README.md, \"Install\") to start it from anywhere|0"
)
for row in "${cases[@]}"; do
    IFS='|' read -r folder fonts said status <<<"$row"
    run_case "$e2e_work/$folder" "$fonts" "$said" "$status"
done
echo "$e2e_name: ok"
exit 0

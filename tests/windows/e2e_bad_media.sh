#!/bin/bash
# The Windows game under wine on damaged ground: the Linux run's damaged
# pictures, a font file that cannot draw Japanese, and no pictures or font at
# all. It must still run, take clicks and end with status 0 when closed;
# without its font it draws no text rather than boxes. What is missing or
# cannot be read is told once, in a box over the game (and on stderr), saying
# which files and what to do. Then a score.dat that cannot be written, with
# the game closed before its play-through ended: a box names the file and the
# reason, and the game ends with status 1.
# Usage: e2e_bad_media.sh BUILD_WINDOWS SOURCE_DIR
set -u
build_windows=$(realpath -e "$1") || { echo "e2e_bad_media: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"

need xdotool import wine
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"
package="$build_windows/package/vantrelle"
probe="$build_windows/window_probe.exe"
[ -f "$package/vantrelle.exe" ] || fail "no packed game in $package"
[ -f "$probe" ] || fail "no $probe (built with --tests)"
make_wine_prefix
start_xvfb

# Damaged pictures with the real font.
mkdir -p "$e2e_work/damaged/Media/Graphic"
cp -r "$package/fonts" "$package/vantrelle.exe" "$e2e_work/damaged/"
/usr/bin/python3 "$source_dir/tests/e2e/damage_pictures.py" "$source_dir/Media/Graphic" \
    "$e2e_work/damaged/Media/Graphic" || fail "could not write the damaged pictures"
# Real pictures, and a Latin-only face in the font's place.
latin=$(fc-list -f '%{file}\n' ':lang=en' | grep -vi -e ipa -e cjk -e japanese | grep -i '\.ttf$' | head -n 1)
[ -n "$latin" ] || fail "no Latin-only TrueType face installed to test with"
mkdir -p "$e2e_work/latin/fonts"
cp -r "$package/Media" "$package/vantrelle.exe" "$e2e_work/latin/"
cp "$latin" "$e2e_work/latin/fonts/ipag.ttf"
# The game alone.
mkdir -p "$e2e_work/bare"
cp "$package/vantrelle.exe" "$e2e_work/bare/"

count_near() {
    /usr/bin/python3 - "$e2e_work/shot.png" "$@" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
x0, y0, x1, y1, r, g, b = (int(a) for a in sys.argv[2:9])
print(sum(1 for p in image.crop((x0, y0, x1, y1)).getdata() if p == (r, g, b)))
PY
}

problem_title='^Vantrelle: a problem$'
# One run in folder $1: click, see the marker, close, expect exit status $2.
# $3 says whether the money read-out may show (yes) or must not (no); $4
# whether the problem box must show (yes), must not (no) or may (maybe: the
# host's own IPAGothic may stand in for a font that cannot draw Japanese);
# the rest, when given, are fixed strings the box's text must hold.
run_case() {
    local folder=$1 expected_status=$2 text=$3 box=$4 what="in $(basename "$1")"
    shift 4
    # In Japanese whatever wine's display language: the damaged folder holds
    # the Japanese game's pictures.
    (cd "$folder" && exec wine vantrelle.exe --language ja >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    local window problem
    window=$(timeout 60 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$what: no window"
    if [ "$box" = yes ]; then
        problem=$(timeout 30 xdotool search --sync --name "$problem_title" | head -n 1)
        [ -n "$problem" ] || fail "$what: no box told what is missing"
        wine "$probe" text "Vantrelle: a problem" 2>&1 </dev/null | tr -d '\r' >"$e2e_work/box.txt"
        local said
        for said in "$@" "The game goes on without them. To mend it, unzip the game again, or run vantrelle-setup.exe again, keeping every folder beside vantrelle.exe." OK; do
            grep -qF -- "$said" "$e2e_work/box.txt" ||
                fail "$what: the box does not say '$said': $(head -c 600 "$e2e_work/box.txt")"
        done
        # The game waits for it to be read; it is told once.
        /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$problem" || fail "$what: could not close the box"
        sleep 2
        [ -z "$(xdotool search --name "$problem_title")" ] || fail "$what: the box came back"
    else
        sleep 3
        problem=$(xdotool search --name "$problem_title" | head -n 1)
        if [ -n "$problem" ]; then
            [ "$box" = maybe ] || fail "$what: a problem box for nothing missing: $(cat "$e2e_work/stderr")"
            /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$problem" || fail "$what: could not close the box"
        fi
    fi
    sleep 1
    xdotool mousemove --window "$window" 400 450 && sleep 0.1 && xdotool mousedown 1 &&
        sleep 0.1 && xdotool mouseup 1 || fail "$what: click failed"
    local i count=0
    for ((i = 0; i < 20; ++i)); do
        sleep 0.5
        import -window "$window" "$e2e_work/shot.png" 2>/dev/null || continue
        count=$(count_near 385 435 416 466 0 0 0)
        [ "$count" -ge 280 ] && break
    done
    [ "$count" -ge 280 ] || fail "$what: the click drew no marker ($count black pixels)"
    if [ "$text" = no ]; then
        # Neither the money read-out nor the question: no other face drew them.
        white=$(count_near 0 0 200 32 255 255 255)
        black=$(count_near 80 200 760 240 0 0 0)
        [ "$white" -lt 10 ] && [ "$black" -lt 10 ] ||
            fail "$what: text was drawn with a face that has no Japanese ($white white, $black black)"
    fi
    kill -0 "$e2e_game_pid" 2>/dev/null || fail "$what: the game ended before it was closed"
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "$what: could not close"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = "$expected_status" ] ||
        fail "$what: exit status $e2e_status after closing, not $expected_status"
}

# What WIC cannot read of the damaged pictures: the same files as libpng.
damaged_on_windows="enemy.png, player.png, myTower.png, trap.png, Ballet.png, effect.png, blind.png, Select.png"
mend="install the game again, or put back its Media/Graphic folder from the release"
# The folder | exit status | text may show | the box | what the box says, ";;" between
cases=(
    "damaged|0|yes|yes|Pictures not found in ;;Media\\Graphic\\: Seed.png; pictures that cannot be read there: DAMAGED; $mend."
    # Wine also offers the host's fonts, IPAGothic among them, so here the
    # game may find the real face by name; it must run either way.
    "latin|0|yes|maybe|"
    "bare|0|no|yes|The pictures were not found in ;;Media\\Graphic;;The font fonts\\ipag.ttf beside vantrelle.exe is missing"
)
for row in "${cases[@]}"; do
    IFS='|' read -r folder status text box said <<<"$row"
    said=${said//DAMAGED/$damaged_on_windows}
    strings=()
    [ -n "$said" ] && while IFS= read -r line; do strings+=("$line"); done < <(printf '%s\n' "${said//;;/$'\n'}")
    run_case "$e2e_work/$folder" "$status" "$text" "$box" "${strings[@]}"
done
# Both problems, each once, on stderr too.
grep -q '^vantrelle: the pictures were not found in .*Media.Graphic' "$e2e_work/stderr" ||
    fail "stderr does not name the missing pictures' folder: $(head -c 300 "$e2e_work/stderr")"
grep -q '^vantrelle: the font fonts.ipag.ttf beside vantrelle.exe is missing' "$e2e_work/stderr" ||
    fail "stderr does not tell of the missing font: $(head -c 300 "$e2e_work/stderr")"
[ "$(grep -c '^vantrelle: ' "$e2e_work/stderr")" = 2 ] ||
    fail "the problems were not told once each: $(head -c 500 "$e2e_work/stderr")"

# ---- A score that cannot be stored, the window closed before the play-through
# ended: nothing showed it in the game, so a box says which file and why, and
# the game ends with status 1.
# The case | what is in score.dat's place | what the box says, ";;" between
score_cases=(
    "folder|a folder|SCORE: a folder is in its place, so it is left as it is."
)
for row in "${score_cases[@]}"; do
    IFS='|' read -r name what said <<<"$row"
    folder="$e2e_work/score-$name"
    mkdir -p "$folder"
    cp -r "$package/Media" "$package/fonts" "$package/vantrelle.exe" "$folder/"
    mkdir "$folder/score.dat"
    (cd "$folder" && exec wine vantrelle.exe >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    window=$(timeout 60 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "score, $what: no window"
    sleep 2
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "score, $what: could not close"
    lost=$(timeout 30 xdotool search --sync --name '^Vantrelle: the score is lost$' | head -n 1)
    [ -n "$lost" ] || fail "score, $what: no box told the score was lost: $(head -c 600 "$e2e_work/stderr")"
    wine "$probe" text "Vantrelle: the score is lost" 2>&1 </dev/null | tr -d '\r' >"$e2e_work/box.txt"
    score_path="$(winepath -w "$folder" 2>/dev/null | tr -d '\r')\\score.dat"
    for line in "The game was closed before it could show that the last score was not stored; that score is lost." \
        "Why: cannot store the score in ${said//SCORE/$score_path}"; do
        grep -qF -- "$line" "$e2e_work/box.txt" ||
            fail "score, $what: the box does not say '$line': $(head -c 600 "$e2e_work/box.txt")"
    done
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$lost" || fail "score, $what: could not close the box"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = 1 ] || fail "score, $what: exit status $e2e_status, not 1"
    [ -d "$folder/score.dat" ] || fail "score, $what: score.dat was replaced"
done
echo "$e2e_name: ok"

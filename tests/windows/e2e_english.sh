#!/bin/bash
# The Windows game in English under wine: a recorded game with no language in
# its header (so Japanese by itself) is watched with `--language en`, and the
# English screens are checked, as fast as it draws, on the pictures of the
# frames they are held in (VANTRELLE_SHOTS) by the same checks
# as the Linux game's (tests/e2e/english_screens.py). The watched game is
# recorded again: the new recording names its language, and the Linux replay
# tool plays it to the trace of the game it was recorded from.
# Usage: e2e_english.sh BUILD_WINDOWS SOURCE_DIR LINUX_REPLAY
set -u
build_windows=$(realpath -e "$1") || { echo "e2e_english: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"
linux_replay=$(realpath -e "$3") || fail "no Linux replay tool at $3"

need wine xdotool import
/usr/bin/python3 -c 'import PIL' 2>/dev/null || fail "python3-pil missing"
package="$build_windows/package/vantrelle"
[ -f "$package/vantrelle.exe" ] || fail "no packed game in $package"
screens="$source_dir/tests/e2e/english_screens.py"
make_wine_prefix
start_xvfb
# A fresh copy: the screens expect no score.dat beforehand.
cp -r "$package" "$e2e_work/game"

/usr/bin/python3 "$screens" recording "$e2e_work/english.rec"
sed '1s/ language en$//' "$e2e_work/english.rec" >"$e2e_work/unsaid.rec"
[ "$(head -n 1 "$e2e_work/unsaid.rec")" = "# vantrelle-recording 1 seed 11" ] ||
    fail "the recording's header is not what this test expects: $(head -n 1 "$e2e_work/english.rec")"
# As fast as it draws, with the pictures of the frames each screen is held in.
shots=$(english_shots "$source_dir")
(cd "$e2e_work/game" && VANTRELLE_PACE=max VANTRELLE_SHOTS=$shots \
    exec wine vantrelle.exe --language en --watch "$e2e_work/unsaid.rec" \
    --record "$e2e_work/again.rec" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!

check_english_recorded_again "$e2e_game_pid" "$linux_replay" "$source_dir"
check_english_shots "$source_dir"
wineserver -w
echo "$e2e_name: ok"

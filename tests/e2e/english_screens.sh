#!/bin/bash
# The game in English in the real window: a recorded English game is watched
# as fast as it draws, and its screens are checked on the pictures of the
# frames they are held in (english_screens.py: the
# placement question with yes and no, the build-choice picture, a notice, the
# end-of-placement question, the result line, the corrupted-data message and
# the new-score line). The watched game is recorded again; the recording names
# its language, and the replay tool plays it back in English, frame for frame
# the game it recorded.
# Usage: english_screens.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
/usr/bin/python3 -c 'import PIL' 2>/dev/null || fail "python3-pil missing"
screens="$source_dir/tests/e2e/english_screens.py"

start_xvfb
mkdir "$e2e_work/run"
ln -s "$source_dir/Media" "$e2e_work/run/Media"
/usr/bin/python3 "$screens" recording "$e2e_work/english.rec"
shots=$(english_shots "$source_dir")
(cd "$e2e_work/run" && VANTRELLE_PACE=max VANTRELLE_SHOTS=$shots \
    exec "$game" --watch "$e2e_work/english.rec" --record "$e2e_work/again.rec" \
    >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!

check_english_recorded_again "$e2e_game_pid" "$replay" "$source_dir"
check_english_shots "$source_dir"
grep -q '^I Select_en.png ' "$e2e_work/again.trace" && grep -q ' Object built\.$' "$e2e_work/again.trace" ||
    fail "the recording made in English is not replayed in English"
grep -q 'Select\.png\|オブジェクト' "$e2e_work/again.trace" && fail "Japanese in the English replay"
echo "$e2e_name: ok"
exit 0

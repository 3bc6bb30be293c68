#!/bin/bash
# A recorded game end to end: a real session played with the pointer under
# Xvfb and recorded, replayed headless to the same score.dat and result
# texts, and watched again in the window to the same pictures, frame for
# frame. Both run on the test clock, faster than the display; a few seconds
# of watching at the display's own pace show that pace is kept. Damaged
# recordings and the seed rules are recording_files.sh.
# Usage: recorded_game.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"

need xdotool import
[ -x /usr/bin/python3 ] || fail "/usr/bin/python3 is missing"
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"

# A starting folder with pictures and a high-score table already holding two rows.
start="$e2e_work/start"
mkdir "$start"
ln -s "$source_dir/Media" "$start/Media"
/usr/bin/python3 -c '
import struct, sys
open(sys.argv[1], "wb").write(struct.pack("<15i", 9, 2, 0, 0, 0, 3000, 1500, 0, 0, 0, 0, 0, 0, 0, 0))
' "$start/score.dat"
fresh() { rm -rf "$e2e_work/$1" && cp -a "$start" "$e2e_work/$1" && echo "$e2e_work/$1"; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The pictures both runs keep: every 300th frame, well past the battle's end
# at four times the display's pace.
shots="$e2e_work/shots"
mkdir "$shots" "$shots/recorded" "$shots/watched"
every_300th() { # FOLDER [EXTRA FRAMES...]
    local list="" frame
    for ((frame = 300; frame <= 9000; frame += 300)); do list+="${list:+,}$frame:$1/$frame.png"; done
    for frame in "${@:2}"; do list+=",$frame:$1/$frame.png"; done
    printf '%s' "$list"
}

# ---- A real session, played with the pointer and recorded, at four times
# the display's pace (a frame's input is what the pointer is then, whatever
# the pace).
start_xvfb
session=$(fresh session)
recording="$e2e_work/game.rec"
(cd "$session" && VANTRELLE_PACE=4 VANTRELLE_SHOTS=$(every_300th "$shots/recorded") \
    exec "$game" --record "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "no window named Vantrelle appeared"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
sleep 1

# Press and release in separate frames: a per-frame poll misses a quicker click.
press() { # BUTTON X Y
    xdotool mousemove --window "$window" "$2" "$3" mousedown "$1" && sleep 0.1 &&
        xdotool mouseup "$1" && sleep 0.25 || fail "click $* failed"
}
yes_button="280 285"
buy() { # FIELD_X FIELD_Y CELL_X CELL_Y
    press 1 "$1" "$2"          # where it will stand
    press 1 $yes_button        # はい
    press 1 "$3" "$4"          # the build choice
    press 3 "$1" "$2"          # closes the notice
}
buy 300 300 100 100   # the first tower kind
buy 520 180 400 300   # a tower of the middle row
buy 200 460 700 500   # the dearest trap
buy 650 420 100 500   # the cheapest trap
buy 150 150 700 100   # two of the strongest towers where the enemies come in,
buy 150 450 700 100   # so that the battle has kills to record
press 3 400 560       # end the placement ...
press 1 $yes_button   # ... はい
battle_start=$(now_ms)

# The result screen, told by its white "SCORE" title.
showing_result() {
    /usr/bin/python3 -c '
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
white = sum(1 for p in image.crop((370, 40, 460, 70)).getdata() if p == (255, 255, 255))
sys.exit(0 if image.size == (800, 600) and white > 60 else 1)' "$1"
}
# Walk about and strike until the battle's 1800 frames are over (some 8 s at
# this pace; the result screen ignores these buttons).
for ((i = 0; i < 18; ++i)); do
    x=$((120 + (i * 137) % 560)) y=$((100 + (i * 89) % 400))
    press 3 "$x" "$y"
    sleep 0.3
    press 1 $((x - 30)) "$y"
    press 1 $((x + 30)) "$y"
    timeout 10 import -window "$window" "$e2e_work/now.png" && showing_result "$e2e_work/now.png" && break
done
# The pointer's own screenshots only tell when to go on.
while :; do
    (($(now_ms) - battle_start < 120000)) || fail "no result screen two minutes after the battle began"
    timeout 10 import -window "$window" "$e2e_work/now.png" && showing_result "$e2e_work/now.png" && break
    sleep 0.3
done
press 2 400 300       # on to the table
sleep 0.5
close_game_quietly "recorded session" "$window"
[ -s "$recording" ] || fail "no recording was written"
cmp -s "$session/score.dat" "$start/score.dat" && fail "the session left score.dat unchanged"
recorded_size=$(stat -c %s "$recording")
echo "$e2e_name: a whole play-through recorded in $recorded_size bytes, $(wc -l <"$recording") lines"

# ---- Replayed headless in a copy of the starting folder.
replayed=$(fresh replayed)
(cd "$replayed" && "$replay" --input "$recording" --trace "$e2e_work/trace") || fail "replay of the recording failed"
cmp "$replayed/score.dat" "$session/score.dat" || fail "the replay's score.dat differs from the session's"
/usr/bin/python3 - "$e2e_work/trace" "$session/score.dat" <<'PY' || fail "result texts"
import struct, sys
trace, score = sys.argv[1], sys.argv[2]
texts = [l.rstrip("\n") for l in open(trace, encoding="utf-8") if l.startswith("T 30 340 ")]
money = [t for t in texts if " Money " in t]
slain = [t for t in texts if " EnemySlain " in t]
if not money or not slain:
    sys.exit("the trace shows no result screen")
if len(set(money)) != 1 or len(set(slain)) != 1:
    sys.exit(f"the result texts change: {set(money)} {set(slain)}")
m, k = int(money[0].split()[-1]), int(slain[0].split()[-1])
if k == 0:
    # Enemies come at random heights; a kill is likely, not certain.
    print("recorded_game: note: the session slew no enemy")
table = struct.unpack("<15i", open(score, "rb").read())
rows = list(zip(table[0:5], table[5:10]))
if (k, m) not in rows:
    sys.exit(f"result screen Money {m} EnemySlain {k} is not a row of the saved table {rows}")
PY

# ---- Watched in the window as fast as it draws: the same pictures at the
# same frames, and the window closes by itself when the recording is used up.
# The first frame of the result screen, from the trace, and the one before
# it pin the pictures to their frames.
first_result=$(grep -m1 -B100000 'T 30 370 40 255 255 255 SCORE' "$e2e_work/trace" | grep '^F ' | tail -1 | cut -d' ' -f2)
[ -n "$first_result" ] || fail "the trace shows no result screen"
watched=$(fresh watched)
(cd "$watched" && VANTRELLE_PACE=max \
    VANTRELLE_SHOTS=$(every_300th "$shots/watched" $((first_result - 1)) "$first_result") \
    exec "$game" --watch "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
wait_for_exit "$e2e_game_pid" 120
e2e_game_pid=""
[ "$e2e_status" = 0 ] || fail "watch: exit status $e2e_status when the recording ran out"
[ -s "$e2e_work/stderr" ] && fail "watch: wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
# Watching is not playing: the run that scored in the session is shown in
# the watcher's table as it ranks there, but never stored.
cmp "$watched/score.dat" "$start/score.dat" || fail "watch: score.dat was changed by watching"
showing_result "$shots/watched/$first_result.png" ||
    fail "watch: frame $first_result does not show the result screen the trace has there"
showing_result "$shots/watched/$((first_result - 1)).png" &&
    fail "watch: frame $((first_result - 1)) shows the result screen before the trace has it"
/usr/bin/python3 - "$shots" "$first_result" <<'PY' || fail "watch: pictures"
import os, sys
from PIL import Image, ImageChops
shots, first_result = sys.argv[1], int(sys.argv[2])
frames = lambda run: {int(n[:-4]) for n in os.listdir(f"{shots}/{run}")}
recorded = frames("recorded")
watched = frames("watched") - {first_result - 1, first_result}
if recorded != watched:
    sys.exit(f"pictures of frames {sorted(recorded ^ watched)} in one run only")
if not any(f < first_result - 1800 for f in recorded) or not any(f > first_result for f in recorded):
    sys.exit(f"the pictures of frames {sorted(recorded)} do not reach from the placement "
             f"to the result screen at {first_result}")
for frame in sorted(recorded):
    a = Image.open(f"{shots}/recorded/{frame}.png").convert("RGB")
    b = Image.open(f"{shots}/watched/{frame}.png").convert("RGB")
    box = ImageChops.difference(a, b).getbbox()
    if a.size != (800, 600) or box is not None:
        sys.exit(f"frame {frame}: the watched picture differs from the played one within {box}")
print(f"recorded_game: {len(recorded)} frames, placement to result, the same when watched")
PY
# To look at them: VANTRELLE_E2E_KEEP=folder.
[ -n "${VANTRELLE_E2E_KEEP:-}" ] && cp -r "$shots" "$recording" "$e2e_work/trace" "$VANTRELLE_E2E_KEEP/"

# ---- Watched at the display's own pace for a few seconds: no faster than
# 60 frames a second (frame 240 not shown within 2 s), and on (shown within
# 30 s even on a loaded machine); closed midway, it still ends with status 0,
# and a watcher with no score.dat is left with none.
watched=$(fresh watched_paced)
rm "$watched/score.dat"
(cd "$watched" && VANTRELLE_SHOTS="240:$e2e_work/paced.png" \
    exec "$game" --watch "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "watch at the display's pace: no window named Vantrelle appeared"
sleep 2
[ -e "$e2e_work/paced.png" ] && fail "watch at the display's pace: frame 240 shown within 2 s of the window"
for ((i = 0; i < 300; ++i)); do [ -s "$e2e_work/paced.png" ] && break; sleep 0.1; done
[ -s "$e2e_work/paced.png" ] || fail "watch at the display's pace: frame 240 not shown within 30 s"
close_game_quietly "watch closed midway" "$window"
[ -e "$watched/score.dat" ] && fail "watch closed midway: made a score.dat"

echo "$e2e_name: ok"
exit 0

#!/bin/bash
# A recorded game end to end: a real session played with the pointer under
# Xvfb and recorded, replayed headless to the same score.dat and result
# texts, and watched again in the window to the same pictures. Damaged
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

# ---- A real session, played with the pointer and recorded.
start_xvfb
session=$(fresh session)
recording="$e2e_work/game.rec"
(cd "$session" && exec "$game" --record "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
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

# Walk about and strike for the whole battle.
for ((i = 0; i < 18; ++i)); do
    x=$((120 + (i * 137) % 560)) y=$((100 + (i * 89) % 400))
    press 3 "$x" "$y"
    sleep 0.3
    press 1 $((x - 30)) "$y"
    press 1 $((x + 30)) "$y"
done
# The battle lasts 1800 frames, about 30 s on an idle machine; then the
# result screen, told by its white "SCORE" title.
shots="$e2e_work/shots"
mkdir "$shots"
showing_result() {
    /usr/bin/python3 -c '
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
white = sum(1 for p in image.crop((370, 40, 460, 70)).getdata() if p == (255, 255, 255))
sys.exit(0 if image.size == (800, 600) and white > 60 else 1)' "$1"
}
while :; do
    (($(now_ms) - battle_start < 120000)) || fail "no result screen two minutes after the battle began"
    timeout 10 import -window "$window" "$shots/recorded_0.png" && showing_result "$shots/recorded_0.png" && break
    sleep 0.3
done
for ((i = 1; i < 30; ++i)); do
    timeout 10 import -window "$window" "$shots/recorded_$i.png" || fail "screenshot failed"
done
press 2 400 300       # on to the table
sleep 1
timeout 10 import -window "$window" "$shots/table.png" || fail "screenshot of the table failed"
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

# ---- Watched in the window: the same pictures, and the window closes by
# itself when the recording is used up.
watched=$(fresh watched)
(cd "$watched" && exec "$game" --watch "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "watch: no window named Vantrelle appeared"
# Frames of the result screen, from the trace; watched at about 60 a second.
first_result=$(grep -m1 -B100000 'T 30 370 40 255 255 255 SCORE' "$e2e_work/trace" | grep '^F ' | tail -1 | cut -d' ' -f2)
watch_start=$(now_ms)
while (($(now_ms) - watch_start < first_result * 1000 / 60 + 300)); do sleep 0.2; done
i=0
# import waits for ever on a window that goes away under it, hence the timeouts.
while kill -0 "$e2e_game_pid" 2>/dev/null && ((i < 60)); do
    timeout 10 import -window "$window" "$shots/watched_$i.png" 2>/dev/null || break
    # Only pictures of the result screen count.
    showing_result "$shots/watched_$i.png" || rm "$shots/watched_$i.png"
    i=$((i + 1))
done
wait_for_exit "$e2e_game_pid" 60
e2e_game_pid=""
[ "$e2e_status" = 0 ] || fail "watch: exit status $e2e_status when the recording ran out"
[ -s "$e2e_work/stderr" ] && fail "watch: wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
cmp "$watched/score.dat" "$session/score.dat" || fail "watch: score.dat differs from the session's"
/usr/bin/python3 - "$shots" <<'PY' || fail "watch: result screen"
import glob, hashlib, sys
from PIL import Image
def pixels(path):
    image = Image.open(path).convert("RGB")
    return hashlib.sha256(image.tobytes()).hexdigest() if image.size == (800, 600) else None
recorded = {pixels(p) for p in glob.glob(sys.argv[1] + "/recorded_*.png")} - {None}
watched = {pixels(p) for p in glob.glob(sys.argv[1] + "/watched_*.png")} - {None}
if not recorded or not watched:
    sys.exit(f"{len(recorded)} recorded and {len(watched)} watched screenshots")
if not recorded & watched:
    sys.exit(f"none of {len(watched)} watched pictures equals any of {len(recorded)} recorded ones")
PY
# To look at them: VANTRELLE_E2E_KEEP=folder.
[ -n "${VANTRELLE_E2E_KEEP:-}" ] && cp -r "$shots" "$recording" "$e2e_work/trace" "$VANTRELLE_E2E_KEEP/"

# ---- Closing the window midway still ends it with status 0.
watched=$(fresh watched_closed)
(cd "$watched" && exec "$game" --watch "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "watch: no window named Vantrelle appeared"
sleep 2
close_game_quietly "watch closed midway" "$window"
echo "$e2e_name: ok"
exit 0

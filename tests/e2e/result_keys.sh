#!/bin/bash
# Enter and Space leave the result in the real window, as a middle click
# does, for a mouse or touchpad without a middle button: two play-throughs
# recorded, each result left by a key alone (other keys leave it up), and the
# recording holds the middle presses, so that the replay tool goes through
# both play-throughs to the same score.dat.
# Usage: result_keys.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"

need xdotool import
[ -x /usr/bin/python3 ] || fail "/usr/bin/python3 is missing"
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"

# A table already holding two rows, so that leaving the result shows it.
start="$e2e_work/start"
mkdir "$start"
ln -s "$source_dir/Media" "$start/Media"
/usr/bin/python3 -c '
import struct, sys
open(sys.argv[1], "wb").write(struct.pack("<15i", 9, 2, 0, 0, 0, 3000, 1500, 0, 0, 0, 0, 0, 0, 0, 0))
' "$start/score.dat"
session="$e2e_work/session"
cp -a "$start" "$session"

start_xvfb
recording="$e2e_work/game.rec"
# Four times the display's pace: every frame is read as at 60 Hz, and a
# battle's 1800 frames pass in some 8 s.
export VANTRELLE_PACE=4
(cd "$session" && exec "$game" --record "$recording" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "no window named Vantrelle appeared"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
sleep 1

press() { # BUTTON X Y
    xdotool mousemove --window "$window" "$2" "$3" mousedown "$1" && sleep 0.1 &&
        xdotool mouseup "$1" && sleep 0.25 || fail "click $* failed"
}
# What the window shows: result (the white SCORE title), table (five rows of
# black text) or other.
showing() {
    timeout 10 import -window "$window" "$e2e_work/shot.png" || fail "screenshot failed"
    /usr/bin/python3 -c '
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
def count(box, colour):
    return sum(1 for p in image.crop(box).getdata() if p == colour)
if image.size != (800, 600):
    print("other")
elif count((370, 40, 460, 70), (255, 255, 255)) > 60:
    print("result")
elif all(count((150, 120 + 80 * r, 800, 160 + 80 * r), (0, 0, 0)) > 100 for r in range(5)):
    print("table")
else:
    print("other")' "$e2e_work/shot.png"
}
wait_for() { # SCREEN SECONDS WHAT
    local i
    for ((i = 0; i < $2 * 4; ++i)); do
        [ "$(showing)" = "$1" ] && return 0
        kill -0 "$e2e_game_pid" 2>/dev/null || fail "$3: the game ended"
        sleep 0.25
    done
    fail "$3: no $1 screen after $2 s (showing $(showing))"
}

for key in Return space; do
    [ "$key" = space ] && press 1 400 300    # play again
    press 3 400 560      # end the placement ...
    press 1 280 285      # ... はい
    wait_for result 120 "the battle before $key"
    xdotool key Escape a Tab || fail "xdotool key failed"
    sleep 0.5
    [ "$(showing)" = result ] || fail "Escape, a and Tab left the result screen"
    # xdotool sends the key's press and release together, as a quick tap does.
    xdotool key "$key" || fail "xdotool key $key failed"
    wait_for table 5 "$key on the result"
    echo "$e2e_name: $key leaves the result"
done

close_game_quietly "after two play-throughs" "$window"
middles=$(grep -c '^4 ' "$recording")
[ "$middles" = 2 ] || fail "the recording holds $middles runs of the middle button, not 2"
replayed="$e2e_work/replayed"
cp -a "$start" "$replayed"
(cd "$replayed" && "$replay" --input "$recording" --trace "$e2e_work/trace") || fail "replay of the recording failed"
# Two rows more than at the start, in the session and in its replay.
rows=$(/usr/bin/python3 -c '
import struct, sys
print(sum(1 for s in struct.unpack("<15i", open(sys.argv[1], "rb").read())[5:10] if s))' "$session/score.dat")
[ "$rows" = 4 ] || fail "score.dat holds $rows rows after two play-throughs, not 4"
cmp -s "$replayed/score.dat" "$session/score.dat" || fail "the replay's score.dat differs from the session's"
echo "$e2e_name: ok"
exit 0

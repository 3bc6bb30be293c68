#!/bin/bash
# Failures that must not pass for success, end to end: output that cannot be
# written, a recording aimed at what the game reads, a start that fails with
# --record, cut recordings, endless or unwritable replays, two games saving
# at once, and a recording that fills its disk mid-game.
# Usage: faults.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need xdotool cmp

run="$e2e_work/run"
mkdir "$run"
ln -s "$source_dir/Media" "$run/Media"
out="$e2e_work/out" err="$e2e_work/err"
rows() { /usr/bin/python3 -c '
import struct, sys
t = struct.unpack("<15i", open(sys.argv[1], "rb").read())
print(" ".join("%d,%d" % (t[i], t[5 + i]) for i in range(5)))' "$1"; }
# No display: a game that went on past its checks fails to start with 255.
nodisplay() { (cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$game" "$@"); }
# $1 status, $2 pattern of the one line on stderr; the command follows.
expect_line() {
    local status=$1 pattern=$2
    shift 2
    "$@" >"$out" 2>"$err"
    local got=$?
    [ "$got" = "$status" ] || fail "$*: status $got, not $status: $(head -c 300 "$err")"
    [ "$(wc -l <"$err")" = 1 ] && grep -Eq -- "$pattern" "$err" ||
        fail "$*: stderr is not the one line /$pattern/: $(head -c 300 "$err")"
}

# ---- Output that cannot be written is a failure.
expect_line 1 '^vantrelle: cannot write the help: No space left on device$' \
    sh -c '"$0" --help >/dev/full' "$game"
expect_line 1 '^vantrelle: cannot write the version: Bad file descriptor$' \
    sh -c '"$0" --version >&-' "$game"
expect_line 1 '^vantrelle-replay: cannot write the help: No space left on device$' \
    sh -c '"$0" --help >/dev/full' "$replay"
"$replay" --help >"$out" 2>"$err" && grep -q -- '--max-frames N' "$out" && [ ! -s "$err" ] ||
    fail "vantrelle-replay --help does not list --max-frames N"

# ---- --record must not take the place of what the game reads.
/usr/bin/python3 -c '
import struct, sys
open(sys.argv[1], "wb").write(struct.pack("<15i", 9, 2, 0, 0, 0, 3000, 1500, 0, 0, 0, 0, 0, 0, 0, 0))
' "$run/score.dat"
cp "$run/score.dat" "$e2e_work/score.orig"
printf '# vantrelle-recording 1 seed 5\n0 400 300 3\n' > "$run/w.rec"
cp "$run/w.rec" "$e2e_work/w.orig"
ln -s score.dat "$run/score.link"
ln "$run/score.dat" "$run/score.hard"
ln -s w.rec "$run/w.link"
mkdir "$run/sub"
ln -s ../score.dat "$run/sub/up.link"
listing=$(ls "$run")
for args in "--record score.dat" "--record ./score.link" "--record score.hard" \
    "--record sub/../score.dat" "--record sub/up.link" "--record $run/score.dat" \
    "--watch w.rec --record w.rec" "--watch w.rec --record w.link" \
    "--watch $run/w.rec --record ./sub/../w.rec"; do
    # shellcheck disable=SC2086
    expect_line 2 '^vantrelle: cannot record to .*: it is the same file as ' nodisplay $args
    cmp -s "$run/score.dat" "$e2e_work/score.orig" || fail "$args: score.dat was touched"
    cmp -s "$run/w.rec" "$e2e_work/w.orig" || fail "$args: the watched recording was touched"
    [ "$(ls "$run")" = "$listing" ] || fail "$args: left files behind: $(ls "$run")"
done
# A score file not made yet is its name all the same.
mv "$run/score.dat" "$e2e_work/score.kept"
rm "$run/score.hard"
expect_line 2 'it is the same file as score.dat$' nodisplay --record score.dat
expect_line 2 'it is the same file as score.dat$' nodisplay --record score.link
[ -e "$run/score.dat" ] && fail "--record score.dat made score.dat"
mv "$e2e_work/score.kept" "$run/score.dat"

# ---- A game that cannot start leaves the recording's file as it was.
printf 'an old recording, kept\n' > "$run/old.rec"
cp "$run/old.rec" "$e2e_work/old.orig"
for target in old.rec new.rec; do
    expect_line 255 '^vantrelle: cannot start: ' nodisplay --record "$target"
done
cmp -s "$run/old.rec" "$e2e_work/old.orig" || fail "a failed start changed old.rec"
[ -e "$run/new.rec" ] && fail "a failed start made new.rec"
expect_line 2 '^vantrelle: cannot record to no/such/folder.rec: No such file or directory$' \
    nodisplay --record no/such/folder.rec
mkdir "$run/folder.rec"
expect_line 2 '^vantrelle: cannot record to folder.rec: not a regular file$' nodisplay --record folder.rec
rmdir "$run/folder.rec"

# ---- A recording cut mid-line is read without its last line, and says so;
# one cut inside its header is refused.
rm -f "$run/score.dat"
whole='# vantrelle-recording 1 seed 5\n0 608 53 3\n1 400 300 2\n'
for cut in '0 608 53 ' '0 608 53 3' '0'; do
    printf "$whole$cut" > "$run/cut.rec"
    printf "$whole" > "$run/whole.rec"
    (cd "$run" && "$replay" --input whole.rec --trace "$e2e_work/whole.trace") || fail "whole.rec did not replay"
    rm -f "$run/score.dat"
    expect_line 0 '^vantrelle-replay: cut.rec: its last line has no newline' \
        sh -c 'cd "$1" && exec "$0" --input cut.rec --trace "$2"' "$replay" "$run" "$e2e_work/cut.trace"
    rm -f "$run/score.dat"
    cmp -s "$e2e_work/cut.trace" "$e2e_work/whole.trace" || fail "'$cut': not replayed as the whole lines before it"
    nodisplay --watch cut.rec >"$out" 2>"$err"
    status=$?
    [ $status = 255 ] && grep -q '^vantrelle: cut.rec: its last line has no newline' "$err" ||
        fail "--watch of a cut recording: status $status, $(head -c 300 "$err")"
done
printf '# vantrelle-recording 1 seed 5' > "$run/cut.rec"
expect_line 2 'the recording ends inside its first line' \
    sh -c 'cd "$1" && exec "$0" --input cut.rec --trace t' "$replay" "$run"
# A plain script is no recording: its last line counts, newline or not.
printf '0 400 300 3\n0 400 300 2' > "$run/plain.script"
(cd "$run" && "$replay" --seed 5 --input plain.script --trace "$e2e_work/plain.trace" 2>"$err") &&
    [ ! -s "$err" ] && [ "$(grep -c '^F ' "$e2e_work/plain.trace")" = 5 ] ||
    fail "a plain script's unterminated last line was not played"
rm -f "$run/score.dat" "$run/t"

# ---- The replay tool's frame limit, and a trace that cannot be written.
printf '# vantrelle-recording 1 seed 5\n0 0 0 1099511627776\n' > "$run/years.rec"
printf '0 0 0 2160001\n' > "$run/over.script"
printf '0 0 0 6\n0 1 1 5\n' > "$run/eleven.script"
expect_line 2 '^vantrelle-replay: years.rec: 1099511627776 frames, more than the limit of 2160000; give --max-frames N' \
    sh -c 'cd "$1" && exec "$0" --input years.rec --trace t' "$replay" "$run"
expect_line 2 'over.script: 2160001 frames, more than the limit of 2160000' \
    sh -c 'cd "$1" && exec "$0" --seed 1 --input over.script --trace t' "$replay" "$run"
expect_line 2 'eleven.script: 11 frames, more than the limit of 10' \
    sh -c 'cd "$1" && exec "$0" --seed 1 --max-frames 10 --input eleven.script --trace t' "$replay" "$run"
[ -e "$run/t" ] || [ -e "$run/score.dat" ] && fail "a refused script wrote something"
(cd "$run" && "$replay" --seed 1 --max-frames 11 --input eleven.script --trace t) &&
    [ "$(grep -c '^F ' "$run/t")" = 11 ] || fail "--max-frames 11 did not let 11 frames run"
for bad in 0 -1 x 1099511627777; do
    (cd "$run" && "$replay" --seed 1 --max-frames "$bad" --input eleven.script --trace t 2>"$err")
    [ $? = 2 ] && grep -q -- '--max-frames takes a whole number' "$err" || fail "--max-frames $bad accepted"
done
rm -f "$run/score.dat" "$run/t"
printf '0 400 300 1000000\n' > "$run/long.script"
expect_line 1 '^vantrelle-replay: writing the trace /dev/full failed after frame [0-9]+: No space left on device$' \
    sh -c 'cd "$1" && exec timeout 60 "$0" --seed 1 --input long.script --trace /dev/full' "$replay" "$run"
frame=$(sed 's/.*after frame \([0-9]*\).*/\1/' "$err")
((frame < 10000)) || fail "the replay went on to frame $frame after its trace could not be written"
rm -f "$run/score.dat"

# ---- Two games saving into one folder at once keep both rows. Each run
# plays 0 kills and 5000 money; one that lost the other's row leaves one.
printf '0 400 300 20\n' > "$run/short.script"
for ((trial = 0; trial < 20; ++trial)); do
    rm -f "$run/score.dat"
    (cd "$run" && "$replay" --seed 1 --input short.script --trace /dev/null) & first=$!
    (cd "$run" && "$replay" --seed 2 --input short.script --trace /dev/null) & second=$!
    wait $first && wait $second || fail "trial $trial: a replay failed"
    got=$(rows "$run/score.dat")
    [ "$got" = "0,5000 0,5000 0,0 0,0 0,0" ] || fail "trial $trial: the table is $got, not both rows"
done

# ---- A recording that fills its disk mid-game: said at once, cut to whole
# lines, and the game plays on. The file size limit stands in for the disk.
start_xvfb
rm -f "$run/score.dat"
(cd "$run" && trap '' XFSZ && ulimit -f 2 && exec "$game" --record full.rec >"$out" 2>"$err") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "no window named Vantrelle appeared"
# A new pointer position makes a line; xdotool's pace varies with the
# machine's load, so it moves until the game speaks, within a time limit.
moving_until=$((SECONDS + 120))
for ((i = 0; SECONDS < moving_until; ++i)); do
    [ -s "$err" ] && break
    xdotool mousemove --window "$window" $((100 + i % 500)) $((100 + i % 300))
done
[ -s "$err" ] || fail "the recording filled 2048 bytes without a word"
grep -Eq '^vantrelle: the recording full.rec stops here: writing it failed \(File too large\); it keeps the whole lines written before$' "$err" ||
    fail "not the one line expected: $(cat "$err")"
kill -0 "$e2e_game_pid" 2>/dev/null || fail "the game ended when the recording did"
size=$(stat -c %s "$run/full.rec")
((size <= 2048)) && [ "$(tail -c 1 "$run/full.rec" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "the recording is $size bytes and does not end a line"
/usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "could not close the window"
wait_for_exit "$e2e_game_pid" 20
e2e_game_pid=""
[ "$e2e_status" = 1 ] || fail "a game whose recording was cut exited $e2e_status, not 1"
[ "$(wc -l <"$err")" = 1 ] || fail "more than the one line on stderr: $(cat "$err")"
[ -s "$run/score.dat" ] || fail "the game did not play on to store its score"
rm "$run/score.dat"
(cd "$run" && "$replay" --input full.rec --trace "$e2e_work/full.trace" 2>"$err") && [ ! -s "$err" ] ||
    fail "the cut recording does not replay cleanly: $(cat "$err")"
echo "$e2e_name: ok ($size bytes recorded before the disk filled)"
exit 0

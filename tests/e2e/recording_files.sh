#!/bin/bash
# Recordings the game and the replay tool must refuse, before any window
# opens, and the replay tool's seed rules. The real session, recorded and
# watched, is recorded_game.sh.
# Usage: recording_files.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"

# A starting folder with pictures and a high-score table already holding two rows.
start="$e2e_work/start"
mkdir "$start"
ln -s "$source_dir/Media" "$start/Media"
/usr/bin/python3 -c '
import struct, sys
open(sys.argv[1], "wb").write(struct.pack("<15i", 9, 2, 0, 0, 0, 3000, 1500, 0, 0, 0, 0, 0, 0, 0, 0))
' "$start/score.dat"
fresh() { rm -rf "$e2e_work/$1" && cp -a "$start" "$e2e_work/$1" && echo "$e2e_work/$1"; }

# ---- Refusals: status 2 and one line, before any window (there is no
# display here: had the game gone on, it would fail to start with 255), and
# nothing touched.
refusals="$e2e_work/refusals"
mkdir "$refusals"
r() { printf "$2" > "$refusals/$1"; }
r plain.rec        '0 0 0 5\n'
r bad_header.rec   '# vantrelle-recording one seed 5\n0 0 0 5\n'
r no_seed.rec      '# vantrelle-recording 1\n0 0 0 5\n'
r big_seed.rec     '# vantrelle-recording 1 seed 2147483648\n0 0 0 5\n'
r version2.rec     '# vantrelle-recording 2 seed 5\n0 0 0 5\n'
r malformed.rec    '# vantrelle-recording 1 seed 5\n0 0 0 5\n1 2\n'
r bad_count.rec    '# vantrelle-recording 1 seed 5\n0 0 0 -3\n'
r absurd_count.rec '# vantrelle-recording 1 seed 5\n0 0 0 4611686018427387904\n0 0 0 4611686018427387904\n0 0 0 4611686018427387904\n0 0 0 4611686018427387904\n'
r binary.rec       '\x89PNG\r\n\x1a\n\x00\x00'
mkdir "$refusals/folder.rec"
mkfifo "$refusals/fifo.rec"
for name in plain bad_header no_seed big_seed version2 malformed bad_count absurd_count binary folder fifo; do
    file="$refusals/$name.rec"
    run=$(fresh refused)
    for tool in watch replay; do
        if [ $tool = watch ]; then
            (cd "$run" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 \
                "$game" --watch "$file" >"$e2e_work/out" 2>"$e2e_work/err")
        else
            (cd "$run" && timeout 10 "$replay" --input "$file" --trace t.txt >"$e2e_work/out" 2>"$e2e_work/err")
        fi
        status=$?
        [ $status = 2 ] || fail "$tool $name: status $status, not 2: $(head -c 300 "$e2e_work/err")"
        [ "$(wc -l <"$e2e_work/err")" = 1 ] || fail "$tool $name: not one line: $(cat "$e2e_work/err")"
        [ -s "$e2e_work/out" ] && fail "$tool $name: wrote to stdout"
        cmp -s "$run/score.dat" "$start/score.dat" || fail "$tool $name: score.dat was touched"
        [ "$(ls "$run")" = "$(ls "$start")" ] || fail "$tool $name: left files behind: $(ls "$run")"
    done
done

# ---- The replay tool's seed rules: an explicit --seed wins, the header's
# seed otherwise, neither is an error. The seed shows in the field it draws.
seeds="$e2e_work/seeds"
mkdir "$seeds"
printf '0 400 300 3\n' > "$seeds/plain.script"
{ printf '# vantrelle-recording 1 seed 777\n'; cat "$seeds/plain.script"; } > "$seeds/header.rec"
trace_of() { (cd "$(fresh seedrun)" && "$replay" "$@" --trace "$seeds/t" 2>"$seeds/err") && cat "$seeds/t"; }
trace_of --seed 777 --input "$seeds/plain.script" > "$seeds/seed777" || fail "plain script with --seed 777"
trace_of --seed 778 --input "$seeds/plain.script" > "$seeds/seed778" || fail "plain script with --seed 778"
cmp -s "$seeds/seed777" "$seeds/seed778" && fail "seeds 777 and 778 drew the same field: the seed shows nowhere"
while read -r expect args; do
    # shellcheck disable=SC2086
    trace_of $args > "$seeds/got"
    status=$?
    if [ "$expect" = refused ]; then
        [ $status = 2 ] || fail "replay $args: status $status, not 2"
        grep -q -- '--seed' "$seeds/err" || fail "replay $args: the message does not say to give --seed: $(cat "$seeds/err")"
    else
        [ $status = 0 ] || fail "replay $args: status $status: $(cat "$seeds/err")"
        cmp -s "$seeds/got" "$seeds/$expect" || fail "replay $args: not the trace of $expect"
    fi
done <<CASES
seed777 --input $seeds/header.rec
seed778 --seed 778 --input $seeds/header.rec
seed777 --seed 777 --input $seeds/plain.script
refused --input $seeds/plain.script
CASES

echo "$e2e_name: ok"
exit 0

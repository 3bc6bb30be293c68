#!/bin/bash
# The same battle on both systems: the Windows replay tool under wine must
# write byte for byte the trace of the Linux one, for the golden script and
# for 50 random play-throughs.
# Usage: compare_traces.sh LINUX_REPLAY WINDOWS_REPLAY SOURCE_DIR [COUNT]
set -u
win_name=compare_traces
linux_replay=$(realpath -e "$1") || { echo "$win_name: FAIL: no Linux replay tool at $1" >&2; exit 1; }
windows_replay=$(realpath -e "$2") || { echo "$win_name: FAIL: no Windows replay tool at $2" >&2; exit 1; }
source_dir=$(realpath -e "$3")
count=${4:-50}
build_windows=$(dirname "$windows_replay")
. "$source_dir/tests/windows/lib.bash"
make_wine_prefix

work=$(mktemp -d /tmp/vantrelle-traces.XXXXXX)
# One wine session for all the runs, instead of one started per run.
wineserver -p
trap 'wineserver -k; rm -rf "$work"' EXIT
keep="$build_windows/trace-differences"
rm -rf "$keep"

# A random but meaningful play-through for seed $1: purchases, cancels,
# the battle's walks and strikes, the result and table clicks, and the window
# closing at a random frame.
random_script() {
    /usr/bin/python3 - "$1" <<'PY'
import random, sys
rng = random.Random(int(sys.argv[1]))
lines = []
def hold(buttons, x, y, frames):
    lines.append(f"{buttons} {x} {y} {frames}")
def click(button, x, y):
    hold(0, x, y, rng.randint(1, 3))
    hold(button, x, y, rng.randint(1, 3))
    hold(0, x, y, 1)
def field():
    return rng.randint(-5, 805), rng.randint(-5, 605)
for _ in range(rng.randint(1, 2)):  # play-throughs
    for _ in range(rng.randint(0, 12)):  # purchases, some cancelled
        click(1, *field())
        click(1, 280, 285) if rng.random() < 0.8 else click(1, 460, 285)
        if rng.random() < 0.8:
            click(1, rng.randint(0, 799), rng.randint(0, 599))
        else:
            click(2, 400, 300)
        click(2, 400, 300)
    click(2, *field())
    click(1, 280, 285)
    frames = 0
    while frames < 1900:  # the battle: walks and strikes
        x, y = field()
        n = rng.randint(1, 40)
        hold(rng.choice([0, 0, 1, 2]), x, y, n)
        frames += n
    click(4, 400, 300)
    for _ in range(3):
        click(1, 400, 300)
        hold(0, 400, 300, rng.randint(1, 10))
end = rng.randint(len(lines) // 2, len(lines))
print("\n".join(lines[:end]))
PY
}

# Runs one replay from a fresh folder of its own: $1 tool, $2 launcher
# (empty or wine), $3 folder, $4 seed, $5 script.
replay_in() {
    mkdir -p "$3"
    ln -s "$source_dir/Media" "$3/Media"
    (cd "$3" && $2 "$1" --seed "$4" --input "$5" --trace trace) >"$3/log" 2>&1
}

compare() {
    local name=$1 seed=$2 script=$3
    replay_in "$linux_replay" "" "$work/$name/linux" "$seed" "$script" ||
        win_fail "$name: the Linux replay failed: $(head -c 300 "$work/$name/linux/log")"
    replay_in "$windows_replay" wine "$work/$name/windows" "$seed" "$(winepath -w "$script")" ||
        win_fail "$name: the Windows replay failed: $(head -c 300 "$work/$name/windows/log")"
    if ! cmp -s "$work/$name/linux/trace" "$work/$name/windows/trace"; then
        mkdir -p "$keep"
        cp "$script" "$keep/$name.script"
        cp "$work/$name/linux/trace" "$keep/$name.linux.trace"
        cp "$work/$name/windows/trace" "$keep/$name.windows.trace"
        echo "$win_name: FAIL: $name (seed $seed): the traces differ; kept in $keep" >&2
        diff "$work/$name/linux/trace" "$work/$name/windows/trace" | head -n 12 >&2
        exit 1
    fi
    # score.dat too: the same 60 bytes on both systems.
    cmp -s "$work/$name/linux/score.dat" "$work/$name/windows/score.dat" ||
        win_fail "$name: score.dat differs between the systems"
    lines=$((lines + $(wc -l <"$work/$name/linux/trace")))
    rm -rf "$work/$name"
}

lines=0
compare golden 5 "$source_dir/tests/golden/playthrough.script"
for ((k = 1; k <= count; ++k)); do
    random_script "$k" >"$work/random-$k.script" || win_fail "no random script for seed $k"
    compare "random-$k" "$k" "$work/random-$k.script"
done
echo "$win_name: ok (golden script and $count random scripts, $lines trace lines, byte-identical)"

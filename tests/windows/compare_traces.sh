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

# A random but meaningful play-through for seed $1.
random_script() {
    /usr/bin/python3 "$source_dir/tools/random_script.py" --seed "$1" --close random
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

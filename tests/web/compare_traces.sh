#!/usr/bin/env bash
# The replay tool built to WebAssembly and run under node must write the same
# trace and score.dat, byte for byte, as the Linux build: for every case of
# LINUX_TRACES (tests/support/linux_traces.sh), each from a fresh working
# folder. Plain `node` runs it, as a player would. On a difference both
# traces are kept in web-trace-diff/ under the current folder and where they
# part is shown.
# Usage: compare_traces.sh LINUX_TRACES WEB_BUILD_DIR SOURCE_DIR
set -u
traces=$(realpath -e "$1") || { echo "compare_traces: FAIL: no Linux traces at $1" >&2; exit 1; }
web=$(realpath -e "$2/vantrelle-replay.js") ||
    { echo "compare_traces: FAIL: no web replay tool in $2" >&2; exit 1; }
source_dir=$(realpath -e "$3")
keep="$PWD/web-trace-diff"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# compare NAME SEED: 0 when the web build writes the Linux trace and score.dat.
compare() {
    local name=$1 seed=$2 dir="$work/$1"
    mkdir -p "$dir"
    ln -s "$source_dir/Media" "$dir/Media"
    (cd "$dir" && node "$web" --seed "$seed" --input "$traces/$name.script" \
        --trace ../$name.web.trace) ||
        { echo "compare_traces: FAIL: $name: the web replay failed" >&2; return 1; }
    if ! cmp -s "$traces/$name.trace" "$work/$name.web.trace"; then
        mkdir -p "$keep"
        cp "$traces/$name.trace" "$keep/$name.native.trace"
        cp "$work/$name.web.trace" "$keep/$name.web.trace"
        { echo "compare_traces: FAIL: $name (seed $seed): the traces differ (kept in $keep)"
          /usr/bin/python3 "$source_dir/tests/support/trace_diff.py" "$traces/$name.trace" \
              "$work/$name.web.trace"; } >&2
        return 1
    fi
    if [ -f "$traces/$name.score.dat" ] || [ -e "$dir/score.dat" ]; then
        cmp -s "$traces/$name.score.dat" "$dir/score.dat" ||
            { echo "compare_traces: FAIL: $name: score.dat differs from the Linux build's" >&2; return 1; }
    fi
    wc -l <"$work/$name.web.trace" >"$dir/lines"
}
export -f compare
export web source_dir keep work traces

failed=0
# The daily battle's seed, worked out from the date alone: the same on both.
while read -r date seed; do
    got=$(node "$web" --daily-seed "$date") ||
        { echo "compare_traces: FAIL: node --daily-seed $date" >&2; failed=1; }
    if [ "$got" != "$seed" ]; then
        echo "compare_traces: FAIL: the seed of $date is '$seed' on Linux, '$got' under node" >&2
        failed=1
    fi
done <"$traces/daily-seeds"
dates=$(wc -l <"$traces/daily-seeds")
xargs -P 2 -L 1 bash -c 'compare "$0" "$1"' <"$traces/cases" || failed=1
cases=$(wc -l <"$traces/cases")
lines=$(cat "$work"/*/lines 2>/dev/null | awk '{s += $1} END {print s + 0}')
if [ "$failed" -ne 0 ]; then
    echo "compare_traces: FAIL" >&2
    exit 1
fi
echo "compare_traces: ok (daily seeds of $dates dates; $cases cases, the golden script and random play-throughs; $lines trace lines and every score.dat identical)"

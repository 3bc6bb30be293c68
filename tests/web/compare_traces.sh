#!/usr/bin/env bash
# The replay tool built to WebAssembly and run under node must write the same
# trace, byte for byte, as the Linux build: for the golden script and for
# random play-throughs from tools/random_script.py, and for the daily seeds
# of a table of dates. Plain `node` runs it, as a player would. Each run starts in a
# fresh working folder (no score.dat), as the tables it draws depend on it.
# On a difference both traces are kept in web-trace-diff/ under the current
# folder and the first differing lines are shown.
# Usage: compare_traces.sh NATIVE_REPLAY WEB_BUILD_DIR SOURCE_DIR [RANDOM_COUNT]
set -u
native=$(realpath -e "$1") || { echo "compare_traces: FAIL: no native replay tool at $1" >&2; exit 1; }
web=$(realpath -e "$2/vantrelle-replay.js") ||
    { echo "compare_traces: FAIL: no web replay tool in $2" >&2; exit 1; }
source_dir=$(realpath -e "$3")
count=${4:-50}
keep="$PWD/web-trace-diff"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# compare NAME SEED SCRIPT: 0 when both builds write the same trace.
compare() {
    local name=$1 seed=$2 script=$3 dir="$work/$1"
    mkdir -p "$dir/native" "$dir/web"
    ln -s "$source_dir/Media" "$dir/native/Media"
    ln -s "$source_dir/Media" "$dir/web/Media"
    (cd "$dir/native" && "$native" --seed "$seed" --input "$script" --trace ../native.trace) ||
        { echo "compare_traces: FAIL: $name: the native replay failed" >&2; return 1; }
    (cd "$dir/web" && node "$web" --seed "$seed" --input "$script" \
        --trace ../web.trace) ||
        { echo "compare_traces: FAIL: $name: the web replay failed" >&2; return 1; }
    if ! cmp -s "$dir/native.trace" "$dir/web.trace"; then
        mkdir -p "$keep"
        cp "$dir/native.trace" "$keep/$name.native.trace"
        cp "$dir/web.trace" "$keep/$name.web.trace"
        { echo "compare_traces: FAIL: $name: the traces differ (kept in $keep); first differences:"
          diff "$dir/native.trace" "$dir/web.trace" | head -n 12; } >&2
        return 1
    fi
    echo "$(wc -l <"$dir/web.trace")" >"$dir/lines"
}
export -f compare
export native web source_dir keep work

failed=0
# The daily battle's seed, worked out from the date alone: the same on both.
for date in 1970-01-01 2000-02-29 2024-02-29 2026-12-16 2026-12-31 2027-01-01 2100-03-01 9999-12-31; do
    a=$("$native" --daily-seed "$date") || { echo "compare_traces: FAIL: native --daily-seed $date" >&2; failed=1; }
    b=$(node "$web" --daily-seed "$date") ||
        { echo "compare_traces: FAIL: node --daily-seed $date" >&2; failed=1; }
    if [ -z "$a" ] || [ "$a" != "$b" ]; then
        echo "compare_traces: FAIL: the seed of $date is '$a' on Linux, '$b' under node" >&2
        failed=1
    fi
done
compare golden 5 "$source_dir/tests/golden/playthrough.script" || failed=1

generator="$source_dir/tools/random_script.py"
if [ ! -f "$generator" ]; then
    echo "compare_traces: FAIL: no $generator for the random play-throughs" >&2
    exit 1
fi
for k in $(seq 1 "$count"); do
    /usr/bin/python3 "$generator" --seed "$k" >"$work/random$k.script" 2>/dev/null ||
        { echo "compare_traces: FAIL: random_script.py --seed $k failed" >&2; exit 1; }
done
# Seeds of the game differ from the scripts' so that neither repeats the other.
seq 1 "$count" | xargs -P 2 -I{} bash -c 'compare random{} $((1000 + {})) "$work/random{}.script"' ||
    failed=1

lines=$(cat "$work"/*/lines 2>/dev/null | awk '{s += $1} END {print s + 0}')
if [ "$failed" -ne 0 ]; then
    echo "compare_traces: FAIL" >&2
    exit 1
fi
echo "compare_traces: ok (daily seeds of 8 dates; golden and $count random play-throughs, $lines trace lines identical)"

#!/bin/bash
# A fixed seed and mouse script must give the stored trace, line for line.
# On a difference the actual trace is kept as golden-actual/playthrough.trace
# in the folder ctest runs it from (BUILD/tests), and where the traces part is shown:
# line, frame and screen.
# After an intended change, accept it with:
#   cp BUILD/tests/golden-actual/playthrough.trace tests/golden/playthrough.trace
# Usage: golden_trace.sh GAME REPLAY SOURCE_DIR
set -u
replay=$(realpath -e "$2") || { echo "golden_trace: FAIL: no replay tool at $2" >&2; exit 1; }
. "$(dirname "$0")/lib.bash"
source_dir=$(realpath -e "$3")
golden="$source_dir/tests/golden"
keep="$PWD/golden-actual"
work=$e2e_work

ln -s "$source_dir/Media" "$work/Media"
(cd "$work" && "$replay" --seed 5 --input "$golden/playthrough.script" --trace actual.trace) ||
    fail "the replay tool failed"
if ! cmp -s "$golden/playthrough.trace" "$work/actual.trace"; then
    mkdir -p "$keep"
    cp "$work/actual.trace" "$keep/playthrough.trace"
    echo "golden_trace: FAIL: the trace differs from tests/golden/playthrough.trace" >&2
    echo "actual trace kept in $keep/playthrough.trace" >&2
    /usr/bin/python3 "$source_dir/tests/support/trace_diff.py" "$golden/playthrough.trace" \
        "$work/actual.trace" >&2
    exit 1
fi
echo "golden_trace: ok ($(wc -l <"$work/actual.trace") lines)"

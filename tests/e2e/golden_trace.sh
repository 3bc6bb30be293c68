#!/bin/bash
# A fixed seed and mouse script must give the stored trace, line for line: in
# the default language (playthrough.trace) and in English (playthrough_en.trace,
# the same game with its texts and build-choice picture in English).
# On a difference the actual trace is kept under golden-actual/ in the folder
# ctest runs it from (BUILD/tests), and where the traces part is shown: line,
# frame and screen.
# After an intended change, accept it with:
#   cp BUILD/tests/golden-actual/playthrough*.trace tests/golden/
# Usage: golden_trace.sh GAME REPLAY SOURCE_DIR
set -u
replay=$(realpath -e "$2") || { echo "golden_trace: FAIL: no replay tool at $2" >&2; exit 1; }
. "$(dirname "$0")/lib.bash"
source_dir=$(realpath -e "$3")
golden="$source_dir/tests/golden"
keep="$PWD/golden-actual"
work=$e2e_work

# check TRACE_NAME [REPLAY OPTIONS...]
check() {
    local name=$1
    shift
    local run="$work/$name"
    mkdir -p "$run"
    ln -s "$source_dir/Media" "$run/Media"
    (cd "$run" && "$replay" --seed 5 "$@" --input "$golden/playthrough.script" --trace actual.trace) ||
        { echo "golden_trace: FAIL: the replay tool failed ($name)" >&2; exit 1; }
    if ! cmp -s "$golden/$name" "$run/actual.trace"; then
        mkdir -p "$keep"
        cp "$run/actual.trace" "$keep/$name"
        echo "golden_trace: FAIL: the trace differs from tests/golden/$name" >&2
        echo "actual trace kept in $keep/$name" >&2
        /usr/bin/python3 "$source_dir/tests/support/trace_diff.py" "$golden/$name" \
            "$run/actual.trace" >&2
        exit 1
    fi
    echo "golden_trace: ok, $name ($(wc -l <"$run/actual.trace") lines)"
}

check playthrough.trace
check playthrough_en.trace --language en

#!/bin/bash
# The same battle on both systems: the Windows replay tool under wine must
# write byte for byte the trace and score.dat of the Linux one, for every case
# of LINUX_TRACES (tests/support/linux_traces.sh), each from a fresh folder;
# the golden script played in English must give the English golden trace;
# and every date of the table must have the same daily seed.
# Usage: compare_traces.sh LINUX_TRACES WINDOWS_REPLAY SOURCE_DIR
set -u
win_name=compare_traces
traces=$(realpath -e "$1") || { echo "$win_name: FAIL: no Linux traces at $1" >&2; exit 1; }
windows_replay=$(realpath -e "$2") || { echo "$win_name: FAIL: no Windows replay tool at $2" >&2; exit 1; }
source_dir=$(realpath -e "$3")
build_windows=$(dirname "$windows_replay")
. "$source_dir/tests/windows/lib.bash"
make_wine_prefix

work=$(mktemp -d /tmp/vantrelle-traces.XXXXXX)
# One wine session for all the runs, instead of one started per run.
wineserver -p
trap 'wineserver -k; rm -rf "$work"' EXIT
keep="$build_windows/trace-differences"
rm -rf "$keep"

# Replays SCRIPT in the fresh folder DIR into DIR/trace: DIR SCRIPT ARGS...
# The tool makes its trace once it has read its command line and script, so
# a run that failed without one was refused, which a second try repeats, or
# never reached the tool at all (wine could not start it). Such a run is
# tried once more, and said so; a failure with a trace stands.
replay_into() {
    local dir=$1 script=$2 attempt
    shift 2
    for attempt in 1 2; do
        if (cd "$dir" && wine "$windows_replay" "$@" --input "$(winepath -w "$script")" \
            --trace trace) >"$dir/log" 2>&1; then
            return 0
        fi
        [ -e "$dir/trace" ] && return 1
        [ "$attempt" = 1 ] &&
            echo "$win_name: note: the Windows replay in $dir did not start" \
                 "($(head -c 200 "$dir/log" | tr '\n' ' ')); trying it once more" >&2
    done
    return 1
}

compare() {
    local name=$1 seed=$2 dir="$work/$1"
    mkdir -p "$dir"
    ln -s "$source_dir/Media" "$dir/Media"
    replay_into "$dir" "$traces/$name.script" --seed "$seed" ||
        win_fail "$name: the Windows replay failed: $(head -c 300 "$dir/log")"
    if ! cmp -s "$traces/$name.trace" "$dir/trace"; then
        mkdir -p "$keep"
        cp "$traces/$name.script" "$keep/$name.script"
        cp "$traces/$name.trace" "$keep/$name.linux.trace"
        cp "$dir/trace" "$keep/$name.windows.trace"
        echo "$win_name: FAIL: $name (seed $seed): the traces differ; kept in $keep" >&2
        /usr/bin/python3 "$source_dir/tests/support/trace_diff.py" "$traces/$name.trace" "$dir/trace" >&2
        # Whether the same run differs again tells a rule apart from a race.
        rm -rf "$dir/trace" "$dir/score.dat" "$dir/score.dat.lock"
        if replay_into "$dir" "$traces/$name.script" --seed "$seed" &&
            cmp -s "$traces/$name.trace" "$dir/trace"; then
            echo "$win_name: FAIL: $name: a second run gave the Linux trace: the Windows replay" \
                 "is not repeatable" >&2
        else
            echo "$win_name: FAIL: $name: a second run differs too" >&2
        fi
        exit 1
    fi
    # score.dat too: the same 60 bytes on both systems.
    if [ -f "$traces/$name.score.dat" ] || [ -e "$dir/score.dat" ]; then
        cmp -s "$traces/$name.score.dat" "$dir/score.dat" ||
            win_fail "$name: score.dat differs between the systems"
    fi
    wc -l <"$dir/trace" >"$work/$name.lines"
    rm -rf "$dir"
}

# Two replays at a time, as the node comparison runs them: one a core.
cases=0
running=0
failed=0
while read -r name seed; do
    if [ "$running" -ge 2 ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    compare "$name" "$seed" &
    running=$((running + 1))
    cases=$((cases + 1))
done <"$traces/cases"
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
[ "$failed" = 0 ] || win_fail "the Windows traces differ from the Linux ones (above)"
lines=$(cat "$work"/*.lines | awk '{n += $1} END {print n}')

dir="$work/english"
mkdir -p "$dir"
ln -s "$source_dir/Media" "$dir/Media"
replay_into "$dir" "$source_dir/tests/golden/playthrough.script" --seed 5 --language en ||
    win_fail "English: the Windows replay failed: $(head -c 300 "$dir/log")"
if ! cmp -s "$source_dir/tests/golden/playthrough_en.trace" "$dir/trace"; then
    mkdir -p "$keep"
    cp "$dir/trace" "$keep/playthrough_en.windows.trace"
    /usr/bin/python3 "$source_dir/tests/support/trace_diff.py" "$source_dir/tests/golden/playthrough_en.trace" \
        "$dir/trace" >&2
    win_fail "the golden script in English differs from tests/golden/playthrough_en.trace; kept in $keep"
fi

dates=0
while read -r date seed; do
    got=$(wine "$windows_replay" --daily-seed "$date" 2>&1 </dev/null | tr -d '\r')
    # Once more where wine may have failed to start it; a wrong seed repeats.
    [ "$got" = "$seed" ] ||
        got=$(wine "$windows_replay" --daily-seed "$date" 2>&1 </dev/null | tr -d '\r')
    [ "$got" = "$seed" ] || win_fail "the daily seed of $date is '$seed' on Linux, '$got' under wine"
    dates=$((dates + 1))
done <"$traces/daily-seeds"
echo "$win_name: ok ($cases cases, the golden script and random play-throughs; $lines trace lines and every score.dat byte-identical; the golden script in English; the daily seeds of $dates dates)"

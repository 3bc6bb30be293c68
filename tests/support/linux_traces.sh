#!/usr/bin/env bash
# The Linux side of the foreign trace comparisons, made once for both (the
# browser's replay under node and the Windows one under wine): the golden
# script and COUNT random play-throughs, each replayed from a fresh folder (no
# score.dat, as the tables drawn depend on it). Writes into OUT:
#   cases                 one "NAME SEED" line per case
#   NAME.script NAME.trace NAME.score.dat
#   daily-seeds           one "DATE SEED" line per date of a table: the daily
#                         battle's seed, worked out from the date alone
# Odd random cases close the window at a random frame, even ones run out.
# OUT is remade only when the replay tool, the scripts or COUNT changed, so a
# second comparison in the same run finds it ready.
# Usage: linux_traces.sh NATIVE_REPLAY SOURCE_DIR OUT [COUNT]
set -euo pipefail
native=$(realpath -e "$1") || { echo "linux_traces: FAIL: no native replay tool at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
out=$(realpath -m "$3")
count=${4:-50}
generator="$source_dir/tools/random_script.py"
golden="$source_dir/tests/golden/playthrough.script"

stamp=$(cat "$native" "$generator" "$golden" "${BASH_SOURCE[0]}" | sha256sum | cut -d' ' -f1)
stamp="$stamp $count"
[ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ] && exit 0

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$golden" "$out/golden.script"
echo "golden 5" >"$out/cases"
for ((k = 1; k <= count; ++k)); do
    close=end
    ((k % 2)) && close=random
    /usr/bin/python3 "$generator" --seed "$k" --close "$close" >"$out/random$k.script" ||
        { echo "linux_traces: FAIL: random_script.py --seed $k failed" >&2; exit 1; }
    # The game's seed differs from the script's, so that neither repeats the other.
    echo "random$k $((1000 + k))" >>"$out/cases"
done

# One case: $1 name, $2 seed.
replay_case() {
    local dir="$work/$1"
    mkdir -p "$dir"
    ln -s "$source_dir/Media" "$dir/Media"
    (cd "$dir" && "$native" --seed "$2" --input "$out/$1.script" --trace "$out/$1.trace") ||
        { echo "linux_traces: FAIL: $1: the native replay failed" >&2; return 1; }
    # Cases that never reached the table write no score.dat.
    if [ -f "$dir/score.dat" ]; then cp "$dir/score.dat" "$out/$1.score.dat"; fi
}
for date in 1970-01-01 2000-02-29 2024-02-29 2026-12-16 2026-12-31 2027-01-01 2100-03-01 9999-12-31; do
    seed=$("$native" --daily-seed "$date") || { echo "linux_traces: FAIL: --daily-seed $date" >&2; exit 1; }
    echo "$date $seed" >>"$out/daily-seeds"
done

export -f replay_case
export native out work source_dir
xargs -P "$(nproc)" -L 1 bash -c 'replay_case "$0" "$1"' <"$out/cases"
echo "$stamp" >"$out/stamp"
echo "linux_traces: $(wc -l <"$out/cases") cases in $out"

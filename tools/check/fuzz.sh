#!/usr/bin/env bash
# Runs each libFuzzer target in fuzz/ for SECONDS (default 60) from the seed
# corpora in fuzz/corpus/, built in the clang build (tools/check/clang_build.sh,
# under AddressSanitizer and UndefinedBehaviorSanitizer). New inputs go to
# build-san/fuzz-work/corpus/, never into the repository; a crash leaves its
# input in build-san/fuzz-work/crashes/ and fails. The targets run side by
# side, one a core.
#   tools/check/fuzz.sh [SECONDS] [TARGET...]   targets: png script score_file submission session
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png script score_file submission session)

tools/check/clang_build.sh "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# Absolute paths: the score file target works in a folder of its own.
root="$PWD"
out="$root/build-san/fuzz-work"
# One target a core, each for its whole SECONDS.
fuzz_one() {
    local target=$1 work="$out/corpus/$1" dict=()
    mkdir -p "$work" "$out/crashes/$target"
    [ "$target" = png ] && dict=(-dict="$root/fuzz/png.dict")
    "$root/build-san/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" \
        -rss_limit_mb=1024 -max_len=65536 -artifact_prefix="$out/crashes/$target/" \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/$target" 2>"$out/fuzz_$target.log"
}
cores=$(nproc)
pids=()
names=()
failed=()
for target in "${targets[@]}"; do
    # A place for the next target: wait for the oldest still running.
    if [ ${#pids[@]} -ge "$cores" ]; then
        wait "${pids[0]}" || failed+=("${names[0]}")
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
    echo "fuzz_$target: ${seconds}s"
    fuzz_one "$target" &
    pids+=($!)
    names+=("$target")
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${names[$i]}")
done
for target in "${targets[@]}"; do
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$out/fuzz_$target.log" |
        sed "s/^/fuzz_$target: /" || true
done
for target in "${failed[@]}"; do
    tail -n 60 "$out/fuzz_$target.log" >&2
    echo "fuzz_$target: FAILED" >&2
done
[ ${#failed[@]} -eq 0 ]

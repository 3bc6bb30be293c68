#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each for SECONDS (default 60) from the
# seed corpora in fuzz/corpus/. New inputs go to build-fuzz/corpus/, never
# into the repository; a crash leaves its input in build-fuzz/ and fails.
#   tools/fuzz.sh [SECONDS] [TARGET...]   targets: png script score_file session
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png script score_file session)

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTRELLE_FUZZ=ON -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DVANTRELLE_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" >/dev/null
cmake --build build-fuzz -j"${FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# Absolute paths: the score file target works in a folder of its own.
root="$PWD"
for target in "${targets[@]}"; do
    work="$root/build-fuzz/corpus/$target"
    mkdir -p "$work" "$root/build-fuzz/crashes/$target"
    dict=()
    [ "$target" = png ] && dict=(-dict="$root/fuzz/png.dict")
    echo "fuzz_$target: ${seconds}s"
    "$root/build-fuzz/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" \
        -rss_limit_mb=1024 -max_len=65536 -artifact_prefix="$root/build-fuzz/crashes/$target/" \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/$target" 2>"build-fuzz/fuzz_$target.log" ||
        { tail -n 60 "build-fuzz/fuzz_$target.log" >&2; echo "fuzz_$target: FAILED" >&2; exit 1; }
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "build-fuzz/fuzz_$target.log" || true
done

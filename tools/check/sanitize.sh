#!/usr/bin/env bash
# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in the
# clang build (tools/check/clang_build.sh, built here when needed), the end-to-end
# runs included; the first error stops a test. Tests labelled nosan run none
# of the build's code and are left to the ordinary suite. Then the soak: RUNS
# (default 100) random play-throughs through the sanitized replay tool from
# damaged starting folders.
#   tools/check/sanitize.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-100}"

tools/check/clang_build.sh

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/check/lsan.supp:print_suppressions=0"
ctest --test-dir build-san --output-on-failure -j"$(nproc)" -LE nosan
/usr/bin/python3 tools/check/soak.py --replay build-san/vantrelle-replay --runs "$runs" \
    --jobs "$(nproc)" --keep build-san/soak-failures

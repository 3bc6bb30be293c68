#!/usr/bin/env bash
# The reliability checks CI runs after the ordinary suite, all on one clang
# build (tools/check/clang_build.sh): the suite under ASan + UBSan and a soak of
# SOAK_RUNS random play-throughs (default 100), each fuzz target for
# FUZZ_SECONDS (default 60), then clang-tidy and cppcheck. Prints the time
# each step took.
set -euo pipefail
cd "$(dirname "$0")/../.."
step() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "reliability: $name took $((SECONDS - start)) s"
}
step "clang build" tools/check/clang_build.sh
step "sanitizer suite and soak" tools/check/sanitize.sh "${SOAK_RUNS:-100}"
step "fuzzing" tools/check/fuzz.sh "${FUZZ_SECONDS:-60}"
step "static checks" tools/check/static_checks.sh

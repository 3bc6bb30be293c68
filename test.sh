#!/usr/bin/env bash
# The test command.
#   ./test.sh --quick   while working: one build, then the unit tests, the
#                       golden trace, the layering check and the short
#                       end-to-end runs (ctest without the `slow` label).
#   ./test.sh           what CI runs, everything once: the whole suite, the
#                       browser build's tests, the Windows build's tests under
#                       wine, and the reliability checks on one clang build
#                       (sanitizers, the soak, fuzzing, static checks).
# Installs what is missing first. Prints the time each part took.
set -euo pipefail
cd "$(dirname "$0")"
quick=false
[ "${1:-}" = --quick ] && quick=true
started=$SECONDS
status=0
part() {
    local name=$1 start=$SECONDS
    shift
    if "$@"; then
        echo "test.sh: $name passed in $((SECONDS - start)) s"
    else
        echo "test.sh: $name FAILED after $((SECONDS - start)) s" >&2
        status=1
    fi
}

tools/build/deps.sh test
. tools/build/compiler_cache.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELLE_WERROR=ON -DVANTRELLE_SERVER=ON >/dev/null
part build cmake --build build-test -j"$(nproc)"
[ "$status" -eq 0 ] || { echo "test.sh: FAIL" >&2; exit 1; }
if [ "$quick" = true ]; then
    part "quick suite" ctest --test-dir build-test --output-on-failure -j"$(nproc)" -LE slow
else
    part suite ctest --test-dir build-test --output-on-failure -j"$(nproc)"
    # The browser build: traces under node and the page in Chromium.
    part "browser tests" tests/web/run.sh build-test/vantrelle-replay
    # The Windows build: unit tests, traces, the game and damaged pictures under wine.
    part "Windows tests" tests/windows/run.sh build-test
    part "reliability checks" tools/check/reliability.sh
fi
if [ "$status" -eq 0 ]; then
    echo "test.sh: all tests passed in $((SECONDS - started)) s"
else
    echo "test.sh: FAIL" >&2
fi
exit "$status"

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
# The full run keeps both cores busy in two lanes: the suite, then the
# browser's and the Windows build's tests in one; the clang build and the
# reliability checks in the other. Each part's output is printed whole when
# it ends and kept in build-test/test-logs/.
set -euo pipefail
cd "$(dirname "$0")"
quick=false
[ "${1:-}" = --quick ] && quick=true
started=$SECONDS
logs=build-test/test-logs

# Runs a part with its output in its own log, then prints the log and one
# line with the part's time; the exit status is the part's.
part() {
    local name=$1 start=$SECONDS log
    shift
    log="$logs/${name// /-}.log"
    local status=0
    "$@" >"$log" 2>&1 || status=$?
    {
        flock 9
        echo "---- $name ----"
        cat "$log"
        if [ "$status" -eq 0 ]; then
            echo "test.sh: $name passed in $((SECONDS - start)) s"
        else
            echo "test.sh: $name FAILED after $((SECONDS - start)) s" >&2
        fi
    } 9>"$logs/.print-lock"
    [ "$status" -eq 0 ] || echo "$name" >>"$logs/failed"
    return "$status"
}

tools/build/deps.sh test
. tools/build/compiler_cache.sh
mkdir -p "$logs"
rm -f "$logs/failed"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELLE_WERROR=ON -DVANTRELLE_SERVER=ON >/dev/null
part build cmake --build build-test -j"$(nproc)" || { echo "test.sh: FAIL" >&2; exit 1; }
if [ "$quick" = true ]; then
    part "quick suite" ctest --test-dir build-test --output-on-failure -j"$(nproc)" -LE slow || true
else
    # A lane goes on after a failed part: every part's verdict is wanted.
    {
        part suite ctest --test-dir build-test --output-on-failure -j"$(nproc)" || true
        # The browser build: traces under node and the page in Chromium.
        part "browser tests" tests/web/run.sh build-test/vantrelle-replay || true
        # The Windows build: unit tests, traces, the game and damaged pictures under wine.
        part "Windows tests" tests/windows/run.sh build-test || true
    } &
    linux_lane=$!
    part "reliability checks" tools/check/reliability.sh || true
    wait "$linux_lane" || true
fi
if [ ! -s "$logs/failed" ]; then
    echo "test.sh: all tests passed in $((SECONDS - started)) s"
else
    echo "test.sh: FAIL: $(tr '\n' ' ' <"$logs/failed")" >&2
    exit 1
fi

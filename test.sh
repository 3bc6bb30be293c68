#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the
# end-to-end runs under Xvfb, the browser build's tests, the Windows build's
# tests under wine, and the reliability checks (sanitizers, fuzzing, the
# soak, static checks). --quick leaves the reliability checks out, for a
# faster run while working.
set -euo pipefail
cd "$(dirname "$0")"
quick=false
[ "${1:-}" = --quick ] && quick=true
tools/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELLE_WERROR=ON -DVANTRELLE_SERVER=ON >/dev/null
cmake --build build-test -j"$(nproc)"
status=0
ctest --test-dir build-test --output-on-failure -j1 || status=1
# The browser build: traces under node and the page in Chromium.
tests/web/run.sh build-test/vantrelle-replay || status=1
# The Windows build: unit tests, traces, the game and damaged pictures under wine.
tests/windows/run.sh build-test || status=1
# Sanitizers, fuzzing, the soak and the static checks (some ten minutes more).
if [ "$quick" = false ]; then
    tools/reliability.sh || status=1
fi
if [ "$status" -eq 0 ]; then echo "test.sh: all tests passed"; else echo "test.sh: FAIL" >&2; fi
exit "$status"

#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test, the
# end-to-end runs under Xvfb and the browser build's tests included.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELLE_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
status=0
ctest --test-dir build-test --output-on-failure -j1 || status=1
# The browser build: traces under node and the page in Chromium.
tests/web/run.sh build-test/vantrelle-replay || status=1
if [ "$status" -eq 0 ]; then echo "test.sh: all tests passed"; else echo "test.sh: FAIL" >&2; fi
exit "$status"

#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test, the
# end-to-end runs under Xvfb included.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELLE_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j1

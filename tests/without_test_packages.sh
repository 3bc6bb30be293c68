#!/usr/bin/env bash
# A player's or packager's build must not need what only the tests use.
# Configures a build of its own with the tests and benchmarks off and every
# package the tests, benchmarks and fuzzers look for made unfindable, then
# builds the game, the replay tool and the server and asks each its usage.
# Usage: without_test_packages.sh SOURCE_DIR
set -euo pipefail
src=$(realpath -e "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrelle-no-test-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "without_test_packages: FAIL: $*" >&2
    exit 1
}

# Taken from the build files, so a package a test adds later is hidden too.
mapfile -t packages < <(grep -rhoP 'find_package\(\s*\K[A-Za-z0-9_]+' \
    "$src/tests" "$src/bench" "$src/fuzz" --include=CMakeLists.txt --include='*.cmake' | sort -u)
[ ${#packages[@]} -gt 0 ] || fail "found no package the tests look for"
hidden=()
for package in "${packages[@]}"; do
    hidden+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done

if ! cmake -S "$src" -B "$work" -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF -DVANTRELLE_SERVER=ON \
        "${hidden[@]}" >"$work.log" 2>&1; then
    cat "$work.log" >&2
    rm -f "$work.log"
    fail "configuring with ${packages[*]} hidden failed (output above)"
fi
rm -f "$work.log"
cmake --build "$work" -j"$(nproc)" --target vantrelle vantrelle-replay vantrelle-server >/dev/null ||
    fail "the build failed"
[ ! -e "$work/tests" ] || fail "the tests were configured though VANTRELLE_TESTS is off"
"$work/vantrelle" --version | grep -q . || fail "the game built does not answer --version"
"$work/vantrelle-replay" --help | grep -q -- --input || fail "the replay tool's --help names no --input"
"$work/server/vantrelle-server" --help 2>&1 | grep -q -- --sqlite ||
    fail "the server's --help names no --db"
echo "without_test_packages: built the game, the replay tool and the server without ${packages[*]}"

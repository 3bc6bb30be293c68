#!/usr/bin/env bash
# The browser build and its tests: builds build-web/ (installing what it
# needs), then compares the node replay's traces with the Linux build's,
# checks that the published folder build-web/site holds the page and its
# licences only, runs the window-drawing unit tests on the page's canvas and
# runs the page in Chromium. Prints one line per test and a summary; exits
# non-zero when any failed.
# The Linux traces are made in linux-traces/ beside the native replay tool,
# once for this and the Windows comparison.
# Usage: tests/web/run.sh NATIVE_REPLAY
set -uo pipefail
native=$(realpath -e "$1") || { echo "web tests: FAIL: no native replay tool at $1" >&2; exit 1; }
cd "$(dirname "$0")/../.."
root=$PWD
out="$root/build-web"
traces="$(dirname "$native")/linux-traces"

VANTRELLE_WERROR=ON tools/build/build-web.sh "$out" || { echo "web tests: FAIL: the web build failed" >&2; exit 1; }

# playwright-core as pinned, installed inside the build tree.
modules="$out/test-node"
if ! cmp -s tests/web/package-lock.json "$modules/package-lock.json" ||
   [ ! -d "$modules/node_modules/playwright-core" ]; then
    mkdir -p "$modules"
    cp tests/web/package.json tests/web/package-lock.json "$modules/"
    # npm's cache outside the clone: the next clone installs the same pins from it.
    (cd "$modules" && npm ci --cache "${XDG_CACHE_HOME:-$HOME/.cache}/vantrelle/npm" --prefer-offline \
        --no-audit --no-fund --loglevel=error) ||
        { echo "web tests: FAIL: npm ci failed" >&2; exit 1; }
fi
export NODE_PATH="$modules/node_modules"

passed=()
failed=()
run() {
    local name=$1
    shift
    local started=$SECONDS
    if "$@"; then
        passed+=("$name ($((SECONDS - started)) s)")
    else
        failed+=("$name")
    fi
}
same_traces() {
    tests/support/linux_traces.sh "$native" "$root" "$traces" 50 &&
        tests/web/compare_traces.sh "$traces" "$out" "$root"
}
run traces same_traces
run site tests/web/site.sh "$out/site" "$root"
run playthrough node tests/web/playthrough_test.js "$out/site" "$root"
run window node tests/web/window_test.js "$out/site"
run drawing tests/web/drawing.sh "$out"
run touch node tests/web/touch_test.js "$out/site" "$root"
run no-middle node tests/web/no_middle_test.js "$out/site"
run two-tabs node tests/web/two_tabs_test.js "$out/site"
run english node tests/web/english_test.js "$out/site" "$root"
# The world table's page against a running server, when one was built.
server="$(dirname "$native")/server/vantrelle-server"
if [ -x "$server" ]; then
    run world node tests/web/world_test.js "$out/site" "$server" "$root"
else
    failed+=("world (no vantrelle-server beside $native)")
fi

echo "web tests: ${#passed[@]} passed: ${passed[*]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "web tests: FAIL: ${failed[*]}" >&2
    exit 1
fi

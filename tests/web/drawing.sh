#!/usr/bin/env bash
# The window-drawing unit tests on the page's canvas: builds them in the
# browser build's object folder (after tools/build/build-web.sh), puts them
# in a page of their own with the game's font and runs them in Chromium.
# Usage: tests/web/drawing.sh WEB_BUILD_DIR   (NODE_PATH finds playwright-core)
set -euo pipefail
out=$(realpath -e "$1")
cd "$(dirname "$0")/../.."
# gtest is built from Debian's sources, as the Windows tests' is.
dpkg-query -W -f='${Status}' googletest 2>/dev/null | grep -q "install ok installed" || {
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        googletest
}
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# Configured again: the folder may predate the tests' target.
cmake "$out/obj" >/dev/null
cmake --build "$out/obj" --target vantrelle-window-tests -j2 >/dev/null ||
    { echo "drawing: FAIL: the tests did not build" >&2; exit 1; }
page="$out/drawing-test"
mkdir -p "$page"
cp tests/web/drawing.html "$page/drawing.html"
cp "$out/obj/vantrelle-window-tests.js" "$out/obj/vantrelle-window-tests.wasm" "$page/"
cp "$out/site/vantrelle-gothic.woff2" "$page/"
node tests/web/drawing_test.js "$page"

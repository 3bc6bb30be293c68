#!/bin/bash
# The unit tests built for Windows, run under wine on a private X server
# (the window drawing tests make a real Win32 window).
# Usage: unit_tests.sh BUILD_WINDOWS SOURCE_DIR
set -u
build_windows=$(realpath -e "$1") || { echo "unit_tests: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"

[ -f "$build_windows/vantrelle_tests.exe" ] || fail "no vantrelle_tests.exe in $build_windows"
make_wine_prefix
start_xvfb
# The tests find fonts/ beside the executable and write in their own scratch
# folders.
(cd "$build_windows" && wine vantrelle_tests.exe --gtest_brief=1) || fail "unit tests failed under wine"
# Lets wine's own processes leave before the X server goes.
wineserver -w
echo "$e2e_name: ok"

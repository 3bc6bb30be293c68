#!/bin/bash
# The Windows build and its tests: cross-builds with tools/build/build-windows.sh,
# then runs under wine the unit tests, the trace comparison with the Linux
# replay tool, the options, the game played through, in English, today's
# battle, display scaling, the
# damaged-pictures run and the installer in a fresh prefix. The Linux traces
# are made in linux-traces/ of the Linux build, once for this and the
# browser's comparison.
# Usage: run.sh LINUX_BUILD_FOLDER   (the folder holding vantrelle-replay)
set -u
cd "$(dirname "$0")/../.."
source_dir=$PWD
linux_build=$(realpath -e "$1") || { echo "windows: no Linux build at $1" >&2; exit 1; }
build_windows="$source_dir/build-windows"

results=()
failed=0
step() {
    local name=$1 started=$SECONDS
    shift
    if "$@"; then
        results+=("ok    $name ($((SECONDS - started)) s)")
    else
        results+=("FAIL  $name ($((SECONDS - started)) s)")
        failed=1
    fi
}

step "Windows build" tools/build/build-windows.sh --tests
if [ "$failed" = 0 ]; then
    step "unit tests under wine" bash tests/windows/unit_tests.sh "$build_windows" "$source_dir"
    step "Linux traces" tests/support/linux_traces.sh "$linux_build/vantrelle-replay" "$source_dir" \
        "$linux_build/linux-traces" 50
    step "traces: Windows = Linux" tests/windows/compare_traces.sh "$linux_build/linux-traces" \
        "$build_windows/vantrelle-replay.exe" "$source_dir"
    step "licences in the zip" bash tests/windows/zip_licences.sh "$build_windows" "$source_dir"
    step "options under wine" env VANTRELLE_LINUX_GAME="$linux_build/vantrelle" \
        bash tests/windows/options.sh "$build_windows" "$source_dir"
    step "game under wine" bash tests/windows/e2e_game.sh "$build_windows" "$source_dir"
    step "English under wine" bash tests/windows/e2e_english.sh "$build_windows" "$source_dir" \
        "$linux_build/vantrelle-replay"
    step "daily battle under wine" bash tests/windows/e2e_daily.sh "$build_windows" "$source_dir" \
        "$linux_build/vantrelle-replay"
    step "display scaling under wine" bash tests/windows/e2e_scaling.sh "$build_windows" "$source_dir"
    step "damaged pictures under wine" bash tests/windows/e2e_bad_media.sh "$build_windows" "$source_dir"
    step "installer in a fresh prefix" bash tests/windows/e2e_installer.sh "$build_windows" "$source_dir"
fi
echo "---- Windows tests ----"
printf '%s\n' "${results[@]}"
exit "$failed"

#!/usr/bin/env bash
# CPU cost of a paced battle frame: the Linux game and the Windows game under
# wine, in the same run, each drawing the crowded battle frame of the pace
# probes for 600 frames on a private Xvfb. Prints both probes' figures and
# the ratio of their CPU shares. A benchmark, not a test: nothing fails on
# the figures.
# Usage: tools/bench-windows-cpu.sh [LINUX_BUILD] [FRAMES]
#   LINUX_BUILD holds vantrelle-pace-probe (build-test by default); the
#   Windows probe comes from build-windows (tools/build/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_probe=$(realpath -e "${1:-build-test}/vantrelle-pace-probe")
frames=${2:-600}
build_windows=$PWD/build-windows
windows_probe="$build_windows/vantrelle-pace-probe.exe"
[ -f "$windows_probe" ] || { echo "no $windows_probe: run tools/build/build-windows.sh" >&2; exit 1; }

export WINEPREFIX="${VANTRELLE_WINEPREFIX:-$build_windows/wine}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
wineserver -w
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <"$work/displayfd"
export DISPLAY=":$number"

# The probes read Media/ (and, on Windows, fonts/) from the working folder.
cp -r build-windows/package/vantrelle "$work/game"
cp "$windows_probe" "$work/game/"
echo "== Linux game (SDL2), $frames battle frames"
(cd "$work/game" && "$linux_probe" "$frames") | grep -E '^(frames|interval|cpu)'
echo "== Windows game under wine, $frames battle frames"
(cd "$work/game" && wine vantrelle-pace-probe.exe "$frames" battle) | tr -d '\r' | tee "$work/windows.txt"
echo "== Linux game (SDL2) again, after"
(cd "$work/game" && "$linux_probe" "$frames") | grep -E '^(frames|interval|cpu)' | tee "$work/linux.txt"
wineserver -w
linux=$(sed -n 's/.*= \([0-9.]*\)% of one core/\1/p' "$work/linux.txt")
windows=$(sed -n 's/.*= \([0-9.]*\)% of one core/\1/p' "$work/windows.txt")
awk -v l="$linux" -v w="$windows" 'BEGIN { printf "CPU share: Windows under wine %.1f%%, Linux %.1f%%: %.2f times\n", w, l, w / l }'

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from this folder
# (it reads Media/Graphic and keeps score.dat here).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh play
# The compiler's lines are kept for when the build fails.
log=$(mktemp "${TMPDIR:-/tmp}/vantrelle-build.XXXXXX")
trap 'rm -f "$log"' EXIT
echo "Building the game"
if ! { cmake -S . -B build -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF &&
       cmake --build build -j"$(nproc)" --target vantrelle; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "The build failed (its output above)." >&2
  exit 1
fi
rm -f "$log"
echo "Starting the game"
exec ./build/vantrelle

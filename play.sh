#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from this folder
# (it reads Media/Graphic and keeps score.dat here).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh play
cmake -S . -B build -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target vantrelle
exec ./build/vantrelle

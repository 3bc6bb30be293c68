#!/usr/bin/env bash
# The one clang build the reliability checks share, in build-san: everything
# (game, tests, replay tool, the world server and the libFuzzer targets in
# fuzz/) under
# AddressSanitizer and UndefinedBehaviorSanitizer, with libFuzzer's coverage
# in every object so the fuzz targets see into the game, warnings as errors,
# and the compile commands clang-tidy reads. A second call only rebuilds
# what changed.
#   tools/check/clang_build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
CC=clang-14 CXX=clang++-14 cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVANTRELLE_WERROR=ON -DVANTRELLE_FUZZ=ON -DVANTRELLE_SERVER=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build-san -j"$(nproc)" "${targets[@]}"

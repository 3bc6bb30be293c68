#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) and cppcheck on our own code, both to be
# clean. clang-tidy reads the compile commands of build-san (tools/sanitize.sh)
# and, for fuzz/, of build-fuzz (tools/fuzz.sh); run those first.
set -euo pipefail
cd "$(dirname "$0")/.."
for db in build-san build-fuzz; do
    [ -f "$db/compile_commands.json" ] || { echo "static_checks: no $db/compile_commands.json" >&2; exit 1; }
done

sources=(app/*.cpp engine/*.cpp play/*.cpp scores/*.cpp platform/*.cpp tools/replay/*.cpp
         tools/*.cpp bench/*.cpp)
run-clang-tidy-14 -quiet -j "$(nproc)" -p build-san "${sources[@]/#/$PWD/}" >build-san/clang-tidy.log 2>&1 ||
    { grep -E 'error:|warning:' -A3 build-san/clang-tidy.log >&2; echo "static_checks: clang-tidy found faults" >&2; exit 1; }
run-clang-tidy-14 -quiet -j "$(nproc)" -p build-fuzz "$PWD/fuzz/" >build-fuzz/clang-tidy.log 2>&1 ||
    { grep -E 'error:|warning:' -A3 build-fuzz/clang-tidy.log >&2; echo "static_checks: clang-tidy found faults in fuzz/" >&2; exit 1; }
echo "clang-tidy: clean"

# Its style class mostly asks for std algorithms over plain loops; our style
# prefers the loops.
cppcheck --std=c++20 --language=c++ --enable=warning,performance,portability --inline-suppr \
    --error-exitcode=1 --quiet -I . app engine play scores platform tools/replay \
    tools/pace_probe.cpp fuzz bench server
echo "cppcheck: clean"

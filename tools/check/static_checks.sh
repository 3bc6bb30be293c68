#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) and cppcheck on our own code, both to be
# clean. clang-tidy reads the compile commands of the clang build
# (tools/check/clang_build.sh, which fuzz/ is part of); run that first.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f build-san/compile_commands.json ] ||
    { echo "static_checks: no build-san/compile_commands.json; run tools/check/clang_build.sh" >&2; exit 1; }

sources=(app/*.cpp engine/*.cpp play/*.cpp scores/*.cpp platform/*.cpp platform/*/*.cpp tools/replay/*.cpp
         tools/*.cpp bench/*.cpp fuzz/*.cpp server/*.cpp)
# A translation unit found clean before, unchanged to the last header, is not
# checked again (tools/check/tidy_cached.py).
/usr/bin/python3 tools/check/tidy_cached.py build-san "${sources[@]}" ||
    { echo "static_checks: clang-tidy found faults" >&2; exit 1; }
echo "clang-tidy: clean"

# Its style class mostly asks for std algorithms over plain loops; our style
# prefers the loops.
cppcheck --std=c++20 --language=c++ --enable=warning,performance,portability --inline-suppr \
    --error-exitcode=1 --quiet -I . app engine play scores platform tools/replay \
    tools/pace_probe.cpp fuzz bench server
echo "cppcheck: clean"

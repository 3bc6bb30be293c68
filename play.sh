#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from this folder
# (it reads Media/Graphic and keeps score.dat here). Arguments go to the game
# (./play.sh --help lists them); --help and --version answer from an
# existing build without building.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")"
game=./build/vantrelle
if [ -x "$game" ]; then
    for arg in "$@"; do
        case $arg in --help|--version) exec "$game" "$@" ;; esac
    done
fi
# The game runs from this folder: a FILE given relative to the caller's
# folder is made absolute first.
args=()
expects_file=false
for arg in "$@"; do
    if [ "$expects_file" = true ] && [ -n "$arg" ] && [ "${arg#/}" = "$arg" ]; then
        arg="$here/$arg"
    fi
    expects_file=false
    case $arg in
        --record|--watch) expects_file=true ;;
        --record=?*|--watch=?*)
            value=${arg#*=}
            [ "${value#/}" = "$value" ] && arg="${arg%%=*}=$here/$value" ;;
    esac
    args+=("$arg")
done
tools/build/deps.sh play
# The compiler's lines are kept for when the build fails.
log=$(mktemp "${TMPDIR:-/tmp}/vantrelle-build.XXXXXX")
trap 'rm -f "$log"' EXIT
echo "Building the game and its replay tool"
if ! { cmake -S . -B build -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF &&
       cmake --build build -j"$(nproc)" --target vantrelle vantrelle-replay; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "The build failed (its output above)." >&2
    exit 1
fi
rm -f "$log"
echo "Starting the game"
exec "$game" "${args[@]}"

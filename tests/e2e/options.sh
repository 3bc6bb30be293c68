#!/bin/bash
# The command line of the real binary: --help and --version answer on stdout
# and exit 0 without a window; a bad line says why in one line, then the
# usage, on stderr and exits 2. No display is given, so any attempt to open a
# window would fail with 255 instead.
# Usage: options.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
mkdir "$e2e_work/run"
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# $1 expected status, $2 a grep pattern for the first line of the stream
# named $3 (the other stays empty), then the arguments.
expect() {
    local status=$1 first=$2 stream=$3
    shift 3
    (cd "$e2e_work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        timeout 10 "$game" "$@" >"$e2e_work/stdout" 2>"$e2e_work/stderr")
    local got=$? quiet=stdout
    [ "$stream" = stdout ] && quiet=stderr
    [ "$got" = "$status" ] || fail "vantrelle $*: status $got, not $status"
    head -n 1 "$e2e_work/$stream" | grep -Eq -- "$first" ||
        fail "vantrelle $*: $stream begins '$(head -n 1 "$e2e_work/$stream")', not /$first/"
    [ -s "$e2e_work/$quiet" ] && fail "vantrelle $*: wrote to $quiet: $(head -c 200 "$e2e_work/$quiet")"
    if [ "$stream" = stderr ]; then
        sed -n 2p "$e2e_work/stderr" | grep -q '^Usage: vantrelle' || fail "vantrelle $*: no usage after the reason"
    fi
    [ -z "$(ls -A "$e2e_work/run")" ] || fail "vantrelle $*: wrote in the working folder"
    return 0
}

expect 0 '^Usage: vantrelle' stdout --help
grep -q -- '--scale N' "$e2e_work/stdout" && grep -q -- '--fullscreen' "$e2e_work/stdout" ||
    fail "--help does not list --scale N and --fullscreen"
grep -q -- '--language LANG .*ja or en' "$e2e_work/stdout" || fail "--help does not list --language LANG with ja or en"
expect 0 "^vantrelle $version\$" stdout --version
expect 2 "^vantrelle: --language needs ja or en, not 'fr'\$" stderr --language fr
expect 2 "^vantrelle: --language needs ja or en\$" stderr --language
expect 2 "^vantrelle: --scale needs a whole number from 1 to 4, not '5'\$" stderr --scale 5
expect 2 "^vantrelle: --scale needs a whole number from 1 to 4\$" stderr --scale
expect 2 "^vantrelle: unknown option '--sound'\$" stderr --sound
expect 2 "^vantrelle: unexpected argument 'extra'\$" stderr --fullscreen extra
# A good line goes on to start the game, which finds no display here.
(cd "$e2e_work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    timeout 10 "$game" --scale 2 --fullscreen >"$e2e_work/stdout" 2>"$e2e_work/stderr")
status=$?
[ "$status" = 255 ] && grep -q '^vantrelle: cannot start: ' "$e2e_work/stderr" ||
    fail "--scale 2 --fullscreen without a display: status $status, $(cat "$e2e_work/stderr")"
# A test clock asked for wrongly is refused before any display is tried, in one line.
for setting in "VANTRELLE_PACE=fast" "VANTRELLE_PACE=0" "VANTRELLE_SHOTS=120" "VANTRELLE_SHOTS=1:a.png,1:b.png"; do
    (cd "$e2e_work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$setting" \
        timeout 10 "$game" >"$e2e_work/stdout" 2>"$e2e_work/stderr")
    status=$?
    [ "$status" = 255 ] && [ "$(wc -l <"$e2e_work/stderr")" = 1 ] &&
        grep -Eq "^vantrelle: cannot start: ${setting%%=*} (is|has|names) " "$e2e_work/stderr" ||
        fail "$setting: status $status, $(cat "$e2e_work/stderr")"
done
echo "$e2e_name: ok"
exit 0

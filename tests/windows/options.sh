#!/bin/bash
# The Windows game's command line under wine: the Linux options from the same
# table, with the same exit statuses and messages, printed where there is a
# console (here: redirected) and shown in a box where there is none (started
# as Explorer would, through `start`); a start that fails. Also a recorded
# game watched and recorded again, byte for byte.
# Usage: options.sh BUILD_WINDOWS SOURCE_DIR
set -u
build_windows=$(realpath -e "$1") || { echo "options: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"

need wine xdotool
[ -f "$build_windows/package/vantrelle/vantrelle.exe" ] || fail "no packed game in $build_windows/package"
# A copy: the game keeps score.dat beside itself.
cp -r "$build_windows/package/vantrelle" "$e2e_work/game"
game="$e2e_work/game/vantrelle.exe"
make_wine_prefix
# Arguments reach the game in UTF-8 only when wine reads them so.
export LC_ALL=C.UTF-8

mkdir -p "$e2e_work/folder"
printf '0 400 300 5\n' >"$e2e_work/script.txt"
printf '# vantrelle-recording 2 seed 5\n0 400 300 5\n' >"$e2e_work/future.rec"

# arguments | status | stream | what that stream must hold (a fixed string)
cases=(
    "--help|0|stdout|  --scale N        window N times as large"
    "--version|0|stdout|vantrelle 1.0.0"
    "--scale=4 --fullscreen --help|0|stdout|  --watch FILE     watch the recorded session"
    "--scale 5|2|stderr|vantrelle: --scale needs a whole number from 1 to 4, not '5'"
    "--scale 0|2|stderr|vantrelle: --scale needs a whole number from 1 to 4, not '0'"
    "--scale|2|stderr|vantrelle: --scale needs a whole number from 1 to 4"
    "--help=yes|2|stderr|vantrelle: --help takes no value"
    "--bogus|2|stderr|vantrelle: unknown option '--bogus'"
    "--größe|2|stderr|vantrelle: unknown option '--größe'"
    "stray|2|stderr|vantrelle: unexpected argument 'stray'"
    "--watch $e2e_work/none.rec|2|stderr|vantrelle: $e2e_work/none.rec: "
    "--watch $e2e_work/script.txt|2|stderr|line 1: not a recorded game"
    "--watch $e2e_work/future.rec|2|stderr|vantrelle: $e2e_work/future.rec: "
    "--record $e2e_work/folder|2|stderr|vantrelle: cannot record to $e2e_work/folder: "
)
for case in "${cases[@]}"; do
    IFS='|' read -r arguments status stream expected <<<"$case"
    read -ra words <<<"$arguments"
    wine "$game" "${words[@]}" >"$e2e_work/stdout" 2>"$e2e_work/stderr" </dev/null
    got=$?
    [ "$got" = "$status" ] || fail "'$arguments': exit status $got, not $status"
    grep -qF -- "$expected" "$e2e_work/$stream" ||
        fail "'$arguments': $stream lacks '$expected': $(head -c 400 "$e2e_work/$stream")"
    # A refusal also shows the usage, as on Linux; a good line prints nothing on stderr.
    if [ "$status" = 0 ]; then
        [ -s "$e2e_work/stderr" ] && fail "'$arguments': wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
    fi
done
# A recording never takes the place of the scores, named from anywhere: the
# unzipped game keeps them beside itself, not in the folder it was started in.
printf 'scores' >"$e2e_work/game/score.dat"
for target in "$e2e_work/game/score.dat" "game/score.dat"; do
    (cd "$e2e_work" && wine "$game" --record "$target" >"$e2e_work/stdout" 2>"$e2e_work/stderr" </dev/null)
    got=$?
    [ "$got" = 2 ] || fail "--record $target onto score.dat: exit status $got, not 2"
    grep -qF "vantrelle: cannot record to $target: it is the same file as" "$e2e_work/stderr" ||
        fail "--record $target onto score.dat: stderr does not say why: $(head -c 300 "$e2e_work/stderr")"
    [ "$(cat "$e2e_work/game/score.dat")" = scores ] || fail "--record $target changed score.dat"
done
rm "$e2e_work/game/score.dat"
# No display to open a window on: the start fails as on Linux, with status
# 255 and why (the box it also tries has nowhere to show).
DISPLAY= wine "$game" >"$e2e_work/stdout" 2>"$e2e_work/stderr" </dev/null
got=$?
[ "$got" = 255 ] || fail "with no display: exit status $got, not 255"
grep -q '^vantrelle: cannot start: cannot open the window' "$e2e_work/stderr" ||
    fail "with no display: stderr does not say why: $(head -c 300 "$e2e_work/stderr")"
# The same usage as the Linux game's own table gives.
if [ -x "${VANTRELLE_LINUX_GAME:-}" ]; then
    wine "$game" --help 2>/dev/null | tr -d '\r' >"$e2e_work/windows-help"
    "$VANTRELLE_LINUX_GAME" --help >"$e2e_work/linux-help"
    cmp -s "$e2e_work/windows-help" "$e2e_work/linux-help" ||
        fail "--help differs from the Linux game's: $(diff "$e2e_work/linux-help" "$e2e_work/windows-help" | head -5)"
fi

# The session above may have had no display; windows need a fresh one.
wineserver -w
start_xvfb
# Started as from Explorer: no console, so the text comes in a box, titled
# by what it is; closing it ends the game with the same status.
box_case() {
    local title=$1 status=$2
    shift 2
    wine start /wait /unix "$game" "$@" >/dev/null 2>&1 </dev/null &
    e2e_game_pid=$!
    local box
    box=$(timeout 30 xdotool search --sync --name "^$title\$" | head -n 1)
    [ -n "$box" ] || fail "'$*' without a console: no box titled '$title'"
    kill -0 "$e2e_game_pid" 2>/dev/null || fail "'$*': ended before its box was closed"
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$box" || fail "'$*': could not close the box"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = "$status" ] || fail "'$*' without a console: exit status $e2e_status, not $status"
}
box_case "Vantrelle help" 0 --help
box_case "Vantrelle version" 0 --version
box_case "Vantrelle: bad command line" 2 --scale 9

# A recorded game watched while recording: the new file is the old one.
{
    echo "# vantrelle-recording 1 seed 104"
    echo "0 400 300 30"
    echo "0 60 250 10"
    echo "1 60 250 5"
    echo "0 60 250 40"
} >"$e2e_work/watched.rec"
(cd "$e2e_work" && exec wine "$game" --watch watched.rec --record again.rec \
    >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
wait_for_exit "$e2e_game_pid" 60
e2e_game_pid=""
[ "$e2e_status" = 0 ] || fail "--watch --record: exit status $e2e_status: $(head -c 300 "$e2e_work/stderr")"
cmp -s "$e2e_work/watched.rec" "$e2e_work/again.rec" ||
    fail "the recording of a watched game differs: $(diff "$e2e_work/watched.rec" "$e2e_work/again.rec" | head -5)"
wineserver -w
echo "$e2e_name: ok"

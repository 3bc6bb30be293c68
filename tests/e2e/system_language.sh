#!/bin/bash
# The language the real game starts in with the system's locale variables:
# each run is recorded, and the recording's header names the language played
# in (none: the default, Japanese). --language wins over the system, and a
# watched recording keeps its own language whatever the system says.
# Usage: system_language.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need xdotool
start_xvfb
mkdir "$e2e_work/run"
ln -s "$source_dir/Media" "$e2e_work/run/Media"
# A short recording in the default language: watched, it ends by itself.
printf '# vantrelle-recording 1 seed 104\n0 400 300 30\n' >"$e2e_work/japanese.rec"

# The locale variables (the others unset) | arguments | what the header ends with
cases=(
    "LANG=en_US.UTF-8||seed [0-9]+ language en"
    "LANG=C||seed [0-9]+"
    "LANG=C.UTF-8||seed [0-9]+"
    "LANG=POSIX LANGUAGE=en||seed [0-9]+"
    "LANG=fr_FR.UTF-8||seed [0-9]+"
    "LANG=fr_FR.UTF-8 LANGUAGE=de:en_GB||seed [0-9]+ language en"
    "LANG=en_US.UTF-8 LC_ALL=ja_JP.UTF-8||seed [0-9]+"
    "LANG=en_US.UTF-8|--language ja|seed [0-9]+"
    "LANG=C|--language en|seed [0-9]+ language en"
    "LANG=en_US.UTF-8|--daily|seed [0-9]+ language en"
    "LANG=en_US.UTF-8|--watch $e2e_work/japanese.rec|seed 104"
)
n=0
for case in "${cases[@]}"; do
    IFS='|' read -r settings arguments expected <<<"$case"
    read -ra variables <<<"$settings"
    read -ra words <<<"$arguments"
    n=$((n + 1))
    recording="$e2e_work/$n.rec"
    (cd "$e2e_work/run" && exec env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "${variables[@]}" \
        XDG_DATA_HOME="$e2e_work/data" "$game" "${words[@]}" --record "$recording" \
        >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    # The header is written once the window is up; a watched game then ends
    # by itself, any other is closed.
    for ((i = 0; i < 200; ++i)); do
        [ -s "$recording" ] && break
        kill -0 "$e2e_game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$e2e_game_pid" 2>/dev/null && [[ $arguments != --watch* ]]; then
        window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
        [ -n "$window" ] || fail "$settings $arguments: no window"
        /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" ||
            fail "$settings $arguments: could not close the window"
    fi
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = 0 ] || fail "$settings $arguments: status $e2e_status: $(head -c 300 "$e2e_work/stderr")"
    [ -s "$e2e_work/stderr" ] && fail "$settings $arguments: wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
    header=$(head -n 1 "$recording" 2>/dev/null)
    [[ $header =~ ^#\ vantrelle-recording\ [0-9]+\ $expected$ ]] ||
        fail "$settings $arguments: the recording begins '$header', not /$expected\$/"
    echo "$e2e_name: $settings $arguments: ${header#* seed }"
done
echo "$e2e_name: ok"
exit 0

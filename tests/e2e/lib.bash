# Shared by the end-to-end scripts: a private Xvfb, failing loudly, cleaning up.
# Sourced, not run (ctest runs only *.sh).

e2e_name=$(basename "$0" .sh)
# The game starts in the language the locale variables name: every test sees
# the default one, Japanese, unless it asks for another, whatever the
# developer's own machine is set to. C.UTF-8 rather than C: the tools the
# tests run (col, grep) must still read UTF-8.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
e2e_work=$(mktemp -d "/tmp/vantrelle-e2e-$e2e_name.XXXXXX")
e2e_xvfb_pid=""
e2e_game_pid=""

fail() {
    echo "$e2e_name: FAIL: $*" >&2
    exit 1
}

e2e_cleanup() {
    if [ -n "$e2e_game_pid" ] && kill -0 "$e2e_game_pid" 2>/dev/null; then
        kill "$e2e_game_pid" 2>/dev/null
        wait "$e2e_game_pid" 2>/dev/null
    fi
    if [ -n "$e2e_xvfb_pid" ]; then
        kill "$e2e_xvfb_pid" 2>/dev/null
        wait "$e2e_xvfb_pid" 2>/dev/null
    fi
    rm -rf "$e2e_work"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
    done
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY; $1,
# when given, is the screen as WIDTHxHEIGHTxDEPTH.
# -noreset: otherwise the server resets whenever its last client leaves and
# the pointer jumps back between xdotool calls.
start_xvfb() {
    local screen=${1:-1024x768x24}
    need Xvfb
    local fifo="$e2e_work/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp \
        3>"$fifo" >"$e2e_work/xvfb.log" 2>&1 &
    e2e_xvfb_pid=$!
    local number=""
    read -r -t 20 number <"$fifo" || true
    [ -n "$number" ] || fail "Xvfb did not start: $(cat "$e2e_work/xvfb.log")"
    export DISPLAY=":$number"
}

# Waits up to $2 seconds for process $1 to end; its status lands in
# e2e_status, or fails when it is still running.
wait_for_exit() {
    local pid=$1 seconds=$2 i
    for ((i = 0; i < seconds * 10; ++i)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "process $pid still running after ${seconds}s"
    wait "$pid"
    e2e_status=$?
}

# Closes window $2 of the running game as a window manager would, then expects
# status 0 and nothing printed, or only the one stderr line matching the
# pattern $3 when given; $1 names the case in failures.
close_game_quietly() {
    local what=$1 window=$2 expected=${3:-}
    kill -0 "$e2e_game_pid" 2>/dev/null || fail "$what: the game ended before it was closed"
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "$what: could not send WM_DELETE_WINDOW"
    wait_for_exit "$e2e_game_pid" 20
    e2e_game_pid=""
    [ "$e2e_status" = 0 ] || fail "$what: exit status $e2e_status after closing, not 0"
    [ -s "$e2e_work/stdout" ] && fail "$what: wrote to stdout: $(head -c 300 "$e2e_work/stdout")"
    if [ -n "$expected" ]; then
        [ "$(wc -l <"$e2e_work/stderr")" = 1 ] && grep -Eq "$expected" "$e2e_work/stderr" ||
            fail "$what: stderr is not the one line /$expected/: $(head -c 300 "$e2e_work/stderr")"
    else
        [ -s "$e2e_work/stderr" ] && fail "$what: wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
    fi
    return 0
}

# $1 as the game quotes a path in a command it shows: as it is when plain,
# else in single quotes.
shell_word() {
    if [[ $1 =~ ^[A-Za-z0-9/._-]+$ ]]; then
        printf '%s' "$1"
    else
        printf "'%s'" "${1//\'/\'\\\'\'}"
    fi
}

# VANTRELLE_SHOTS for english_screens.py's recording: the picture of the last
# frame each screen is held in, into $e2e_work/shots (made here).
english_shots() { # SOURCE_DIR
    local screen frame list=""
    mkdir -p "$e2e_work/shots"
    while read -r screen frame; do
        list+="${list:+,}$frame:$e2e_work/shots/$screen.png"
    done < <(/usr/bin/python3 "$1/tests/e2e/english_screens.py" frames)
    printf '%s' "$list"
}

# After a game watched english.rec with english_shots: each English screen
# is on the picture of its frame, not merely on some picture.
# VANTRELLE_KEEP_SHOTS names a folder to keep the shots in for a look.
check_english_shots() { # SOURCE_DIR
    local source_dir=$1 screen frame
    local screens="$source_dir/tests/e2e/english_screens.py"
    while read -r screen frame; do
        [ -s "$e2e_work/shots/$screen.png" ] ||
            fail "no picture of frame $frame (the $screen screen): $(head -c 300 "$e2e_work/stderr")"
        /usr/bin/python3 "$screens" check "$screen" "$e2e_work/shots/$screen.png" "$source_dir" \
            2>"$e2e_work/why" || fail "the $screen screen in English at frame $frame: $(cat "$e2e_work/why")"
        [ -n "${VANTRELLE_KEEP_SHOTS:-}" ] && cp "$e2e_work/shots/$screen.png" "$VANTRELLE_KEEP_SHOTS/"
        echo "$e2e_name: $screen ok at frame $frame"
    done < <(/usr/bin/python3 "$screens" frames)
}

# After a game watched english.rec: the watched game GAME_PID ends cleanly, and
# again.rec, recorded while it watched english.rec, names English and plays
# back through REPLAY to the same trace as english.rec (english.trace and
# again.trace are left in $e2e_work).
check_english_recorded_again() { # GAME_PID REPLAY SOURCE_DIR
    local pid=$1 replay=$2 source_dir=$3 header name
    wait_for_exit "$pid" 60
    e2e_game_pid=""
    [ "$e2e_status" = 0 ] || fail "the watched game ended with status $e2e_status: $(cat "$e2e_work/stderr")"
    [ -s "$e2e_work/stderr" ] && fail "the watched game wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
    header=$(head -n 1 "$e2e_work/again.rec")
    [ "$header" = "# vantrelle-recording 1 seed 11 language en" ] ||
        fail "the recording made in English begins '$header'"
    for name in english again; do
        mkdir "$e2e_work/replay-$name"
        ln -s "$source_dir/Media" "$e2e_work/replay-$name/Media"
        (cd "$e2e_work/replay-$name" && "$replay" --input "$e2e_work/$name.rec" --trace "$e2e_work/$name.trace") ||
            fail "the replay tool failed on $name.rec"
    done
    cmp -s "$e2e_work/english.trace" "$e2e_work/again.trace" ||
        fail "the recording made while watching replays to another game: $(diff "$e2e_work/english.trace" "$e2e_work/again.trace" | head -n 4)"
}

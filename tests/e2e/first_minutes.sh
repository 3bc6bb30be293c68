#!/bin/bash
# The first minutes of a new player, as a table: each case's exact message
# (one line that says what to do next) and exit status. The game started
# from the wrong folder, scores that cannot be kept, no Japanese font, no
# usable display, and play.sh handing its arguments to the game.
# Usage: first_minutes.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need cmake xdotool fc-list
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# The installed game, for the cases that need one.
prefix="$e2e_work/prefix"
cmake --install "$(dirname "$game")" --prefix "$prefix" >"$e2e_work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$e2e_work/install.log")"
# A folder with the pictures, for the build tree's game.
mkdir "$e2e_work/with pictures"
ln -s "$source_dir/Media" "$e2e_work/with pictures/Media"
# A font configuration with one Latin face only.
latin=$(fc-list -f '%{file}\n' :lang=en | grep -vi -e ipa -e cjk -e japanese | grep -i -e '\.ttf$' -e '\.otf$' | head -n 1)
[ -f "$latin" ] || fail "no Latin font to test with"
mkdir "$e2e_work/latin"
cp "$latin" "$e2e_work/latin/"
cat >"$e2e_work/latin.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$e2e_work/latin</dir><cachedir>$e2e_work/fc-cache</cachedir></fontconfig>
CONF
echo "scores" >"$e2e_work/a file"
mkdir "$e2e_work/elsewhere" "$e2e_work/empty" "$e2e_work/no wayland"

# Where the build tree's game says to start from.
build_folder=$(dirname "$game")
sources=$(dirname "$build_folder")
install_hint='install it (README.md, "Install") to start it from anywhere'
if [ -d "$sources/Media/Graphic" ]; then
    start_from="start the game from $sources (cd $(shell_word "$sources") && ./$(shell_word "$(basename "$build_folder")/vantrelle")), or $install_hint"
else
    start_from="start the game from the folder that holds Media/Graphic, or $install_hint"
fi
no_scores="so the high scores will not be kept this session"

# Windowed cases: the game opens its window with the one line on stderr, and
# closing it ends with 0. NAME | FOLDER | COMMAND | EXPECTED LINE, then env.
windowed() {
    local what=$1 folder=$2 command=$3 expected=$4
    shift 4
    (cd "$folder" && exec env "$@" "$command" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$what: no window; $(head -c 300 "$e2e_work/stderr")"
    sleep 1
    close_game_quietly "$what" "$window" "^$(printf '%s' "$expected" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
    [ "$(cat "$e2e_work/stderr")" = "$expected" ] ||
        fail "$what: said '$(cat "$e2e_work/stderr")', not '$expected'"
}

# Cases that end at once: NAME | STATUS | FOLDER | STDERR PATTERN (its first
# line, whole, as an extended regex; empty: nothing on stderr) | command and
# arguments, after env assignments.
at_once() {
    local what=$1 status=$2 folder=$3 pattern=$4
    shift 4
    (cd "$folder" && exec timeout 30 env "$@" >"$e2e_work/stdout" 2>"$e2e_work/stderr")
    local got=$?
    [ "$got" = "$status" ] || fail "$what: status $got, not $status; $(head -c 300 "$e2e_work/stderr")"
    if [ -z "$pattern" ]; then
        [ -s "$e2e_work/stderr" ] && fail "$what: wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
        return 0
    fi
    head -n 1 "$e2e_work/stderr" | grep -Eqx -- "$pattern" ||
        fail "$what: said '$(head -n 1 "$e2e_work/stderr")', not /$pattern/"
}

start_xvfb
windowed "build tree started elsewhere" "$e2e_work/elsewhere" "$game" \
    "vantrelle: the pictures were not found in $e2e_work/elsewhere/Media/Graphic/; $start_from"
windowed "no Japanese font" "$e2e_work/with pictures" "$game" \
    "vantrelle: no installed font draws Japanese, so the game's texts will not show; install the IPAGothic font (Debian: apt-get install fonts-ipafont-gothic)" \
    FONTCONFIG_FILE="$e2e_work/latin.conf"
windowed "XDG_DATA_HOME is a file" "$e2e_work/empty" "$prefix/bin/vantrelle" \
    "vantrelle: cannot make the folder for the high scores, $e2e_work/a file/vantrelle: Not a directory, $no_scores; point XDG_DATA_HOME at a folder you can write to" \
    XDG_DATA_HOME="$e2e_work/a file" HOME="$e2e_work/empty"
[ "$(cat "$e2e_work/a file")" = scores ] || fail "XDG_DATA_HOME is a file: the file changed"
[ -z "$(ls -A "$e2e_work/empty")" ] || fail "XDG_DATA_HOME is a file: wrote $(ls -A "$e2e_work/empty")"
windowed "HOME is a file" "$e2e_work/empty" "$prefix/bin/vantrelle" \
    "vantrelle: cannot make the folder for the high scores, $e2e_work/a file/.local/share/vantrelle: Not a directory, $no_scores; point HOME at a folder you can write to" \
    -u XDG_DATA_HOME HOME="$e2e_work/a file"

# No display the game can use: it names the one it tried and the variables.
at_once "Wayland only" 255 "$e2e_work/elsewhere" \
    "vantrelle: cannot start: cannot open the Wayland display wayland-test \(WAYLAND_DISPLAY; DISPLAY is not set\): [^;]+; set DISPLAY to an X server, such as the desktop's Xwayland, and start it again" \
    -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=wayland-test XDG_RUNTIME_DIR="$e2e_work/no wayland" "$game"
at_once "no display" 255 "$e2e_work/elsewhere" \
    "vantrelle: cannot start: no display to open a window on \(DISPLAY and WAYLAND_DISPLAY are not set\); start it from a desktop session or set DISPLAY" \
    -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game"
at_once "X display not answering" 255 "$e2e_work/elsewhere" \
    "vantrelle: cannot start: cannot open the X display :4095 \(DISPLAY\): [^;]+; check that DISPLAY names a running X server you may use" \
    -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4095 "$game"

# play.sh in a copy of the tree whose build exists: --help and --version
# answer without building; anything else builds the game and the replay
# tool (a stand-in cmake notes what it was asked), then the game gets the
# arguments, a FILE relative to the caller's folder made absolute.
tree="$e2e_work/tree"
mkdir -p "$tree/tools/build" "$tree/build" "$e2e_work/bin"
cp "$source_dir/play.sh" "$tree/"
printf '#!/bin/sh\nexit 0\n' >"$tree/tools/build/deps.sh"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$e2e_work/cmake.calls" >"$e2e_work/bin/cmake"
chmod +x "$tree/tools/build/deps.sh" "$e2e_work/bin/cmake"
ln -s "$game" "$tree/build/vantrelle"
path="$e2e_work/bin:$PATH"
at_once "play.sh --help" 0 "$e2e_work/elsewhere" "" PATH="$path" "$tree/play.sh" --help
head -n 1 "$e2e_work/stdout" | grep -q '^Usage: vantrelle' || fail "play.sh --help: $(head -n 1 "$e2e_work/stdout")"
at_once "play.sh --version" 0 "$e2e_work/elsewhere" "" PATH="$path" "$tree/play.sh" --scale 2 --version
[ "$(cat "$e2e_work/stdout")" = "vantrelle $version" ] || fail "play.sh --version: $(cat "$e2e_work/stdout")"
[ -e "$e2e_work/cmake.calls" ] && fail "play.sh --help or --version built: $(cat "$e2e_work/cmake.calls")"
at_once "play.sh --scale 5" 2 "$e2e_work/elsewhere" \
    "vantrelle: --scale needs a whole number from 1 to 4, not '5'" PATH="$path" "$tree/play.sh" --scale 5
grep -q -- '--build build .*--target vantrelle vantrelle-replay' "$e2e_work/cmake.calls" ||
    fail "play.sh does not build the game and the replay tool: $(cat "$e2e_work/cmake.calls")"
at_once "play.sh --watch, relative" 2 "$e2e_work/elsewhere" \
    "vantrelle: $e2e_work/elsewhere/missing\.rec: .*" PATH="$path" "$tree/play.sh" --watch missing.rec
at_once "play.sh --watch=, relative" 2 "$e2e_work/elsewhere" \
    "vantrelle: $e2e_work/elsewhere/gone\.rec: .*" PATH="$path" "$tree/play.sh" --watch=gone.rec
echo "$e2e_name: ok"
exit 0

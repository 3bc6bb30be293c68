#!/bin/bash
# Today's battle on Windows under wine: `--daily` records the session by
# itself into daily\ of the game's data folder (beside the unzipped game;
# %APPDATA%\Vantrelle\ when installed), starting from the same seed as the
# Linux game's for that day; says where, on the console or in a box; and a
# second session never writes over the first. The recording names the
# language played in: Windows' display language, English under wine's C
# locale, Japanese under a Japanese one.
# Usage: e2e_daily.sh BUILD_WINDOWS SOURCE_DIR LINUX_REPLAY
set -u
build_windows=$(realpath -e "$1") || { echo "e2e_daily: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"
linux_replay=$(realpath -e "$3") || fail "no Linux replay tool at $3"

need wine winepath xdotool
package="$build_windows/package/vantrelle"
probe="$build_windows/window_probe.exe"
[ -f "$package/vantrelle.exe" ] || fail "no packed game in $package"
[ -f "$probe" ] || fail "no $probe (built with --tests)"
make_wine_prefix
start_xvfb
export LC_ALL=C.UTF-8

cp -r "$package" "$e2e_work/portable"
cp -r "$package" "$e2e_work/installed"
# What makes the game count as installed.
cp "$package/vantrelle.exe" "$e2e_work/installed/uninstall.exe"
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
[ -d "$appdata" ] || fail "wine's %APPDATA% is not a folder: '$appdata'"
rm -rf "$appdata/Vantrelle"

notice=""
# Plays today's battle from folder $1 with a console (output redirected),
# closes it at once, and leaves in `notice` where it said it recorded to. $2
# is wine's locale, which gives Windows' display language (wine needs no
# installed locale for it).
play_daily() {
    local folder=$1 locale=$2 window
    (cd "$folder" && LC_ALL=$locale exec wine vantrelle.exe --daily >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    window=$(timeout 60 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "--daily in $folder: no window: $(cat "$e2e_work/stderr")"
    sleep 1
    close_game_quietly_but_stdout "$window"
    notice=$(tr -d '\r' <"$e2e_work/stdout")
}
close_game_quietly_but_stdout() {
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$1" || fail "could not close the game"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = 0 ] || fail "--daily: exit status $e2e_status: $(head -c 300 "$e2e_work/stderr")"
    [ -s "$e2e_work/stderr" ] && fail "--daily: wrote to stderr: $(head -c 300 "$e2e_work/stderr")"
}
# The day and the file of a notice, the file as a Linux path.
notice_day() { sed -n 's/^vantrelle: today.s battle (\([0-9-]*\), UTC) is recorded to .*; the first play-through.s score counts$/\1/p' <<<"$notice"; }
notice_file() { winepath -u "$(sed -n 's/^vantrelle: today.s battle ([0-9-]*, UTC) is recorded to \(.*\); the first play-through.s score counts$/\1/p' <<<"$notice")"; }
# The recording starts from the Linux game's seed for that day, and ends
# its first line with $3 (the language, when not the default).
check_seed() {
    local file=$1 day=$2 language=$3 seed
    seed=$("$linux_replay" --daily-seed "$day") || fail "the Linux replay tool gave no seed for $day"
    [ "$(head -n 1 "$file")" = "# vantrelle-recording 1 seed $seed$language" ] ||
        fail "$file starts '$(head -n 1 "$file")', not with the Linux seed $seed of $day and '$language'"
}

for layout in portable installed; do
    if [ "$layout" = portable ]; then locale=C.UTF-8 language=" language en"; else locale=ja_JP.UTF-8 language=""; fi
    before=$(date -u +%F)
    play_daily "$e2e_work/$layout" "$locale"
    after=$(date -u +%F)
    day=$(notice_day)
    [ -n "$day" ] || fail "$layout: --daily did not say where it records: $notice"
    [ "$day" = "$before" ] || [ "$day" = "$after" ] || fail "$layout: the day $day is not today ($before)"
    if [ "$layout" = portable ]; then folder="$e2e_work/portable/daily"; else folder="$appdata/Vantrelle/daily"; fi
    first=$(notice_file)
    [ "$first" = "$folder/$day.rec" ] || fail "$layout: recorded to '$first', not $folder/$day.rec"
    [ -s "$first" ] || fail "$layout: $first was not written"
    check_seed "$first" "$day" "$language"
    cp "$first" "$e2e_work/first.rec"

    # The second session of the day takes the next name; the first stays whole.
    play_daily "$e2e_work/$layout" "$locale"
    # (Past midnight UTC it is the next day's first.)
    if [ "$(notice_day)" = "$day" ]; then expected="$folder/$day-2.rec"; else expected="$folder/$(notice_day).rec"; fi
    second=$(notice_file)
    [ "$second" = "$expected" ] || fail "$layout: the second session went to '$second', not $expected"
    [ -s "$second" ] || fail "$layout: the second session wrote nothing"
    cmp -s "$first" "$e2e_work/first.rec" || fail "$layout: the second session touched the first's recording"
done
[ -e "$e2e_work/installed/daily" ] && fail "the installed game wrote beside itself"

# A file in the folder's place: refused with status 1 and why, nothing played.
rm -rf "$e2e_work/portable/daily"
: >"$e2e_work/portable/daily"
(cd "$e2e_work/portable" && exec wine vantrelle.exe --daily >"$e2e_work/stdout" 2>"$e2e_work/stderr")
status=$?
[ "$status" = 1 ] || fail "with a file named daily: exit status $status, not 1"
grep -q "^vantrelle: cannot record today's battle: .*daily: " "$e2e_work/stderr" ||
    fail "with a file named daily: stderr does not say why: $(head -c 300 "$e2e_work/stderr")"
wine "$package/vantrelle.exe" --daily --watch "$e2e_work/first.rec" >"$e2e_work/stdout" 2>"$e2e_work/stderr"
status=$?
[ "$status" = 2 ] && grep -q "^vantrelle: --daily plays today's battle; it cannot watch a recording" "$e2e_work/stderr" ||
    fail "--daily --watch: status $status: $(head -c 300 "$e2e_work/stderr")"

# Started as from Explorer: no console, so where it records is shown in a box
# before the game starts.
rm -f "$e2e_work/portable/daily"
wine start /wait /unix "$e2e_work/portable/vantrelle.exe" --daily >/dev/null 2>&1 </dev/null &
e2e_game_pid=$!
box=$(timeout 30 xdotool search --sync --name "^Vantrelle: today's battle\$" | head -n 1)
[ -n "$box" ] || fail "without a console: no box titled \"Vantrelle: today's battle\""
text=$(wine "$probe" text "Vantrelle: today's battle" 2>&1 | tr -d '\r')
grep -q "^vantrelle: today's battle (.*, UTC) is recorded to .*\\\\daily\\\\.*\.rec; the first play-through's score counts" <<<"$text" ||
    fail "the box does not say where: $text"
/usr/bin/python3 "$source_dir/tests/support/xclose.py" "$box" || fail "could not close the box"
window=$(timeout 60 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "without a console: no game after the box"
sleep 1
/usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "could not close the game"
wait_for_exit "$e2e_game_pid" 30
e2e_game_pid=""
[ "$e2e_status" = 0 ] || fail "without a console: exit status $e2e_status"
ls "$e2e_work/portable/daily/"*.rec >/dev/null 2>&1 || fail "without a console: nothing recorded"
wineserver -w
echo "$e2e_name: ok"

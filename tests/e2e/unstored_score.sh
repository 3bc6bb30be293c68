#!/bin/bash
# A score that cannot be stored, end to end: the game is closed before its
# play-through ends, so the play-through runs out unseen and its score is
# stored then. Each case breaks score.dat in a way that fails as root too, and
# checks what is told on stderr (the file's full path and the reason, then
# the line that the score is lost), the exit status, and that score.dat is
# left as it was.
# Usage: unstored_score.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need xdotool flock cmp
start_xvfb

lost="vantrelle: the game was closed before it could show that the last score was not stored; that score is lost"
holder=""
mounted=""
cleanup_case() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    holder=""
    [ -n "$mounted" ] && umount "$mounted"
    mounted=""
}
trap 'cleanup_case; e2e_cleanup' EXIT

# Each sets up $run for its case; false when this machine cannot.
prepare_stored() { :; }
prepare_folder() { mkdir "$run/score.dat"; }
# score.dat a link into a folder that is a file.
prepare_link() {
    : >"$run/plain"
    ln -s plain/score.dat "$run/score.dat"
}
# Another program holds the lock for longer than the game waits (ten seconds).
prepare_locked() {
    (flock 9 && exec sleep 60) 9<"$run" >/dev/null 2>&1 &
    holder=$!
    sleep 0.3
}
# A small filesystem filled to the last block: the new file is made, its bytes
# cannot be written.
prepare_full() {
    mount -t tmpfs -o size=64k tmpfs "$run" 2>/dev/null || return 1
    mounted=$run
    ln -s "$source_dir/Media" "$run/Media"
    dd if=/dev/zero of="$run/filler" bs=4k 2>/dev/null
    return 0
}

# case | the line told on stderr (and the line that the score is lost when
# the status is 1) | exit status | what score.dat is afterwards
cases=(
    "stored||0|file"
    "folder|vantrelle: cannot store the score in RUN/score.dat: a folder is in its place, so it is left as it is|1|folder"
    "link|vantrelle: cannot store the score in RUN/score.dat: cannot read it: Not a directory, so it is left as it is|1|link"
    "locked|vantrelle: cannot store the score in RUN/score.dat: another program held the lock on its folder RUN/ for 10 seconds|1|none"
    "full|vantrelle: cannot store the score in RUN/score.dat: cannot write it: No space left on device|1|none"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name said status after <<<"$row"
    run="$e2e_work/$name"
    mkdir "$run"
    if ! "prepare_$name"; then
        echo "$e2e_name: the $name case cannot be set up here (mounting a tmpfs was refused); skipped"
        continue
    fi
    [ -e "$run/Media" ] || ln -s "$source_dir/Media" "$run/Media"
    (cd "$run" && exec "$game" >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$name: no window"
    sleep 0.5
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "$name: could not close the window"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    [ "$e2e_status" = "$status" ] || fail "$name: exit status $e2e_status, not $status: $(head -c 600 "$e2e_work/stderr")"
    [ -s "$e2e_work/stdout" ] && fail "$name: wrote to stdout: $(head -c 300 "$e2e_work/stdout")"
    if [ -n "$said" ]; then
        printf '%s\n%s\n' "${said//RUN/$run}" "$lost" | cmp -s - "$e2e_work/stderr" ||
            fail "$name: stderr is not the two lines expected: $(head -c 600 "$e2e_work/stderr")"
    else
        [ -s "$e2e_work/stderr" ] && fail "$name: wrote to stderr: $(head -c 600 "$e2e_work/stderr")"
    fi
    case $after in
    file) [ "$(stat -c %s "$run/score.dat" 2>/dev/null)" = 60 ] || fail "$name: score.dat was not written" ;;
    folder) [ -d "$run/score.dat" ] || fail "$name: the folder named score.dat is gone" ;;
    link) [ "$(readlink "$run/score.dat")" = plain/score.dat ] && [ ! -s "$run/plain" ] ||
        fail "$name: the link or the file it runs into changed" ;;
    none) [ -e "$run/score.dat" ] && fail "$name: a score.dat was made" ;;
    esac
    [ -z "$(find "$run" -maxdepth 1 -name 'score.dat.tmp*')" ] || fail "$name: a temporary file was left"
    cleanup_case
done
echo "$e2e_name: ok"
exit 0

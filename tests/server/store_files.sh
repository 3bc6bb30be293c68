#!/bin/bash
# vantrelle-server and its SQLite file: a damaged file, a file or folder it
# may not write, and a page damaged while it serves. Each is refused at start
# naming the file and the reason, or takes no more runs (503) and says so once.
# Root ignores permission bits: as root the server is run as nobody, and an
# immutable file (chattr +i) is tried as root itself.
# Usage: store_files.sh SERVER REPLAY SOURCE_DIR
set -u
server=$(realpath -e "$1") || { echo "store_files: FAIL: no server at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$source_dir/tests/e2e/lib.bash"
check="/usr/bin/python3 $source_dir/tests/server/world_check.py"
day=2026-12-16
server_pid=""
immutable=""
store_cleanup() {
    [ -n "$immutable" ] && chattr -i "$immutable"
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    chmod -R u+w "$e2e_work" 2>/dev/null
    e2e_cleanup
}
trap store_cleanup EXIT
chmod 755 "$e2e_work"

as_user=()
if [ "$(id -u)" = 0 ]; then
    need setpriv
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    # A copy nobody can reach: the checkout may lie in root's home.
    mkdir -p "$e2e_work/bin"
    cp "$server" "$e2e_work/bin/vantrelle-server"
    server="$e2e_work/bin/vantrelle-server"
    "${as_user[@]}" test -x "$server" || fail "nobody cannot run $server"
fi

seed=$("$replay" --daily-seed "$day")
run="$e2e_work/run.rec"
{ echo "# vantrelle-recording 1 seed $seed"; cat "$source_dir/tests/golden/playthrough.script"; } >"$run"
other="$e2e_work/other.rec"
{ echo "# vantrelle-recording 1 seed $seed"; /usr/bin/python3 "$source_dir/tools/random_script.py" --seed 3; } >"$other"

# Starts the server in the background; $url once it serves.
start_server() {
    local i
    url=""
    "$server" --port 0 --today "$day" "$@" >"$e2e_work/out" 2>"$e2e_work/err" &
    server_pid=$!
    for ((i = 0; i < 100; ++i)); do
        url=$(sed -n 's|^vantrelle-server: serving on \(http://[^ ]*\)/ with .*|\1|p' "$e2e_work/out")
        [ -n "$url" ] && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the server did not start: $(cat "$e2e_work/out" "$e2e_work/err")"
}
stop_server() {
    kill "$server_pid" && wait "$server_pid"
    server_pid=""
}
# WHAT FILE REASON [USER...] -- OPTIONS: the server must refuse to start,
# naming FILE and saying REASON.
refused() {
    local what=$1 file=$2 reason=$3 status
    shift 3
    local runner=()
    while [ "$1" != -- ]; do runner+=("$1"); shift; done
    shift
    timeout 20 "${runner[@]}" "$server" --port 0 --today "$day" "$@" >"$e2e_work/out" 2>"$e2e_work/err"
    status=$?
    [ "$status" = 1 ] || fail "$what: status $status, not 1: $(cat "$e2e_work/out" "$e2e_work/err")"
    grep -q "^vantrelle-server: .*$file: .*$reason" "$e2e_work/err" ||
        fail "$what: the refusal does not name $file and say '$reason': $(cat "$e2e_work/err")"
    echo "store_files: $what: $(cat "$e2e_work/err")"
}

# ---- A good file: its check is timed in the start-up line.
mkdir "$e2e_work/good"
db="$e2e_work/good/world.sqlite"
start_server --sqlite "$db"
grep -q "with $db; quick_check ok in [0-9.]* ms" "$e2e_work/out" ||
    fail "the start-up line does not give the check's time: $(cat "$e2e_work/out")"
$check damaged "$url" "$db" "$run" "$other" || fail "a page damaged while serving"
stop_server
said=$(grep -c "is damaged" "$e2e_work/err")
[ "$said" = 1 ] || fail "the damage was told $said times on stderr: $(cat "$e2e_work/err")"
grep -q "^vantrelle-server: $db is damaged (.*malformed.*): no more runs are taken" "$e2e_work/err" ||
    fail "stderr does not name the damaged file: $(cat "$e2e_work/err")"
refused "the damaged file at start" "$db" "it is damaged (quick_check: " -- --sqlite "$db"

# ---- Files it may not write. A fresh file, made and closed by the server.
mkdir "$e2e_work/locked"
db="$e2e_work/locked/world.sqlite"
start_server --sqlite "$db"
stop_server
chmod 444 "$db"
if [ ${#as_user[@]} -gt 0 ]; then chown nobody "$e2e_work/locked"; fi
refused "a read-only file" "$db" "it can only be read" "${as_user[@]}" -- --sqlite "$db"
chmod 644 "$db"
if [ ${#as_user[@]} -gt 0 ]; then chown nobody "$db"; fi
chmod 555 "$e2e_work/locked"
refused "a read-only folder" "$db" "cannot keep its write-ahead log in its folder" "${as_user[@]}" -- --sqlite "$db"
chmod 755 "$e2e_work/locked"
if [ "$(id -u)" = 0 ]; then
    if chattr +i "$db" 2>/dev/null; then
        immutable=$db
        refused "an immutable file, as root" "$db" "it can only be read" -- --sqlite "$db"
        chattr -i "$db"
        immutable=""
    else
        echo "store_files: this file system has no immutable flag; that case is left out"
    fi
fi
refused "a missing folder" "$e2e_work/none/world.sqlite" "unable to open" -- --sqlite "$e2e_work/none/world.sqlite"
echo "$e2e_name: ok"

#!/bin/bash
# vantrelle-server against hostile clients (http_attacks.py), on SQLite and on
# a throwaway PostgreSQL cluster: smuggling behind refusals, huge or missing
# lengths, control bytes in paths, ranges, header floods, idle and slow
# clients, pipelining, half-closed clients, methods and media types; then
# X-Forwarded-For behind a proxy. Runs are the golden play-through on the
# seeds of a fixed day and the day before.
# Usage: http.sh SERVER REPLAY SOURCE_DIR
set -u
server=$(realpath -e "$1") || { echo "http: FAIL: no server at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
. "$source_dir/tests/e2e/lib.bash"
need psql
attacks="/usr/bin/python3 $source_dir/tests/server/http_attacks.py"

pg_folder=""
server_pids=()
http_cleanup() {
    local pid
    for pid in "${server_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "$pg_folder" ] && "$source_dir/tools/pg_cluster.sh" stop "$pg_folder"
    e2e_cleanup
}
trap http_cleanup EXIT
chmod 755 "$e2e_work"

day=2026-12-16
for d in "$day" 2026-12-15; do
    { echo "# vantrelle-recording 1 seed $("$replay" --daily-seed "$d")"
      cat "$source_dir/tests/golden/playthrough.script"; } >"$e2e_work/run-$d.rec"
done

# A site: the page, a script, a larger file, a page in a folder; a secret beside it.
site="$e2e_work/site"
mkdir -p "$site/sub"
printf '<!doctype html>\n<script src="vantrelle.js"></script>\n' >"$site/index.html"
echo 'console.log("world");' >"$site/world.js"
head -c 200000 /dev/urandom >"$site/vantrelle.wasm"
echo '<p>sub</p>' >"$site/sub/index.html"
echo "secret $RANDOM$RANDOM" >"$e2e_work/secret.txt"

# start_server LOG OPTION...: the server's base URL lands in $url, its pid in $pid.
start_server() {
    local log=$1 i
    shift
    url=""
    "$server" --port 0 --today "$day" "$@" >"$log" 2>&1 &
    pid=$!
    server_pids+=("$pid")
    for ((i = 0; i < 100; ++i)); do
        url=$(sed -n 's|^vantrelle-server: serving on \(http://[^ ]*\)/ with .*|\1|p' "$log")
        [ -n "$url" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the server did not start: $(cat "$log")"
}

# The log holds one printable line per request, whatever was sent.
check_log() {
    LC_ALL=C grep -n '[^[:print:]]' "$1" && fail "a control byte reached the log $1"
    return 0
}

sqlite_file="$e2e_work/world.sqlite"
sqlite_count=(/usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM runs").fetchone()[0])' "$sqlite_file")
start_server "$e2e_work/sqlite.log" --sqlite "$sqlite_file" --site "$site" --submit-limit 1000 \
    --request-limit 100000
$attacks attacks "$url" "$pid" "$e2e_work" "$e2e_work/run-$day.rec" "$e2e_work/run-2026-12-15.rec" \
    "${sqlite_count[@]}" || fail "attacks on SQLite: $(tail -n 5 "$e2e_work/sqlite.log")"
check_log "$e2e_work/sqlite.log"
grep -q ' 127\.0\.3\.[0-9]* - - 408 0 (too slow: shut)$' "$e2e_work/sqlite.log" ||
    fail "the slow clients shut are not logged"

pg_folder="$e2e_work/pg"
conninfo=$("$source_dir/tools/pg_cluster.sh" start "$pg_folder") || { pg_folder=""; fail "no PostgreSQL cluster"; }
pg_count=(psql "$conninfo" -tAc "SELECT count(*) FROM runs")
start_server "$e2e_work/pg.log" --postgresql "$conninfo" --site "$site" --submit-limit 1000 \
    --request-limit 100000
$attacks attacks "$url" "$pid" "$e2e_work" "$e2e_work/run-$day.rec" "$e2e_work/run-2026-12-15.rec" \
    "${pg_count[@]}" || fail "attacks on PostgreSQL: $(tail -n 5 "$e2e_work/pg.log")"
check_log "$e2e_work/pg.log"

rm -f "$sqlite_file"*
start_server "$e2e_work/proxy.log" --sqlite "$sqlite_file" --behind-proxy --request-limit 3 \
    --submit-limit 1
$attacks proxy "$url" "$e2e_work/proxy.log" "$e2e_work/run-$day.rec" "${sqlite_count[@]}" ||
    fail "behind a proxy"
check_log "$e2e_work/proxy.log"

# Each server stops cleanly when told to, with nothing from a sanitizer (in
# the sanitizer build) in its output.
for pid in "${server_pids[@]}"; do
    kill "$pid"
    wait "$pid" || fail "the server (pid $pid) stopped with status $? on SIGTERM"
done
server_pids=()
grep -l "Sanitizer\|runtime error" "$e2e_work"/*.log && fail "a sanitizer report in $(grep -l "Sanitizer\|runtime error" "$e2e_work"/*.log)"
echo "$e2e_name: ok"

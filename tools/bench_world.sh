#!/usr/bin/env bash
# Figures for the world table (printed, never asserted):
#  - the rate limit's CPU per request with up to 10^6 addresses held;
#  - verified runs per second per core (vantrelle-world-bench verify, on
#    random play-throughs of today's battle from tools/random_script.py);
#  - top-100 reads of one day on SQLite and on PostgreSQL with 10^3, 10^5
#    and 10^6 runs stored, all on that day (the worst case for the index);
#  - at 10^6 runs, GET /api/top through the server on one kept-alive
#    connection while 200 idle and 20 slow connections are held open;
#  - two servers on one PostgreSQL under 200 concurrent submissions: every
#    run stored once and read back whole from the other server.
# A throwaway PostgreSQL cluster is made in a temporary folder and stopped.
# Usage: tools/bench_world.sh [BUILD_DIR]   (a build with -DVANTRELLE_SERVER=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -e "${1:-build-test}")
bench="$build/server/vantrelle-world-bench"
server="$build/server/vantrelle-server"
replay="$build/vantrelle-replay"
for tool in "$bench" "$server" "$replay"; do
    [ -x "$tool" ] || { echo "bench_world: no $tool (build with -DVANTRELLE_SERVER=ON)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/vantrelle-bench-world.XXXXXX)
chmod 755 "$work"
pids=()
pg=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done
    [ -n "$pg" ] && tools/pg_cluster.sh stop "$pg"
    rm -rf "$work"
}
trap cleanup EXIT

day=$(date -u +%F)
seed=$("$replay" --daily-seed "$day")
mkdir "$work/runs"
for ((k = 1; k <= 200; ++k)); do
    { echo "# vantrelle-recording 1 seed $seed"; /usr/bin/python3 tools/random_script.py --seed "$k"; } \
        >"$work/runs/$k.rec"
done
echo "== the rate limit"
"$bench" ratelimit
echo "== verified runs ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
"$bench" verify "$work"/runs/{1..20}.rec --seconds 10

export PGOPTIONS="-c client_min_messages=warning"
pg="$work/pg"
conninfo=$(tools/pg_cluster.sh start "$pg")
day_number=$(( $(date -u -d "$day" +%s) / 86400 ))

# fill KIND N: a fresh database holding N runs of today with random scores.
fill() {
    local kind=$1 n=$2
    if [ "$kind" = sqlite ]; then
        rm -f "$work/world.sqlite"*
        "$bench" migrate --sqlite "$work/world.sqlite"
        /usr/bin/python3 - "$work/world.sqlite" "$n" "$day_number" <<'PY'
import random, sqlite3, sys
path, n, day = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
db = sqlite3.connect(path)
rng = random.Random(1)
with db:
    db.executemany(
        "INSERT INTO runs (day, name, score, enemies_slain, money, frames, hash, recording, submitted,"
        " play) VALUES (?, ?, ?, ?, ?, 4300, ?, 'x', 0, ?)",
        ((day, f"runner {i}", (k := rng.randrange(60)) * 100 + (m := rng.randrange(8000)), k, m,
          f"{i:064x}", f"{i:064x}") for i in range(n)))
db.execute("ANALYZE")
PY
    else
        psql -q "$conninfo" -c "DROP TABLE IF EXISTS runs; DROP TABLE IF EXISTS schema_version" >/dev/null
        "$bench" migrate --postgresql "$conninfo"
        psql -q "$conninfo" -c "INSERT INTO runs (day, name, score, enemies_slain, money, frames, hash,
            recording, submitted, play) SELECT $day_number, 'runner ' || i, (i * 7919) % 6000 * 100 / 60 + (i * 104729) % 8000,
            (i * 7919) % 60, (i * 104729) % 8000, 4300, md5(i::text) || md5((-i)::text), 'x', 0,
            md5(i::text) || md5((-i)::text) FROM generate_series(1::bigint, $n) AS i; ANALYZE runs" >/dev/null
    fi
}
# start_server LOG OPTION...: its base URL in $url.
start_server() {
    local log=$1
    shift
    "$server" --port 0 "$@" >"$log" 2>&1 &
    pids+=($!)
    for ((t = 0; t < 100; ++t)); do
        url=$(sed -n 's|^vantrelle-server: serving on \(http://[^ ]*\)/ with .*|\1|p' "$log")
        [ -n "$url" ] && return 0
        sleep 0.1
    done
    cat "$log" >&2
    exit 1
}
for kind in sqlite postgresql; do
    echo "== top 100 on $kind"
    for n in 1000 100000 1000000; do
        fill "$kind" "$n"
        if [ "$kind" = sqlite ]; then
            "$bench" top --sqlite "$work/world.sqlite" "$day" --reads 2000
        else
            "$bench" top --postgresql "$conninfo" "$day" --reads 2000
        fi
    done
    echo "== GET /api/top through the server on $kind, 10^6 runs, with idle and slow clients"
    if [ "$kind" = sqlite ]; then
        start_server "$work/load.log" --sqlite "$work/world.sqlite" --request-limit 1000000
    else
        start_server "$work/load.log" --postgresql "$conninfo" --request-limit 1000000
    fi
    /usr/bin/python3 tests/server/http_attacks.py load "$url" 200 20 2000
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
done

echo "== two servers on one PostgreSQL, 200 runs submitted 8 at a time"
psql -q "$conninfo" -c "DROP TABLE IF EXISTS runs; DROP TABLE IF EXISTS schema_version" >/dev/null
urls=()
for i in 1 2; do
    # Made here: under load the server's shell may open it after the first read.
    : >"$work/server$i.log"
    "$server" --port 0 --postgresql "$conninfo" --submit-limit 100000 >"$work/server$i.log" 2>&1 &
    pids+=($!)
    for ((t = 0; t < 100; ++t)); do
        url=$(sed -n 's|^vantrelle-server: serving on \(http://[^ ]*\)/ with .*|\1|p' "$work/server$i.log")
        [ -n "$url" ] && break
        sleep 0.1
    done
    [ -n "$url" ] || { cat "$work/server$i.log" >&2; exit 1; }
    urls+=("$url")
done
started=$(date +%s.%N)
/usr/bin/python3 tests/server/world_check.py concurrent "${urls[0]},${urls[1]}" "$work/runs" \
    psql "$conninfo" -tAc "SELECT count(*) FROM runs"
echo "200 runs verified and stored in $(echo "$(date +%s.%N) - $started" | bc) s of wall clock (with the read-back)"

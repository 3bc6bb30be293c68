#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and benchmarks, in a folder of its
# own, reached only through its socket in that folder (no TCP).
#   tools/pg_cluster.sh start FOLDER   prints the libpq connection string
#   tools/pg_cluster.sh stop FOLDER    stops it; the caller removes FOLDER
# initdb refuses to run as root, so as root the cluster is made and run by
# the postgres user (FOLDER is handed to it).
set -euo pipefail
action=${1:-}
folder=${2:-}
[ -n "$folder" ] && { [ "$action" = start ] || [ "$action" = stop ]; } ||
    { echo "usage: pg_cluster.sh start|stop FOLDER" >&2; exit 2; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_cluster: PostgreSQL is not installed (apt-get install postgresql)" >&2; exit 1; }
folder=$(realpath -m "$folder")

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "pg_cluster: no postgres user to run it as" >&2; exit 1; }
    as_owner=(runuser -u postgres --)
fi

if [ "$action" = stop ]; then
    [ -f "$folder/data/postmaster.pid" ] || exit 0
    "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null
    exit 0
fi

mkdir -p "$folder"
[ ${#as_owner[@]} -eq 0 ] || chown postgres "$folder"
owner=$(stat -c %U "$folder")
"${as_owner[@]}" "$bin/initdb" -D "$folder/data" -A trust -U "$owner" -E UTF8 --no-locale \
    >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off -c max_connections=50" \
    start >/dev/null || { cat "$folder/server.log" >&2; exit 1; }
echo "host=$folder dbname=postgres user=$owner"

#!/bin/bash
# What an operator installs beside the server: the systemd unit passes
# `systemd-analyze verify` with nothing to say and rates as well hardened;
# nginx, run unprivileged on a free loopback port with the repository's
# configuration, passes a genuine run through to a server --behind-proxy,
# the client's own address reaching the server's rate limit and log.
# Usage: deploy.sh SERVER REPLAY SOURCE_DIR BUILT_UNIT
set -u
server=$(realpath -e "$1") || { echo "deploy: FAIL: no server at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
source_dir=$(realpath -e "$3")
built_unit=$(realpath -e "$4") || { echo "deploy: FAIL: no unit at $4" >&2; exit 1; }
. "$source_dir/tests/e2e/lib.bash"
command -v systemd-analyze >/dev/null || fail "systemd-analyze is missing (apt-get install systemd)"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || fail "nginx is missing (apt-get install nginx)"

pids=()
deploy_cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    e2e_cleanup
}
trap deploy_cleanup EXIT
chmod 755 "$e2e_work"

# ---- The unit, as installed but for where the server lies.
grep -q '^ExecStart=/.*/vantrelle-server ' "$built_unit" || fail "the built unit starts no server: $(grep ExecStart "$built_unit")"
sed "s|^ExecStart=/[^ ]*|ExecStart=$server|" "$built_unit" >"$e2e_work/vantrelle-server.service"
said=$(systemd-analyze verify "$e2e_work/vantrelle-server.service" 2>&1) || fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify has something to say: $said"
security=$(systemd-analyze security --offline=true "$e2e_work/vantrelle-server.service" 2>&1) ||
    fail "systemd-analyze security: $security"
exposure=$(sed -n 's/.*Overall exposure level for vantrelle-server.service: \([0-9.]*\).*/\1/p' <<<"$security")
[ -n "$exposure" ] || fail "no exposure level: $security"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure level is $exposure, above 2.0"
for key in DynamicUser=yes StateDirectory=vantrelle ProtectSystem=strict NoNewPrivileges=yes \
           ProtectHome=yes PrivateTmp=yes CapabilityBoundingSet= ; do
    grep -qx "$key" "$built_unit" || fail "the unit lacks $key"
done
echo "deploy: the systemd unit verifies cleanly; exposure level $exposure"

# ---- nginx in front of the server.
free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
day=2026-12-16
run="$e2e_work/run.rec"
{ echo "# vantrelle-recording 1 seed $("$replay" --daily-seed "$day")"
  cat "$source_dir/tests/golden/playthrough.script"; } >"$run"
sqlite_file="$e2e_work/world.sqlite"
log="$e2e_work/server.log"
"$server" --port 0 --today "$day" --sqlite "$sqlite_file" --behind-proxy --request-limit 4 \
    >"$log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
url=""
for ((i = 0; i < 100; ++i)); do
    url=$(sed -n 's|^vantrelle-server: serving on \(http://[^ ]*\)/ with .*|\1|p' "$log")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "the server did not start: $(cat "$log")"

prefix="$e2e_work/nginx"
mkdir -p "$prefix"
port=$(free_port)
sed -e "s|server 127.0.0.1:8080;|server ${url#http://};|" -e "s|listen 80;|listen 127.0.0.1:$port;|" \
    "$source_dir/server/deploy/vantrelle-nginx.conf" >"$prefix/vantrelle.conf"
grep -q "listen 127.0.0.1:$port;" "$prefix/vantrelle.conf" && grep -q "server ${url#http://};" "$prefix/vantrelle.conf" ||
    fail "the nginx configuration no longer has the two lines this test changes"
cat >"$prefix/nginx.conf" <<CONF
daemon off;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events { worker_connections 256; }
http {
    access_log $prefix/access.log;
    client_body_temp_path $prefix/body;
    proxy_temp_path $prefix/proxy;
    fastcgi_temp_path $prefix/fastcgi;
    uwsgi_temp_path $prefix/uwsgi;
    scgi_temp_path $prefix/scgi;
    include $prefix/vantrelle.conf;
}
CONF
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$prefix"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
"${as_user[@]}" "$nginx" -t -q -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" ||
    fail "nginx refuses the configuration: $(cat "$prefix/error.log")"
"${as_user[@]}" "$nginx" -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
pids+=($!)
for ((i = 0; i < 100; ++i)); do
    /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$port" \
        2>/dev/null && break
    sleep 0.1
done

/usr/bin/python3 "$source_dir/tests/server/http_attacks.py" nginx "http://127.0.0.1:$port" "$run" "$log" \
    /usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM runs").fetchone()[0])' "$sqlite_file" ||
    fail "through nginx: $(tail -n 5 "$prefix/error.log" "$log")"
kill "$server_pid"
wait "$server_pid" || fail "the server stopped with status $? on SIGTERM: $(tail -n 5 "$log")"
grep -q "Sanitizer\|runtime error" "$log" && fail "a sanitizer report: $(cat "$log")"
echo "$e2e_name: ok"

#!/bin/bash
# The daily battle end to end: today's battle played with the pointer under
# Xvfb (`vantrelle --daily` records it by itself), then vantrelle-server on
# SQLite and on a throwaway PostgreSQL cluster accepts it with the score its
# replay gives and refuses a table of bad submissions, storing nothing; the
# rate limit; two servers on one PostgreSQL under concurrent submissions;
# each database backed up while it serves and restored into a fresh one, as
# the README tells operators, giving the same table.
# Usage: world.sh GAME REPLAY SERVER SOURCE_DIR
set -u
game=$(realpath -e "$1") || { echo "world: FAIL: no game at $1" >&2; exit 1; }
replay=$(realpath -e "$2")
server=$(realpath -e "$3") || { echo "world: FAIL: no server at $3" >&2; exit 1; }
source_dir=$(realpath -e "$4")
. "$source_dir/tests/e2e/lib.bash"
need xdotool import psql sqlite3 pg_dump pg_restore
check="/usr/bin/python3 $source_dir/tests/server/world_check.py"

pg_folder=""
server_pids=()
world_cleanup() {
    local pid
    for pid in "${server_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    [ -n "$pg_folder" ] && "$source_dir/tools/pg_cluster.sh" stop "$pg_folder"
    e2e_cleanup
}
trap world_cleanup EXIT
# The cluster runs as another user when we are root: it must reach its folder.
chmod 755 "$e2e_work"

# ---- Today's battle, played at four times the display's pace: the pointer
# is read each frame all the same, and the battle's 1800 frames pass in 8 s.
start_xvfb
play="$e2e_work/play"
mkdir -p "$play"
ln -s "$source_dir/Media" "$play/Media"
(cd "$play" && VANTRELLE_PACE=4 exec "$game" --daily >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "no window named Vantrelle appeared: $(cat "$e2e_work/stderr")"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
sleep 1
press() { # BUTTON X Y
    xdotool mousemove --window "$window" "$2" "$3" mousedown "$1" && sleep 0.1 &&
        xdotool mouseup "$1" && sleep 0.25 || fail "click $* failed"
}
yes_button="280 285"
for place in "150 150" "150 450"; do   # two of the strongest towers where enemies come in
    # shellcheck disable=SC2086
    press 1 $place; press 1 $yes_button; press 1 700 100; press 3 $place
done
press 3 400 560
press 1 $yes_button
started=$SECONDS
shot="$e2e_work/shot.png"
# Only tells when the result screen is up; the replay below checks its texts.
showing_result() {
    timeout 10 import -window "$window" "$shot" && /usr/bin/python3 -c '
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
white = sum(1 for p in image.crop((370, 40, 460, 70)).getdata() if p == (255, 255, 255))
sys.exit(0 if white > 60 else 1)' "$shot"
}
# Until the battle is over; the result screen ignores these buttons.
for ((i = 0; i < 12; ++i)); do
    x=$((120 + (i * 137) % 560)) y=$((100 + (i * 89) % 400))
    press 3 "$x" "$y"; sleep 0.3; press 1 $((x - 30)) "$y"; press 1 $((x + 30)) "$y"
    showing_result && break
done
until showing_result; do
    ((SECONDS - started < 120)) || fail "no result screen two minutes after the battle began"
    sleep 0.3
done
press 2 400 300
sleep 0.5
/usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window" || fail "could not close the window"
wait_for_exit "$e2e_game_pid" 20
e2e_game_pid=""
[ "$e2e_status" = 0 ] || fail "status $e2e_status after closing: $(cat "$e2e_work/stderr")"
[ -s "$e2e_work/stderr" ] && fail "wrote to stderr: $(cat "$e2e_work/stderr")"
day=$(sed -n 's/^vantrelle: today.s battle (\([0-9-]*\), UTC) is recorded to .*/\1/p' "$e2e_work/stdout")
[ -n "$day" ] || fail "--daily did not say where it records: $(cat "$e2e_work/stdout" "$e2e_work/stderr")"
grep -q "is recorded to daily/$day.rec;" "$e2e_work/stdout" || fail "not recorded to daily/$day.rec: $(cat "$e2e_work/stdout")"
recording="$play/daily/$day.rec"
[ -s "$recording" ] || fail "no recording at $recording"
[ "$(head -n 1 "$recording")" = "# vantrelle-recording 1 seed $("$replay" --daily-seed "$day")" ] ||
    fail "the recording does not play the battle of $day: $(head -n 1 "$recording")"
[ "$day" = "$(date -u +%F)" ] || [ "$day" = "$(date -u -d yesterday +%F)" ] || fail "$day is not today (UTC)"

# A second session of the day never overwrites the first.
(cd "$play" && exec "$game" --daily >"$e2e_work/stdout2" 2>&1) &
e2e_game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
[ -n "$window" ] || fail "the second session opened no window"
sleep 0.5
/usr/bin/python3 "$source_dir/tests/support/xclose.py" "$window"
wait_for_exit "$e2e_game_pid" 20
e2e_game_pid=""
grep -q "is recorded to daily/$day-2.rec;" "$e2e_work/stdout2" || fail "the second session: $(cat "$e2e_work/stdout2")"
[ -s "$play/daily/$day-2.rec" ] || fail "the second session wrote nothing"

# What the game's own result screen showed, replayed with every picture.
(cd "$play" && rm -f score.dat && "$replay" --input "$recording" --trace "$e2e_work/trace") ||
    fail "the recording does not replay"
score=$(/usr/bin/python3 - "$e2e_work/trace" <<'PY'
import sys
texts = [l.split() for l in open(sys.argv[1], encoding="utf-8") if l.startswith("T 30 340 ")]
money = next(int(t[-1]) for t in texts if t[-2] == "Money")
slain = next(int(t[-1]) for t in texts if t[-2] == "EnemySlain")
print(slain * 100 + money)
PY
) || fail "the replay shows no result screen"
echo "world: today's battle ($day) played under Xvfb, $(stat -c %s "$recording") bytes, score $score"

# ---- A server on a database; its base URL lands in $url. $@: the server's
# options. Called in this shell, not in $(...), so that its process is
# remembered and stopped at the end.
start_server() {
    local log="$e2e_work/server.$RANDOM.log" i
    url=""
    "$server" --port 0 --today "$day" "$@" >"$log" 2>&1 &
    server_pids+=($!)
    for ((i = 0; i < 100; ++i)); do
        url=$(sed -n 's|^vantrelle-server: serving on \(http://[^ ]*\)/ with .*|\1|p' "$log")
        [ -n "$url" ] && return 0
        kill -0 "${server_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    fail "the server did not start: $(cat "$log")"
}
before=$(date -u -d "$day - 2 days" +%F)
after=$(date -u -d "$day + 1 day" +%F)

# 40 different runs of the day.
runs="$e2e_work/runs"
mkdir "$runs"
for ((k = 1; k <= 40; ++k)); do
    { head -n 1 "$recording"; /usr/bin/python3 "$source_dir/tools/random_script.py" --seed "$k"; } >"$runs/$k.rec"
done

sqlite_file="$e2e_work/world.sqlite"
sqlite_count=(/usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM runs").fetchone()[0])' "$sqlite_file")
start_server --sqlite "$sqlite_file" --submit-limit 1000
sqlite_url=$url
$check table "$url" "$recording" "$score" "$day" "$replay" "$before" "$after" "${sqlite_count[@]}" ||
    fail "the server on SQLite"
$check concurrent "$url" "$runs" "${sqlite_count[@]}" || fail "40 runs on SQLite"
start_server --sqlite "$sqlite_file" --submit-limit 3
$check rate "$url" "$recording" 3 "${sqlite_count[@]}" || fail "the rate limit on SQLite"

pg_folder="$e2e_work/pg"
conninfo=$("$source_dir/tools/pg_cluster.sh" start "$pg_folder") || { pg_folder=""; fail "no PostgreSQL cluster"; }
pg_count=(psql "$conninfo" -tAc "SELECT count(*) FROM runs")
start_server --postgresql "$conninfo" --submit-limit 1000
$check table "$url" "$recording" "$score" "$day" "$replay" "$before" "$after" "${pg_count[@]}" ||
    fail "the server on PostgreSQL"
start_server --postgresql "$conninfo" --submit-limit 3
$check rate "$url" "$recording" 3 "${pg_count[@]}" || fail "the rate limit on PostgreSQL"

# Two servers on one database, the 40 runs sent to both at once.
start_server --postgresql "$conninfo" --submit-limit 1000
first=$url
start_server --postgresql "$conninfo" --submit-limit 1000
second=$url
$check concurrent "$first,$second" "$runs" "${pg_count[@]}" || fail "two servers on one PostgreSQL"

# Backups, taken while the servers run, restored into fresh databases.
sqlite3 "$sqlite_file" ".backup '$e2e_work/backup.sqlite'" || fail "the SQLite backup"
mkdir "$e2e_work/restored"
sqlite3 "$e2e_work/restored/world.sqlite" ".restore '$e2e_work/backup.sqlite'" || fail "the SQLite restore"
start_server --sqlite "$e2e_work/restored/world.sqlite"
$check same_table "$sqlite_url" "$url" "$day" "$recording" || fail "the SQLite backup restored"
pg_dump --format=custom --file="$e2e_work/world.dump" "$conninfo" || fail "pg_dump"
psql "$conninfo" -qc "CREATE DATABASE restored" || fail "no database to restore into"
restored=${conninfo/dbname=postgres/dbname=restored}
pg_restore --no-owner --exit-on-error --dbname="$restored" "$e2e_work/world.dump" || fail "pg_restore"
start_server --postgresql "$restored"
$check same_table "$first" "$url" "$day" "$recording" || fail "the PostgreSQL backup restored"

# A database of the schema before runs were told apart by what was played,
# holding the real run and a copy of it: given their play at start, the copy
# marked, and a further copy refused.
psql "$conninfo" -qc "CREATE DATABASE before_plays" || fail "no database for the old schema"
old=${conninfo/dbname=postgres/dbname=before_plays}
/usr/bin/python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import world_check
open(sys.argv[3], "w").write(world_check.idle_pointer_moved(open(sys.argv[2]).read()))' \
    "$source_dir/tests/server" "$recording" "$e2e_work/copy.rec" || fail "no copy"
# $(...) drops the final line break a recording must end with.
run_text=$(cat "$recording"; printf x)
copy_text=$(cat "$e2e_work/copy.rec"; printf x)
psql "$old" -q -v ON_ERROR_STOP=1 -v day="$(( $(date -u -d "$day" +%s) / 86400 ))" \
    -v run="${run_text%x}" -v copy="${copy_text%x}" <<'SQL' || fail "the old schema"
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version VALUES (2);
CREATE TABLE runs (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, day INTEGER NOT NULL,
    name TEXT NOT NULL, score BIGINT NOT NULL, enemies_slain INTEGER NOT NULL,
    money INTEGER NOT NULL, frames BIGINT NOT NULL, hash TEXT NOT NULL UNIQUE,
    recording TEXT NOT NULL, submitted BIGINT NOT NULL);
CREATE INDEX runs_by_day_score ON runs (day, score DESC, id);
INSERT INTO runs (day, name, score, enemies_slain, money, frames, hash, recording, submitted)
    VALUES (:day, 'First', 1, 0, 1, 1, 'a', :'run', 0), (:day, 'Copier', 1, 0, 1, 1, 'b', :'copy', 0);
SQL
start_server --postgresql "$old"
grep -q "with PostgreSQL; 2 earlier runs of the open days replayed in [0-9.]* s, 1 of them copies" \
    "$e2e_work"/server.*.log || fail "the old runs were not given their play: $(cat "$e2e_work"/server.*.log)"
[ "$(psql "$old" -tAc "SELECT name FROM runs WHERE play LIKE 'copy %'")" = Copier ] ||
    fail "the copy among the old runs is not marked"
$check copy_refused "$url" "$recording" || fail "a copy of an old run"

# One log line per request, with no name in it.
grep -h "Ann B-2\|Runner" "$e2e_work"/server.*.log && fail "a name was logged"
echo "$e2e_name: ok"

#!/usr/bin/python3
"""Checks a running vantrelle-server through its HTTP API.

    world_check.py table BASE_URL RECORDING SCORE DAY COUNT_COMMAND...
    world_check.py rate BASE_URL RECORDING LIMIT COUNT_COMMAND...
    world_check.py concurrent BASE_URL,BASE_URL RUNS_FOLDER COUNT_COMMAND...
    world_check.py damaged BASE_URL SQLITE_FILE RECORDING OTHER_RECORDING
    world_check.py same_table BASE_URL RESTORED_URL DAY RECORDING
    world_check.py copy_refused BASE_URL RECORDING

COUNT_COMMAND prints how many runs the database holds, read straight from
it, so that "nothing stored" is checked where it would show.
"""

import concurrent.futures
import json
import sqlite3
import subprocess
import sys
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path


def fail(message):
    sys.exit(f"world_check: FAIL: {message}")


def request(url, body=None, raw=None, content_type="application/json"):
    data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
    req = urllib.request.Request(url, data=data, method="POST" if data is not None else "GET",
                                 headers={"Content-Type": content_type})
    try:
        with urllib.request.urlopen(req, timeout=60) as answer:
            return answer.status, answer.read(), answer.headers
    except urllib.error.HTTPError as error:
        return error.code, error.read(), error.headers


def stored(count_command):
    out = subprocess.run(count_command, check=True, capture_output=True, text=True).stdout
    return int(out.strip())


def error_of(status, body, what):
    try:
        message = json.loads(body)["error"]
    except (ValueError, KeyError, TypeError):
        fail(f"{what}: status {status} without a JSON error: {body[:200]!r}")
    return message


def idle_pointer_moved(recording):
    """The first line with no button held, one pixel over: nothing reads
    where the pointer rests but a press."""
    lines = recording.splitlines(keepends=True)
    for i, line in enumerate(lines):
        parts = line.split()
        if i > 0 and len(parts) == 4 and parts[0] == "0":
            lines[i] = f"0 {int(parts[1]) + 1} {parts[2]} {parts[3]}\n"
            return "".join(lines)
    fail("the recording holds no idle line")


def middle_press_added(recording):
    """A middle press in the middle of the frames before the result screen's
    own: nothing reads the middle button before it."""
    lines = recording.splitlines(keepends=True)
    end = next(i for i, l in enumerate(lines) if i > 0 and l.split() and l.split()[0].isdigit() and int(l.split()[0]) & 4)
    for i in range(end // 2, end):
        parts = lines[i].split()
        if len(parts) == 4 and parts[0] == "0" and int(parts[3]) >= 3:
            x, y, n = parts[1], parts[2], int(parts[3])
            lines[i] = f"0 {x} {y} 1\n4 {x} {y} 1\n0 {x} {y} {n - 2}\n"
            return "".join(lines)
    fail("the recording holds no idle run to press in")


def table(base, recording_path, score, day, count_command):
    recording = Path(recording_path).read_text()
    before = stored(count_command)
    status, body, _ = request(base + "/api/runs", {"name": "Ann B-2", "recording": recording})
    if status != 201:
        fail(f"the real run was refused: {status} {body[:300]!r}")
    answer = json.loads(body)
    if answer["score"] != score or answer["day"] != day:
        fail(f"the real run was given {answer}, not score {score} of {day}")
    if stored(count_command) != before + 1:
        fail("the real run was answered 201 but not stored once")
    status, body, _ = request(f"{base}/api/top?day={day}")
    runs = json.loads(body)["runs"]
    mine = [r for r in runs if r["id"] == answer["id"]]
    if status != 200 or not mine or mine[0]["name"] != "Ann B-2" or mine[0]["score"] != score:
        fail(f"the day's table does not show the run: {body[:300]!r}")
    status, body, headers = request(f"{base}/api/runs/{answer['id']}/recording")
    if status != 200 or body.decode() != recording:
        fail("the run's recording does not download as it was sent")
    if "attachment" not in headers.get("Content-Disposition", ""):
        fail("the recording is not sent as a download")

    header, _, frames = recording.partition("\n")
    seed = int(header.split()[-1])
    lines = frames.splitlines(keepends=True)
    middle = len(lines) // 2

    def with_seed(other_day):
        other = subprocess.run([REPLAY, "--daily-seed", other_day],
                               check=True, capture_output=True, text=True).stdout.strip()
        return f"# vantrelle-recording 1 seed {other}\n" + frames

    tampered = header + "\n" + "".join(lines[:middle]) + "9 400 300 2\n" + "".join(lines[middle:])
    cases = [
        ("another day's seed", {"name": "Cy", "recording": with_seed(DAY_BEFORE_YESTERDAY)},
         400, "today's or yesterday's"),
        ("a future day", {"name": "Cy", "recording": with_seed(TOMORROW)}, 400, "tomorrow's"),
        ("a tampered frame", {"name": "Cy", "recording": tampered}, 400, "buttons"),
        ("a truncated file", {"name": "Cy", "recording": recording[: recording.index("\n", len(recording) // 2) - 1]}, 400,
         "cut short"),
        ("cut at a line", {"name": "Cy", "recording": header + "\n" + "".join(lines[: len(lines) // 3])},
         400, "ends before"),
        ("a non-recording", {"name": "Cy", "recording": "hello\n"}, 400, "not a recording"),
        ("not JSON", None, 400, "not a JSON object"),
        ("a form", None, 415, "application/json"),
        ("64 KB + 1", None, 413, "64 KB"),
        ("a name too long", {"name": "N" * 21, "recording": recording}, 400, "longer than 20"),
        ("control characters", {"name": "a\u0007b", "recording": recording}, 400, "letters, digits"),
        ("markup", {"name": "<img src=x>", "recording": recording}, 400, "letters, digits"),
        ("no name", {"recording": recording}, 400, "both"),
        ("a claimed score", {"name": "Cy", "recording": recording, "score": 10**9}, 400, "unknown member"),
        ("a duplicate", {"name": "Somebody Else", "recording": recording}, 409, "already"),
        ("the same run rewritten", {"name": "Cy", "recording": header + "\n# again\n" + frames + "0 5 5 9\n"},
         409, "already"),
        ("an idle pixel moved", {"name": "Cy", "recording": idle_pointer_moved(recording)}, 409, "the same game"),
        ("idle frames before the placement", {"name": "Cy", "recording": header + "\n0 400 300 7200\n" + frames},
         409, "the same game"),
        ("a press that changes nothing", {"name": "Cy", "recording": middle_press_added(recording)}, 409,
         "the same game"),
        ("a language the game lacks", {"name": "Cy", "recording": header + " language zz\n" + frames}, 400,
         "a language the game does not have"),
    ]
    raw_bodies = {"not JSON": b"name=Cy", "64 KB + 1": b"{" + b" " * (64 * 1024 - 1) + b"}",
                  "a form": ("name=Cy&recording=" + urllib.parse.quote(recording)).encode()}
    for what, body, want_status, want_text in cases:
        status, answer, _ = request(base + "/api/runs", body, raw=raw_bodies.get(what),
                                    content_type="application/x-www-form-urlencoded"
                                    if what == "a form" else "application/json")
        message = error_of(status, answer, what)
        if status != want_status or want_text not in message:
            fail(f"{what}: {status} '{message}', not {want_status} '...{want_text}...'")
        if stored(count_command) != before + 1:
            fail(f"{what}: something was stored")
    status, body, _ = request(f"{base}/api/top?day=16-12-2026")
    if status != 400:
        fail(f"a bad day was answered {status}")
    status, body, _ = request(f"{base}/api/runs/999999/recording")
    if status != 404 or "no such run" not in error_of(status, body, "a missing run"):
        fail(f"a missing run was answered {status} {body!r}")
    print(f"world_check: {base}: the real run scored {score}; {len(cases)} bad submissions refused")


def rate(base, recording_path, limit, count_command):
    recording = Path(recording_path).read_text()
    before = stored(count_command)
    statuses = []
    for i in range(limit + 2):
        status, body, _ = request(base + "/api/runs", {"name": "Ann" if i < limit else "Late",
                                                       "recording": "not one\n"})
        statuses.append(status)
    if statuses != [400] * limit + [429, 429]:
        fail(f"submissions over the limit of {limit} were answered {statuses}")
    status, body, headers = request(base + "/api/runs", {"name": "Ann", "recording": recording})
    if status != 429 or "too many" not in error_of(status, body, "over the limit"):
        fail(f"a good run over the limit was answered {status}")
    if stored(count_command) != before:
        fail("a run over the limit was stored")
    status, _, _ = request(base + "/api/top")
    if status != 200:
        fail(f"reading the table under the submission limit was answered {status}")
    print(f"world_check: {base}: the {limit + 1}th submission of a minute is refused with 429")


def two_servers(bases, folder, count_command):
    runs = sorted(Path(folder).glob("*.rec"))
    before = stored(count_command)

    def submit(index):
        recording = runs[index].read_text()
        base = bases[index % len(bases)]
        status, body, _ = request(base + "/api/runs", {"name": f"Runner {index}",
                                                       "recording": recording})
        return index, status, body

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(submit, range(len(runs))))
    ids = {}
    for index, status, body in results:
        if status != 201:
            fail(f"run {index} was answered {status} {body[:200]!r}")
        ids[index] = json.loads(body)["id"]
    if len(set(ids.values())) != len(runs):
        fail("two runs were given the same id")
    if stored(count_command) != before + len(runs):
        fail(f"{len(runs)} runs accepted, {stored(count_command) - before} stored")
    for index, run_id in ids.items():
        status, body, _ = request(f"{bases[(index + 1) % len(bases)]}/api/runs/{run_id}/recording")
        if status != 200 or body.decode() != runs[index].read_text():
            fail(f"run {index} does not read back whole from the other server")
    print(f"world_check: {len(runs)} runs submitted at once to {len(bases)} servers, all stored whole")


def damage_root_of_runs(path):
    """Garbage over the page holding the root of the runs table, then another
    connection's write, so that the server's cached pages are dropped."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    page = db.execute("SELECT rootpage FROM sqlite_master WHERE name = 'runs'").fetchone()[0]
    size = db.execute("PRAGMA page_size").fetchone()[0]
    with open(path, "r+b") as f:
        f.seek((page - 1) * size)
        f.write(b"\x5a" * size)
    db.execute("PRAGMA user_version = 7")
    db.close()


def damaged(base, path, recording_path, other_path):
    status, body, _ = request(base + "/api/runs", {"name": "Before", "recording": Path(recording_path).read_text()})
    if status != 201:
        fail(f"a run before the damage was answered {status} {body[:200]!r}")
    damage_root_of_runs(path)
    other = Path(other_path).read_text()
    for attempt in range(2):
        status, body, _ = request(base + "/api/runs", {"name": "After", "recording": other})
        if status != 503 or "damaged" not in error_of(status, body, "a run into a damaged file"):
            fail(f"a run into the damaged file was answered {status} {body[:200]!r}, not 503")
    status, body, _ = request(base + "/api/top")
    if status != 500:
        fail(f"the table of a damaged file was answered {status}")
    print(f"world_check: {base}: a damaged page takes no more runs (503)")


def same_table(base, restored, day, recording_path):
    status, original, _ = request(f"{base}/api/top?day={day}")
    status2, copy, _ = request(f"{restored}/api/top?day={day}")
    if status != 200 or status2 != 200 or original != copy:
        fail(f"the restored table differs: {status} {original[:300]!r} / {status2} {copy[:300]!r}")
    runs = json.loads(copy)["runs"]
    if not runs:
        fail("the table restored is empty")
    # What tells copies apart was restored too.
    copy_refused(restored, recording_path)
    print(f"world_check: {restored}: the restored table is the same ({len(runs)} runs)")


def copy_refused(base, recording_path):
    copy = middle_press_added(idle_pointer_moved(Path(recording_path).read_text()))
    status, body, _ = request(base + "/api/runs", {"name": "Again", "recording": copy})
    if status != 409 or "the same game" not in error_of(status, body, "a copy"):
        fail(f"a copy was answered {status} {body[:200]!r}, not 409")


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "table":
        base, recording, score, day = sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
        REPLAY, DAY_BEFORE_YESTERDAY, TOMORROW = sys.argv[6], sys.argv[7], sys.argv[8]
        table(base, recording, score, day, sys.argv[9:])
    elif mode == "rate":
        rate(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:])
    elif mode == "concurrent":
        two_servers(sys.argv[2].split(","), sys.argv[3], sys.argv[4:])
    elif mode == "damaged":
        damaged(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    elif mode == "copy_refused":
        copy_refused(sys.argv[2], sys.argv[3])
        print(f"world_check: {sys.argv[2]}: a copy is refused")
    elif mode == "same_table":
        same_table(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        fail(f"unknown mode {mode}")

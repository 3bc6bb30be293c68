#!/usr/bin/python3
"""Hostile clients against a running vantrelle-server, on raw sockets.

    http_attacks.py attacks BASE_URL SERVER_PID SITE_PARENT RUN_TODAY RUN_YESTERDAY COUNT_COMMAND...
    http_attacks.py proxy BASE_URL LOG_FILE RUN COUNT_COMMAND...
    http_attacks.py nginx BASE_URL RUN LOG_FILE COUNT_COMMAND...
    http_attacks.py load BASE_URL [IDLE SLOW REQUESTS]

`attacks` wants a server started with --site (a folder inside SITE_PARENT,
beside which lies secret.txt) and an empty table; RUN_TODAY and RUN_YESTERDAY
are genuine runs of --today and the day before. `proxy` wants a server with
--behind-proxy --request-limit 3 --submit-limit 1 writing its log to LOG_FILE;
`nginx` nginx in front of one with --behind-proxy --request-limit 4 and an
empty table.
`load` prints figures and checks nothing. COUNT_COMMAND prints how many runs
the database holds, read straight from it.
"""

import json
import os
import socket
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path


def fail(message):
    sys.exit(f"http_attacks: FAIL: {message}")


def host_port(base):
    url = urllib.parse.urlsplit(base)
    return url.hostname, url.port


def connect(base, source="127.0.0.1", timeout=5.0):
    sock = socket.create_connection(host_port(base), timeout=timeout, source_address=(source, 0))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def request_bytes(method, path, headers=(), body=b""):
    lines = [f"{method} {path} HTTP/1.1", "Host: test"] + [f"{k}: {v}" for k, v in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


def post_run(recording, name="Ann", extra=()):
    body = json.dumps({"name": name, "recording": recording}).encode()
    return request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                               ("Content-Length", len(body))] + list(extra), body)


class Reader:
    """Reads answers off one connection; a deadline for each."""

    def __init__(self, sock):
        self.sock = sock
        self.data = b""
        self.closed = False

    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError
        self.sock.settimeout(left)
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            raise TimeoutError from None
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed = True
        self.data += chunk

    def answer(self, within, head=False):
        """(status, headers, body) of the next answer, or None if the
        connection closed first; TimeoutError past `within` seconds."""
        deadline = time.monotonic() + within
        while b"\r\n\r\n" not in self.data:
            if self.closed:
                return None
            self._fill(deadline)
        top, _, self.data = self.data.partition(b"\r\n\r\n")
        lines = top.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {}
        for line in lines[1:]:
            key, _, value = line.partition(":")
            headers[key.strip().lower()] = value.strip()
        if not head and "content-length" not in headers:
            # The library's own refusals end with the connection.
            while not self.closed:
                self._fill(deadline)
            body, self.data = self.data, b""
            return status, headers, body
        length = 0 if head else int(headers["content-length"])
        while len(self.data) < length:
            if self.closed:
                fail(f"the connection closed inside a {status} answer's body")
            self._fill(deadline)
        body, self.data = self.data[:length], self.data[length:]
        return status, headers, body

    def closes(self, within):
        """True when the server closes the connection within `within` seconds
        with nothing more sent."""
        deadline = time.monotonic() + within
        try:
            while not self.closed:
                self._fill(deadline)
        except TimeoutError:
            return False
        return self.data == b""


def stored(count_command):
    out = subprocess.run(count_command, check=True, capture_output=True, text=True).stdout
    return int(out.strip())


def exchange(base, data, within, source="127.0.0.1", shut=False):
    """Sends `data` on a new connection; the first answer and the reader."""
    sock = connect(base, source)
    try:
        sock.sendall(data)
    except (BrokenPipeError, ConnectionResetError):
        pass
    if shut:
        sock.shutdown(socket.SHUT_WR)
    reader = Reader(sock)
    try:
        return reader.answer(within), reader
    except TimeoutError:
        fail(f"no answer within {within} s to {data[:80]!r}")


def rss_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    fail(f"no VmRSS for process {pid}")


def attacks(base, pid, site_parent, run_today, run_yesterday, count_command):
    today = Path(run_today).read_text()
    yesterday = Path(run_yesterday).read_text()
    secret = (Path(site_parent) / "secret.txt").read_text()
    if stored(count_command) != 0:
        fail("the table is not empty to begin with")
    hidden = post_run(today, "Hidden")
    padding = b" " * 5000

    def refused_with_body(headers, path="/api/runs", method="POST"):
        body = padding + hidden
        return request_bytes(method, path, headers + [("Content-Length", len(body))], body)

    # What is sent; the status expected (None: cut with no answer); whether the server must close the
    # connection after it (False: the next request on it is answered; None:
    # either).
    cases = [
        ("a refused type hiding a run", refused_with_body([("Content-Type", "text/plain")]), 415, True),
        ("a form hiding a run", refused_with_body([("Content-Type", "application/x-www-form-urlencoded")]),
         415, True),
        ("a missing page with a body", refused_with_body([("Content-Type", "application/json")],
                                                         "/nothing"), 404, True),
        ("GET of the submission route with a body", refused_with_body([], method="GET"), 405, True),
        ("a run hidden after a declared 64 KB + 1",
         request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                             ("Content-Length", 64 * 1024 + 1)], hidden), 413, True),
        ("Content-Length 10^20", request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                                                     ("Content-Length", 10**20)]),
         413, "library"),
        ("Content-Length 10^15", request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                                                     ("Content-Length", 10**15)]),
         413, True),
        ("a POST with no length", request_bytes("POST", "/api/runs", [("Content-Type", "application/json")]),
         411, False),
        ("two lengths", request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                                            ("Content-Length", 5), ("Content-Length", 6)],
                                      b"{}{}{}"), 400, True),
        ("a length and chunks", request_bytes("POST", "/api/runs", [
            ("Content-Type", "application/json"), ("Content-Length", 4),
            ("Transfer-Encoding", "chunked")], b"0\r\n\r\n" + hidden), 400, True),
        ("chunks twice", request_bytes("POST", "/api/runs", [
            ("Content-Type", "application/json"), ("Transfer-Encoding", "chunked"),
            ("Transfer-Encoding", "chunked")], b"0\r\n\r\n" + hidden), 400, True),
        ("another coding", request_bytes("POST", "/api/runs", [
            ("Content-Type", "application/json"), ("Transfer-Encoding", "gzip, chunked")],
            b"0\r\n\r\n" + hidden), 400, True),
        ("chunked past 64 KB",
         request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                             ("Transfer-Encoding", "chunked")],
                       b"".join(b"4000\r\n" + b" " * 0x4000 + b"\r\n" for _ in range(5)) + b"0\r\n\r\n"),
         None, True),
        ("NUL in the path", request_bytes("GET", "/world.js%00.html"), 400, False),
        ("a line break in the path", request_bytes("GET", "/world.js%0d%0aX:%20y"), 400, False),
        ("ESC in the path", request_bytes("GET", "/%1b[31mred"), 400, False),
        ("DEL in the path", request_bytes("GET", "/world.js%7f"), 400, False),
        ("a raw control byte in the path", request_bytes("GET", "/world\x01.js"), 400, None),
        ("a bad escape", request_bytes("GET", "/world.js%zz"), 400, False),
        ("out of the site", request_bytes("GET", "/../secret.txt"), 404, False),
        ("out of the site, escaped", request_bytes("GET", "/%2e%2e/secret.txt"), 404, False),
        ("out of the site, deeper", request_bytes("GET", "/sub/../../secret.txt"), 404, False),
        ("an unknown method", request_bytes("BREW", "/api/top"), 501, False),
        ("DELETE of the table", request_bytes("DELETE", "/api/top"), 405, False),
        ("PUT of a recording", request_bytes("PUT", "/api/runs/1/recording", [("Content-Length", 0)]),
         405, False),
        ("GET of the submission route", request_bytes("GET", "/api/runs"), 405, False),
        ("OPTIONS of a site file", request_bytes("OPTIONS", "/world.js"), 405, False),
        ("Application/JSON", request_bytes("POST", "/api/runs", [("Content-Type", "Application/JSON"),
                                                                 ("Content-Length", 2)], b"{}"), 400, False),
        ("APPLICATION/JSON; Charset=UTF-8",
         request_bytes("POST", "/api/runs", [("Content-Type", "APPLICATION/JSON; Charset=UTF-8"),
                                             ("Content-Length", 2)], b"{}"), 400, False),
        ("application/jsonx", request_bytes("POST", "/api/runs", [("Content-Type", "application/jsonx"),
                                                                  ("Content-Length", 2)], b"{}"), 415, True),
    ]
    allow = {"DELETE of the table": "GET, HEAD", "PUT of a recording": "GET, HEAD",
             "GET of the submission route": "POST", "OPTIONS of a site file": "GET, HEAD"}
    for what, data, want, closes in cases:
        started = time.monotonic()
        answer, reader = exchange(base, data, within=2)
        took = time.monotonic() - started
        if (answer and answer[0]) != want:
            fail(f"{what}: answered {answer and answer[0]}, not {want}")
        if answer is None:
            if stored(count_command) != 0:
                fail(f"{what}: a run was stored")
            print(f"http_attacks: {what}: cut in {took * 1000:.0f} ms")
            continue
        status, headers, body = answer
        if what in allow and headers.get("allow") != allow[what]:
            fail(f"{what}: Allow is {headers.get('allow')!r}, not {allow[what]!r}")
        if status in (411, 415, 405, 404, 501) and "error" not in json.loads(body):
            fail(f"{what}: {status} without a JSON error: {body[:100]!r}")
        if what.startswith("Application") or what.startswith("APPLICATION"):
            if "both" not in json.loads(body)["error"]:
                fail(f"{what}: the body was not read as JSON: {body!r}")
        if secret.encode() in body:
            fail(f"{what}: the file beside the site was served")
        if closes == "library":
            # A length past 64 bits is refused by libmicrohttpd 0.9.75 itself,
            # which sends its answer's headers twice; closed all the same.
            reader.data = b""
            if not reader.closes(2):
                fail(f"{what}: the connection stayed open")
        if closes is True and not reader.closes(2):
            fail(f"{what}: the connection stayed open, or more was answered: {reader.data[:200]!r}")
        if closes is False:
            # Kept alive: the next request on it is answered.
            reader.sock.sendall(request_bytes("GET", "/api/today"))
            again = reader.answer(2)
            if again is None or again[0] != 200:
                fail(f"{what}: the connection was not kept for the next request")
        reader.sock.close()
        if stored(count_command) != 0:
            fail(f"{what}: a run was stored")
        print(f"http_attacks: {what}: {status} in {took * 1000:.0f} ms")

    # The site: the page, files with their types, ranges ignored.
    for path, kind in [("/", "text/html; charset=utf-8"), ("/index.html", "text/html; charset=utf-8"),
                       ("/world.js", "text/javascript"), ("/vantrelle.wasm", "application/wasm"),
                       ("/sub/", "text/html")]:
        (status, headers, body), _ = exchange(base, request_bytes("GET", path), 2)
        if status != 200 or headers.get("content-type") != kind:
            fail(f"{path}: {status} {headers.get('content-type')}, not 200 {kind}")
        if headers.get("x-frame-options") != "DENY" or "frame-ancestors" not in headers.get(
                "content-security-policy", ""):
            fail(f"{path}: no security headers: {headers}")
    (status, headers, body), _ = exchange(base, request_bytes("GET", "/"), 2)
    if b'<script src="world.js"></script>' not in body:
        fail("the page is served without the world table's script")

    # Pipelined: a genuine run and the table after it, in one write.
    sock = connect(base)
    sock.sendall(post_run(today, "Piper") + request_bytes("GET", "/api/top") +
                 request_bytes("HEAD", "/api/today") + request_bytes("GET", "/api/today"))
    reader = Reader(sock)
    first, second = reader.answer(10), reader.answer(5)
    third, fourth = reader.answer(5, head=True), reader.answer(5)
    if first is None or first[0] != 201:
        fail(f"the pipelined run was answered {first}")
    run_id = json.loads(first[2])["id"]
    if second is None or second[0] != 200 or [r["name"] for r in json.loads(second[2])["runs"]] != ["Piper"]:
        fail(f"the table pipelined after the run: {second}")
    if third is None or third[0] != 200 or fourth is None or b'"seed"' not in fourth[2]:
        fail(f"HEAD and GET pipelined after it: {third} {fourth}")
    sock.close()
    if stored(count_command) != 1:
        fail("the pipelined run was not stored once")
    print("http_attacks: four pipelined requests answered in order; the run stored")

    # Half-closed: the request, then the client's end shut; the answer comes.
    (status, _, body), reader = exchange(base, post_run(yesterday, "Halfway"), 10, shut=True)
    if status != 201 or stored(count_command) != 2:
        fail(f"a half-closed client's run: {status} {body[:200]!r}, {stored(count_command)} stored")
    (status, _, body), _ = exchange(base, request_bytes("GET", "/api/today"), 2, shut=True)
    if status != 200:
        fail(f"a half-closed GET: {status}")
    print("http_attacks: half-closed clients answered")

    # Ranges: the whole recording once, however many ranges are asked for.
    ranges = "bytes=" + ",".join(["0-"] * 2000)
    for path in (f"/api/runs/{run_id}/recording", "/vantrelle.wasm"):
        (status, headers, body), _ = exchange(base, request_bytes("GET", path, [("Range", ranges)]), 5)
        (_, _, whole), _ = exchange(base, request_bytes("GET", path), 5)
        if status != 200 or body != whole or len(body) == 0:
            fail(f"{path} with 2000 ranges: {status}, {len(body)} bytes for {len(whole)}")
    print(f"http_attacks: 2000 ranges of a {len(whole)}-byte file: answered once, whole")

    # A header flood on 40 connections, 2 MB each: answered or cut, and the
    # process gives back what it took.
    before = rss_kb(pid)
    line = b"X-Flood: " + b"f" * 1000 + b"\r\n"
    refusals = []
    for i in range(40):
        sock = connect(base, f"127.0.1.{i % 8 + 1}")
        sent = 0
        try:
            sock.sendall(b"GET /api/top HTTP/1.1\r\nHost: test\r\n")
            while sent < 2_000_000:
                sock.sendall(line * 100)
                sent += len(line) * 100
        except OSError:
            pass  # cut, or no longer read
        reader = Reader(sock)
        try:
            answer = reader.answer(3)
        except TimeoutError:
            fail("a header flood was neither answered nor cut within 3 s")
        refusals.append(answer[0] if answer else "closed")
        sock.close()
    after = rss_kb(pid)
    if any(r not in (431, 413, 400, "closed") for r in refusals):
        fail(f"header floods answered {set(refusals)}")
    if after - before > 20_000:
        fail(f"header floods grew the process from {before} to {after} KB")
    (status, _, _), _ = exchange(base, request_bytes("GET", "/api/top"), 1)
    if status != 200:
        fail(f"after the flood: {status}")
    print(f"http_attacks: 40 floods of up to 2 MB of header lines answered {sorted(set(map(str, refusals)))}; "
          f"the process at {before} KB before, {after} KB after")

    # 500 clients at once, from 50 addresses: the listen queue holds them
    # all (a short one drops connections, which come back seconds later).
    port = host_port(base)[1]
    listing = subprocess.run(["ss", "-ltnH", f"sport = :{port}"], capture_output=True, text=True).stdout
    backlog = int(listing.split()[2]) if listing.split() else 0
    somaxconn = int(Path("/proc/sys/net/core/somaxconn").read_text())
    if backlog < min(1024, somaxconn):
        fail(f"the listen queue holds {backlog}: {listing!r}")
    started = time.monotonic()
    crowd = [connect(base, f"127.0.7.{i % 50 + 1}") for i in range(500)]
    for sock in crowd:
        sock.sendall(request_bytes("GET", "/api/today"))
    for sock in crowd:
        try:
            answer = Reader(sock).answer(max(0.1, started + 5 - time.monotonic()))
        except TimeoutError:
            fail("500 clients at once: not all answered within 5 s")
        if answer is None or answer[0] != 200:
            fail(f"500 clients at once: one was answered {answer and answer[0]}")
        sock.close()
    print(f"http_attacks: a listen queue of {backlog}; 500 clients at once answered in "
          f"{time.monotonic() - started:.2f} s")

    # 100 idle and 8 slow clients, from addresses of their own, while a
    # normal client is answered, within a second each time.
    idle = [connect(base, f"127.0.2.{i % 10 + 1}") for i in range(100)]
    slow = [connect(base, f"127.0.3.{i + 1}") for i in range(8)]
    opened = time.monotonic()
    trickle = b"GET /api/top HTTP/1.1\r\nHost: test\r\nX-Slow: " + b"s" * 200
    worst = 0.0
    normal = connect(base)
    normal_reader = Reader(normal)
    for step in range(24):
        for sock in slow:
            try:
                sock.send(trickle[step % len(trickle):step % len(trickle) + 1])
            except OSError:
                pass
        started = time.monotonic()
        normal.sendall(request_bytes("GET", "/api/top"))
        try:
            answer = normal_reader.answer(1)
        except TimeoutError:
            fail(f"with 100 idle and 8 slow clients, a normal one waited over 1 s (request {step})")
        if answer is None or answer[0] != 200:
            fail(f"with idle and slow clients, a normal one was answered {answer}")
        worst = max(worst, time.monotonic() - started)
        # A new connection too, not only the kept one.
        started = time.monotonic()
        answer, _ = exchange(base, request_bytes("GET", "/api/today"), 1)
        if answer is None or answer[0] != 200:
            fail(f"with idle and slow clients, a new connection was answered {answer}")
        worst = max(worst, time.monotonic() - started)
        time.sleep(0.5)
    # One address past its connections: the extra ones are closed at once.
    crowd = [connect(base, "127.0.4.1") for _ in range(40)]
    shut = sum(1 for sock in crowd if Reader(sock).closes(0.1))
    if shut < 40 - 32:
        fail(f"40 connections from one address: only {shut} closed, not 8 or more")
    for sock in crowd:
        sock.close()
    # The idle ones are closed when their time is up (10 s), the slow ones
    # when their request's is (20 s), though they go on sending.
    for sock in idle:
        if not Reader(sock).closes(max(0.1, opened + 13 - time.monotonic())):
            fail("an idle connection was still open 13 s after it was opened")
        sock.close()
    cut = set()
    step = 0
    while len(cut) < len(slow) and time.monotonic() < opened + 24:
        for i, sock in enumerate(slow):
            if i in cut:
                continue
            try:
                sock.send(trickle[step % len(trickle):step % len(trickle) + 1])
            except OSError:
                cut.add(i)
                continue
            if Reader(sock).closes(0.05):
                cut.add(i)
        step += 1
        time.sleep(0.5)
    if len(cut) < len(slow):
        fail(f"{len(slow) - len(cut)} of {len(slow)} slow clients still open 24 s after they opened")
    took_slow = time.monotonic() - opened
    for sock in slow:
        sock.close()
    normal.close()
    print(f"http_attacks: 100 idle and 8 slow clients: a normal one answered within "
          f"{worst * 1000:.0f} ms at worst; 40 from one address: {shut} closed at once; "
          f"the idle ones closed by their time limit, the slow ones by {took_slow:.0f} s")
    if stored(count_command) != 2:
        fail("something else was stored")


def proxy(base, log_file, run, count_command):
    recording = Path(run).read_text()
    before = stored(count_command)
    cases = [
        ("an IPv4 address", "203.0.113.7", 200, "203.0.113.7"),
        ("a chain: the last entry counts", "10.9.9.9, 203.0.113.8", 200, "203.0.113.8"),
        ("an IPv6 address", "2001:db8:0:1::1", 200, "2001:db8:0:1::1"),
        ("IPv4 mapped in IPv6", "::ffff:203.0.113.9", 200, "203.0.113.9"),
        ("an escape sequence", "\x1b[31mred", 400, None),
        ("a forged field", "203.0.113.7 GET /admin 200", 400, None),
        ("a tab and a bell", "203.0.113.7\t\x07", 400, None),
        ("an address and a port", "203.0.113.7:80", 400, None),
        ("out of range", "999.1.1.1", 400, None),
        ("a name", "localhost", 400, None),
        ("brackets", "[2001:db8::1]", 400, None),
        ("empty after the comma", "203.0.113.7,", 400, None),
    ]
    for what, value, want, logged in cases:
        data = request_bytes("GET", "/api/today", [("X-Forwarded-For", value)])
        (status, _, body), _ = exchange(base, data, 2)
        if status != want:
            fail(f"X-Forwarded-For {what}: {status}, not {want}: {body[:200]!r}")
        # The line is written once the answer is out: a moment later.
        deadline = time.monotonic() + 2
        while logged and f" {logged} GET /api/today " not in Path(log_file).read_text():
            if time.monotonic() > deadline:
                fail(f"X-Forwarded-For {what}: {logged} is not logged")
            time.sleep(0.05)
    log = Path(log_file).read_bytes()
    if b"\x1b" in log or b"\x07" in log or b"/admin" in log:
        fail("a forged X-Forwarded-For reached the log")
    # IPv6 clients are counted by their /64 (the limit is 3 a minute).
    forwarded = [("2001:db8:0:2::1", 200), ("2001:db8:0:2::2", 200), ("2001:db8:0:2:ffff::3", 200),
                 ("2001:db8:0:2::4", 429), ("2001:db8:0:3::1", 200)]
    for value, want in forwarded:
        (status, _, _), _ = exchange(base, request_bytes("GET", "/api/today",
                                                         [("X-Forwarded-For", value)]), 2)
        if status != want:
            fail(f"{value} after 3 requests from its /64: {status}, not {want}")
    # The limit's refusal hiding a run (one submission a minute).
    client = [("X-Forwarded-For", "198.51.100.4")]
    (status, _, _), _ = exchange(base, request_bytes("POST", "/api/runs", client + [
        ("Content-Type", "application/json"), ("Content-Length", 2)], b"{}"), 2)
    body = b" " * 5000 + post_run(recording, "Hidden", client)
    (status, _, _), reader = exchange(base, request_bytes("POST", "/api/runs", client + [
        ("Content-Type", "application/json"), ("Content-Length", len(body))], body), 2)
    if status != 429 or not reader.closes(2):
        fail(f"a submission over the limit hiding a run: {status}, or the connection stayed open")
    if stored(count_command) != before:
        fail("the run hidden behind a 429 was stored")
    print(f"http_attacks: {len(cases)} X-Forwarded-For values; IPv6 counted per /64; "
          "a 429 hiding a run closed the connection")


def wait_logged(log_file, text):
    # The line is written once the answer is out: a moment later.
    deadline = time.monotonic() + 2
    while text not in Path(log_file).read_text():
        if time.monotonic() > deadline:
            fail(f"the log has no line with {text!r}")
        time.sleep(0.05)


def through_nginx(base, run, log_file, count_command):
    recording = Path(run).read_text()
    hidden = post_run(recording, "Hidden")
    body = b" " * 5000 + hidden
    smuggled = [
        request_bytes("POST", "/api/runs", [("Content-Type", "text/plain"), ("Content-Length", len(body))], body),
        request_bytes("POST", "/nothing", [("Content-Length", len(body))], body),
        request_bytes("POST", "/api/runs", [("Content-Type", "application/json"),
                                            ("Content-Length", 4), ("Transfer-Encoding", "chunked")],
                      b"0\r\n\r\n" + hidden),
    ]
    for data in smuggled:
        answer, reader = exchange(base, data, 3, source="127.0.0.9")
        if answer is None or answer[0] not in (400, 404, 413, 415):
            fail(f"a run hidden behind a refusal, through nginx: {answer and answer[0]}")
        reader.sock.close()
    (status, _, _), _ = exchange(base, request_bytes("POST", "/api/runs", [
        ("Content-Type", "application/json"), ("Content-Length", 10**20)]), 2, source="127.0.0.9")
    if status not in (400, 413):
        fail(f"Content-Length 10^20 through nginx: {status}")
    if stored(count_command) != 0:
        fail("a run hidden behind a refusal was stored through nginx")

    (status, _, body), _ = exchange(base, post_run(recording, "Through"), 10, source="127.0.0.7")
    if status != 201 or stored(count_command) != 1:
        fail(f"a genuine run through nginx: {status} {body[:200]!r}")
    run_id = json.loads(body)["id"]
    wait_logged(log_file, " 127.0.0.7 POST /api/runs 201 ")
    ranges = "bytes=" + ",".join(["0-"] * 2000)
    (status, _, body), _ = exchange(base, request_bytes("GET", f"/api/runs/{run_id}/recording",
                                                        [("Range", ranges)]), 3, source="127.0.0.8")
    if status != 200 or body.decode() != recording:
        fail(f"2000 ranges through nginx: {status}, {len(body)} bytes for {len(recording)}")
    # The limit is 4 a minute per client: the proxy's own address is not counted.
    statuses = [exchange(base, request_bytes("GET", "/api/today"), 3, source="127.0.0.7")[0][0]
                for _ in range(4)]
    other = exchange(base, request_bytes("GET", "/api/today"), 3, source="127.0.0.6")[0][0]
    if statuses != [200, 200, 200, 429] or other != 200:
        fail(f"4 requests a minute through nginx: {statuses}, then another client {other}")
    print("http_attacks: through nginx: a run stored under its client's address; runs hidden "
          "behind refusals never stored; ranges whole; the rate limit counts each client")


def load(base, idle_count=200, slow_count=20, requests=2000):
    """Figures only: a normal client's GET /api/top on a kept-alive connection
    while idle and slow connections are held open."""
    idle = [connect(base, f"127.0.5.{i % 50 + 1}") for i in range(idle_count)]
    slow = [connect(base, f"127.0.6.{i % 50 + 1}") for i in range(slow_count)]
    normal = connect(base)
    reader = Reader(normal)
    times = []
    trickle = b"GET /api/top HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"s" * 100000
    started = time.monotonic()
    for i in range(requests):
        if i % 50 == 0:
            for sock in slow:
                try:
                    sock.send(trickle[i // 50:i // 50 + 1])
                except OSError:
                    pass
        t = time.perf_counter()
        normal.sendall(request_bytes("GET", "/api/top"))
        answer = reader.answer(30)
        times.append(time.perf_counter() - t)
        if answer is None or answer[0] != 200:
            print(f"load: request {i} answered {answer and answer[0]}")
            break
    took = time.monotonic() - started
    times.sort()
    print(f"load: {idle_count} idle + {slow_count} slow connections held; {len(times)} GET /api/top "
          f"on one kept-alive connection in {took:.1f} s: p50 {times[len(times) // 2] * 1000:.2f} ms, "
          f"p99 {times[len(times) * 99 // 100] * 1000:.2f} ms, max {times[-1] * 1000:.2f} ms")
    for sock in idle + slow + [normal]:
        sock.close()


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "attacks":
        attacks(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6], sys.argv[7:])
    elif mode == "proxy":
        proxy(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    elif mode == "nginx":
        through_nginx(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    elif mode == "load":
        load(sys.argv[2], *map(int, sys.argv[3:]))
    else:
        fail(f"unknown mode {mode}")

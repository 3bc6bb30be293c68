#!/usr/bin/python3
"""Random play-throughs from damaged starting folders, checked end to end.

    /usr/bin/python3 tools/check/soak.py --replay BUILD/vantrelle-replay [--runs N]
                                         [--pairs P] [--pair-spread SECONDS]
                                   [--seed S] [--jobs J] [--keep DIR]

Each run makes a fresh folder holding the game's pictures and a score.dat of
a random kind (missing, short, long, random, huge-valued, read-only,
write-only, a folder, a pipe, a link, a link to nothing, sometimes with a
temporary file a crash left behind), plays a script from random_script.py
(run out to its end or closed at a random frame) through the replay tool and
checks: status 0, nothing printed but one line for each score that could not
be stored (so no sanitizer report), and score.dat
exactly as the starting file and the play-throughs' results make it (or
untouched where it could not be read or written). The results are read from
the trace.

Then P concurrent pairs (default a quarter of N): two play-throughs started
a random moment apart in one folder with a readable, writable starting
score.dat, saving at random moments around each other; the final table must
be what storing every result of both makes, in an order that keeps each
game's own. As root, the replay tool runs as nobody, so that permissions hold;
it then runs from a copy, with the pictures and the leak suppressions, in a
folder nobody can reach (the checkout may lie in root's home).
Prints one line per failing run and a summary; status 1 when any run failed.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
import random_script  # noqa: E402

NOBODY = 65534
INT_MIN, INT_MAX = -2**31, 2**31 - 1
STALE_TEMPORARY = "score.dat.tmpCr4sh1"

KINDS = ("missing", "empty", "short", "exact", "long", "random", "huge", "read-only",
         "write-only", "folder", "pipe", "link", "dangling-link")


# ------------------------------------------------------------ the table rule

def decode(data):
    """A table from score.dat's bytes: up to 60 of them over zeros."""
    data = (bytes(data[:60]) + bytes(60))[:60]
    return list(struct.unpack("<15i", data))


def encode(table):
    return struct.pack("<15i", *table)


def insert_score(table, enemies, money):
    score = enemies * 100 + money
    rows = [(table[i], table[5 + i], table[10 + i]) for i in range(5)]
    for i, (e, m, _) in enumerate(rows):
        if e * 100 + m < score:
            rows = rows[:i] + [(enemies, money, 0)] + rows[i:4]
            break
    return [r[0] for r in rows] + [r[1] for r in rows] + [r[2] for r in rows]


# ------------------------------------------------------------ starting folders

def table_bytes(rng, low, high):
    return struct.pack("<15i", *[rng.randint(low, high) for _ in range(15)])


def make_folder(rng, root, media, kind, stale):
    """Lays out the folder; returns where score.dat's bytes live (or None)."""
    os.symlink(media, os.path.join(root, "Media"))
    path = os.path.join(root, "score.dat")
    content = None
    if kind in ("empty", "short", "exact", "long", "random", "huge", "read-only", "write-only",
                "link"):
        content = {
            "empty": b"",
            "short": table_bytes(rng, 0, 50)[:rng.randint(1, 59)],
            "long": table_bytes(rng, 0, 100) + os.urandom(rng.randint(1, 40)),
            "random": os.urandom(60),
            "huge": struct.pack("<15i", *[rng.choice((INT_MIN, INT_MAX, INT_MAX - 1))
                                          for _ in range(15)]),
        }.get(kind, table_bytes(rng, 0, 60))
    target = path
    if kind in ("link", "dangling-link"):
        os.mkdir(os.path.join(root, "store"))
        target = os.path.join(root, "store", "real.dat")
        os.symlink("store/real.dat", path)
    if content is not None:
        with open(target, "wb") as f:
            f.write(content)
    if kind == "folder":
        os.mkdir(path)
        with open(os.path.join(path, "keep"), "wb") as f:
            f.write(b"keep")
    elif kind == "pipe":
        os.mkfifo(path)
    if stale:
        with open(os.path.join(root, STALE_TEMPORARY), "wb") as f:
            f.write(b"left by a crash")
        old = time.time() - 3600
        os.utime(os.path.join(root, STALE_TEMPORARY), (old, old))
    if os.geteuid() == 0:
        for folder, dirs, files in os.walk(root):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, NOBODY, NOBODY)
    if kind == "read-only":
        os.chmod(path, 0o444)
    elif kind == "write-only":
        os.chmod(path, 0o222)
    return target


def snapshot(path):
    """What lies at `path`, to tell an untouched one from a changed one."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISREG(info.st_mode):
        with open(path, "rb") as f:
            return ("file", f.read(), stat.S_IMODE(info.st_mode), info.st_uid)
    if stat.S_ISDIR(info.st_mode):
        return ("folder", sorted(os.listdir(path)))
    return ("other", stat.S_IFMT(info.st_mode))


# ------------------------------------------------------------ the trace

def trace_results(trace_path, plan):
    """(enemies, money) of each play-through that began, read from the trace."""
    lines = subprocess.run(["grep", "-E", "^(F |T 30 )", trace_path], capture_output=True,
                           text=True, encoding="utf-8").stdout.splitlines()
    results = []
    current = None  # [phase, enemies, money]
    last_frame = -1
    for line in lines:
        if line.startswith("F "):
            last_frame = int(line[2:])
            continue
        fields = line.split(" ", 7)
        x, y, text = fields[2], fields[3], fields[7]
        value = int(text.split()[-1]) if text.split()[-1].lstrip("-").isdigit() else None
        if x == "0" and y == "0" and text.startswith("Money"):
            if current is None or current[0] == "done":
                current = ["placement", 0, value]
                results.append(current)
            elif current[0] == "placement":
                current[2] = value
            elif current[0] == "battle":
                current[2] = value
        elif x == "0" and y == "40" and text.startswith("EnemySlain"):
            current[0] = "battle"
            current[1] = value
        elif x == "340" and y == "80" and text.startswith("Money"):
            current[0] = "done"
            current[2] = value
        elif x == "340" and y == "120" and text.startswith("EnemySlain"):
            current[1] = value
    # A placement cut on the frame of a purchase never drew the lowered money;
    # the generator's own account of the placement knows it.
    if current is not None and current[0] == "placement":
        index = len(results) - 1
        money = random_script.START_MONEY
        planned = plan["playthroughs"]
        # One more may begin after the last planned one: it buys nothing.
        for frame, after in planned[index]["purchases"] if index < len(planned) else []:
            if frame <= last_frame:
                money = after
        current[2] = money
    return [(r[1], r[2]) for r in results]


# ------------------------------------------------------------ one run

def drop_privileges():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def reachable_copies(args):
    """Copies of what the replay tool reads, where nobody can reach them."""
    folder = tempfile.mkdtemp(prefix="vantrelle-soak-tools-")
    os.chmod(folder, 0o755)
    replay = os.path.join(folder, os.path.basename(args.replay))
    shutil.copy2(args.replay, replay)
    shutil.copytree(args.media, os.path.join(folder, "Media"), symlinks=False)
    options = os.environ.get("LSAN_OPTIONS", "")
    parts = []
    for part in options.split(":") if options else []:
        if part.startswith("suppressions="):
            copy = os.path.join(folder, "lsan.supp")
            shutil.copy2(part[len("suppressions="):], copy)
            part = "suppressions=" + copy
        parts.append(part)
    if parts:
        os.environ["LSAN_OPTIONS"] = ":".join(parts)
    for where, dirs, files in os.walk(folder):
        for name in dirs:
            os.chmod(os.path.join(where, name), 0o755)
        for name in files:
            path = os.path.join(where, name)
            os.chmod(path, 0o755 if path == replay else 0o644)
    args.replay, args.media = replay, os.path.join(folder, "Media")
    return folder


def one_run(args, index):
    seed = args.seed * 100003 + index
    rng = random.Random(seed)
    kind = rng.choice(KINDS)
    stale = rng.random() < 0.2
    close = "random" if rng.random() < 0.7 else "end"
    script, plan = random_script.generate(seed, close)
    root = tempfile.mkdtemp(prefix="vantrelle-soak-")
    what = f"run {index} (seed {seed}, {kind}{', stale temporary' if stale else ''}, " \
           f"close {close}, {plan['frames']} frames)"
    try:
        target = make_folder(rng, root, args.media, kind, stale)
        before = snapshot(target)
        work = tempfile.mkdtemp(prefix="vantrelle-soak-io-")
        script_path = os.path.join(work, "script.txt")
        trace_path = os.path.join(work, "trace.txt")
        with open(script_path, "w") as f:
            f.write("\n".join(script.lines(plan["frames"])) + "\n")
        os.chmod(work, 0o777)
        os.chmod(script_path, 0o644)
        as_nobody = os.geteuid() == 0
        try:
            done = subprocess.run([args.replay, "--seed", str(seed % 2**31), "--input",
                                   script_path, "--trace", trace_path],
                                  cwd=root, capture_output=True, timeout=args.timeout,
                                  preexec_fn=drop_privileges if as_nobody else None)
        except subprocess.TimeoutExpired:
            return what, ["timed out"]
        problems = []
        if done.returncode != 0:
            problems.append(f"status {done.returncode}")
        # The one line a score that cannot be stored earns, naming this run's
        # file; anything else printed is a fault (a sanitizer's report among them).
        told_prefix = f"vantrelle: cannot store the score in {os.path.realpath(root)}/score.dat: "
        output = (done.stdout + done.stderr).decode("utf-8", "replace")
        told = [line for line in output.splitlines() if line.startswith(told_prefix)]
        rest = "\n".join(line for line in output.splitlines() if not line.startswith(told_prefix))
        if rest:
            problems.append("printed: " + rest[:2000])
        if problems:
            return what, problems

        # What score.dat must hold now.
        results = trace_results(trace_path, plan)
        unreadable = kind in ("write-only", "folder", "pipe")
        unwritable = kind == "read-only"
        # Every play-through's score is stored as it ends, or told as lost.
        expected_told = len(results) if unreadable or unwritable else 0
        if len(told) != expected_told:
            problems.append(f"{len(told)} lines told of a score not stored, not {expected_told}: "
                            + " | ".join(told)[:2000])
        state = None if kind in ("missing", "dangling-link") else before
        for enemies, money in results:
            if unreadable:
                break
            table = decode(state[1] if state else b"")
            table = insert_score(table, enemies, money)
            if not unwritable:
                state = ("file", encode(table)) + ((before[2], before[3]) if before else ())
        after = snapshot(target)
        if unreadable or unwritable or not results:
            if after != before:
                problems.append(f"score.dat changed: {before!r} -> {after!r}")
        else:
            if after is None or after[0] != "file" or after[1] != state[1]:
                problems.append(f"score.dat holds {after!r}, expected {state[1]!r} "
                                f"from results {results}")
            elif before is not None and after[2:] != before[2:]:
                problems.append(f"mode or owner changed: {before[2:]} -> {after[2:]}")
        if kind in ("link", "dangling-link") and os.readlink(os.path.join(root, "score.dat")) \
                != "store/real.dat":
            problems.append("the link was replaced")
        wrote = results and not (unreadable or unwritable)
        leftovers = sorted(n for n in os.listdir(root) + (
            os.listdir(os.path.join(root, "store")) if os.path.isdir(os.path.join(root, "store"))
            else []) if ".tmp" in n and n != STALE_TEMPORARY)
        if leftovers:
            problems.append(f"temporary files left: {leftovers}")
        stale_left = os.path.exists(os.path.join(root, STALE_TEMPORARY))
        if stale and wrote and kind not in ("link", "dangling-link") and stale_left:
            problems.append("the stale temporary file was not removed")
        if stale and not wrote and not stale_left:
            problems.append("a stale temporary file went without a write")
        if not problems:
            shutil.rmtree(work, ignore_errors=True)
        elif args.keep:
            shutil.copytree(work, os.path.join(args.keep, f"run{index}"), dirs_exist_ok=True)
        return what, problems
    finally:
        for folder, dirs, _ in os.walk(root):
            for d in dirs:
                os.chmod(os.path.join(folder, d), 0o755)
        subprocess.run(["rm", "-rf", root])


# The kinds two games can both read and write.
PAIR_KINDS = ("missing", "empty", "short", "exact", "long", "random", "huge", "link",
              "dangling-link")


def interleavings(first, second):
    """Every order of two sequences that keeps each one's own order."""
    if not first or not second:
        yield first + second
        return
    for rest in interleavings(first[1:], second):
        yield [first[0]] + rest
    for rest in interleavings(first, second[1:]):
        yield [second[0]] + rest


def pair_run(args, index):
    """Two play-throughs at once in one folder, the second started a random
    moment after the first, so that they save at random moments around each
    other. The final table must be what storing every result of both makes,
    in some order that keeps each game's own: a row one game lost of the
    other's matches no such order."""
    seed = args.seed * 100003 + 50000 + index
    rng = random.Random(seed)
    kind = rng.choice(PAIR_KINDS)
    seeds = (seed, seed + 7919)
    closes = [("random" if rng.random() < 0.5 else "end") for _ in seeds]
    plans = [random_script.generate(s, c) for s, c in zip(seeds, closes)]
    # Half the pairs play one script (the game's own seeds still differ), so
    # that they reach their tables in step and save all but together.
    if rng.random() < 0.5:
        plans[1] = plans[0]
        closes[1] = closes[0]
    delay = rng.uniform(0, args.pair_spread)
    root = tempfile.mkdtemp(prefix="vantrelle-soak-pair-")
    work = tempfile.mkdtemp(prefix="vantrelle-soak-pair-io-")
    what = f"pair {index} (seed {seed}, {kind}, closes {'/'.join(closes)}, " \
           f"{'/'.join(str(p[1]['frames']) for p in plans)} frames, second after {delay:.2f} s)"
    try:
        target = make_folder(rng, root, args.media, kind, False)
        before = snapshot(target)
        os.chmod(work, 0o777)
        runs = []
        for n, (script, plan) in enumerate(plans):
            script_path = os.path.join(work, f"script{n}.txt")
            with open(script_path, "w") as f:
                f.write("\n".join(script.lines(plan["frames"])) + "\n")
            os.chmod(script_path, 0o644)
            if n == 1:
                time.sleep(delay)
            runs.append(subprocess.Popen(
                [args.replay, "--seed", str(seeds[n] % 2**31), "--input", script_path,
                 "--trace", os.path.join(work, f"trace{n}.txt")],
                cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                preexec_fn=drop_privileges if os.geteuid() == 0 else None))
        problems = []
        for n, run in enumerate(runs):
            try:
                output, _ = run.communicate(timeout=args.timeout)
            except subprocess.TimeoutExpired:
                run.kill()
                run.communicate()
                problems.append(f"game {n} timed out")
                continue
            if run.returncode != 0:
                problems.append(f"game {n}: status {run.returncode}")
            if output:
                problems.append(f"game {n} printed: " + output.decode("utf-8", "replace")[:2000])
        if problems:
            return what, problems
        results = [trace_results(os.path.join(work, f"trace{n}.txt"), plan)
                   for n, (_, plan) in enumerate(plans)]
        start = decode(before[1] if before else b"")
        expected = set()
        for order in interleavings(results[0], results[1]):
            table = start
            for enemies, money in order:
                table = insert_score(table, enemies, money)
            expected.add(encode(table))
        after = snapshot(target)
        if not results[0] and not results[1]:
            if after != before:
                problems.append(f"score.dat changed with no play-through: {before!r} -> {after!r}")
        elif after is None or after[0] != "file" or after[1] not in expected:
            problems.append(f"score.dat holds {after!r}, which no order of the results "
                            f"{results[0]} and {results[1]} makes from {decode(start)}")
        leftovers = sorted(n for n in os.listdir(root) + (
            os.listdir(os.path.join(root, "store")) if os.path.isdir(os.path.join(root, "store"))
            else []) if ".tmp" in n)
        if leftovers:
            problems.append(f"temporary files left: {leftovers}")
        if problems and args.keep:
            shutil.copytree(work, os.path.join(args.keep, f"pair{index}"), dirs_exist_ok=True)
        return what, problems
    finally:
        shutil.rmtree(work, ignore_errors=True)
        for folder, dirs, _ in os.walk(root):
            for d in dirs:
                os.chmod(os.path.join(folder, d), 0o755)
        subprocess.run(["rm", "-rf", root])


def soak(args):
    """The single runs, then the concurrent pairs: how many of each failed."""
    started = time.time()
    failed = 0
    counts = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for what, problems in pool.map(lambda i: one_run(args, i), range(args.runs)):
            kind = what.split("(")[1].split(",")[1].strip()
            counts[kind] = counts.get(kind, 0) + 1
            if problems:
                failed += 1
                print(f"soak: FAIL {what}: " + "; ".join(problems), file=sys.stderr)
    print(f"soak: {args.runs - failed} of {args.runs} runs passed in "
          f"{time.time() - started:.0f} s; starting kinds: "
          + ", ".join(f"{k} {n}" for k, n in sorted(counts.items())))
    pairs = args.runs // 4 if args.pairs is None else args.pairs
    started = time.time()
    pairs_failed = 0
    counts = {}
    # Each pair is two games at once already.
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs // 2)) as pool:
        for what, problems in pool.map(lambda i: pair_run(args, i), range(pairs)):
            kind = what.split("(")[1].split(",")[1].strip()
            counts[kind] = counts.get(kind, 0) + 1
            if problems:
                pairs_failed += 1
                print(f"soak: FAIL {what}: " + "; ".join(problems), file=sys.stderr)
    if pairs:
        print(f"soak: {pairs - pairs_failed} of {pairs} concurrent pairs passed in "
              f"{time.time() - started:.0f} s; starting kinds: "
              + ", ".join(f"{k} {n}" for k, n in sorted(counts.items())))
    return failed, pairs_failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--replay", required=True)
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--pairs", type=int, default=None,
                        help="pairs of play-throughs saving into one folder at once "
                             "(default: a quarter of --runs)")
    parser.add_argument("--pair-spread", type=float, default=0.3,
                        help="the second of a pair starts up to this many seconds later")
    parser.add_argument("--keep", help="copy the script and trace of failing runs here")
    args = parser.parse_args()
    args.replay = os.path.abspath(args.replay)
    args.media = os.path.join(SOURCE_DIR, "Media")
    copies = reachable_copies(args) if os.geteuid() == 0 else None
    try:
        failed, pairs_failed = soak(args)
    finally:
        # The pairs use the same copies as the single runs.
        if copies:
            shutil.rmtree(copies, ignore_errors=True)
    return 1 if failed or pairs_failed else 0


if __name__ == "__main__":
    sys.exit(main())

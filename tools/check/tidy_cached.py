#!/usr/bin/env python3
"""clang-tidy over the given sources, one a core, skipping a translation unit
whose verdict is known: one found clean before with the same clang-tidy, the
same .clang-tidy, the same compile command and the same preprocessed text
(every header it reads included) is clean again. Only clean verdicts are
kept, in ${XDG_CACHE_HOME:-~/.cache}/vantrelle/clang-tidy, outside every clone.

usage: tidy_cached.py BUILD_DIR SOURCE... ; prints each finding, exits 1 on any
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

TIDY = 'clang-tidy-14'


def cache_dir():
    base = os.environ.get('XDG_CACHE_HOME') or os.path.join(os.path.expanduser('~'), '.cache')
    path = os.path.join(base, 'vantrelle', 'clang-tidy')
    os.makedirs(path, exist_ok=True)
    return path


def preprocess_command(entry):
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg == '-o':
            skip = True
            continue
        if arg == '-c':
            continue
        out.append(arg)
    # No line markers: they hold the clone's absolute paths.
    return out + ['-E', '-P', '-o', '-']


def key_of(entry, root, fixed):
    text = subprocess.run(preprocess_command(entry), cwd=entry['directory'], check=True,
                          capture_output=True).stdout
    command = entry.get('command') or ' '.join(entry['arguments'])
    digest = hashlib.sha256(fixed)
    digest.update(command.replace(root, '.').encode())
    digest.update(text)
    return digest.hexdigest()


def check(source, entry, build_dir, root, fixed, cache):
    try:
        key = key_of(entry, root, fixed)
    except subprocess.CalledProcessError as e:
        return source, False, False, f'{source}: cannot preprocess: {e.stderr.decode(errors="replace")}'
    stamp = os.path.join(cache, key)
    if os.path.exists(stamp):
        return source, True, True, None
    run = subprocess.run([TIDY, '-quiet', '-p', build_dir, source], cwd=root,
                         capture_output=True, text=True)
    found = [line for line in run.stdout.splitlines() if ' error: ' in line or ' warning: ' in line]
    if run.returncode == 0 and not found:
        with open(stamp, 'w', encoding='utf-8') as f:
            f.write(source + '\n')
        return source, True, False, None
    return source, False, False, run.stdout + run.stderr


def main():
    build_dir = os.path.abspath(sys.argv[1])
    root = os.getcwd()
    with open(os.path.join(build_dir, 'compile_commands.json'), encoding='utf-8') as f:
        entries = {os.path.realpath(os.path.join(e['directory'], e['file'])): e for e in json.load(f)}
    version = subprocess.run([TIDY, '--version'], check=True, capture_output=True).stdout
    with open(os.path.join(root, '.clang-tidy'), 'rb') as f:
        fixed = version + f.read()
    cache = cache_dir()
    sources = [os.path.realpath(s) for s in sys.argv[2:]]
    # As run-clang-tidy: a source this build does not compile (another
    # system's backend) is not checked here.
    sources = [s for s in sources if s in entries]
    if not sources:
        print('tidy: none of the sources is in the build', file=sys.stderr)
        return 1
    reused = 0
    bad = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        jobs = [pool.submit(check, s, entries[s], build_dir, root, fixed, cache) for s in sources]
        for job in jobs:
            source, clean, cached, output = job.result()
            reused += cached
            if not clean:
                bad.append(source)
                print(output, file=sys.stderr)
    if bad:
        print(f'tidy: findings in {len(bad)} of {len(sources)} sources', file=sys.stderr)
        return 1
    print(f'tidy: {len(sources)} sources clean ({reused} known clean from an earlier run)')
    return 0


if __name__ == '__main__':
    sys.exit(main())

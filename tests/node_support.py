#!/usr/bin/env python3
"""The browser tests run on the Node.js that Debian 12 installs (18): every
package pinned for them must accept it, or the test command fails on a fresh
machine while it passes on ours, which carry a newer Node."""
import json
import re
import sys

DEBIAN_NODE = 18


def main(lock_path):
    with open(lock_path, encoding='utf-8') as f:
        lock = json.load(f)
    bad = []
    for name, entry in lock['packages'].items():
        wanted = entry.get('engines', {}).get('node')
        if wanted is None:
            continue
        match = re.fullmatch(r'\s*>=\s*(\d+)(\.\d+){0,2}\s*', wanted)
        if not match or int(match.group(1)) > DEBIAN_NODE:
            bad.append(f'{name or "the tests"} wants node {wanted}')
    if bad:
        print(f'node_support: FAIL: Debian 12 has Node.js {DEBIAN_NODE}: ' + '; '.join(bad),
              file=sys.stderr)
        return 1
    print(f'node_support: every pinned package runs on Node.js {DEBIAN_NODE}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))

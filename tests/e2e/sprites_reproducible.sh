#!/bin/bash
# The committed pictures and icons are exactly what the generator makes: a change to
# one without the other shows here.
# Usage: sprites_reproducible.sh GAME REPLAY SOURCE_DIR
set -u
source_dir=$(realpath -e "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "sprites_reproducible: FAIL: python3-pil missing" >&2; exit 1; }
/usr/bin/python3 "$source_dir/tools/make_sprites.py" "$work" "$work/icons" >/dev/null ||
    { echo "sprites_reproducible: FAIL: the generator failed" >&2; exit 1; }
status=0
for name in Seed myTower enemy player trap Ballet effect blind Select; do
    if ! cmp -s "$work/$name.png" "$source_dir/Media/Graphic/$name.png"; then
        echo "sprites_reproducible: FAIL: $name.png differs from a fresh run of tools/make_sprites.py" >&2
        status=1
    fi
done
for size in 16x16 24x24 32x32 48x48 64x64 256x256; do
    if ! cmp -s "$work/icons/$size/vantrelle.png" "$source_dir/data/icons/$size/vantrelle.png"; then
        echo "sprites_reproducible: FAIL: the $size icon differs from a fresh run of tools/make_sprites.py" >&2
        status=1
    fi
done
[ "$status" = 0 ] && echo "sprites_reproducible: ok"
exit "$status"

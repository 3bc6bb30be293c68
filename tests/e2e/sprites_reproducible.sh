#!/bin/bash
# The committed pictures and icons are exactly what the generator makes: a change to
# one without the other shows here.
# Usage: sprites_reproducible.sh GAME REPLAY SOURCE_DIR
set -u
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
work=$e2e_work
/usr/bin/python3 -c 'import PIL' 2>/dev/null || fail "python3-pil missing"
/usr/bin/python3 "$source_dir/tools/make_sprites.py" "$work" "$work/icons" >/dev/null ||
    fail "the generator failed"
status=0
for name in Seed myTower enemy player trap Ballet effect blind Select; do
    if ! cmp -s "$work/$name.png" "$source_dir/Media/Graphic/$name.png"; then
        echo "sprites_reproducible: FAIL: $name.png differs from a fresh run of tools/make_sprites.py" >&2
        status=1
    fi
done
for icon in 16x16/vantrelle.png 24x24/vantrelle.png 32x32/vantrelle.png 48x48/vantrelle.png \
            64x64/vantrelle.png 128x128/vantrelle.png 256x256/vantrelle.png scalable/vantrelle.svg; do
    if ! cmp -s "$work/icons/$icon" "$source_dir/data/icons/$icon"; then
        echo "sprites_reproducible: FAIL: the icon $icon differs from a fresh run of tools/make_sprites.py" >&2
        status=1
    fi
done
# The scalable icon draws the 64-pixel one: its rectangles, filled in, give
# the same pixels.
/usr/bin/python3 - "$source_dir/data/icons" <<'PY' || status=1
import re, sys
from PIL import Image
icons = sys.argv[1]
png = Image.open(f"{icons}/64x64/vantrelle.png").convert("RGBA")
svg = open(f"{icons}/scalable/vantrelle.svg", encoding="utf-8").read()
if 'viewBox="0 0 64 64"' not in svg:
    sys.exit("sprites_reproducible: FAIL: the SVG icon is not 64 units square")
drawn = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
rect = re.compile(r'<rect x="(\d+)" y="(\d+)" width="(\d+)" height="1" fill="#(\w{6})"'
                  r'(?: fill-opacity="([\d.]+)")?/>')
for x, y, w, fill, opacity in rect.findall(svg):
    a = round(float(opacity) * 255) if opacity else 255
    colour = tuple(int(fill[i:i + 2], 16) for i in (0, 2, 4)) + (a,)
    for i in range(int(w)):
        drawn.putpixel((int(x) + i, int(y)), colour)
for y in range(64):
    for x in range(64):
        p, q = png.getpixel((x, y)), drawn.getpixel((x, y))
        if p != q and not (p[3] == 0 and q[3] == 0):
            sys.exit(f"sprites_reproducible: FAIL: the SVG icon has {q} at ({x}, {y}), the PNG {p}")
PY
[ "$status" = 0 ] && echo "sprites_reproducible: ok"
exit "$status"

#!/bin/bash
# The committed pictures and icons are exactly what the generator makes: a change to
# one without the other shows here. The build-choice pictures carry the costs and
# stats of the game's headers and the texts of lang/, so a rule or a catalogue
# changed without regenerating them fails here too; the second run shows that the
# picture does follow the rules (a cost changed in a copy of the headers changes it).
# Usage: sprites_reproducible.sh GAME REPLAY SOURCE_DIR
set -u
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
work=$e2e_work
/usr/bin/python3 -c 'import PIL' 2>/dev/null || fail "python3-pil missing"
# The verdict depends only on these inputs: a passing run is stamped by their
# hash (outside the clone), and the same inputs need no second run.
stamp=$(cd "$source_dir" && {
    /usr/bin/python3 -c 'import sys, PIL; print(sys.version, PIL.__version__)'
    cat /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "${BASH_SOURCE[0]}" tools/*.py play/*.h \
        engine/texts.h
    find lang Media/Graphic data/icons -type f | LC_ALL=C sort | while read -r f; do echo "$f"; cat "$f"; done
} | sha256sum | cut -d' ' -f1)
stamps="${XDG_CACHE_HOME:-$HOME/.cache}/vantrelle/stamps"
if [ -f "$stamps/sprites-$stamp" ]; then
    echo "sprites_reproducible: ok (its inputs are those of a passing run, $stamp)"
    exit 0
fi
/usr/bin/python3 "$source_dir/tools/make_sprites.py" "$work" "$work/icons" >/dev/null ||
    fail "the generator failed"
status=0
made=$(cd "$work" && ls *.png | sort | tr '\n' ' ')
committed=$(cd "$source_dir/Media/Graphic" && ls *.png | sort | tr '\n' ' ')
if [ "$made" != "$committed" ]; then
    echo "sprites_reproducible: FAIL: the generator makes $made; Media/Graphic holds $committed" >&2
    status=1
fi
for name in $made; do
    if ! cmp -s "$work/$name" "$source_dir/Media/Graphic/$name"; then
        echo "sprites_reproducible: FAIL: $name differs from a fresh run of tools/make_sprites.py" >&2
        status=1
    fi
done
for name in Select.png Select_en.png; do
    case " $made " in *" $name "*) ;;
        *) echo "sprites_reproducible: FAIL: the generator made no $name" >&2; status=1 ;;
    esac
done

# The stone tower's cost, 1000, becomes 1250 in a copy of the headers.
copy="$work/copy"
mkdir -p "$copy/play" "$copy/engine" "$copy/tools"
cp -r "$source_dir/lang" "$copy/"
cp "$source_dir"/play/*.h "$copy/play/"
cp "$source_dir/engine/texts.h" "$copy/engine/"
cp "$source_dir"/tools/*.py "$copy/tools/"
sed -i 's/{1000, 30, 4},/{1250, 30, 4},/' "$copy/play/play_state.h"
grep -q '{1250, 30, 4},' "$copy/play/play_state.h" ||
    { echo "sprites_reproducible: FAIL: the stone tower's entry was not found to change" >&2; exit 1; }
/usr/bin/python3 "$copy/tools/make_sprites.py" "$copy/out" "$copy/icons" >/dev/null ||
    { echo "sprites_reproducible: FAIL: the generator failed on the changed copy" >&2; exit 1; }
for name in Select.png Select_en.png; do
    if cmp -s "$copy/out/$name" "$work/$name"; then
        echo "sprites_reproducible: FAIL: $name does not change with the stone tower's cost" >&2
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
if [ "$status" = 0 ]; then
    mkdir -p "$stamps" && touch "$stamps/sprites-$stamp"
    echo "sprites_reproducible: ok"
fi
exit "$status"

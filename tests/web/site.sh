#!/usr/bin/env bash
# The published folder holds the page and its licences, nothing else: no
# sources, objects or tools. The font subset beside them keeps the original's
# copyright and licence notices and carries a name of its own, as the IPA
# Font License asks of a derived font.
# Usage: site.sh SITE_DIR SOURCE_DIR
set -u
site=$(realpath -e "$1") || { echo "site: FAIL: no published folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
fail() { echo "site: FAIL: $*" >&2; exit 1; }

expected="IPA_Font_License.txt LICENSE.txt index.html language.js languages.js vantrelle-gothic.txt vantrelle-gothic.woff2 vantrelle.data vantrelle.js vantrelle.wasm world.js"
got=$(cd "$site" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$expected" ] || fail "the folder holds '$got', not '$expected'"
cmp -s "$site/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt is not the game's LICENSE"
cmp -s "$site/IPA_Font_License.txt" "$source_dir/data/IPA_Font_License.txt" ||
    fail "IPA_Font_License.txt is not the font licence's text"
/usr/bin/python3 - "$site/vantrelle-gothic.woff2" /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf <<'PY' || exit 1
import sys
from fontTools.ttLib import TTFont
subset, original = (TTFont(p)["name"] for p in sys.argv[1:3])
def fail(why):
    sys.exit(f"site: FAIL: the font subset {why}")
for name_id in (0, 13, 14):
    want = original.getDebugName(name_id)
    if subset.getDebugName(name_id) != want:
        fail(f"lost name {name_id} ({want!r}): {subset.getDebugName(name_id)!r}")
if subset.getDebugName(1) != "VantrelleGothic":
    fail(f"is named {subset.getDebugName(1)!r}, not VantrelleGothic")
for record in subset.names:
    text = record.toUnicode()
    if record.nameID not in (0, 13, 14) and ("IPA" in text or "ゴシック" in text):
        fail(f"still carries the original's name in record {record.nameID}: {text!r}")
PY
echo "site: ok"

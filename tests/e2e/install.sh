#!/bin/bash
# The installed game: `cmake --install` into a prefix whose path has a space,
# the licence, icons, desktop entry, metadata and manual page checked (the
# manual lists every option --help lists, and only those), then the installed
# command started from an empty folder with a fresh HOME (and again with
# XDG_DATA_HOME): it draws the field with its pictures, closes with 0, keeps
# score.dat in the player's data folder and writes nothing anywhere else.
# Usage: install.sh GAME REPLAY SOURCE_DIR
set -u
game=$(realpath -e "$1" 2>/dev/null) || { echo "$(basename "$0" .sh): FAIL: no game binary at $1" >&2; exit 1; }
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
need cmake xdotool import desktop-file-validate appstreamcli man
/usr/bin/python3 -c 'import PIL, Xlib' 2>/dev/null || fail "python3-pil or python3-xlib missing"

prefix="$e2e_work/pre fix"
cmake --install "$(dirname "$game")" --prefix "$prefix" >"$e2e_work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$e2e_work/install.log")"
app_id=invalid.vantrelle.vantrelle
for path in bin/vantrelle share/applications/$app_id.desktop share/man/man6/vantrelle.6 \
            share/icons/hicolor/scalable/apps/vantrelle.svg share/doc/vantrelle/LICENSE \
            share/metainfo/$app_id.metainfo.xml; do
    [ -f "$prefix/$path" ] || fail "$path was not installed"
done
cmp -s "$prefix/share/doc/vantrelle/LICENSE" "$source_dir/LICENSE" || fail "the installed LICENSE is not the game's"
# Every picture, the build-choice picture of each language among them.
pictures=$(cd "$prefix/share/vantrelle/Media/Graphic" && ls *.png | sort | tr '\n' ' ')
expected=$(cd "$source_dir/Media/Graphic" && ls *.png | sort | tr '\n' ' ')
[ "$pictures" = "$expected" ] || fail "pictures installed: $pictures; expected: $expected"
case " $pictures " in *" Select_en.png "*) ;; *) fail "no English build-choice picture" ;; esac
/usr/bin/python3 - "$prefix/share/icons/hicolor" <<'PY' || fail "icon sizes are wrong"
import os, sys
from PIL import Image
for size in (16, 24, 32, 48, 64, 128, 256):
    path = f"{sys.argv[1]}/{size}x{size}/apps/vantrelle.png"
    if not os.path.exists(path):
        sys.exit(f"no {size} pixel icon")
    image = Image.open(path)
    if image.size != (size, size):
        sys.exit(f"the {size} icon is {image.size}")
PY

said=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1)
[ -z "$said" ] || fail "desktop-file-validate: $said"
grep -qx 'Categories=Game;StrategyGame;' "$prefix/share/applications/$app_id.desktop" ||
    fail "the desktop entry's categories are not Game;StrategyGame;"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$e2e_work/appstream" 2>&1 ||
    fail "appstreamcli: $(cat "$e2e_work/appstream")"
grep -E '^(E|W):' "$e2e_work/appstream" && fail "appstreamcli warns: $(cat "$e2e_work/appstream")"
# The id, its launchable and the desktop entry's name agree; the licences,
# the language and the version are stated; nothing unset shows as an address.
/usr/bin/python3 - "$metainfo" "$app_id" "$version" <<'PY' || fail "the metainfo is wrong"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
app_id, version = sys.argv[2:4]
def text(path):
    node = root.find(path)
    return None if node is None else node.text
want = {"id": app_id, "launchable": app_id + ".desktop", "project_license": "MIT",
        "metadata_license": "CC0-1.0", "languages/lang": "ja",
        "developer_name": "the Vantrelle developers"}
for path, value in want.items():
    if text(path) != value:
        sys.exit(f"{path} is {text(path)!r}, not {value!r}")
if root.find("releases/release").get("version") != version:
    sys.exit(f"the release is not {version}")
if root.findall("url"):
    sys.exit("a URL is given though no homepage or repository was set")
PY

# The manual page: no warnings, the version in its footer, and the same
# options as --help, both in the synopsis and under OPTIONS.
man_page="$prefix/share/man/man6/vantrelle.6"
said=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
[ -z "$said" ] || fail "the manual page has warnings: $said"
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man_page" 2>/dev/null | col -b >"$e2e_work/man.txt"
tail -n 1 "$e2e_work/man.txt" | grep -qE "^Vantrelle $version[[:space:]]" ||
    fail "the manual page's footer lacks the version: $(tail -n 1 "$e2e_work/man.txt")"
for word in FILES score.dat はい Japanese fonts-ipafont-gothic; do
    grep -q -- "$word" "$e2e_work/man.txt" || fail "the manual page does not mention $word"
done
"$prefix/bin/vantrelle" --help >"$e2e_work/help.txt" || fail "--help failed"
# section NAME: the lines of that section of the rendered page.
section() { awk -v name="$1" '/^[A-Z]/ {on = ($0 == name)} on' "$e2e_work/man.txt"; }
options_in() { grep -oE -- '(^|[[ ])--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u; }
help_options=$(grep -E '^  --' "$e2e_work/help.txt" | options_in)
[ -n "$help_options" ] || fail "--help lists no options: $(cat "$e2e_work/help.txt")"
for part in SYNOPSIS OPTIONS; do
    listed=$(section "$part" | options_in)
    [ "$listed" = "$help_options" ] ||
        fail "the manual's $part lists $(echo $listed); --help lists $(echo $help_options)"
done

find "$prefix" -printf '%P %s %T@\n' | sort >"$e2e_work/prefix.before"
start_xvfb

# One run: the installed command from an empty folder; $1 names the case,
# $2 the folder where score.dat must appear, then env assignments.
run_installed() {
    local what=$1 data=$2
    shift 2
    local here="$e2e_work/some folder"
    rm -rf "$here" && mkdir "$here"
    (cd "$here" && exec env -u XDG_DATA_HOME "$@" "$prefix/bin/vantrelle" \
        >"$e2e_work/stdout" 2>"$e2e_work/stderr") &
    e2e_game_pid=$!
    local window i
    window=$(timeout 20 xdotool search --sync --name '^Vantrelle$' | head -n 1)
    [ -n "$window" ] || fail "$what: no window"
    # The field is drawn from the pictures: ground tiles, not the plain grey.
    for ((i = 0; i < 20; ++i)); do
        sleep 0.5
        import -window "$window" "$e2e_work/shot.png" 2>/dev/null || continue
        /usr/bin/python3 - "$e2e_work/shot.png" <<'PY' 2>"$e2e_work/why" && break
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
pixels = list(image.getdata())
grey = sum(1 for p in pixels if p == (128, 128, 128))
if grey > len(pixels) // 10 or len(set(pixels)) < 16:
    sys.exit(f"no field drawn: {grey} grey pixels, {len(set(pixels))} colours")
PY
    done
    [ "$i" -lt 20 ] || fail "$what: $(cat "$e2e_work/why")"
    close_game_quietly "$what" "$window"
    [ -f "$data/score.dat" ] || fail "$what: no score.dat in $data"
    [ "$(stat -c %s "$data/score.dat")" = 60 ] || fail "$what: score.dat is not 60 bytes"
    [ -z "$(ls -A "$here")" ] || fail "$what: wrote in the working folder: $(ls -A "$here")"
    find "$prefix" -printf '%P %s %T@\n' | sort >"$e2e_work/prefix.after"
    cmp -s "$e2e_work/prefix.before" "$e2e_work/prefix.after" ||
        fail "$what: the install prefix changed: $(diff "$e2e_work/prefix.before" "$e2e_work/prefix.after")"
}

home="$e2e_work/a home"
mkdir "$home"
run_installed "fresh HOME" "$home/.local/share/vantrelle" HOME="$home"
[ -z "$(find "$home" -type f ! -path "$home/.local/share/vantrelle/score.dat")" ] ||
    fail "fresh HOME: files other than score.dat: $(find "$home" -type f)"
xdg="$e2e_work/x d g/data"
run_installed "XDG_DATA_HOME" "$xdg/vantrelle" HOME="$home" XDG_DATA_HOME="$xdg"
echo "$e2e_name: ok"
exit 0

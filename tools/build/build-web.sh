#!/usr/bin/env bash
# Builds the browser version into build-web/: site/ holds the page and only
# what is published with it (a static page any file server can host, with
# the licences), vantrelle-replay.js is the replay tool for node, and src/,
# obj/ and apt/ hold the sources and objects.
# Installs what is missing with apt-get (as root or through sudo); zlib and
# libpng come from Debian's source packages, fetched through a private apt
# state in build-web/apt (the system's apt sources are left alone), and are
# built here with emcc.
# Usage: tools/build/build-web.sh [BUILD_DIR]   (default: build-web)
# VANTRELLE_WERROR=ON in the environment makes warnings stop the build.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=$(realpath -m "${1:-build-web}")

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# ---- Tools --------------------------------------------------------------
missing=()
for p in emscripten nodejs chromium python3-fonttools python3-brotli fonts-ipafont-gothic \
         cmake make dpkg-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "build-web: installing ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi
command -v npm >/dev/null || {
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends npm
}

# ---- zlib and libpng sources --------------------------------------------
src="$out/src"
mkdir -p "$src"
unpacked() { find "$src" -maxdepth 1 -type d -name "$1" | head -n 1; }
# The tarballs fetched once are kept outside the clone, by Debian release
# (their names carry the versions), for the next clone to unpack.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
kept="${XDG_CACHE_HOME:-$HOME/.cache}/vantrelle/web-src/$codename"
if { [ -z "$(unpacked 'zlib-*')" ] || [ -z "$(unpacked 'libpng-*')" ]; } &&
   compgen -G "$kept/zlib_*.orig.tar.*" >/dev/null && compgen -G "$kept/libpng1.6_*.orig.tar.*" >/dev/null; then
    for tarball in "$kept"/zlib_*.orig.tar.* "$kept"/libpng1.6_*.orig.tar.*; do
        tar -xf "$tarball" -C "$src"
    done
fi
if [ -z "$(unpacked 'zlib-*')" ] || [ -z "$(unpacked 'libpng-*')" ]; then
    # A private apt state in the build folder: the system's sources and
    # indexes stay as they are, and no root is needed. The main archive
    # only: security updates of these two keep the same .orig tarballs.
    apt_dir="$out/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
         "http://deb.debian.org/debian $(. /etc/os-release && echo "$VERSION_CODENAME") main" \
         >"$apt_dir/sources.list"
    apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                 -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                 -o Debug::NoLocking=1)
    echo "build-web: fetching Debian's zlib and libpng sources"
    apt-get "${apt_private[@]}" update -qq
    # The .orig tarballs arrive even when a signature check of the .dsc fails.
    (cd "$src" && apt-get "${apt_private[@]}" source --download-only zlib libpng1.6 \
        >/dev/null 2>&1 || true)
    for tarball in "$src"/zlib_*.orig.tar.* "$src"/libpng1.6_*.orig.tar.*; do
        [ -f "$tarball" ] || { echo "build-web: FAIL: no source tarball for $tarball" >&2; exit 1; }
        tar -xf "$tarball" -C "$src"
        mkdir -p "$kept" && cp "$tarball" "$kept/"
    done
fi
zlib_dir=$(unpacked 'zlib-*')
png_dir=$(unpacked 'libpng-*')

# ---- The font, cut to the characters the game draws ---------------------
# Every printable ASCII character (the read-outs and numbers), every other
# character in the game's sources and every character the game draws in every
# language (lang/*.po). Characters, not bytes, whatever the caller's locale.
site="$out/site"
mkdir -p "$site"
{
    printf '%s' ' !"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~'
    { cat app/*.cpp engine/*.cpp play/*.cpp scores/*.cpp; /usr/bin/python3 tools/catalogue.py characters; } |
        LC_ALL=C.UTF-8 grep -oP '[^\x00-\x7f]' | LC_ALL=C.UTF-8 sort -u | tr -d '\n'
} >"$out/font-characters.txt"
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
subset="$site/vantrelle-gothic.woff2"
if [ ! -f "$subset" ] || [ "$out/font-characters.txt" -nt "$subset" ] ||
   [ tools/web_font.py -nt "$subset" ]; then
    /usr/bin/python3 tools/web_font.py "$font" "$out/font-characters.txt" "$subset"
fi
# The licences beside what they cover: the game's, and the font's beside its
# subset, with how to put the original font in its place.
cp LICENSE "$site/LICENSE.txt"
cp data/IPA_Font_License.txt "$site/IPA_Font_License.txt"
cp web/vantrelle-gothic.txt "$site/vantrelle-gothic.txt"

# ---- The page and the replay tool ---------------------------------------
# emscripten's optimiser needs Debian's node modules at -O2.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S web -B "$out/obj" -DCMAKE_BUILD_TYPE=Release \
    -DZLIB_SOURCE="$zlib_dir" -DPNG_SOURCE="$png_dir" \
    -DVANTRELLE_WERROR="${VANTRELLE_WERROR:-OFF}" >/dev/null
cmake --build "$out/obj" -j2
for f in vantrelle.js vantrelle.wasm vantrelle.data; do
    cp "$out/obj/$f" "$site/$f"
done
cp web/index.html "$site/index.html"
# The world table's panel: the page loads it only when vantrelle-server serves it.
cp web/world.js "$site/world.js"
for f in vantrelle-replay.js vantrelle-replay.wasm; do
    cp "$out/obj/$f" "$out/$f"
done
# What earlier builds left beside the page, when it lived in this folder.
rm -f "$out/index.html" "$out/vantrelle.js" "$out/vantrelle.wasm" "$out/vantrelle.data" \
      "$out/gothic.woff2"
# The language switch and the list of languages it offers.
cp web/language.js "$site/language.js"
/usr/bin/python3 tools/catalogue.py page "$site/languages.js"
echo "build-web: page in $site (serve it with: python3 -m http.server --bind 127.0.0.1 -d $site)"

#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html and its files (a
# static page any file server can host), and vantrelle-replay.js for node.
# Installs what is missing with apt-get (as root or through sudo); zlib and
# libpng come from Debian's source packages and are built here with emcc.
# Usage: tools/build-web.sh [BUILD_DIR]   (default: build-web)
# VANTRELLE_WERROR=ON in the environment makes warnings stop the build.
set -euo pipefail
cd "$(dirname "$0")/.."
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
if [ -z "$(unpacked 'zlib-*')" ] || [ -z "$(unpacked 'libpng-*')" ]; then
    list=/etc/apt/sources.list.d/vantrelle-deb-src.sources
    if [ ! -f "$list" ]; then
        echo "build-web: adding Debian's source package index to apt"
        # The main archive only: security updates of these two keep the
        # same .orig tarballs.
        printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
            "Suites: $(. /etc/os-release && echo "$VERSION_CODENAME")" 'Components: main' \
            'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
            "${as_root[@]}" tee "$list" >/dev/null
        "${as_root[@]}" apt-get update -qq
    fi
    # The .orig tarballs arrive even when a signature check of the .dsc fails.
    (cd "$src" && apt-get source --download-only zlib libpng1.6 >/dev/null 2>&1 || true)
    for tarball in "$src"/zlib_*.orig.tar.* "$src"/libpng1.6_*.orig.tar.*; do
        [ -f "$tarball" ] || { echo "build-web: FAIL: no source tarball for $tarball" >&2; exit 1; }
        tar -xf "$tarball" -C "$src"
    done
fi
zlib_dir=$(unpacked 'zlib-*')
png_dir=$(unpacked 'libpng-*')

# ---- The font, cut to the characters the game draws ---------------------
# Every printable ASCII character (the read-outs and numbers) and every
# other character in the game's sources (its Japanese texts).
mkdir -p "$out"
{
    printf '%s' ' !"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~'
    cat app/*.cpp engine/*.cpp play/*.cpp scores/*.cpp | grep -oP '[^\x00-\x7f]' | sort -u | tr -d '\n'
} >"$out/font-characters.txt"
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
if [ ! -f "$out/gothic.woff2" ] || [ "$out/font-characters.txt" -nt "$out/gothic.woff2" ]; then
    /usr/bin/python3 -m fontTools.subset "$font" --text-file="$out/font-characters.txt" \
        --flavor=woff2 --layout-features='' --name-IDs='' --output-file="$out/gothic.woff2"
fi

# ---- The page and the replay tool ---------------------------------------
# emscripten's optimiser needs Debian's node modules at -O2.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S web -B "$out/obj" -DCMAKE_BUILD_TYPE=Release \
    -DZLIB_SOURCE="$zlib_dir" -DPNG_SOURCE="$png_dir" \
    -DVANTRELLE_WERROR="${VANTRELLE_WERROR:-OFF}" >/dev/null
cmake --build "$out/obj" -j2
for f in vantrelle.js vantrelle.wasm vantrelle.data vantrelle-replay.js vantrelle-replay.wasm; do
    cp "$out/obj/$f" "$out/$f"
done
cp web/index.html "$out/index.html"
echo "build-web: page in $out (serve it with: python3 -m http.server --bind 127.0.0.1 -d $out)"

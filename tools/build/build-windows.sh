#!/usr/bin/env bash
# Cross-builds the Windows game with MinGW-w64 and packs it:
#   build-windows/vantrelle.exe, build-windows/vantrelle-replay.exe,
#   build-windows/vantrelle-windows.zip (the portable game),
#   build-windows/vantrelle-setup.exe (the installer, made by NSIS)
# Installs what is missing with apt-get (as root or through sudo).
# Options: --tests also builds the unit tests for wine (vantrelle_tests.exe).
set -euo pipefail
cd "$(dirname "$0")/../.."

tests=OFF
[ "${1:-}" = --tests ] && tests=ON
tools/build/deps.sh windows

out=build-windows
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVANTRELLE_TESTS="$tests" >/dev/null
cmake --build "$out" -j2

# The folder a player unzips: the game, its pictures, the font, the licences.
stage="$out/package/vantrelle"
rm -rf "$out/package" "$out/vantrelle-windows.zip"
mkdir -p "$stage/Media" "$stage/fonts"
cp "$out/vantrelle.exe" "$stage/"
cp -r Media/Graphic "$stage/Media/"
cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$stage/fonts/"
# The licences as Windows editors show them: CRLF line ends.
sed 's/$/\r/' data/IPA_Font_License.txt >"$stage/fonts/IPA_Font_License.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed 's/$/\r/' tools/build/windows-readme.txt >"$stage/README.txt"
# Fixed dates and order, so the same sources give the same zip.
find "$stage" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
(cd "$out/package" && find vantrelle | LC_ALL=C sort | zip -q -X -D -@ ../vantrelle-windows.zip)

# The installer puts in what the zip holds, and its uninstaller takes out
# exactly that, deepest first.
nsis="$out/nsis"
rm -rf "$nsis" "$out/vantrelle-setup.exe"
mkdir -p "$nsis"
windows_path() { printf '%s' "$1" | tr / '\\'; }
(
    cd "$stage"
    find . -type f | LC_ALL=C sort | while read -r file; do
        file=${file#./}
        folder=$(dirname "$file")
        if [ "$folder" = . ]; then target='$INSTDIR'; else target="\$INSTDIR\\$(windows_path "$folder")"; fi
        printf 'SetOutPath "%s"\nFile "/oname=%s" "%s"\n' "$target" \
            "$(basename "$file")" "$(realpath "$file")"
    done
) >"$nsis/files.nsh"
(
    cd "$stage"
    find . -type f | LC_ALL=C sort | while read -r file; do
        printf 'Delete "$INSTDIR\\%s"\n' "$(windows_path "${file#./}")"
    done
    find . -mindepth 1 -type d | LC_ALL=C sort -r | while read -r folder; do
        printf 'RMDir "$INSTDIR\\%s"\n' "$(windows_path "${folder#./}")"
    done
) >"$nsis/removals.nsh"
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version.0" \
    -DSTAGE="$(realpath "$stage")" -DFILES="$(realpath "$nsis/files.nsh")" \
    -DREMOVALS="$(realpath "$nsis/removals.nsh")" -DICON="$(realpath "$out/resources/vantrelle.ico")" \
    -DOUT="$(realpath "$out")/vantrelle-setup.exe" tools/build/windows-installer.nsi >"$nsis/makensis.log" ||
    { cat "$nsis/makensis.log" >&2; exit 1; }
ls -l "$out/vantrelle.exe" "$out/vantrelle-replay.exe" "$out/vantrelle-windows.zip" \
    "$out/vantrelle-setup.exe"

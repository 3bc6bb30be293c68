#!/bin/bash
# The zip a player downloads carries the game's licence and, beside the font,
# the font licence's English text, both with Windows line ends.
# Usage: zip_licences.sh BUILD_WINDOWS SOURCE_DIR
set -u
zip=$(realpath -e "$1/vantrelle-windows.zip") ||
    { echo "zip_licences: FAIL: no vantrelle-windows.zip in $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
fail() { echo "zip_licences: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m zipfile -e "$zip" "$work" || fail "cannot unzip $zip"
[ -f "$work/vantrelle/fonts/ipag.ttf" ] || fail "no fonts/ipag.ttf in the zip"
# file IN_ZIP SOURCE: the zip's file is SOURCE with CRLF line ends.
same_with_crlf() {
    [ -f "$work/vantrelle/$1" ] || fail "no $1 in the zip"
    sed 's/$/\r/' "$source_dir/$2" | cmp -s - "$work/vantrelle/$1" ||
        fail "$1 is not $2 with CRLF line ends"
}
same_with_crlf LICENSE.txt LICENSE
same_with_crlf fonts/IPA_Font_License.txt data/IPA_Font_License.txt
echo "zip_licences: ok"

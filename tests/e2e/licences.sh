#!/bin/bash
# The licence texts stay true to their sources: the font licence's English
# text is what Debian's fonts-ipafont-gothic carries, and data/copyright
# holds that text and the game's own licence word for word.
# Usage: licences.sh GAME REPLAY SOURCE_DIR
set -u
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
debian=/usr/share/doc/fonts-ipafont-gothic/copyright
[ -f "$debian" ] || fail "no $debian (fonts-ipafont-gothic is not installed)"
/usr/bin/python3 "$source_dir/tools/ipa_font_licence.py" "$debian" >"$e2e_work/ipa.txt" ||
    fail "tools/ipa_font_licence.py failed"
cmp -s "$e2e_work/ipa.txt" "$source_dir/data/IPA_Font_License.txt" ||
    fail "data/IPA_Font_License.txt is not the text in $debian: $(diff "$e2e_work/ipa.txt" "$source_dir/data/IPA_Font_License.txt" | head -n 5)"
head -n 1 "$e2e_work/ipa.txt" | grep -qx 'IPA Font License Agreement v1.0' ||
    fail "the font licence does not begin with its title: $(head -n 1 "$e2e_work/ipa.txt")"
grep -P -q '[^\x00-\x7f]' <(grep -v '[“”’]' "$e2e_work/ipa.txt") &&
    fail "the font licence's text holds other than English: $(grep -P '[^\x00-\x7f]' "$e2e_work/ipa.txt" | head -n 2)"

# paragraph LICENSE: the text of data/copyright's stand-alone License
# paragraph, one leading space taken off and " ." read as an empty line.
paragraph() {
    awk -v name="License: $1" '$0 == name && last == "" {on = 1; next} {last = $0} on && !/^ / {exit}
        on {print ($0 == " ." ? "" : substr($0, 2))}' "$source_dir/data/copyright"
}
head -n 1 "$source_dir/data/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "data/copyright is not in the machine-readable format"
paragraph IPA-1 | cmp -s - "$source_dir/data/IPA_Font_License.txt" ||
    fail "data/copyright's IPA-1 text is not data/IPA_Font_License.txt"
sed -n '/^Permission is hereby/,$p' "$source_dir/LICENSE" | cmp -s - <(paragraph Expat) ||
    fail "data/copyright's Expat text is not LICENSE's"
grep -q '^Copyright (c) 2026 the Vantrelle developers$' "$source_dir/LICENSE" ||
    fail "LICENSE does not name the Vantrelle developers, 2026"
echo "$e2e_name: ok"
exit 0

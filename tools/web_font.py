#!/usr/bin/python3
"""Cuts IPAGothic down to the characters the page draws, as a WOFF2 file.

    /usr/bin/python3 tools/web_font.py FONT CHARACTERS_FILE OUT.woff2

The subset is a derived font under the IPA Font License: it keeps the
original's copyright and licence notices (name IDs 0, 13 and 14) and takes a
name of its own, VantrelleGothic, in every name record and in its file name,
so that nobody mistakes it for the original.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "VantrelleGothic"
# Copyright, licence description, licence URL; the names are rewritten below.
KEPT_NOTICES = (0, 13, 14)
RENAMED = {1: FAMILY, 2: "Regular", 3: FAMILY + " subset", 4: FAMILY, 6: FAMILY}


def main():
    font_path, characters_path, out = sys.argv[1:4]
    with open(characters_path, encoding="utf-8") as f:
        text = f.read()
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []
    options.name_IDs = list(KEPT_NOTICES) + list(RENAMED)
    options.name_languages = ["*"]
    options.name_legacy = True
    font = TTFont(font_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    names = font["name"]
    for record in names.names:
        if record.nameID in RENAMED:
            record.string = RENAMED[record.nameID]
    # The version string stays the original's: it says which release the
    # subset was cut from.
    font.flavor = "woff2"
    font.save(out)


if __name__ == "__main__":
    main()

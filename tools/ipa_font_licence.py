#!/usr/bin/python3
"""Prints the English text of the IPA Font License Agreement v1.0, taken from
the copyright file of Debian's fonts-ipafont-gothic (whose IPA-1 paragraph
holds the Japanese text, then the English one).

    /usr/bin/python3 tools/ipa_font_licence.py [COPYRIGHT_FILE] > data/IPA_Font_License.txt
"""
import sys

DEBIAN_FILE = "/usr/share/doc/fonts-ipafont-gothic/copyright"
TITLE = "IPA Font License Agreement v1.0"


def english_licence(text):
    lines = text.split("\n")
    # The stand-alone paragraph "License: IPA-1" that holds the text (a
    # Files paragraph names the licence too, with no text under it).
    starts = [i for i, line in enumerate(lines[:-1])
              if line == "License: IPA-1" and lines[i + 1].startswith(" ")]
    if not starts:
        sys.exit("no 'License: IPA-1' paragraph with the licence's text")
    start = starts[0]
    body = []
    for line in lines[start + 1:]:
        if not line.startswith(" "):
            break
        # DEP-5: one leading space on every line, and " ." for an empty one.
        body.append("" if line == " ." else line[1:])
    try:
        first = body.index(TITLE)
    except ValueError:
        sys.exit(f"no '{TITLE}' line in the IPA-1 paragraph")
    english = [line.rstrip() for line in body[first:]]
    while english and english[-1] == "":
        english.pop()
    return "\n".join(english) + "\n"


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else DEBIAN_FILE
    with open(path, encoding="utf-8") as f:
        sys.stdout.write(english_licence(f.read()))


if __name__ == "__main__":
    main()

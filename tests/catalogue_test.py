#!/usr/bin/python3
"""The text catalogues: every language has every text, or the build stops.

Each case edits a copy of lang/ (and of engine/texts.h) the way a careless
change would, runs tools/catalogue.py as the build does, and expects it to
refuse with the reason, or, for a new language, to compile it in.
Usage: catalogue_test.py SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
tool = os.path.join(source, "tools", "catalogue.py")


def entry_span(text, key):
    """Where the entry whose msgctxt is `key` lies in a PO text."""
    start = text.index('msgctxt "%s"\n' % key)
    end = text.find("\n\n", start)
    return start, (len(text) if end < 0 else end + 2)


def drop(key):
    def edit(text):
        a, b = entry_span(text, key)
        return text[:a] + text[b:]
    return edit


def add(block):
    return lambda text: text.rstrip("\n") + "\n\n" + block + "\n"


def replace(old, new):
    def edit(text):
        assert old in text, old
        return text.replace(old, new, 1)
    return edit


# name, {file: edit}, expected reason (None: accepted)
CASES = [
    ("a text taken out of one language only",
     {"lang/en.po": drop("builtNotice")}, "en.po: 'builtNotice' is missing"),
    ("a position taken out of one language only",
     {"lang/en.po": drop("yes.at")}, "en.po: 'yes.at' is missing"),
    ("a picture text added to one language only",
     {"lang/ja.po": add('msgctxt "picture.extra"\nmsgid "追加"\nmsgstr "追加"')},
     "en.po: 'picture.extra' is missing"),
    ("a text the game draws with no catalogue entry",
     {"engine/texts.h": replace("    newScoreMessage,\n", "    newScoreMessage,\n    bonusNotice,\n")},
     "ja.po: 'bonusNotice' is missing"),
    ("a translation of an old Japanese text",
     {"lang/en.po": replace('msgid "お金が足りません。"', 'msgid "お金が足りない。"')},
     "en.po: the msgid of 'moneyNotice' is not the Japanese text"),
    ("an empty translation",
     {"lang/en.po": replace('msgstr "Not enough money."', 'msgstr ""')},
     "en.po: 'moneyNotice' has no text"),
    ("a position outside the window",
     {"lang/en.po": replace('msgstr "230 200"', 'msgstr "830 200"')},
     "en.po: 'moneyNotice.at' must be 'X Y' inside the 800x600 window"),
    ("a misspelt name in every language",
     {"lang/en.po": add('msgctxt "moneyNotise"\nmsgid "x"\nmsgstr "x"'),
      "lang/ja.po": add('msgctxt "moneyNotise"\nmsgid "x"\nmsgstr "x"')},
     "en.po: 'moneyNotise' is no text the game draws"),
    ("a line break in a text drawn on one line",
     {"lang/en.po": replace('msgstr "Not enough money."', 'msgstr "Not enough\\nmoney."')},
     "en.po: 'moneyNotice' holds a control character"),
    ("the same entry twice",
     {"lang/en.po": add('msgctxt "yes"\nmsgid "はい"\nmsgstr "Yes"')},
     "'yes' is given twice"),
    ("a header naming another language",
     {"lang/en.po": replace('"Language: en\\n"', '"Language: de\\n"')},
     "en.po: its header must say 'Language: en'"),
]


def run(tree, command, *extra):
    return subprocess.run([sys.executable, os.path.join(tree, "tools", "catalogue.py"), command,
                           *extra, "--lang", os.path.join(tree, "lang"),
                           "--names", os.path.join(tree, "engine", "texts.h")],
                          capture_output=True, text=True)


def copy_tree(work):
    tree = os.path.join(work, "tree")
    shutil.copytree(os.path.join(source, "lang"), os.path.join(tree, "lang"))
    os.makedirs(os.path.join(tree, "engine"))
    shutil.copy(os.path.join(source, "engine", "texts.h"), os.path.join(tree, "engine"))
    shutil.copytree(os.path.join(source, "tools"), os.path.join(tree, "tools"),
                    ignore=shutil.ignore_patterns("__pycache__", "replay"))
    return tree


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        # The real catalogues pass and give every language its table.
        result = run(source, "cpp", os.path.join(work, "table.cpp"))
        if result.returncode != 0:
            failures.append("the committed catalogues are refused: " + result.stderr.strip())
        else:
            table = open(os.path.join(work, "table.cpp"), encoding="utf-8").read()
            for code, picture in (("ja", "Select.png"), ("en", "Select_en.png")):
                if '{"%s", "%s", k_%s}' % (code, picture, code) not in table:
                    failures.append("the table has no %s catalogue" % code)

        for name, edits, reason in CASES:
            tree = copy_tree(os.path.join(work, re.sub(r"\W+", "_", name)))
            for path, edit in edits.items():
                full = os.path.join(tree, path)
                with open(full, encoding="utf-8") as f:
                    text = f.read()
                with open(full, "w", encoding="utf-8") as f:
                    f.write(edit(text))
            result = run(tree, "check")
            if result.returncode == 0:
                failures.append("%s: accepted" % name)
            elif reason not in result.stderr:
                failures.append("%s: refused, but not with '%s': %s"
                                % (name, reason, result.stderr.strip()))

        # A third language is one more file and nothing else.
        tree = copy_tree(os.path.join(work, "third"))
        with open(os.path.join(tree, "lang", "en.po"), encoding="utf-8") as f:
            french = f.read().replace('"Language: en\\n"', '"Language: fr\\n"').replace(
                '"X-Language-Name: English\\n"', '"X-Language-Name: Français\\n"').replace(
                'msgstr "Yes"', 'msgstr "Oui"')
        with open(os.path.join(tree, "lang", "fr.po"), "w", encoding="utf-8") as f:
            f.write(french)
        result = run(tree, "cpp", os.path.join(work, "third.cpp"))
        if result.returncode != 0:
            failures.append("a third language is refused: " + result.stderr.strip())
        else:
            table = open(os.path.join(work, "third.cpp"), encoding="utf-8").read()
            if '{"fr", "Select_fr.png", k_fr}' not in table or '{"Oui", 250, 270}' not in table:
                failures.append("a third language is not in the table")
            if 'kLanguageChoices[] = "ja, en or fr"' not in table:
                failures.append("the option's help does not name the third language")

    # A Japanese text written into the game's code would be drawn in every
    # language; only the font's face name may be Japanese.
    for folder in ("app", "engine", "play", "scores"):
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(source, folder, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//")[0]
                    for literal in re.findall(r'"(?:[^"\\]|\\.)*"', code):
                        if any(ord(c) > 127 for c in literal) and "kGameFontFace" not in code:
                            failures.append("%s/%s:%d: a text outside the catalogues: %s"
                                            % (folder, name, number, literal))

    for failure in failures:
        print("catalogue_test: FAIL: " + failure, file=sys.stderr)
    if failures:
        return 1
    print("catalogue_test: ok (%d broken catalogues refused, a third language compiled in)"
          % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The game's texts: one PO catalogue per language in lang/.

    catalogue.py check [--lang DIR] [--names HEADER]
    catalogue.py cpp OUT [--lang DIR] [--names HEADER]   the C++ table the game links
    catalogue.py characters [--lang DIR]                  every character the game draws
    catalogue.py page OUT [--lang DIR]                     the page's list of languages

A catalogue's entries are keyed by their context (msgctxt): the names of
enum class Text in engine/texts.h, each with a "NAME.at" entry giving where
it is drawn ("X Y"), and the texts of the build-choice picture ("picture.*",
read by tools/make_sprites.py). Every catalogue must hold every entry the
others hold, each msgid must be the Japanese text it translates, and no
msgstr may be empty; anything else stops the build with the reasons.
Importable: load() and picture_file() serve make_sprites.py.
"""

import argparse
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LANG_DIR = os.path.join(ROOT, "lang")
NAMES_HEADER = os.path.join(ROOT, "engine", "texts.h")
DEFAULT = "ja"  # the game's own language: its catalogue is the source of every msgid
WIDTH, HEIGHT = 800, 600


class CatalogueError(Exception):
    pass


def _unquote(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise CatalogueError("%s: expected a quoted string" % where)
    out, i, body = [], 0, text[1:-1]
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in escapes:
                raise CatalogueError("%s: unknown escape" % where)
            out.append(escapes[body[i + 1]])
            i += 2
        elif c == '"':
            raise CatalogueError("%s: stray quote" % where)
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_po(path):
    """{context: (msgid, msgstr)} and the header's fields."""
    entries, header = {}, {}
    fields, current, last = {}, None, None

    def finish(line_no):
        if not fields:
            return
        where = "%s:%d" % (path, line_no)
        if "msgid" not in fields or "msgstr" not in fields:
            raise CatalogueError("%s: an entry needs msgid and msgstr" % where)
        ctx = fields.get("msgctxt")
        if ctx is None:
            if fields["msgid"] != "":
                raise CatalogueError("%s: an entry without msgctxt" % where)
            for line in fields["msgstr"].split("\n"):
                if ":" in line:
                    k, v = line.split(":", 1)
                    header[k.strip()] = v.strip()
        elif ctx in entries:
            raise CatalogueError("%s: '%s' is given twice" % (where, ctx))
        else:
            entries[ctx] = (fields["msgid"], fields["msgstr"])
        fields.clear()

    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        where = "%s:%d" % (path, number)
        if not line or line.startswith("#"):
            if not line:
                finish(number)
                current = None
            continue
        m = re.match(r'(msgctxt|msgid|msgstr)\s+(".*")$', line)
        if m:
            if m.group(1) in fields or (m.group(1) == "msgctxt" and fields):
                finish(number)
            current = m.group(1)
            fields[current] = _unquote(m.group(2), where)
        elif line.startswith('"') and current is not None:
            fields[current] += _unquote(line, where)
        else:
            raise CatalogueError("%s: not PO syntax: %s" % (where, line))
        last = number
    finish(last or 0)
    return entries, header


def text_names(header=NAMES_HEADER):
    """The names of enum class Text, in order, before `count`."""
    with open(header, encoding="utf-8") as f:
        m = re.search(r"enum class Text\b[^{]*\{([^}]*)\}", f.read())
    if not m:
        raise CatalogueError("%s: no enum class Text" % header)
    body = re.sub(r"//[^\n]*", "", m.group(1))
    names = [n.strip() for n in body.split(",") if n.strip()]
    if not names or names[-1] != "count":
        raise CatalogueError("%s: enum class Text must end with count" % header)
    return names[:-1]


def picture_file(code):
    """The build-choice picture drawn in a language."""
    return "Select.png" if code == DEFAULT else "Select_%s.png" % code


def load(lang_dir=LANG_DIR):
    """[(code, header, entries)], the default language first, then by code."""
    found = []
    for name in sorted(os.listdir(lang_dir)):
        if not name.endswith(".po"):
            continue
        code = name[:-3]
        if not re.fullmatch(r"[a-z]{2,3}", code):
            raise CatalogueError("%s: a catalogue is named by its language code, as en.po"
                                 % os.path.join(lang_dir, name))
        entries, header = parse_po(os.path.join(lang_dir, name))
        found.append((code, header, entries))
    found.sort(key=lambda c: (c[0] != DEFAULT, c[0]))
    if not found or found[0][0] != DEFAULT:
        raise CatalogueError("%s: no %s.po, the catalogue every other translates"
                             % (lang_dir, DEFAULT))
    return found


def position(value):
    m = re.fullmatch(r"(-?\d+) (-?\d+)", value)
    if not m:
        return None
    x, y = int(m.group(1)), int(m.group(2))
    return (x, y) if 0 <= x < WIDTH and 0 <= y < HEIGHT else None


def problems(catalogues, names):
    """Every reason the catalogues cannot be used, as lines; empty when they can."""
    out = []
    source = catalogues[0][2]
    every = set()
    for _, _, entries in catalogues:
        every |= set(entries)
    for name in names:
        every |= {name, name + ".at"}
    for code, header, entries in catalogues:
        if header.get("Language") != code:
            out.append("%s.po: its header must say 'Language: %s'" % (code, code))
        if not header.get("X-Language-Name"):
            out.append("%s.po: its header must give X-Language-Name, the language's own name"
                       % code)
        for key in sorted(every - set(entries)):
            out.append("%s.po: '%s' is missing" % (code, key))
        for key in sorted(set(entries)):
            msgid, msgstr = entries[key]
            base = key[:-3] if key.endswith(".at") else key
            if base not in names and not key.startswith("picture."):
                out.append("%s.po: '%s' is no text the game draws" % (code, key))
            if msgstr == "":
                out.append("%s.po: '%s' has no text" % (code, key))
            if key in source and msgid != source[key][0]:
                out.append("%s.po: the msgid of '%s' is not the Japanese text; update the "
                           "translation" % (code, key))
            if code == DEFAULT and msgid != msgstr:
                out.append("%s.po: '%s' must read as its msgid" % (code, key))
            if key.endswith(".at") and position(msgstr) is None:
                out.append("%s.po: '%s' must be 'X Y' inside the %dx%d window"
                           % (code, key, WIDTH, HEIGHT))
            allowed_newline = key.startswith("picture.")
            if any(ord(c) < 32 and not (c == "\n" and allowed_newline) for c in msgstr):
                out.append("%s.po: '%s' holds a control character" % (code, key))
    return out


def checked(lang_dir, names_header):
    catalogues = load(lang_dir)
    names = text_names(names_header)
    errors = problems(catalogues, names)
    if errors:
        raise CatalogueError("\n".join(errors))
    return catalogues, names


def c_string(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def cpp_table(catalogues, names):
    lines = ["// Generated by tools/catalogue.py from lang/*.po at build time.",
             '#include "engine/texts.h"', "", "namespace {"]
    for code, _, entries in catalogues:
        lines.append("constexpr TextEntry k_%s[] = {" % code)
        for name in names:
            x, y = position(entries[name + ".at"][1])
            lines.append("    {%s, %d, %d},  // %s" % (c_string(entries[name][1]), x, y, name))
        lines.append("};")
        lines.append("static_assert(sizeof k_%s / sizeof k_%s[0] == "
                     "static_cast<int>(Text::count));" % (code, code))
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const LanguageCatalogue kLanguages[] = {")
    for code, _, _ in catalogues:
        lines.append('    {"%s", "%s", k_%s},' % (code, picture_file(code), code))
    lines.append("};")
    lines.append("const int kLanguageCount = %d;" % len(catalogues))
    codes = [code for code, _, _ in catalogues]
    choices = " or ".join(codes) if len(codes) < 3 else ", ".join(codes[:-1]) + " or " + codes[-1]
    lines.append('const char kLanguageChoices[] = "%s";' % choices)
    return "\n".join(lines) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("check", "cpp", "characters", "page"))
    parser.add_argument("out", nargs="?")
    parser.add_argument("--lang", default=LANG_DIR)
    parser.add_argument("--names", default=NAMES_HEADER)
    args = parser.parse_args()
    try:
        catalogues, names = checked(args.lang, args.names)
    except (CatalogueError, OSError) as e:
        sys.exit("catalogue: %s" % e)
    if args.command == "cpp":
        write(args.out, cpp_table(catalogues, names))
    elif args.command == "characters":
        # What the game draws; the picture's texts are baked into its PNG.
        chars = set()
        for _, header, entries in catalogues:
            for name in names:
                chars |= set(entries[name][1])
        sys.stdout.write("".join(sorted(c for c in chars if c >= " ")))
    elif args.command == "page":
        languages = [[code, header["X-Language-Name"]] for code, header, _ in catalogues]
        write(args.out, "var vantrelleLanguages = %s;\n"
                         % json.dumps(languages, ensure_ascii=False))


if __name__ == "__main__":
    main()

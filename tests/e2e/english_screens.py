"""The English screens, checked on screenshots of the window or the page.

    english_screens.py recording OUT              the recorded English game the checks follow
    english_screens.py check SCREEN PNG SOURCE    exit 0 when PNG shows SCREEN, else the reason
    english_screens.py frames                     "SCREEN FRAME" per screen, in order: a
                                                  frame each screen is held in

The recording (seed 11, no score.dat beforehand) clicks the field at
(600, 500), rests on yes, buys the watchtower, reads the notice, opens the
end-of-placement question and rests on no, answers yes, lets the battle run,
then rests on the result, the corrupted-data message (there was no
score.dat) and the table with its new-score line. Each screen is held for
three seconds, long enough to be caught by a screenshot taken now and then.

A text counts as shown when what the screen shows in the text's colour around
the catalogue's position has the words of the English text where IPAGothic
puts them (text_error).
"""

import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
HOLD = 180  # frames each screen stays
BLACK, RED, WHITE = (0, 0, 0), (150, 0, 0), (255, 255, 255)

# What each screen shows: (catalogue name, font size, colour).
SCREENS = {
    "placement": [("placeQuestion", 40, BLACK), ("yes", 40, RED), ("no", 40, BLACK)],
    "choice": "picture",
    "notice": [("builtNotice", 40, BLACK)],
    "end": [("endQuestion", 40, BLACK), ("yes", 40, BLACK), ("no", 40, RED)],
    "result": [("resultHint", 30, WHITE)],
    "corrupted": [("corruptedMessage", 16, BLACK)],
    "table": [("newScoreMessage", 40, BLACK)],
}
ORDER = ("placement", "choice", "notice", "end", "result", "corrupted", "table")


# (buttons, x, y, frames, the screen shown throughout them or None)
RUNS = [
    (0, 600, 500, 30, None),
    (1, 600, 500, 1, None), (0, 280, 285, HOLD, "placement"),  # yes hovered
    (1, 280, 285, 1, None), (0, 100, 100, HOLD, "choice"),     # yes: the build-choice picture
    (1, 100, 100, 1, None), (0, 100, 100, HOLD, "notice"),     # the watchtower: built
    (2, 100, 100, 1, None), (0, 100, 100, 10, None),           # notice closed
    (2, 100, 100, 1, None), (0, 460, 285, HOLD, "end"),        # the end question, no hovered
    (1, 280, 285, 1, None), (0, 700, 560, 1800, None),         # yes: the battle
    (0, 700, 560, HOLD, "result"),
    (4, 700, 560, 1, None), (0, 700, 560, HOLD, "corrupted"),  # there was no score.dat
    (1, 700, 560, 1, None), (0, 700, 560, HOLD, "table"),      # a new score
]


def recording():
    lines = ["# vantrelle-recording 1 seed 11 language en"]
    lines += ["%d %d %d %d" % run[:4] for run in RUNS]
    return "\n".join(lines) + "\n"


def frames():
    """The last frame but one of each screen's hold, by screen, in ORDER: the
    recording's very last frame is drawn but never shown, as the watch ends
    at the pump that would show it."""
    shown, start = {}, 0
    for run in RUNS:
        start += run[3]
        if run[4]:
            shown[run[4]] = start - 2
    return [(screen, shown[screen]) for screen in ORDER]


def english(source):
    sys.path.insert(0, os.path.join(source, "tools"))
    import catalogue
    for code, _, entries in catalogue.load(os.path.join(source, "lang")):
        if code == "en":
            return entries
    raise SystemExit("no English catalogue")


def words(mask, area, gap):
    """The runs of lit columns of `mask` within `area`, runs closer than `gap`
    joined: one (first, last) per word. Also the lit rows' (first, last)."""
    pixels = mask.load()
    columns = [any(pixels[i, j] for j in range(area[1], area[3])) for i in range(area[0], area[2])]
    rows = [j for j in range(area[1], area[3]) if any(pixels[i, j] for i in range(area[0], area[2]))]
    spans = []
    for offset, lit in enumerate(columns):
        if not lit:
            continue
        x = area[0] + offset
        if spans and x - spans[-1][1] <= gap:
            spans[-1][1] = x
        else:
            spans.append([x, x])
    return spans, ((rows[0], rows[-1]) if rows else None)


def text_error(image, entries, name, size, colour):
    """Why the text is not shown as the catalogue has it, or None.

    The game's fonts are drawn by FreeType, SDL_ttf (the default font in bold)
    or the browser, each a little differently, so the text is compared word by
    word: as many words, each where IPAGothic puts it (widths allowed to
    stretch a little, as bold letters do), and the letters' height."""
    text = entries[name][1]
    x, y = map(int, entries[name + ".at"][1].split())
    font = ImageFont.truetype(FONT, size)
    expected = Image.new("1", image.size, 0)
    draw = ImageDraw.Draw(expected)
    draw.fontmode = "1"
    draw.text((x, y), text, font=font, fill=1)
    box = expected.getbbox()
    if box is None:
        return "%s: nothing to draw" % name
    if box[0] < 2 or box[2] > image.size[0] - 2 or box[3] > image.size[1] - 2:
        return "%s: '%s' at (%d, %d) runs off the screen" % (name, text, x, y)
    area = (max(0, x - 16), max(0, y - 8), min(image.size[0], box[2] + size),
            min(image.size[1], y + size + 8))
    shown = Image.new("1", image.size, 0)
    src, dst = image.load(), shown.load()
    for j in range(area[1], area[3]):
        for i in range(area[0], area[2]):
            p = src[i, j]
            if all(abs(p[k] - colour[k]) <= 24 for k in range(3)):
                dst[i, j] = 1
    gap = max(3, size * 3 // 8)
    want, want_rows = words(expected, area, gap)
    got, got_rows = words(shown, area, gap)
    where = "%s: '%s' at (%d, %d) in %s" % (name, text, x, y, colour)
    if len(got) != len(want):
        return "%s: %d words shown, not %d (%s)" % (where, len(got), len(want), got)
    if abs(got_rows[0] - want_rows[0]) > 4 or abs(got_rows[1] - want_rows[1]) > 4:
        return "%s: letters span rows %s, not %s" % (where, got_rows, want_rows)
    if abs(got[0][0] - want[0][0]) > 3:
        return "%s: begins at x %d, not %d" % (where, got[0][0], want[0][0])
    stretch = (got[-1][1] - got[0][0] + 1) / (want[-1][1] - want[0][0] + 1)
    if not 0.95 <= stretch <= 1.15:
        return "%s: %.2f times as wide as it should be" % (where, stretch)
    for (g0, g1), (w0, w1) in zip(got, want):
        s0 = want[0][0] + (w0 - want[0][0]) * stretch
        s1 = want[0][0] + (w1 - want[0][0]) * stretch
        # Letter by letter the renderings drift apart a little further.
        if abs(g0 - s0) > 4 + 0.06 * (w0 - want[0][0]) or abs(g1 - s1) > 4 + 0.06 * (w1 - want[0][0]):
            return "%s: a word spans x %d..%d, not about %d..%d" % (where, g0, g1, s0, s1)
    return None


def check(screen, png, source):
    image = Image.open(png).convert("RGB")
    if image.size != (800, 600):
        return "the screenshot is %dx%d, not 800x600" % image.size
    spec = SCREENS[screen]
    if spec == "picture":
        picture = Image.open(os.path.join(source, "Media", "Graphic", "Select_en.png")).convert("RGB")
        box = ImageChops.difference(picture, image).getbbox()
        return None if box is None else "the English build-choice picture differs within %s" % (box,)
    entries = english(source)
    for name, size, colour in spec:
        why = text_error(image, entries, name, size, colour)
        if why:
            return why
    if screen == "placement":
        sys.path.insert(0, HERE)
        from screens import marker_disc_error
        return marker_disc_error(image, 600, 500)
    return None


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "recording":
        with open(sys.argv[2], "w") as f:
            f.write(recording())
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == "frames":
        for screen, frame in frames():
            print(screen, frame)
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == "check":
        why = check(sys.argv[2], sys.argv[3], sys.argv[4])
        if why:
            print(why, file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())

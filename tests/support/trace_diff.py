#!/usr/bin/python3
"""Where two replay traces part: the first differing line, its frame and the
screen the game was on, then the lines themselves.

    trace_diff.py EXPECTED ACTUAL

Status 0 when the traces are equal, 1 when they differ (the report on
standard output), 2 when one cannot be read.
"""

import sys


def screen_of(frame_lines):
    """The screen a frame's draws show, from the texts and pictures it draws."""
    def has(prefix):
        return any(line.startswith(prefix) for line in frame_lines)

    if has("I Select.png "):
        return "build-choice screen"
    if any(line.startswith("T 30 370 40 ") and line.endswith(" SCORE") for line in frame_lines):
        return "result screen"
    if any(line.startswith("T 40 150 ") and line.endswith(" ES") for line in frame_lines):
        return "high-score screen"
    if any(line.startswith("T 30 0 40 ") and " EnemySlain " in line for line in frame_lines):
        return "battle screen"
    if has("T 30 0 0 "):
        dialog = any(line.startswith("T 40 240 270 ") for line in frame_lines)
        return "placement screen, a question open" if dialog else "placement screen"
    return "nothing drawn" if not frame_lines else "screen unknown"


def frame_around(lines, index):
    """(frame number, the frame's draw lines) of the frame holding line `index`."""
    start = index
    while start >= 0 and not lines[start].startswith("F "):
        start -= 1
    frame = int(lines[start].split()[1]) if start >= 0 else None
    end = index + 1
    while end < len(lines) and not lines[end].startswith("F "):
        end += 1
    return frame, [line for line in lines[start + 1:end]]


def describe(lines, index):
    if index >= len(lines):
        return f"the trace ends after {len(lines)} lines"
    frame, draws = frame_around(lines, index)
    where = "before the first frame" if frame is None else f"frame {frame}"
    return f"{where} ({screen_of(draws)})"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        expected, actual = ([line.rstrip("\n") for line in open(path, encoding="utf-8",
                                                                 errors="replace")]
                            for path in sys.argv[1:3])
    except OSError as error:
        print(f"trace_diff: {error}", file=sys.stderr)
        return 2
    index = 0
    while index < len(expected) and index < len(actual) and expected[index] == actual[index]:
        index += 1
    if index == len(expected) and index == len(actual):
        return 0
    print(f"first difference at line {index + 1}: "
          f"expected: {describe(expected, index)}; actual: {describe(actual, index)}")
    for name, lines in (("expected", expected), ("actual", actual)):
        shown = lines[index:index + 3] if index < len(lines) else ["(the trace ends here)"]
        for line in shown:
            print(f"  {name}: {line}")
    return 1


if __name__ == "__main__":
    sys.exit(main())

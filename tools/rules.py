"""The rules' numbers, read from the game's own headers, so that the tools
(make_sprites.py, random_script.py) never keep a copy that could drift.

    rules = read()            # {"kStartingMoney": 5000, "kYesRect": (241, 319, 261, 309), ...}

Only `inline constexpr` definitions of whole numbers, single-precision
constants and brace lists of them are read; a name the tools need that the
headers no longer define stops the tool with the name.
"""

import math
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADERS = ("play/play_state.h", "play/combat.h", "play/battle.h", "play/placement.h")

_DEFINITION = re.compile(r"inline\s+constexpr\s+[\w:]+\s+(k\w+)\s*(?:\[[^\]]*\])?\s*=\s*([^;]+);")


def _value(text):
    text = text.strip()
    if text.startswith("{"):
        items, depth, start = [], 0, 1
        for i, c in enumerate(text):
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
            if (c == "," and depth == 1) or (c == "}" and depth == 0):
                part = text[start:i].strip()
                if part:
                    items.append(_value(part))
                start = i + 1
        return tuple(items)
    m = re.fullmatch(r"(-?\d+)", text)
    if m:
        return int(m.group(1))
    m = re.fullmatch(r"(-?\d+\.\d*)f", text)
    if m:
        return float(m.group(1))
    return None  # an expression the tools do not need


def read(root=ROOT):
    rules = {}
    for name in HEADERS:
        with open(os.path.join(root, name), encoding="utf-8") as f:
            source = re.sub(r"//[^\n]*", "", f.read())
        for m in _DEFINITION.finditer(source):
            value = _value(m.group(2))
            if value is not None:
                rules[m.group(1)] = value
    return Rules(rules)


class Rules(dict):
    def __missing__(self, name):
        raise SystemExit("rules: %s is not defined in %s" % (name, ", ".join(HEADERS)))

    def radius(self, squared_name):
        """The radius whose square a rule compares against."""
        squared = self[squared_name]
        r = math.isqrt(int(squared))
        if r * r != squared:
            raise SystemExit("rules: %s is not the square of a whole radius" % squared_name)
        return r

    def tower(self, kind):
        """Cost, damage and what the build-choice picture says of tower `kind`."""
        cost, damage, _ = self["kTowerCatalogue"][kind]
        return {"cost": cost, "damage": damage, "range": self.radius("kTowerRangeSq"),
                "cycle": self["kCyclingPeriod"], "bonus": self["kSupportBonus"]}

    def trap(self, kind):
        cost, stun_start, _ = self["kTrapCatalogue"][kind]
        return {"cost": cost, "radius": self.radius("kTrapRadiusSq"),
                "hold": self["kStunLimit"] - stun_start}

    def cost_of(self, cell):
        """The price of the kind behind build cell 0..8."""
        towers = len(self["kTowerCatalogue"])
        return self.tower(cell)["cost"] if cell < towers else self.trap(cell - towers)["cost"]

    def cell_spans(self, starts_name, end):
        """((first, last), ...) of the cells that begin at the given starts."""
        starts = self[starts_name]
        return tuple((s, (starts[i + 1] if i + 1 < len(starts) else end) - 1)
                     for i, s in enumerate(starts))

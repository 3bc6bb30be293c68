#!/usr/bin/python3
"""Random but meaningful play-through scripts for vantrelle-replay.

    /usr/bin/python3 tools/random_script.py --seed K [--close end|random]
                                            [--playthroughs N]

Prints a script (`BUTTONS X Y [COUNT]` per line) on stdout; the same seed
always gives the same script. Each play-through buys towers and traps (some
purchases complete, some are cancelled, some run into the money or full
notices), opens and declines the end-of-placement dialog now and then, ends
placement, walks and strikes for the whole battle, middle-clicks the result
screen and left-clicks its way through the high-score step. With
`--close random` the script stops at a random frame, as when the window is
closed there; with `--close end` it runs every play-through out.

The frame arithmetic mirrors the game: every frame is pumped and polled once,
a button counts as clicked only in the frame it goes down, the battle lasts
1800 frames. Importable: `generate()` also returns where each phase begins
and the money the placement leaves, for the soak that checks the outcome.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rules  # noqa: E402

# The rules' numbers come from the game's headers (tools/rules.py).
RULES = rules.read()
BATTLE_FRAMES = RULES["kBattleFrames"]
START_MONEY = RULES["kStartingMoney"]
SLOTS_PER_KIND = RULES["kSlotsPerKind"]

LEFT, RIGHT, MIDDLE = 1, 2, 4

YES_RECT = RULES["kYesRect"]  # left, right, top, bottom, both ends included
NO_RECT = RULES["kNoRect"]
CELL_COLUMNS = RULES.cell_spans("kCellColumnStarts", 800)
CELL_ROWS = RULES.cell_spans("kCellRowStarts", 600)

# Somewhere on the screen that is neither yes nor no.
QUIET_POINT = (700, 500)

# The high-score step shows up to two messages (the file could not be read,
# could not be written), each closed by a left click, then the table, also
# closed by a left click. Four left clicks at the quiet point followed by a
# right click end in the next placement's main loop whatever was shown: the
# clicks the step did not need open a placement dialog at the quiet point, the
# later ones fall beside its buttons, and the right click closes it.
SCORE_STEP_LEFT_CLICKS = 4


def cost_of(cell):
    """The price of the kind behind build cell 0..8."""
    return RULES.cost_of(cell)


class Script:
    def __init__(self, rng):
        self.rng = rng
        self.entries = []  # [buttons, x, y, count]
        self.frames = 0

    def hold(self, buttons, x, y, count):
        if count <= 0:
            return
        last = self.entries[-1] if self.entries else None
        if last and last[0] == buttons and last[1] == x and last[2] == y:
            last[3] += count
        else:
            self.entries.append([buttons, x, y, count])
        self.frames += count

    def click(self, buttons, x, y):
        """Down for a frame or a few, then up for a few.

        Returns the frame in which the button went down (the click frame)."""
        down_at = self.frames
        self.hold(buttons, x, y, self.rng.randint(1, 3))
        self.hold(0, x, y, self.rng.randint(1, 4))
        return down_at

    def idle(self, x, y, low, high):
        self.hold(0, x, y, self.rng.randint(low, high))

    def lines(self, frames=None):
        """The script's text, cut after `frames` frames when given."""
        out = []
        left = self.frames if frames is None else frames
        for buttons, x, y, count in self.entries:
            if left <= 0:
                break
            n = min(count, left)
            left -= n
            out.append(f"{buttons} {x} {y}" if n == 1 else f"{buttons} {x} {y} {n}")
        return out


def point_in(rng, rect):
    left, right, top, bottom = rect
    return rng.randint(left, right), rng.randint(top, bottom)


def point_outside_buttons(rng):
    while True:
        x, y = rng.randint(0, 799), rng.randint(0, 599)
        inside = any(r[0] <= x <= r[1] and r[2] <= y <= r[3] for r in (YES_RECT, NO_RECT))
        if not inside:
            return x, y


def field_point(rng):
    return rng.randint(0, 799), rng.randint(0, 599)


def cell_point(rng, cell):
    column, row = CELL_COLUMNS[cell % 3], CELL_ROWS[cell // 3]
    return rng.randint(*column), rng.randint(*row)


class Placement:
    """The placement phase as the game plays it, for the money it leaves."""

    def __init__(self):
        self.money = START_MONEY
        self.placed = [0] * 9
        self.money_after_frame = []  # (frame, money) after each completed purchase

    def buy(self, cell, frame):
        """What the game does on a pick; returns the notice it shows."""
        if self.money < cost_of(cell):
            return "money"
        if self.placed[cell] == SLOTS_PER_KIND:
            return "full"
        self.placed[cell] += 1
        self.money -= cost_of(cell)
        self.money_after_frame.append((frame, self.money))
        return "built"


def choose_cell(rng, placement):
    # Favour a few kinds, so that kinds fill up and money runs short.
    if placement.placed and rng.random() < 0.5:
        used = [c for c in range(9) if placement.placed[c]]
        if used:
            return rng.choice(used)
    return rng.randint(0, 8)


def purchase(script, rng, placement, cell):
    """Click the field, yes, a cell, then a right click closes the notice."""
    script.click(LEFT, *field_point(rng))
    script.idle(*point_in(rng, YES_RECT), 0, 5)
    script.click(LEFT, *point_in(rng, YES_RECT))
    x, y = cell_point(rng, cell)
    script.idle(x, y, 0, 5)
    pick = script.click(LEFT, x, y)
    placement.buy(cell, pick)
    script.idle(x, y, 0, 10)
    script.click(RIGHT, x, y)


def placement_phase(script, rng):
    placement = Placement()
    script.idle(*field_point(rng), 1, 20)
    if rng.random() < 0.25:
        # One cheap trap kind six times over: the sixth meets the full notice.
        cell = rng.randint(6, 8)
        for _ in range(6):
            purchase(script, rng, placement, cell)
    for _ in range(rng.randint(0, 14)):
        kind = rng.random()
        if kind < 0.6:
            purchase(script, rng, placement, choose_cell(rng, placement))
        else:
            script.click(LEFT, *field_point(rng))  # opens the placement dialog
            if kind < 0.7:
                script.click(LEFT, *point_in(rng, NO_RECT))  # no
            elif kind < 0.8:
                script.click(LEFT, *point_outside_buttons(rng))  # beside the buttons: nothing
                script.click(RIGHT, *field_point(rng))  # a right click closes the dialog
            elif kind < 0.9:
                script.click(RIGHT, *field_point(rng))
            else:
                # Yes, then a right click on the build-choice screen cancels.
                script.click(LEFT, *point_in(rng, YES_RECT))
                script.click(RIGHT, *field_point(rng))
        script.idle(*field_point(rng), 0, 8)
        if rng.random() < 0.1:
            # Ask to end the phase, then answer no.
            script.click(RIGHT, *field_point(rng))
            script.click(LEFT, *point_in(rng, NO_RECT))
    # End the phase: right click, then yes. The battle starts with the next frame.
    script.click(RIGHT, *field_point(rng))
    script.idle(*point_in(rng, YES_RECT), 0, 5)
    x, y = point_in(rng, YES_RECT)
    script.hold(LEFT, x, y, 1)
    return placement


def battle_phase(script, rng):
    end = script.frames + BATTLE_FRAMES
    # Enemies walk right along rows y = 100..400; the strike reaches around
    # the player, so stand on their way and click.
    while script.frames < end:
        if rng.random() < 0.4:
            x, y = rng.randint(40, 760), rng.randint(90, 410)
            script.click(RIGHT, x, y)
            script.idle(x, y, 0, 60)
        else:
            x, y = rng.randint(0, 799), rng.randint(0, 599)
            for _ in range(rng.randint(1, 12)):
                script.click(LEFT, x, y)
                script.idle(x, y, 0, 6)
    # Cut the last action at the battle's end.
    excess = script.frames - end
    while excess > 0:
        last = script.entries[-1]
        n = min(last[3], excess)
        last[3] -= n
        excess -= n
        script.frames -= n
        if last[3] == 0:
            script.entries.pop()
    # Release everything so the result screen sees a fresh middle press.
    script.hold(0, *field_point(rng), 1)


def result_and_scores(script, rng):
    script.idle(*field_point(rng), 0, 40)
    if rng.random() < 0.3:
        script.click(LEFT, *field_point(rng))  # nothing happens on the result screen
        script.click(RIGHT, *field_point(rng))
    script.click(MIDDLE, *field_point(rng))
    scores_at = script.frames
    for _ in range(SCORE_STEP_LEFT_CLICKS):
        script.idle(*QUIET_POINT, 0, 20)
        script.click(LEFT, *QUIET_POINT)
    script.click(RIGHT, *QUIET_POINT)
    return scores_at


def generate(seed, close="end", playthroughs=None):
    """Returns (script, plan): the script, and for each play-through the
    frames where its phases begin and the money its placement left at each
    frame of a completed purchase. plan["frames"] is the script's length
    after any cut."""
    rng = random.Random(seed)
    if playthroughs is None:
        playthroughs = 2 if rng.random() < 0.3 else 1
    script = Script(rng)
    plan = {"playthroughs": []}
    for _ in range(playthroughs):
        start = script.frames
        placement = placement_phase(script, rng)
        battle_at = script.frames
        battle_phase(script, rng)
        result_at = battle_at + BATTLE_FRAMES
        scores_at = result_and_scores(script, rng)
        plan["playthroughs"].append({
            "start": start,
            "battle": battle_at,
            "result": result_at,
            "scores": scores_at,
            "purchases": placement.money_after_frame,
            "money_after_placement": placement.money,
        })
    frames = script.frames
    if close == "random":
        frames = rng.randint(0, script.frames)
    plan["frames"] = frames
    return script, plan


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--close", choices=("end", "random"), default="end",
                        help="run every play-through out, or close at a random frame")
    parser.add_argument("--playthroughs", type=int, default=None,
                        help="how many play-throughs (default: one, sometimes two)")
    args = parser.parse_args()
    if args.playthroughs is not None and args.playthroughs < 1:
        parser.error("--playthroughs must be at least 1")
    script, plan = generate(args.seed, args.close, args.playthroughs)
    print(f"# random_script.py --seed {args.seed} --close {args.close}: "
          f"{len(plan['playthroughs'])} play-through(s), {plan['frames']} frames")
    for line in script.lines(plan["frames"]):
        print(line)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Lays every tile of Media/Graphic out at 1x and 3x, on grey and on the ground tiles,
so the art can be judged by eye. Writes /tmp/contact_sheet.png (not part of the game)."""

import os
import random
import sys

from PIL import Image

KEY = (0, 250, 0)
SHEETS = (  # file, tile w, tile h, tiles per row, total
    ("myTower.png", 48, 64, 4, 24),
    ("enemy.png", 48, 64, 4, 4),
    ("player.png", 48, 64, 8, 16),
    ("trap.png", 48, 48, 3, 3),
    ("Ballet.png", 16, 16, 2, 4),
    ("effect.png", 48, 64, 1, 1),
    ("blind.png", 32, 24, 1, 1),
)


def keyed(tile):
    mask = Image.new("L", tile.size, 0)
    src, m = tile.load(), mask.load()
    for y in range(tile.size[1]):
        for x in range(tile.size[0]):
            m[x, y] = 0 if src[x, y] == KEY else 255
    return mask


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    gdir = os.path.join(root, "Media", "Graphic")
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/contact_sheet.png"
    seed = Image.open(os.path.join(gdir, "Seed.png")).convert("RGB")
    grounds = [seed.crop((64 * i, 0, 64 * i + 64, 64)) for i in range(3)]
    tiles = []
    for name, tw, th, per, total in SHEETS:
        img = Image.open(os.path.join(gdir, name)).convert("RGB")
        for i in range(total):
            x, y = (i % per) * tw, (i // per) * th
            tiles.append(img.crop((x, y, x + tw, y + th)))
    # rows: 1x on grey, 1x on ground, 3x on grey, 3x on ground
    W = 1400
    sheet = Image.new("RGB", (W, 4000), (60, 60, 60))
    y = 4
    for scale in (1, 3):
        for bgmode in ("grey", "ground"):
            x, rowh = 4, 0
            for n, t in enumerate(tiles):
                w, h = t.size[0] * scale, t.size[1] * scale
                if x + w + 4 > W:
                    x, y, rowh = 4, y + rowh + 4, 0
                cell = Image.new("RGB", (w, h), (128, 128, 128))
                if bgmode == "ground":
                    g = grounds[n % 3]
                    for gy in range(0, h, 64):
                        for gx in range(0, w, 64):
                            cell.paste(g, (gx, gy))
                big = t.resize((w, h), Image.NEAREST)
                cell.paste(big, (0, 0), keyed(big))
                sheet.paste(cell, (x, y))
                x += w + 4
                rowh = max(rowh, h)
            y += rowh + 10
    # a random ground mix to check the seams
    sheet = sheet.crop((0, 0, W, y))
    sheet.save(out)
    print(out, sheet.size)
    field(gdir, grounds, tiles, "/tmp/contact_field.png")


def field(gdir, grounds, tiles, out):
    """A made-up battle frame: random ground with a bit of everything on it."""
    rng = random.Random(7)
    scene = Image.new("RGB", (800, 600))
    for c in range(13):
        for r in range(10):
            scene.paste(grounds[int(rng.random() * 3)], (64 * c, 64 * r))

    def put(t, cx, cy, k=1):
        if k != 1:
            t = t.resize((t.size[0] * k, t.size[1] * k), Image.NEAREST)
        scene.paste(t, (cx - t.size[0] // 2, cy - t.size[1] // 2), keyed(t))

    towers, enemy, player = tiles[0:24], tiles[24:28], tiles[28:44]
    traps, ballet, effect, blind = tiles[44:47], tiles[47:51], tiles[51], tiles[52]
    for k in range(6):
        put(towers[4 * k + k % 4], 120 + 110 * k, 470)
    for k in range(3):
        put(traps[k], 200 + 150 * k, 330)
    for k in range(4):
        put(enemy[k], 90 + 130 * k, 200 + 25 * k)
    put(ballet[0], 220, 225, 3)
    for f in range(4):
        put(player[4 * f], 560 + 55 * f, 120)
    put(blind, 725, 80)
    put(effect, 620, 230)
    put(enemy[1], 620, 230)
    put(effect, 620, 230)
    scene.save(out)
    print(out)


if __name__ == "__main__":
    main()

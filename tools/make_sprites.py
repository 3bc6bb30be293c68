#!/usr/bin/python3
"""Rebuilds the pictures of Media/Graphic from code.

Run from the repository root:  /usr/bin/python3 tools/make_sprites.py
It also draws the desktop icon into data/icons: PNGs at 16, 24, 32, 48, 64,
128 and 256 pixels and a scalable SVG of the same pixels.
The build-choice picture is drawn once per language: Select.png in Japanese,
Select_<code>.png in every other language of lang/ (tools/catalogue.py); its
costs and stats come from the game's own headers (tools/rules.py).
Needs Pillow (Debian: python3-pil) and the IPAGothic font (fonts-ipafont-gothic).

The output is byte-for-byte the same on every run: all noise comes from
fixed-seed generators and the PNGs are written as plain 8-bit RGB with no
ancillary chunks (a gAMA chunk would make some decoders shift the key colour).
Transparent pixels are the key colour (0, 250, 0); nothing visible uses it.
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import rules  # noqa: E402

KEY = (0, 250, 0)
FONT_PATH = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"

# ---------------------------------------------------------------- palette
# One shared palette keeps every sheet looking like the same game.
OUT = (30, 24, 38)          # outline
INK = (44, 34, 40)          # text on parchment
STONE = [(52, 54, 72), (84, 88, 108), (124, 128, 144), (168, 170, 182), (212, 212, 220)]
DARK = [(40, 38, 52), (62, 60, 78), (90, 88, 106), (122, 120, 136), (156, 154, 168)]
WOOD = [(66, 40, 30), (108, 68, 42), (150, 100, 58), (192, 142, 86)]
RED = [(104, 26, 38), (168, 44, 50), (220, 80, 62), (246, 150, 110)]
BLUE = [(30, 40, 96), (46, 82, 160), (80, 138, 214), (156, 200, 240)]
ICE = [(36, 92, 128), (64, 158, 196), (130, 214, 236), (214, 246, 255)]
PURPLE = [(58, 30, 86), (100, 52, 136), (150, 92, 190), (204, 158, 232)]
GOLD = [(112, 72, 20), (180, 128, 36), (232, 188, 64), (255, 234, 150)]
SKIN = [(116, 66, 50), (196, 126, 88), (236, 182, 140)]
HAIR = [(70, 40, 30), (120, 72, 40), (170, 110, 60)]
GOB = [(70, 22, 40), (122, 40, 58), (176, 68, 74), (214, 112, 98)]   # enemy skin
LEATHER = [(58, 44, 36), (92, 68, 50), (128, 96, 66)]
FIRE = [(168, 44, 50), (236, 104, 48), (252, 172, 64), (255, 236, 150), (255, 252, 230)]
WHITE = (250, 250, 244)
CREAM = (240, 230, 200)
GRASS = [(80, 118, 60), (86, 126, 64), (92, 133, 68), (98, 139, 72)]
GRASS_HI = (110, 150, 80)
GRASS_LO = (72, 108, 54)
EARTH = [(108, 100, 64), (117, 108, 69), (126, 116, 75), (136, 125, 82)]


# ---------------------------------------------------------------- canvas
class Sprite:
    """A small RGBA-less pixel canvas: each pixel is a colour or None."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return None

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, x0, y0, x1, y1, c):
        for (x, y) in ellipse_pixels(x0, y0, x1, y1):
            self.set(x, y, c)

    def poly(self, pts, c):
        for (x, y) in poly_pixels(pts, self.w, self.h):
            self.set(x, y, c)

    def shade(self, pixels, fn):
        """Paints each (x, y) with fn(x, y); lets shapes carry their own light."""
        for (x, y) in pixels:
            self.set(x, y, fn(x, y))

    def outline(self, c=OUT, keep=()):
        """1-px outline on the outside of the silhouette (4-neighbour)."""
        add = []
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] is not None:
                    continue
                for (nx, ny) in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    n = self.get(nx, ny)
                    if n is not None and n not in keep:
                        add.append((x, y))
                        break
        for (x, y) in add:
            self.px[y][x] = c

    def mirrored(self):
        m = Sprite(self.w, self.h)
        for y in range(self.h):
            m.px[y] = list(reversed(self.px[y]))
        return m

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] is not None:
                    self.set(ox + x, oy + y, other.px[y][x])

    def to_image(self, background=KEY):
        if any(c == KEY for row in self.px for c in row):
            sys.exit("a visible sprite pixel equals the key colour")
        img = Image.new("RGB", (self.w, self.h), background)
        img.putdata([c if c is not None else background for row in self.px for c in row])
        return img


def ellipse_pixels(x0, y0, x1, y1):
    cx, cy = (x0 + x1 + 1) / 2.0, (y0 + y1 + 1) / 2.0
    rx, ry = (x1 - x0 + 1) / 2.0, (y1 - y0 + 1) / 2.0
    out = []
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            u, v = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            if u * u + v * v <= 1.0:
                out.append((x, y))
    return out


def poly_pixels(pts, w, h):
    mask = Image.new("1", (w, h), 0)
    ImageDraw.Draw(mask).polygon(pts, fill=1)
    data = mask.load()
    return [(x, y) for y in range(h) for x in range(w) if data[x, y]]


def ramp_pick(ramp, t):
    """t in 0..1 (dark..light) to a ramp entry."""
    i = int(t * len(ramp))
    return ramp[max(0, min(len(ramp) - 1, i))]


def cylinder(s, x0, y0, x1, y1, ramp):
    """Column-shaded block, lit from the upper left."""
    w = x1 - x0 + 1
    for x in range(x0, x1 + 1):
        t = (x - x0 + 0.5) / w
        if t < 0.18:
            c = ramp[-1]
        elif t < 0.55:
            c = ramp[-2]
        elif t < 0.85:
            c = ramp[-3]
        else:
            c = ramp[max(0, len(ramp) - 4)]
        for y in range(y0, y1 + 1):
            s.set(x, y, c)


def sphere(s, x0, y0, x1, y1, ramp, lx=-0.55, ly=-0.6):
    cx, cy = (x0 + x1 + 1) / 2.0, (y0 + y1 + 1) / 2.0
    rx, ry = (x1 - x0 + 1) / 2.0, (y1 - y0 + 1) / 2.0
    for (x, y) in ellipse_pixels(x0, y0, x1, y1):
        u, v = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
        z = math.sqrt(max(0.0, 1.0 - u * u - v * v))
        d = -(u * lx + v * ly) * 0.8 + z * 0.6
        s.set(x, y, ramp_pick(ramp, 0.15 + d * 0.75))


def star(s, cx, cy, r_out, r_in, points, c, rot=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    s.poly(pts, c)


def flag(s, x0, y0, w, h, ramp, frame, swallow=True):
    """A cloth flag fixed at x0; waves along its length, brighter where it faces up."""
    for i in range(w):
        a = frame * math.pi / 2 + i * 0.75
        amp = 0.4 + 1.2 * i / w
        dy = int(round(math.sin(a) * amp))
        slope = math.cos(a)
        c = ramp[2] if slope > 0.3 else (ramp[0] if slope < -0.5 else ramp[1])
        for j in range(h):
            if swallow and i >= w - 2 and j == h // 2:
                continue
            s.set(x0 + i, y0 + j + dy, c)
        s.set(x0 + i, y0 + dy, ramp[min(len(ramp) - 1, 2 if c != ramp[0] else 1)])


def bricks(s, x0, y0, x1, y1, mortar, course=5, brick=6, only=None):
    for y in range(y0, y1 + 1):
        row = (y - y0) // course
        on_line = (y - y0) % course == course - 1
        for x in range(x0, x1 + 1):
            if only is not None and s.get(x, y) not in only:
                continue
            joint = ((x - x0) + (row % 2) * (brick // 2)) % brick == 0
            if on_line or (joint and (y - y0) % course != 0):
                s.set(x, y, mortar)


# ---------------------------------------------------------------- ground
def value_noise(seed, cells):
    """Smooth noise on a 64-px torus: a cells x cells lattice, bilinear between."""
    rng = random.Random(seed)
    lat = [[rng.random() for _ in range(cells)] for _ in range(cells)]
    step = 64 / cells
    out = [[0.0] * 64 for _ in range(64)]
    for y in range(64):
        for x in range(64):
            gx, gy = x / step, y / step
            i, j = int(gx), int(gy)
            fx, fy = gx - i, gy - j
            fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
            a, b = lat[j % cells][i % cells], lat[j % cells][(i + 1) % cells]
            c, d = lat[(j + 1) % cells][i % cells], lat[(j + 1) % cells][(i + 1) % cells]
            out[y][x] = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy
    return out


def tuft(g, x, y, n=64):
    g[y % n][x % n] = GRASS_HI
    g[(y + 1) % n][(x - 1) % n] = GRASS[3]
    g[(y + 1) % n][(x + 1) % n] = GRASS[3]
    g[(y + 2) % n][x % n] = GRASS_LO
    g[(y + 2) % n][(x - 1) % n] = GRASS[0]
    g[(y + 2) % n][(x + 1) % n] = GRASS[0]


def ground_layer(seed, shade):
    """Low-contrast grass; every structure wraps, so the tile repeats without seams."""
    rng = random.Random(seed)
    g = [[None] * 64 for _ in range(64)]
    for y in range(64):
        for x in range(64):
            v = shade[y][x] * 2.2 + rng.random() * 1.3
            g[y][x] = GRASS[min(3, int(v))]
    for _ in range(46):
        tuft(g, int(rng.random() * 64), int(rng.random() * 64))
    for _ in range(90):
        x, y = int(rng.random() * 64), int(rng.random() * 64)
        g[y][x] = GRASS[3]
        g[(y + 1) % 64][x] = GRASS_LO
    return g


def make_ground():
    # The edges of all three tiles come from one shared layer, so any two
    # tiles meet exactly as a tile meets itself; only the middles differ.
    shade = value_noise(11, 4)
    base = ground_layer(101, shade)
    patch = value_noise(12, 8)
    tiles = []
    for t in range(3):
        inner = ground_layer(202 + t, shade)
        rng = random.Random(300 + t)
        g = [[None] * 64 for _ in range(64)]
        for y in range(64):
            for x in range(64):
                edge = min(x, y, 63 - x, 63 - y)
                mix = (edge - 3) / 6.0
                g[y][x] = inner[y][x] if rng.random() < mix else base[y][x]
        if t == 1:
            # a few flowers and pebbles, kept off the edges
            for (fx, fy, col) in ((16, 17, (230, 222, 170)), (44, 13, (214, 192, 228)),
                                  (47, 42, (230, 222, 170)), (21, 45, (238, 238, 226)),
                                  (33, 29, (214, 192, 228)), (11, 30, (238, 238, 226))):
                g[fy + 1][fx] = GRASS_LO
                g[fy + 2][fx] = GRASS_LO
                g[fy + 1][fx + 1] = GRASS[3]
                for (dx, dy) in ((0, -1), (-1, 0), (1, 0), (0, 1)):
                    g[fy + dy][fx + dx] = col
                g[fy][fx] = (236, 196, 96)
            for (px_, py_) in ((13, 38), (52, 24), (32, 52), (38, 20)):
                g[py_][px_] = (168, 164, 148)
                g[py_][px_ + 1] = (146, 142, 128)
                g[py_][px_ + 2] = (146, 142, 128)
                g[py_ + 1][px_] = (124, 120, 108)
                g[py_ + 1][px_ + 1] = (124, 120, 108)
                g[py_ + 1][px_ + 2] = (106, 104, 94)
                g[py_ + 2][px_ + 1] = (66, 98, 50)
                g[py_ + 2][px_ + 2] = (66, 98, 50)
        if t == 2:
            # worn earth: a few small bare spots; one big central blob would
            # show the 64-px grid as a polka-dot pattern across the field
            spots = ((23.5, 24.5, 11.0, 7.0), (42.5, 40.5, 8.0, 5.5), (24.5, 47.5, 5.0, 3.5))
            for y in range(6, 58):
                for x in range(6, 58):
                    d = 9.0
                    for (cx, cy, rx, ry) in spots:
                        u, v = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                        d = min(d, u * u + v * v)
                    d -= (patch[y][x] - 0.5) * 0.6
                    if d < 0.6 or (d < 0.85 and rng.random() < (0.85 - d) * 4.0):
                        k = patch[(y + 20) % 64][(x + 9) % 64] * 1.6 + rng.random() * 1.4
                        g[y][x] = EARTH[min(3, int(k))]
            for _ in range(10):
                x, y = 14 + int(rng.random() * 34), 18 + int(rng.random() * 30)
                if g[y][x] in EARTH:
                    g[y][x] = EARTH[3]
                    g[y][x + 1] = (100, 90, 58)
                    g[y + 1][x] = (100, 90, 58)
            for (x, y) in ((20, 23), (41, 39)):
                tuft(g, x, y)
        tiles.append(g)
    img = Image.new("RGB", (192, 64))
    data = []
    for y in range(64):
        for t in range(3):
            data.extend(tiles[t][y])
    img.putdata(data)
    return img


# ---------------------------------------------------------------- towers
def tower_wood(f):
    s = Sprite(48, 64)
    # stilts with cross braces
    s.line(16, 36, 13, 61, WOOD[1])
    s.line(17, 36, 14, 61, WOOD[2])
    s.line(31, 36, 34, 61, WOOD[1])
    s.line(30, 36, 33, 61, WOOD[1])
    s.line(17, 40, 31, 56, WOOD[0])
    s.line(31, 40, 16, 56, WOOD[1])
    s.rect(14, 47, 33, 48, WOOD[1])
    s.rect(14, 47, 33, 47, WOOD[2])
    # platform
    s.rect(10, 32, 37, 35, WOOD[2])
    s.rect(10, 32, 37, 32, WOOD[3])
    s.rect(10, 35, 37, 35, WOOD[0])
    for x in range(12, 37, 5):
        s.set(x, 33, WOOD[1])
        s.set(x, 34, WOOD[1])
    # hut
    cylinder(s, 13, 21, 34, 31, WOOD)
    for x in (13, 19, 28, 34):
        s.rect(x, 21, x, 31, WOOD[0] if x > 24 else WOOD[1])
    s.rect(21, 24, 26, 28, OUT)
    s.rect(21, 24, 26, 24, (70, 52, 48))
    # roof
    s.poly([(8, 22), (23.5, 9), (39, 22)], RED[1])
    s.poly([(8, 22), (23.5, 9), (23.5, 22)], RED[2])
    s.line(9, 21, 23, 10, RED[3])
    s.rect(8, 22, 39, 22, RED[0])
    # pole and waving flag
    s.rect(23, 1, 24, 9, WOOD[0])
    s.set(23, 1, GOLD[2])
    flag(s, 25, 2, 10, 5, RED, f)
    s.outline()
    return s


def tower_stone(f):
    s = Sprite(48, 64)
    cylinder(s, 13, 20, 34, 61, STONE)
    bricks(s, 13, 22, 34, 61, STONE[1], only=(STONE[3], STONE[2]))
    # parapet and merlons
    cylinder(s, 10, 13, 37, 20, STONE)
    s.rect(10, 20, 37, 20, STONE[0])
    for mx in (10, 17, 27, 34):
        cylinder(s, mx, 8, mx + 3, 12, STONE)
    s.rect(10, 13, 37, 13, STONE[4])
    # hanging banner
    s.rect(20, 21, 27, 33, BLUE[1])
    s.rect(20, 21, 21, 33, BLUE[2])
    s.poly([(20, 33), (23.5, 37), (27.5, 33)], BLUE[1])
    s.rect(23, 25, 24, 29, GOLD[2])
    s.set(22, 27, GOLD[2])
    s.set(25, 27, GOLD[2])
    # arrow slit and door
    s.rect(23, 40, 24, 46, OUT)
    s.poly([(19, 61), (19, 54), (23.5, 50), (28, 54), (28, 61)], WOOD[1])
    s.rect(19, 54, 20, 61, WOOD[2])
    s.rect(23, 52, 23, 61, WOOD[0])
    s.set(26, 57, GOLD[2])
    # flag
    s.rect(23, 1, 24, 7, WOOD[0])
    s.set(23, 1, GOLD[2])
    flag(s, 25, 1, 9, 5, BLUE, f)
    s.outline()
    return s


def flame(s, cx, base, height, f, width=6, seed=0):
    """A flickering flame: per-column heights wobble with the frame."""
    for dx in range(-width, width + 1):
        k = abs(dx) / (width + 0.5)
        wob = math.sin(f * math.pi / 2 + dx * 1.3 + seed) * 2.0
        top = base - int((height * (1.0 - k * k) + wob * (1.0 - k)))
        for y in range(top, base + 1):
            depth = (y - top) / max(1, base - top)
            inner = 1.0 - k
            t = min(1.0, depth * 0.55 + inner * 0.6)
            s.set(cx + dx, y, ramp_pick(FIRE, t))


def tower_fort(f):
    s = Sprite(48, 64)
    cylinder(s, 7, 25, 40, 61, DARK)
    bricks(s, 7, 26, 40, 61, DARK[0], course=6, brick=8, only=(DARK[2], DARK[3], DARK[4]))
    # battlements
    cylinder(s, 5, 20, 42, 25, DARK)
    s.rect(5, 20, 42, 20, DARK[4])
    s.rect(5, 25, 42, 25, DARK[0])
    for mx in (5, 12, 32, 39):
        cylinder(s, mx, 15, mx + 3, 19, DARK)
    # brazier with fire
    s.poly([(15, 14), (32, 14), (29, 20), (18, 20)], (70, 60, 70))
    s.rect(15, 14, 32, 15, GOLD[1])
    s.rect(15, 14, 32, 14, GOLD[2])
    flame(s, 23, 13, 11, f, width=7)
    # side banners
    for bx in (9, 34):
        s.rect(bx, 27, bx + 4, 39, RED[1])
        s.rect(bx, 27, bx, 39, RED[2])
        s.poly([(bx, 39), (bx + 2, 42), (bx + 4.9, 39)], RED[1])
        s.rect(bx + 2, 31, bx + 2, 34, GOLD[2])
    # gate with portcullis
    s.poly([(17, 61), (17, 50), (23.5, 43), (30, 50), (30, 61)], OUT)
    for x in (19, 22, 25, 28):
        s.rect(x, 47, x, 61, DARK[1])
    for y in (51, 56):
        s.rect(18, y, 29, y, DARK[1])
    s.outline()
    return s


def gear(s, cx, cy, r, teeth, rot, ramp):
    for y in range(int(cy - r - 3), int(cy + r + 4)):
        for x in range(int(cx - r - 3), int(cx + r + 4)):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            a = math.atan2(dy, dx) - rot
            tooth = math.cos(a * teeth) > 0.25
            rr = r + (1.6 if tooth else 0.0)
            if d <= rr:
                if d < r * 0.35:
                    c = OUT
                elif d < r * 0.6:
                    c = ramp[1]
                else:
                    c = ramp[2] if dx + dy < 0 else ramp[1]
                    if d > r - 0.8 and not tooth:
                        c = ramp[0]
                s.set(x, y, c)


def tower_clock(f):
    s = Sprite(48, 64)
    cylinder(s, 12, 30, 35, 61, STONE)
    bricks(s, 12, 31, 35, 61, STONE[1], only=(STONE[2], STONE[3]))
    s.rect(11, 58, 36, 61, GOLD[0])
    s.rect(11, 58, 36, 58, GOLD[1])
    s.rect(11, 30, 36, 31, GOLD[1])
    s.rect(11, 30, 36, 30, GOLD[2])
    # turning gear on the front: one tooth per loop of four frames
    gear(s, 24.0, 45.0, 6.5, 8, f * (math.pi / 16), GOLD)
    # dome with clock face
    s.ellipse(10, 7, 37, 34, GOLD[1])
    sphere(s, 10, 7, 37, 30, GOLD)
    s.rect(10, 26, 37, 29, GOLD[0])
    s.rect(10, 26, 37, 26, GOLD[2])
    s.ellipse(15, 10, 32, 27, GOLD[0])
    s.ellipse(16, 11, 31, 26, CREAM)
    for (tx, ty) in ((23, 12), (24, 12), (30, 18), (30, 19), (23, 25), (24, 25), (17, 18), (17, 19)):
        s.set(tx, ty, INK)
    # the hand sweeps a quarter turn per frame: the tower's rhythm at a glance
    ends = [(24, 13), (29, 19), (24, 24), (18, 18)]
    ex, ey = ends[f]
    s.line(24, 18, ex, ey, RED[0])
    s.line(23, 19, 24 + (ex - 24) // 2, 19 + (ey - 19) // 2, INK)
    s.set(23, 18, INK)
    s.set(24, 19, GOLD[2])
    # finial
    s.rect(23, 2, 24, 7, GOLD[1])
    s.rect(23, 2, 23, 7, GOLD[3])
    s.ellipse(22, 0, 25, 3, GOLD[2])
    s.outline()
    return s


def tower_ice(f):
    s = Sprite(48, 64)
    # pedestal of frosted stone
    frost = [(50, 66, 92), (78, 102, 130), (118, 146, 172), (164, 192, 212), (210, 232, 242)]
    s.poly([(10, 61), (13, 54), (34, 54), (37, 61)], frost[2])
    cylinder(s, 10, 57, 37, 61, frost)
    cylinder(s, 15, 44, 32, 56, frost)
    s.rect(15, 44, 32, 45, frost[4])
    s.rect(14, 56, 33, 56, frost[1])
    bricks(s, 15, 46, 32, 56, frost[1], course=5, brick=6, only=(frost[2], frost[3]))
    # the crystal bobs gently above its pedestal
    bob = (0, -1, -2, -1)[f]
    top, mid, low = 3 + bob, 18 + bob, 40 + bob
    s.poly([(24, top), (33, mid), (28, low), (24, low + 2), (20, low), (15, mid)], ICE[1])
    s.poly([(24, top), (15, mid), (20, low), (24, low + 2)], ICE[2])
    s.poly([(24, top), (15, mid), (24, mid + 2)], ICE[3])
    s.poly([(24, top), (33, mid), (24, mid + 2)], ICE[2])
    s.poly([(33, mid), (28, low), (24, low + 2), (24, mid + 2)], ICE[0] if f % 2 else ICE[1])
    s.line(24, top + 1, 24, low + 1, ICE[3])
    # inner glow pulses
    glow = (ICE[3], WHITE, ICE[3], ICE[2])[f]
    s.rect(21, mid + 3, 22, mid + 8, glow)
    s.set(22, mid + 10, glow)
    s.outline()
    sparkles = [((8, 12), (40, 28)), ((10, 30), (39, 10)), ((7, 20), (41, 36)), ((12, 6), (37, 22))]
    for (x, y) in sparkles[f]:
        s.set(x, y, WHITE)
        s.set(x - 1, y, ICE[2])
        s.set(x + 1, y, ICE[2])
        s.set(x, y - 1, ICE[2])
        s.set(x, y + 1, ICE[2])
    return s


def tower_shrine(f):
    s = Sprite(48, 64)
    marble = [(92, 86, 110), (150, 144, 166), (200, 196, 210), (236, 234, 240)]
    # stepped base
    cylinder(s, 10, 57, 37, 61, marble)
    s.rect(10, 57, 37, 57, GOLD[2])
    cylinder(s, 14, 51, 33, 56, marble)
    s.rect(14, 51, 33, 51, GOLD[2])
    # pillar with purple drape and a golden up-arrow
    cylinder(s, 18, 25, 29, 50, marble)
    s.rect(18, 25, 29, 27, GOLD[1])
    s.rect(18, 25, 29, 25, GOLD[3])
    s.rect(19, 29, 28, 47, PURPLE[1])
    s.rect(19, 29, 20, 47, PURPLE[2])
    s.poly([(19, 47), (23.5, 50), (28.9, 47)], PURPLE[1])
    s.poly([(23.5, 31), (27, 36), (25, 36), (25, 43), (22, 43), (22, 36), (20, 36)], GOLD[2])
    s.rect(22, 36, 22, 43, GOLD[3])
    # cradle and orb
    s.poly([(15, 20), (32, 20), (29, 25), (18, 25)], GOLD[1])
    s.rect(15, 20, 32, 20, GOLD[3])
    sphere(s, 17, 6, 30, 19, [PURPLE[1], PURPLE[2], PURPLE[3], (240, 220, 250), WHITE])
    s.outline()
    # halo of light that breathes in and out
    r = (9.5, 10.5, 11.5, 10.5)[f]
    for k in range(16):
        a = k * math.pi / 8 + f * math.pi / 16
        x, y = int(round(23.5 + r * math.cos(a))), int(round(12.5 + r * 0.9 * math.sin(a)))
        if s.get(x, y) is None and k % 2 == f % 2:
            s.set(x, y, GOLD[3])
    for (x, y) in (((6, 30), (41, 22)), ((8, 18), (40, 36)), ((5, 26), (42, 14)), ((9, 38), (39, 30)))[f]:
        s.set(x, y, GOLD[3])
        s.set(x - 1, y, GOLD[2])
        s.set(x + 1, y, GOLD[2])
        s.set(x, y - 1, GOLD[2])
        s.set(x, y + 1, GOLD[2])
    return s


# ---------------------------------------------------------------- traps
def trap_snare():
    s = Sprite(48, 48)
    # rope loop lying on the ground, tied to a stake
    ring = ellipse_pixels(10, 17, 35, 35)
    hole = set(ellipse_pixels(13, 20, 32, 32))
    s.shade([p for p in ring if p not in hole],
            lambda x, y: WOOD[3] if (x + y) % 4 == 0 else (WOOD[2] if y < 26 else WOOD[1]))
    s.line(34, 24, 39, 16, WOOD[2])
    s.line(35, 25, 40, 17, WOOD[1])
    cylinder(s, 38, 9, 41, 22, WOOD)
    s.poly([(38, 22), (41.9, 22), (40, 25)], WOOD[1])
    s.rect(38, 9, 41, 9, WOOD[3])
    s.rect(37, 13, 42, 14, WOOD[3])
    s.set(37, 14, WOOD[1])
    s.outline()
    return s


def trap_jaws():
    s = Sprite(48, 48)
    steel = STONE
    # spring levers on both sides
    for (x0, x1) in ((1, 10), (37, 46)):
        s.ellipse(x0, 23, x1, 31, steel[1])
        s.ellipse(x0 + 1, 24, x1 - 1, 29, steel[3])
        s.rect(x0 + 2, 25, x1 - 2, 25, steel[4])
    # open jaws: a heavy ring lying flat
    s.ellipse(6, 11, 41, 42, steel[0])
    s.ellipse(7, 12, 40, 40, steel[3])
    s.ellipse(8, 13, 38, 38, steel[2])
    s.ellipse(12, 17, 35, 36, (62, 50, 44))
    s.line(10, 15, 20, 12, steel[4])
    # a ring of teeth pointing inward
    for k in range(12):
        a = k * 2 * math.pi / 12 + 0.26
        cx, cy, rx, ry = 23.5, 26.5, 12.0, 10.0
        base1 = (cx + rx * math.cos(a - 0.2), cy + ry * math.sin(a - 0.2))
        base2 = (cx + rx * math.cos(a + 0.2), cy + ry * math.sin(a + 0.2))
        tip = (cx + rx * 0.55 * math.cos(a), cy + ry * 0.55 * math.sin(a))
        s.poly([base1, tip, base2], steel[4] if math.sin(a) < 0.3 else steel[3])
    # trigger plate
    s.ellipse(19, 23, 28, 30, steel[0])
    s.ellipse(20, 24, 27, 28, steel[2])
    s.rect(22, 25, 24, 25, steel[4])
    # chain and stake
    for i in range(4):
        x, y = 39 + 2 * i, 37 + i
        s.rect(x, y, x + 1, y, steel[3] if i % 2 else steel[1])
    s.rect(45, 39, 46, 43, WOOD[1])
    s.outline()
    return s


def trap_runes():
    s = Sprite(48, 48)
    s.ellipse(0, 5, 47, 44, PURPLE[0])
    s.ellipse(2, 7, 45, 42, PURPLE[2])
    s.ellipse(4, 9, 43, 40, (40, 22, 58))
    s.ellipse(9, 13, 38, 36, PURPLE[1])
    s.ellipse(11, 15, 36, 34, (40, 22, 58))
    # five-pointed rune star
    pts = [(23.5 + 12.5 * math.cos(-math.pi / 2 + k * 4 * math.pi / 5),
            24.5 + 10 * math.sin(-math.pi / 2 + k * 4 * math.pi / 5)) for k in range(6)]
    for a, b in zip(pts, pts[1:]):
        s.line(int(round(a[0])), int(round(a[1])), int(round(b[0])), int(round(b[1])), PURPLE[3])
    # glyphs on the outer ring
    for k in range(8):
        a = k * math.pi / 4 + math.pi / 8
        x, y = int(round(23.5 + 20 * math.cos(a))), int(round(24.5 + 15.5 * math.sin(a)))
        s.rect(x, y - 1, x, y + 1, PURPLE[3])
        s.set(x + (1 if k % 2 else -1), y, PURPLE[3])
    # iron spikes standing round the circle
    for (x, y) in ((23, 1), (3, 14), (43, 14), (7, 37), (39, 37)):
        s.poly([(x - 1.5, y + 7), (x + 0.5, y), (x + 2.5, y + 7)], STONE[2])
        s.line(x, y + 2, x, y + 6, STONE[4])
    s.ellipse(21, 22, 26, 27, RED[2])
    s.ellipse(22, 23, 24, 25, FIRE[3])
    s.outline()
    return s


# ---------------------------------------------------------------- characters
def legs_front(s, step, pants, boot):
    # step -1/0/1 lifts one foot for a walk cycle seen from the front
    for (x, lift) in ((19, step == -1), (25, step == 1)):
        bottom = 56 - (2 if lift else 0)
        s.rect(x, 46, x + 3, bottom - 3, pants[1])
        s.rect(x, 46, x, bottom - 3, pants[2])
        s.rect(x - (0 if x < 24 else 0), bottom - 2, x + 3, bottom, boot[1])
        s.rect(x, bottom - 2, x + 3, bottom - 2, boot[2])


def hero(facing, step, stand=False):
    s = Sprite(48, 64)
    bob = 0 if stand or step == 0 else -1
    tunic, pants, boot = BLUE, [BLUE[0], (52, 60, 104), (74, 86, 136)], WOOD
    if facing in (0, 2):
        legs_front(s, step, pants, boot)
        # torso
        cylinder(s, 17, 32 + bob, 30, 47 + bob, tunic)
        s.rect(17, 44 + bob, 30, 45 + bob, WOOD[1])
        s.rect(23, 44 + bob, 24, 45 + bob, GOLD[2])
        # arms swing against the legs
        la, ra = (1, -1) if step == -1 else ((-1, 1) if step == 1 else (0, 0))
        if stand:
            la = ra = 0
        for (x, d) in ((14, la), (31, ra)):
            s.rect(x, 33 + bob + d, x + 2, 41 + bob + d, tunic[1] if x > 24 else tunic[2])
            s.rect(x, 42 + bob + d, x + 2, 44 + bob + d, SKIN[1])
        if facing == 0:
            s.rect(17, 32 + bob, 30, 33 + bob, RED[1])       # scarf
            s.rect(17, 32 + bob, 22, 32 + bob, RED[2])
            s.rect(26, 34 + bob, 28, 38 + bob, RED[1])
            # sword at the hip
            s.rect(32, 44 + bob + ra, 33, 54 + bob + ra, STONE[4])
            s.rect(33, 44 + bob + ra, 33, 54 + bob + ra, STONE[2])
            s.rect(30, 43 + bob + ra, 35, 43 + bob + ra, GOLD[1])
        else:
            # cape down the back
            s.poly([(16, 32 + bob), (31.9, 32 + bob), (33, 48 + bob), (15, 48 + bob)], RED[1])
            s.rect(16, 32 + bob, 19, 47 + bob, RED[2])
            for x in (21, 26):
                s.rect(x, 36 + bob, x, 47 + bob, RED[0])
            s.rect(30, 40 + bob, 31, 44 + bob, GOLD[1])   # hilt over the shoulder
        # head
        hy = 14 + bob
        if facing == 0:
            s.ellipse(15, hy + 1, 32, hy + 18, SKIN[1])
            s.ellipse(16, hy + 2, 30, hy + 17, SKIN[2])
            s.ellipse(14, hy - 1, 33, hy + 10, HAIR[1])
            s.rect(14, hy + 5, 16, hy + 13, HAIR[1])
            s.rect(31, hy + 5, 33, hy + 13, HAIR[0])
            s.rect(17, hy + 6, 30, hy + 7, HAIR[1])
            for x in (19, 24, 28):
                s.rect(x, hy + 8, x + 1, hy + 8, HAIR[1])
            s.line(17, hy + 2, 22, hy, HAIR[2])
            s.rect(19, hy + 11, 20, hy + 13, OUT)
            s.rect(27, hy + 11, 28, hy + 13, OUT)
            s.set(19, hy + 11, (90, 130, 200))
            s.set(27, hy + 11, (90, 130, 200))
            s.rect(23, hy + 15, 24, hy + 15, SKIN[0])
            s.set(17, hy + 14, (232, 150, 130))
            s.set(30, hy + 14, (232, 150, 130))
        else:
            s.ellipse(14, hy - 1, 33, hy + 18, HAIR[1])
            s.ellipse(16, hy, 27, hy + 9, HAIR[2])
            s.rect(29, hy + 4, 32, hy + 16, HAIR[0])
            for x in (18, 22, 26):
                s.line(x, hy + 11, x + 1, hy + 17, HAIR[0])
    else:
        # side view facing right; the left facing is the mirror image
        sw = (0, 0) if stand else {-1: (5, -5), 0: (1, -1), 1: (-5, 5)}[step]
        up = (0, 0) if stand or step != 0 else (2, 0)
        # back leg first (darker), then front leg
        for (dx, lift, front) in ((sw[1], up[1], False), (sw[0], up[0], True)):
            fy = 54 - lift
            limb(s, 22, 45 + bob, 22 + dx, fy - 1, 4, pants[2] if front else pants[0],
                 pants[2] if front else None)
            s.rect(21 + dx, fy - 1, 26 + dx, fy + 2, boot[1] if front else boot[0])
            s.rect(21 + dx, fy - 1, 25 + dx, fy - 1, boot[2] if front else boot[1])
        # cape behind
        s.poly([(17, 33 + bob), (21, 33 + bob), (21, 47 + bob), (14, 49 + bob)], RED[1])
        s.line(17, 34 + bob, 15, 47 + bob, RED[2])
        cylinder(s, 19, 32 + bob, 29, 47 + bob, tunic)
        s.rect(19, 44 + bob, 29, 45 + bob, WOOD[1])
        s.rect(19, 32 + bob, 29, 33 + bob, RED[1])
        # arm swings opposite the front leg, sword in hand
        ax = 23 + (-sw[0] // 2 if not stand else 0)
        s.rect(ax, 34 + bob, ax + 3, 41 + bob, tunic[3])
        s.rect(ax + 3, 34 + bob, ax + 3, 41 + bob, tunic[1])
        s.rect(ax, 42 + bob, ax + 3, 44 + bob, SKIN[1])
        s.rect(ax + 4, 41 + bob, ax + 4, 45 + bob, GOLD[1])
        s.rect(ax + 5, 42 + bob, ax + 12, 43 + bob, STONE[4])
        s.rect(ax + 5, 43 + bob, ax + 12, 43 + bob, STONE[2])
        # head in profile
        hy = 14 + bob
        s.ellipse(16, hy + 1, 32, hy + 18, SKIN[1])
        s.ellipse(18, hy + 2, 32, hy + 17, SKIN[2])
        s.ellipse(14, hy - 1, 31, hy + 10, HAIR[1])
        s.rect(14, hy + 5, 22, hy + 15, HAIR[1])
        s.rect(14, hy + 10, 19, hy + 16, HAIR[0])
        s.line(18, hy + 1, 27, hy, HAIR[2])
        s.rect(27, hy + 6, 31, hy + 7, HAIR[1])
        s.ellipse(19, hy + 8, 22, hy + 12, SKIN[1])       # ear
        s.set(20, hy + 10, SKIN[0])
        s.rect(28, hy + 11, 29, hy + 13, OUT)
        s.set(28, hy + 11, (90, 130, 200))
        s.set(33, hy + 13, SKIN[1])
        s.set(29, hy + 16, SKIN[0])
    s.outline()
    return s


def limb(s, x0, y0, x1, y1, w, c, hi=None):
    """A thick line: a w-wide stamp along the segment, lit edge on the left."""
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = int(round(x0 + (x1 - x0) * i / n))
        y = int(round(y0 + (y1 - y0) * i / n))
        s.rect(x, y, x + w - 1, y, c)
        if hi is not None:
            s.set(x, y, hi)


def goblin(f):
    s = Sprite(48, 64)
    # four-beat walk: contact, passing, contact (other leg), passing
    bob = (0, -1, 0, -1)[f]
    feet = [(6, -6), (1, -1), (-6, 6), (-1, 1)][f]       # (front, back) foot x offsets
    lift = [(0, 0), (0, 2), (0, 0), (2, 0)][f]
    for i, (dx, up) in enumerate(((feet[1], lift[1]), (feet[0], lift[0]))):
        front = i == 1
        skin = GOB[2] if front else GOB[1]
        boot = LEATHER[1] if front else LEATHER[0]
        fy = 54 - up
        limb(s, 21, 42 + bob, 21 + dx, fy - 1, 4, skin, GOB[3] if front else None)
        s.rect(20 + dx, fy - 1, 26 + dx, fy + 2, boot)
        s.rect(20 + dx, fy - 1, 25 + dx, fy - 1, LEATHER[2] if front else LEATHER[1])
    # back arm, swinging against the front leg
    limb(s, 17, 31 + bob, 16 + feet[0] // 2, 41 + bob, 3, GOB[1])
    # body: hunched, leather vest over a red belly
    s.ellipse(13, 27 + bob, 31, 46 + bob, LEATHER[1])
    s.ellipse(14, 28 + bob, 27, 43 + bob, LEATHER[2])
    s.ellipse(24, 32 + bob, 31, 42 + bob, GOB[2])
    s.rect(13, 41 + bob, 31, 43 + bob, LEATHER[0])
    s.rect(22, 41 + bob, 24, 43 + bob, GOLD[1])
    s.set(22, 41 + bob, GOLD[3])
    for y in (31, 35, 39):
        s.set(17, y + bob, LEATHER[0])
        s.set(18, y + 1 + bob, LEATHER[0])
    # head: big, low, jutting forward with a long ear and a horn
    hy = 11 + bob
    sphere(s, 17, hy + 2, 36, hy + 18, GOB)
    s.poly([(19, hy + 7), (8, hy + 2), (11, hy + 9), (19, hy + 12)], GOB[2])
    s.line(10, hy + 4, 18, hy + 8, GOB[3])
    s.line(12, hy + 8, 18, hy + 10, GOB[1])
    s.poly([(26, hy + 4), (29, hy - 5), (32, hy + 4)], CREAM)
    s.line(30, hy - 3, 31, hy + 3, (190, 176, 150))
    s.rect(28, hy + 7, 35, hy + 7, GOB[0])               # brow
    s.rect(29, hy + 8, 33, hy + 10, (255, 220, 80))
    s.rect(32, hy + 8, 33, hy + 10, OUT)
    s.rect(31, hy + 14, 37, hy + 15, GOB[0])              # mouth
    s.rect(34, hy + 12, 34, hy + 13, CREAM)               # tusk
    s.set(37, hy + 11, GOB[0])
    # front arm reaching forward with a club
    sw = (-1, 0, 1, 0)[f]
    limb(s, 25, 31 + bob, 30 + sw, 38 + bob, 4, GOB[2], GOB[3])
    s.rect(30 + sw, 37 + bob, 34 + sw, 40 + bob, GOB[3])
    s.poly([(31 + sw, 42 + bob), (41 + sw, 29 + bob), (45 + sw, 31 + bob), (34 + sw, 44 + bob)],
           WOOD[1])
    s.line(32 + sw, 41 + bob, 42 + sw, 30 + bob, WOOD[3])
    s.set(43 + sw, 32 + bob, STONE[3])
    s.set(40 + sw, 36 + bob, STONE[3])
    s.rect(30 + sw, 37 + bob, 34 + sw, 37 + bob, GOB[3])
    s.outline()
    return s


# ---------------------------------------------------------------- effects
def hit_marker(size_scale=1.0, hue=0):
    s = Sprite(16, 16)
    ramp = [RED[1], FIRE[1], FIRE[2], FIRE[3], FIRE[4]] if hue == 0 else \
        [BLUE[1], ICE[1], ICE[2], ICE[3], WHITE]
    r_out = 7.4 * size_scale
    star(s, 7.5, 7.5, r_out, r_out * 0.42, 4, ramp[1])
    star(s, 7.5, 7.5, r_out * 0.72, r_out * 0.3, 4, ramp[2], rot=-math.pi / 4)
    star(s, 7.5, 7.5, r_out * 0.78, r_out * 0.33, 4, ramp[2])
    s.ellipse(6, 6, 9, 9, ramp[3])
    s.rect(7, 7, 8, 8, ramp[4])
    s.outline(RED[0] if hue == 0 else BLUE[0])
    return s


def make_ballet():
    sheet = Sprite(32, 32)
    sheet.paste(hit_marker(), 0, 0)
    sheet.paste(hit_marker(0.75), 16, 0)
    sheet.paste(hit_marker(1.0, hue=1), 0, 16)
    sheet.paste(hit_marker(0.75, hue=1), 16, 16)
    return sheet


def strike_effect():
    s = Sprite(48, 64)
    # a curved slash from upper right to lower left, thick in the middle
    def curve(t, p0, p1, p2):
        u = 1 - t
        return (u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1])

    for (p0, p1, p2, wmax, ramp) in (
            ((40, 3), (40, 40), (3, 56), 4.0, (ICE[1], ICE[2], ICE[2])),
            ((45, 5), (38, 46), (5, 60), 9.0, (ICE[2], ICE[3], WHITE))):
        samples = [(curve(i / 80.0, p0, p1, p2), math.sin(math.pi * i / 80.0) * wmax / 2)
                   for i in range(81)]
        for y in range(64):
            for x in range(48):
                best = None
                for ((cx, cy), r) in samples:
                    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                    if r > 0.6 and d < r and (best is None or d / r < best):
                        best = d / r
                if best is not None:
                    s.set(x, y, ramp[2] if best < 0.4 else (ramp[1] if best < 0.75 else ramp[0]))
    # the impact burst where the blade meets the enemy
    star(s, 24.5, 33.5, 11, 3.2, 4, ICE[2])
    star(s, 24.5, 33.5, 8, 2.4, 4, ICE[3], rot=-math.pi / 4)
    star(s, 24.5, 33.5, 7, 2.2, 4, WHITE)
    s.ellipse(22, 31, 27, 36, WHITE)
    for (x, y) in ((9, 14), (14, 46), (40, 24), (33, 54)):
        s.set(x, y, WHITE)
        s.set(x - 1, y, ICE[2])
        s.set(x + 1, y, ICE[2])
        s.set(x, y - 1, ICE[2])
        s.set(x, y + 1, ICE[2])
    s.outline(BLUE[0])
    return s


def blind_icon():
    s = Sprite(32, 24)
    # a dizzy orbit with three stars riding on it
    for k in range(40):
        a = k * 2 * math.pi / 40
        x, y = int(round(15.5 + 13 * math.cos(a))), int(round(13 + 5 * math.sin(a)))
        if k % 4 != 3:
            s.set(x, y, (255, 244, 200))
    for (cx, cy, r) in ((5.5, 11.5, 5.2), (16.5, 17.5, 5.8), (26.5, 9.5, 5.0)):
        star(s, cx, cy, r, r * 0.45, 5, GOLD[2])
        star(s, cx - 0.5, cy - 0.5, r * 0.55, r * 0.25, 5, GOLD[3])
    s.outline()
    return s


# ---------------------------------------------------------------- sheets
def sheet(tiles, per_row, tw, th):
    rows = (len(tiles) + per_row - 1) // per_row
    out = Sprite(per_row * tw, rows * th)
    for i, t in enumerate(tiles):
        out.paste(t, (i % per_row) * tw, (i // per_row) * th)
    return out


TOWER_MAKERS = (tower_wood, tower_stone, tower_fort, tower_clock, tower_ice, tower_shrine)
TRAP_MAKERS = (trap_snare, trap_jaws, trap_runes)


def make_player():
    tiles = []
    for facing in range(4):
        base = 3 if facing == 3 else facing
        for frame in range(4):
            if frame < 3:
                t = hero(1 if base == 3 else base, (-1, 0, 1)[frame])
            else:
                t = hero(1 if base == 3 else base, 0, stand=True)
            tiles.append(t.mirrored() if facing == 3 else t)
    return sheet(tiles, 8, 48, 64)


# ---------------------------------------------------------------- build-choice screen
def cell_texts(texts, rule_numbers, cell):
    """Name, cost and description lines of build cell 0..8 in one language."""
    towers = len(rule_numbers["kTowerCatalogue"])
    key = "picture.tower%d" % cell if cell < towers else "picture.trap%d" % (cell - towers)
    numbers = rule_numbers.tower(cell) if cell < towers else rule_numbers.trap(cell - towers)
    lines = texts[key + ".about"][1].format(**numbers).split("\n")
    return texts[key][1], numbers["cost"], lines


PANEL = (232, 218, 184)
PANEL_HI = (246, 236, 210)
PANEL_LO = (196, 176, 136)
FRAME = (92, 62, 44)
BACKDROP = (36, 34, 48)


def scaled(sprite, k, ground):
    """The sprite at k times its size, keyed pixels showing the ground beneath."""
    img = sprite.to_image().resize((sprite.w * k, sprite.h * k), Image.NEAREST)
    bg = Image.new("RGB", img.size)
    for y in range(0, img.size[1], 64):
        for x in range(0, img.size[0], 64):
            bg.paste(ground, (x, y))
    mask = Image.new("L", img.size, 0)
    src, m = img.load(), mask.load()
    for y in range(img.size[1]):
        for x in range(img.size[0]):
            if src[x, y] != KEY:
                m[x, y] = 255
    bg.paste(img, (0, 0), mask)
    return bg


def fits(ok, picture, text):
    """A translation too long for its place stops the run instead of overlapping."""
    if not ok:
        sys.exit("%s: '%s' does not fit its place; shorten it in the catalogue" % (picture, text))


def bevel(d, x0, y0, x1, y1, fill, hi, lo):
    d.rectangle([x0, y0, x1, y1], fill=fill)
    d.line([(x0, y1), (x0, y0), (x1, y0)], fill=hi)
    d.line([(x0 + 1, y1), (x1, y1), (x1, y0 + 1)], fill=lo)


def make_select(towers, traps, ground_img, texts, rule_numbers, name_for_errors):
    img = Image.new("RGB", (800, 600), BACKDROP)
    d = ImageDraw.Draw(img)
    d.fontmode = "1"    # no blending: every text pixel is one of our own colours
    f_name = ImageFont.truetype(FONT_PATH, 22)
    f_text = ImageFont.truetype(FONT_PATH, 16)
    f_cost = ImageFont.truetype(FONT_PATH, 18)
    cols = ((0, 265), (266, 532), (533, 799))
    rows = ((0, 199), (200, 399), (400, 599))
    grass = ground_img.crop((0, 0, 64, 64))
    for cell in range(9):
        (x0, x1), (y0, y1) = cols[cell % 3], rows[cell // 3]
        is_trap = cell >= 6
        yb = y1 - 3 if cell < 6 else y1 - 24      # the bottom row leaves room for the hint
        bevel(d, x0 + 3, y0 + 3, x1 - 3, yb, FRAME, (140, 100, 70), (50, 34, 28))
        bevel(d, x0 + 6, y0 + 6, x1 - 6, yb - 3, PANEL, PANEL_HI, PANEL_LO)
        name, cost, lines = cell_texts(texts, rule_numbers, cell)
        # title band
        band = (84, 60, 120) if is_trap else (52, 74, 120)
        d.rectangle([x0 + 10, y0 + 10, x1 - 10, y0 + 38], fill=band)
        d.line([(x0 + 10, y0 + 38), (x1 - 10, y0 + 38)], fill=OUT)
        d.text((x0 + 16, y0 + 13), name, font=f_name, fill=WHITE)
        tag = texts["picture.trap" if is_trap else "picture.tower"][1]
        tw = d.textlength(tag, font=f_text)
        fits(x0 + 16 + d.textlength(name, font=f_name) <= x1 - 20 - tw, name_for_errors, name)
        d.text((x1 - 16 - tw, y0 + 17), tag, font=f_text, fill=GOLD[3])
        # the sprite on a patch of the field
        if is_trap:
            pic = scaled(traps[cell - 6], 2, grass)
        else:
            pic = scaled(towers[cell], 2, grass)
        pw, ph = pic.size
        px_ = x0 + 12
        py_ = y0 + 48 if is_trap else y0 + 44 + (148 - ph) // 2
        d.rectangle([px_ - 2, py_ - 2, px_ + pw + 1, py_ + ph + 1], fill=OUT)
        img.paste(pic, (px_, py_))
        # cost with a coin
        tx = px_ + pw + 12
        ty = y0 + 50
        d.ellipse([tx, ty + 2, tx + 14, ty + 16], fill=GOLD[1], outline=OUT)
        d.ellipse([tx + 3, ty + 5, tx + 10, ty + 12], fill=GOLD[2])
        d.point((tx + 4, ty + 6), fill=GOLD[3])
        d.text((tx + 20, ty), "%d" % cost, font=f_cost, fill=(120, 30, 30))
        ly = ty + 30
        fits(len(lines) <= (yb - 6 - ly) // 22, name_for_errors, lines[-1])
        for ln in lines:
            fits(tx + d.textlength(ln, font=f_text) <= x1 - 8, name_for_errors, ln)
            d.text((tx, ly), ln, font=f_text, fill=INK)
            ly += 22
    # the one way back out
    hint = texts["picture.hint"][1]
    hw = d.textlength(hint, font=f_text)
    fits(hw <= 790, name_for_errors, hint)
    hx = int(400 - hw / 2)
    d.text((hx, 579), hint, font=f_text, fill=WHITE)
    return img


# ---------------------------------------------------------------- desktop icon
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def make_icon(ground):
    """The stone tower on a rounded patch of the field, clear around it.

    Drawn once at 64 x 64; larger sizes are whole multiples of it, so the
    pixels stay crisp the way the game draws them."""
    inside = Image.new("L", (64, 64), 0)
    ImageDraw.Draw(inside).rounded_rectangle([1, 1, 62, 62], radius=12, fill=255)
    border = Image.new("L", (64, 64), 0)
    ImageDraw.Draw(border).rounded_rectangle([0, 0, 63, 63], radius=13, fill=255)
    icon = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    icon.paste(Image.new("RGBA", (64, 64), OUT + (255,)), (0, 0), border)
    icon.paste(ground.crop((0, 0, 64, 64)).convert("RGBA"), (0, 0), inside)
    tower = tower_stone(0).to_image()
    mask = Image.new("L", tower.size, 0)
    src, m = tower.load(), mask.load()
    for y in range(tower.size[1]):
        for x in range(tower.size[0]):
            if src[x, y] != KEY:
                m[x, y] = 255
    icon.paste(tower.convert("RGBA"), (8, 1), mask)
    return icon


def icon_at(icon, size):
    """Whole multiples keep every pixel a crisp block; below 64 the pixels
    are averaged down (BOX for whole fractions, LANCZOS otherwise), as a
    nearest pick would drop the tower's outline."""
    if size >= 64:
        return icon.resize((size, size), Image.NEAREST)
    resample = Image.BOX if 64 % size == 0 else Image.LANCZOS
    return icon.resize((size, size), resample)


def icon_svg(icon):
    """The 64 x 64 icon as one rectangle per run of equal pixels in a row:
    scalable, and at any size the same picture the PNGs show."""
    w, h = icon.size
    px = icon.load()
    rects = []
    for y in range(h):
        x = 0
        while x < w:
            colour = px[x, y]
            end = x + 1
            while end < w and px[end, y] == colour:
                end += 1
            r, g, b, a = colour
            if a:
                opacity = "" if a == 255 else ' fill-opacity="%.3f"' % (a / 255)
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"%s/>'
                             % (x, y, end - x, r, g, b, opacity))
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d"'
            ' shape-rendering="crispEdges">\n%s\n</svg>\n' % (w, h, w, h, "\n".join(rects)))


def save_icon(icon, folder):
    for size in ICON_SIZES:
        path = os.path.join(folder, "%dx%d" % (size, size), "vantrelle.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        img = icon_at(icon, size)
        img.info = {}
        img.save(path, format="PNG", optimize=False, compress_level=9)
    path = os.path.join(folder, "scalable", "vantrelle.svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(icon_svg(icon))


# ---------------------------------------------------------------- output
def save(img, path):
    # A fresh Image carries no info dict, so Pillow writes only IHDR/IDAT/IEND.
    img = img.convert("RGB")
    img.info = {}
    img.save(path, format="PNG", optimize=False, compress_level=9)


def check_no_key(img, name):
    if any(p == KEY for p in img.getdata()):
        sys.exit("%s: a visible pixel equals the key colour" % name)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # Another folder may be named, to compare a fresh run with the committed files.
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Media", "Graphic")
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "data", "icons")
    os.makedirs(out, exist_ok=True)

    towers = [[mk(f) for f in range(4)] for mk in TOWER_MAKERS]
    traps = [mk() for mk in TRAP_MAKERS]
    ground = make_ground()
    check_no_key(ground, "Seed.png")

    sprites = {
        "myTower.png": sheet([t for row in towers for t in row], 4, 48, 64),
        "enemy.png": sheet([goblin(f) for f in range(4)], 4, 48, 64),
        "player.png": make_player(),
        "trap.png": sheet(traps, 3, 48, 48),
        "Ballet.png": make_ballet(),
        "effect.png": strike_effect(),
        "blind.png": blind_icon(),
    }
    rule_numbers = rules.read(root)
    try:
        languages = catalogue.checked(os.path.join(root, "lang"),
                                      os.path.join(root, "engine", "texts.h"))[0]
    except catalogue.CatalogueError as e:
        sys.exit("catalogue: %s" % e)
    selects = {}
    for code, _, texts in languages:
        name = catalogue.picture_file(code)
        selects[name] = make_select([row[0] for row in towers], traps, ground, texts,
                                    rule_numbers, name)
        check_no_key(selects[name], name)

    save(ground, os.path.join(out, "Seed.png"))
    for name, spr in sprites.items():
        save(spr.to_image(), os.path.join(out, name))
    for name, select in selects.items():
        save(select, os.path.join(out, name))
    save_icon(make_icon(ground), icons)
    print("wrote %d pictures to %s and the icon to %s" % (len(sprites) + 1 + len(selects), out,
                                                          icons))


if __name__ == "__main__":
    main()

# Writes the damaged picture folder both systems' end-to-end runs start from.
# Usage: damage_pictures.py SOURCE_GRAPHIC_FOLDER OUT_FOLDER
import os, struct, sys, zlib
src, out = sys.argv[1], sys.argv[2]
def real(name):
    with open(os.path.join(src, name), "rb") as f:
        return f.read()
def put(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
good = real("enemy.png")
put("enemy.png", good[: len(good) // 2])                       # truncated
put("player.png", os.urandom(4096))                            # not a PNG at all
huge = bytearray(real("myTower.png"))                          # IHDR claims 100000 x 100000
huge[16:24] = struct.pack(">II", 100000, 100000)
huge[29:33] = struct.pack(">I", zlib.crc32(bytes(huge[12:29])))
put("myTower.png", bytes(huge))
from PIL import Image
Image.new("RGB", (40, 40), (200, 0, 0)).save(os.path.join(out, "trap.png"))  # too small for 3 tiles
put("Ballet.png", b"")                                          # empty
os.mkdir(os.path.join(out, "effect.png"))                       # a folder
put("blind.png", real("blind.png")[:-12])                       # IEND cut off
put("Select.png", real("Select.png")[:100])                     # cut in the header
# Seed.png is missing altogether.

// What every drawing backend works out alike, so that their pixels agree:
// which pixels of a sheet the colour key hides, where a centred, scaled
// picture lands and which pixels a filled circle covers. All of it in 64
// bits: a scripted position far off the surface must neither overflow the
// sums that place a draw nor reach the system.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace platform {

// How a backend's pixels lie in a 32-bit word: argb is the value
// 0xAARRGGBB; rgba is the bytes red, green, blue, alpha in memory order,
// whatever the machine's byte order (what a browser's image data holds).
enum class PixelLayout { argb, rgba };

// A sheet as a backend uploads it: `opaque` draws every pixel at full alpha;
// `keyed` is the sheet with each pixel of exactly the key's colour made clear
// (all four channels 0) and every other pixel as stored, alpha included.
struct SheetPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> opaque;
    std::vector<std::uint32_t> keyed;
};

// False, with `out` emptied, when the image has no pixels or fewer bytes than
// its size needs; a sheet that fails keeps its number with nothing to draw.
bool splitByColourKey(const Image& image, Colour key, PixelLayout layout, SheetPixels& out);

// A box on the drawing surface, in its pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Whether the box at (left, top) touches a surface of the given size.
bool touchesSurface(long long left, long long top, long long width, long long height,
                    int surfaceWidth, int surfaceHeight);

// Where `source` drawn scaled by `scale` with its centre on (x, y) lands:
// each side rounded to the nearest pixel (halves away from zero), the corner
// half a side (rounded down) up and left of the centre. False when it draws
// nothing on the surface: a scale that is not positive, a side of more than
// 65536 pixels (it could only cover the surface many times over), or a box
// off the surface.
bool centredBox(const TileRect& source, int x, int y, double scale, int surfaceWidth,
                int surfaceHeight, Box& out);

// A filled circle is one run per row dy from -radius to radius: the pixels
// from x - half to x + half on row y + dy, half = circleHalfWidth(radius, dy).
// circleTouches is false when no run can reach the surface.
bool circleTouches(int x, int y, int radius, int surfaceWidth, int surfaceHeight);
int circleHalfWidth(int radius, int dy);

// A software blitter's nearest-neighbour stretch of `from` pixels onto `to`:
// target pixel t takes source pixel floor(t * from / to). Stepped along a
// row with no division per pixel, which costs a frame of sprites dearly.
struct NearestStep {
    long long index = 0;      // floor(t * from / to)
    long long remainder = 0;  // (t * from) mod to
    long long from = 1;
    long long to = 1;
};
// At target pixel t >= 0; from and to positive.
NearestStep nearestStepAt(long long t, long long from, long long to);
inline void stepNearest(NearestStep& step) {
    step.remainder += step.from;
    while (step.remainder >= step.to) {
        step.remainder -= step.to;
        ++step.index;
    }
}

}  // namespace platform

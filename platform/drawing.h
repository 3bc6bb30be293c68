// What every drawing backend works out alike, so that their pixels agree:
// where a centred, scaled picture lands and which pixels a filled circle
// covers. All of it in 64 bits: a scripted position far off the surface
// must neither overflow the sums that place a draw nor reach the system.
#pragma once

#include "platform/image.h"

namespace platform {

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

}  // namespace platform

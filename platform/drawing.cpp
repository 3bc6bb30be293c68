#include "platform/drawing.h"

#include <cmath>

namespace platform {

namespace {
constexpr double kMaxSide = 65536.0;
}  // namespace

bool touchesSurface(long long left, long long top, long long width, long long height,
                    int surfaceWidth, int surfaceHeight) {
    return width > 0 && height > 0 && left < surfaceWidth && top < surfaceHeight &&
           left + width > 0 && top + height > 0;
}

bool centredBox(const TileRect& source, int x, int y, double scale, int surfaceWidth,
                int surfaceHeight, Box& out) {
    if (!(scale > 0.0)) return false;
    const double width = std::round(source.width * scale);
    const double height = std::round(source.height * scale);
    if (!(width <= kMaxSide) || !(height <= kMaxSide)) return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const long long left = static_cast<long long>(x) - w / 2;
    const long long top = static_cast<long long>(y) - h / 2;
    if (!touchesSurface(left, top, w, h, surfaceWidth, surfaceHeight)) return false;
    // Touching the surface, the corner lies within a side of it: an int.
    out = Box{static_cast<int>(left), static_cast<int>(top), w, h};
    return true;
}

bool circleTouches(int x, int y, int radius, int surfaceWidth, int surfaceHeight) {
    if (radius < 0) return false;
    const long long side = 2LL * radius + 1;
    return touchesSurface(static_cast<long long>(x) - radius, static_cast<long long>(y) - radius,
                          side, side, surfaceWidth, surfaceHeight);
}

int circleHalfWidth(int radius, int dy) {
    const long long r2 = static_cast<long long>(radius) * radius;
    return static_cast<int>(std::sqrt(static_cast<double>(r2 - static_cast<long long>(dy) * dy)));
}

}  // namespace platform

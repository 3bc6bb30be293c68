/*
 * Turns a decoded picture into two arrays of 32-bit words and does the placing arithmetic for
 * scaled pictures, circles and nearest-neighbour rows. No state is kept between calls, so they may
 * come in any order. Box and circle tests widen their coordinates to long long and meet in
 * touchesSurface, which turns down a draw that lies off the surface.
 */
#include "platform/drawing.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {
constexpr double kMaxSide = 65536.0;

std::uint32_t pack(const std::uint8_t* rgba, std::uint8_t alpha, PixelLayout layout) {
    if (layout == PixelLayout::argb) {
        // Each channel is widened before its shift: a uint8_t promotes to int, where 255 << 24
        // would overflow.
        return (std::uint32_t{alpha} << 24) | (std::uint32_t{rgba[0]} << 16) |
               (std::uint32_t{rgba[1]} << 8) | rgba[2];
    }
    const std::uint8_t bytes[4] = {rgba[0], rgba[1], rgba[2], alpha};
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

bool splitByColourKey(const Image& image, Colour key, PixelLayout layout, SheetPixels& out) {
    out = SheetPixels{};
    // Divided rather than multiplied: a made-up size must not wrap a 32-bit
    // size_t (the browser's) into a small one.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() / 4 / static_cast<std::size_t>(image.width) <
            static_cast<std::size_t>(image.height)) {
        return false;
    }
    // The test above bounds this product by rgba.size() / 4, so it cannot wrap and the loop reads
    // within the image.
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const std::uint8_t red = static_cast<std::uint8_t>(key >> 16);
    const std::uint8_t green = static_cast<std::uint8_t>(key >> 8);
    const std::uint8_t blue = static_cast<std::uint8_t>(key);
    out.width = image.width;
    out.height = image.height;
    out.opaque.resize(count);
    out.keyed.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        out.opaque[i] = pack(p, 255, layout);
        // Alpha takes no part in the match: a half-transparent pixel of the key's colour is
        // cleared too.
        const bool isKey = p[0] == red && p[1] == green && p[2] == blue;
        out.keyed[i] = isKey ? 0U : pack(p, p[3], layout);
    }
    return true;
}

bool touchesSurface(long long left, long long top, long long width, long long height,
                    int surfaceWidth, int surfaceHeight) {
    // Edges that only meet do not count: left -10 with width 10 ends before column 0, while left
    // -9 covers it.
    return width > 0 && height > 0 && left < surfaceWidth && top < surfaceHeight &&
           left + width > 0 && top + height > 0;
}

bool centredBox(const TileRect& source, int x, int y, double scale, int surfaceWidth,
                int surfaceHeight, Box& out) {
    // Negated so that a NaN scale fails as well; the side test below does the same before the
    // casts to int.
    if (!(scale > 0.0)) return false;
    const double width = std::round(source.width * scale);
    const double height = std::round(source.height * scale);
    if (!(width <= kMaxSide) || !(height <= kMaxSide)) return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Width 5 at x 10 covers 8 to 12; width 4 covers 8 to 11.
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
    // Needs dy within -radius to radius, or the root is of a negative number. Radius 5 at dy 2
    // gives 4, from 4.58 cut down.
    return static_cast<int>(std::sqrt(static_cast<double>(r2 - static_cast<long long>(dy) * dy)));
}

NearestStep nearestStepAt(long long t, long long from, long long to) {
    // With t 3, from 2 and to 5, index is 1 and remainder 1; stepNearest then makes the remainder
    // 3, matching t 4.
    return NearestStep{t * from / to, t * from % to, from, to};
}

}  // namespace platform

// The rows of pixels a circle covers, for backends that draw them by hand.
#pragma once

#include <cmath>

namespace platform {

struct CircleRun {
    int x;
    int y;
    int width;
};

// Filled: in each row, the pixels within the radius of the centre. The ring:
// in each row, the pixels of the disc whose outward neighbour lies outside
// it, so the outline has no gaps near the top and bottom.
template <typename Fill>
void forEachCircleRun(int x, int y, int radius, bool filled, Fill fill) {
    const long long r2 = static_cast<long long>(radius) * radius;
    auto halfWidth = [r2](int dy) {
        return static_cast<int>(std::sqrt(static_cast<double>(r2 - static_cast<long long>(dy) * dy)));
    };
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half = halfWidth(dy);
        if (filled) {
            fill(CircleRun{x - half, y + dy, 2 * half + 1});
            continue;
        }
        const int distance = dy < 0 ? -dy : dy;
        const int outer = distance < radius ? halfWidth(distance + 1) : -1;
        const int start = outer + 1 < half ? outer + 1 : half;
        const int width = half - start + 1;
        fill(CircleRun{x - half, y + dy, width});
        fill(CircleRun{x + start, y + dy, width});
    }
}

}  // namespace platform

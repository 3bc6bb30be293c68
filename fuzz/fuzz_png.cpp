// The picture decoder and tile cutting on arbitrary bytes: whatever comes in,
// no memory error, no undefined behaviour, and a picture that decodes is
// within the limits and cuts into tiles that lie inside it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image.h"

namespace {

struct Sheet {
    int total, perRow, width, height;
};
// The game's sheets, and one that asks for more than a small picture has.
constexpr Sheet kSheets[] = {{4, 4, 48, 64},  {16, 8, 48, 64}, {24, 4, 48, 64}, {3, 3, 48, 48},
                             {3, 3, 64, 64},  {4, 2, 16, 16},  {1, 1, 48, 64},  {64, 8, 1, 1}};

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Image image;
    if (!platform::decodePngMemory(data, size, image)) {
        check(image.rgba.empty());
        return 0;
    }
    check(image.width > 0 && image.height > 0);
    check(std::int64_t{image.width} * image.height <= platform::kMaxImagePixels);
    check(image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4);
    for (const Sheet& sheet : kSheets) {
        std::vector<platform::TileRect> rects(static_cast<std::size_t>(sheet.total));
        if (!platform::cutTiles(image.width, image.height, sheet.total, sheet.perRow, sheet.width,
                                sheet.height, rects.data())) {
            continue;
        }
        for (const platform::TileRect& r : rects) {
            check(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0);
            check(r.x + r.width <= image.width && r.y + r.height <= image.height);
        }
    }
    return 0;
}

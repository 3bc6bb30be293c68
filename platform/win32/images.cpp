// The Win32 backend's pictures: the sheets' keyed and opaque pixels
// (drawing.h splits them) copied into the frame by a nearest-neighbour
// blitter, and the filled circle's runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/win32/internal.h"

namespace platform {
namespace {

// SDL's software blend: each channel d + (s - d) * a / 255, rounded down as
// its shifts do.
std::uint32_t blend(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFF;
        const std::uint32_t d = (target >> shift) & 0xFF;
        const std::uint32_t mixed = (s * alpha + d * (255 - alpha)) / 255;
        out |= mixed << shift;
    }
    return out;
}

}  // namespace

void Win32Backend::addSheet(const Image& image, Colour key) {
    // Sheets keep their numbers even when their pixels cannot be kept.
    SheetPixels sheet;
    splitByColourKey(image, key, PixelLayout::argb, sheet);
    sheets_.push_back(std::move(sheet));
}

// Nearest-neighbour stretch of `source` onto the width x height box at
// (x, y), clipped to the frame.
void Win32Backend::blit(const SheetPixels& sheet, const TileRect& source, int x, int y, int width,
                        int height, bool transparent) {
    if (frame_ == nullptr || width <= 0 || height <= 0 || source.width <= 0 ||
        source.height <= 0) {
        return;
    }
    finishGdi();
    const long long firstRow = y < 0 ? -static_cast<long long>(y) : 0;
    const long long lastRow = std::min<long long>(height, static_cast<long long>(height_) - y);
    const long long firstColumn = x < 0 ? -static_cast<long long>(x) : 0;
    const long long lastColumn = std::min<long long>(width, static_cast<long long>(width_) - x);
    for (long long row = firstRow; row < lastRow; ++row) {
        const long long sy = source.y + row * source.height / height;
        std::uint32_t* target = frame_ + (y + row) * width_ + x;
        const std::size_t sourceRow =
            static_cast<std::size_t>(sy) * static_cast<std::size_t>(sheet.width) +
            static_cast<std::size_t>(source.x);
        NearestStep sx = nearestStepAt(firstColumn, source.width, width);
        if (!transparent) {
            const std::uint32_t* pixels = sheet.opaque.data() + sourceRow;
            if (source.width == width) {
                // Unstretched, as the field's tiles are: a straight copy.
                for (long long column = firstColumn; column < lastColumn; ++column) {
                    target[column] = pixels[column] & 0x00FFFFFFU;
                }
                continue;
            }
            for (long long column = firstColumn; column < lastColumn; ++column) {
                target[column] = pixels[sx.index] & 0x00FFFFFFU;
                stepNearest(sx);
            }
            continue;
        }
        const std::uint32_t* pixels = sheet.keyed.data() + sourceRow;
        for (long long column = firstColumn; column < lastColumn; ++column) {
            // The key's pixels are clear, as is any of alpha 0: both leave
            // the frame as it was.
            const std::uint32_t pixel = pixels[sx.index];
            stepNearest(sx);
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0) continue;
            target[column] = alpha == 255 ? pixel & 0x00FFFFFFU
                                          : blend(pixel & 0x00FFFFFFU, target[column], alpha);
        }
    }
}

void Win32Backend::drawImage(const ImageRef& image, int x, int y, bool transparent) {
    if (image.sheet < 0 || static_cast<std::size_t>(image.sheet) >= sheets_.size()) return;
    const SheetPixels& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    if (sheet.opaque.empty()) return;
    blit(sheet, image.rect, x, y, image.rect.width, image.rect.height, transparent);
}

void Win32Backend::drawImageCentred(const ImageRef& image, int x, int y, double scale,
                                    bool transparent) {
    if (image.sheet < 0 || static_cast<std::size_t>(image.sheet) >= sheets_.size() ||
        !(scale > 0.0)) {
        return;
    }
    const SheetPixels& sheet = sheets_[static_cast<std::size_t>(image.sheet)];
    Box box;
    if (sheet.opaque.empty() || !centredBox(image.rect, x, y, scale, width_, height_, box)) return;
    blit(sheet, image.rect, box.x, box.y, box.width, box.height, transparent);
}

void Win32Backend::fillRun(int x, int y, int width, std::uint32_t colour) {
    if (y < 0 || y >= height_) return;
    const int left = std::max(x, 0);
    const int right = std::min(x + width, width_);
    std::uint32_t* row = frame_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int i = left; i < right; ++i) row[i] = colour;
}

void Win32Backend::fillCircle(int x, int y, int radius, Colour colour) {
    if (frame_ == nullptr || !circleTouches(x, y, radius, width_, height_)) return;
    finishGdi();
    for (int dy = -radius; dy <= radius; ++dy) {
        const int half = circleHalfWidth(radius, dy);
        fillRun(x - half, y + dy, 2 * half + 1, colour & 0x00FFFFFFU);
    }
}

}  // namespace platform

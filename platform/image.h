// Decoded pictures and the cutting of tile sheets: platform.cpp decodes and
// cuts for every backend (libpng on Linux and in the browser, WIC on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image_limits.h"

namespace platform {

// 8-bit RGBA, rows top to bottom, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes stored sample values unchanged (no gamma correction), so the
// colour key matches exactly. False on a missing, corrupt or oversized file,
// or anything but a regular file (a pipe would block start-up).
bool decodePngFile(const char* path, Image& out);
bool decodePngMemory(const std::uint8_t* data, std::size_t size, Image& out);

struct TileRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Tile i has its top-left corner at ((i mod perRow) * w, (i div perRow) * h);
// tiles reaching past the sheet's edge are cut short. False when any tile's
// corner lies outside the sheet or the arguments make no sheet.
bool cutTiles(int sheetWidth, int sheetHeight, int total, int perRow, int tileWidth,
              int tileHeight, TileRect* out);

}  // namespace platform

// Cutting tile sheets: the same on every system.
#include "platform/image.h"

namespace platform {

// Numbers tiles left to right, then down. `out` must hold `total` entries; on false, those already
// written stay.
bool cutTiles(int sheetWidth, int sheetHeight, int total, int perRow, int tileWidth,
              int tileHeight, TileRect* out) {
    if (out == nullptr || total <= 0 || perRow <= 0 || tileWidth <= 0 || tileHeight <= 0 ||
        sheetWidth <= 0 || sheetHeight <= 0) {
        return false;
    }
    for (int i = 0; i < total; ++i) {
        const long left = static_cast<long>(i % perRow) * tileWidth;
        const long top = static_cast<long>(i / perRow) * tileHeight;
        // A tile starting beyond the sheet fails the call.
        if (left >= sheetWidth || top >= sheetHeight) return false;
        // A tile crossing the edge is cut: on a sheet 100 wide with tiles of 32, a fourth in the
        // row starts at 96 and is 4 wide.
        const long right = left + tileWidth < sheetWidth ? left + tileWidth : sheetWidth;
        const long bottom = top + tileHeight < sheetHeight ? top + tileHeight : sheetHeight;
        out[i] = TileRect{static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top)};
    }
    return true;
}

}  // namespace platform

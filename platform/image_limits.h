// What any backend's picture loader accepts, whatever decodes it: a damaged
// or hostile file must cost no more than a few MB beyond itself, and little
// time, before it is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Tile sheets are small, and the largest picture is one window; a sheet with
// more pixels than this is refused before any pixel memory is taken
// (1024 x 1024 RGBA is 4 MB).
inline constexpr int kMaxImageSide = 8192;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1024} * 1024;

// A PNG within the pixel limit compresses far below this.
inline constexpr std::size_t kMaxImageFileBytes = std::size_t{64} << 20;

// The most a decoder may allocate for one chunk other than pixel data,
// decompressed text or profiles included.
inline constexpr std::size_t kMaxPngChunkBytes = std::size_t{1} << 20;

// Checks what a PNG claims before a decoder believes it: the signature, a
// first IHDR whose size lies within the limits above, and chunk lengths up to
// IEND that each fit in the bytes that are left. Decodes nothing.
bool pngWithinLimits(const std::uint8_t* data, std::size_t size);

}  // namespace platform

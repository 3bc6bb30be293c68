/*
 * Reads a PNG's chunk headers and compares their claims with the limits, touching neither pixel
 * data nor CRCs. pngWithinLimits matches the signature, then hops from chunk to chunk by the
 * stated lengths, and the first chunk must be an IHDR of acceptable size. It keeps no state and
 * allocates nothing, so its cost grows only with the number of chunks.
 */
#include "platform/image_limits.h"

namespace platform {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7fffffffU;
// Length, type and CRC around each chunk's data.
constexpr std::size_t kChunkFrame = 12;
constexpr std::size_t kHeaderLength = 13;

std::uint32_t bigEndian(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

bool typeIs(const std::uint8_t* at, const char (&name)[5]) {
    for (int i = 0; i < 4; ++i) {
        if (at[i] != static_cast<std::uint8_t>(name[i])) return false;
    }
    return true;
}

}  // namespace

bool pngWithinLimits(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size > kMaxImageFileBytes || size < sizeof kSignature) return false;
    for (std::size_t i = 0; i < sizeof kSignature; ++i) {
        if (data[i] != kSignature[i]) return false;
    }
    std::size_t at = sizeof kSignature;
    bool first = true;
    while (at < size) {
        if (size - at < kChunkFrame) return false;
        const std::uint32_t length = bigEndian(data + at);
        const std::uint8_t* type = data + at + 4;
        // The test above leaves at least 12 bytes, so this subtraction cannot wrap, whereas adding
        // length to at could overflow a 32-bit size.
        if (length > kMaxChunkLength || length > size - at - kChunkFrame) return false;
        if (first) {
            if (!typeIs(type, "IHDR") || length != kHeaderLength) return false;
            const std::uint32_t width = bigEndian(data + at + 8);
            const std::uint32_t height = bigEndian(data + at + 12);
            if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
                std::int64_t{width} * height > kMaxImagePixels) {
                return false;
            }
            first = false;
        }
        // Steps over length, type, data and CRC: an IHDR at offset 8 puts the next chunk at 8 + 12
        // + 13 = 33.
        at += kChunkFrame + length;
        // Whatever follows the end is never read.
        if (typeIs(type, "IEND")) return true;
    }
    // No IEND: the decoder finds the end missing for itself.
    return !first;
}

}  // namespace platform

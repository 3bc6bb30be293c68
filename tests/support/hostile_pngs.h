// Damaged and hostile PNGs that every decoder must refuse, and cheaply: the
// decoding tests run them on each system, the POSIX ones also weigh the cost.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/png_writer.h"

namespace test {

inline void putBigEndianAt(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(v);
}

// A chunk of `type` holding `data`, with its length and CRC.
inline std::vector<std::uint8_t> chunk(const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    png_detail::putChunk(out, type, data);
    return out;
}

// `good` with `extra` put right after its IHDR (which ends at byte 33).
inline std::vector<std::uint8_t> withChunkAfterHeader(const std::vector<std::uint8_t>& good,
                                                      const std::vector<std::uint8_t>& extra) {
    std::vector<std::uint8_t> out(good.size() + extra.size());
    const auto afterHeader = std::copy(good.begin(), good.begin() + 33, out.begin());
    std::copy(good.begin() + 33, good.end(), std::copy(extra.begin(), extra.end(), afterHeader));
    return out;
}

// Signature, an IHDR of the given size, and nothing else.
inline std::vector<std::uint8_t> headerOnly(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> data(13, 0);
    putBigEndianAt(data, 0, width);
    putBigEndianAt(data, 4, height);
    data[8] = 8;  // bit depth
    data[9] = 2;  // RGB
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png_detail::putChunk(out, "IHDR", data);
    return out;
}

struct HostilePng {
    std::string what;
    std::vector<std::uint8_t> bytes;
};

// Each of these once cost up to 2 GB and seconds: a chunk that claims more
// than the file holds, a header far beyond what a sheet needs, an ancillary
// chunk over the chunk limit. `good` is a small valid PNG.
inline std::vector<HostilePng> hostilePngs(const std::vector<std::uint8_t>& good) {
    std::vector<HostilePng> cases;
    for (const char* type : {"zTXt", "tEXt", "iTXt", "sPLT", "eXIf"}) {
        // 41 bytes: signature, IHDR, then a chunk header claiming 2^31 - 1.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + 41);
        putBigEndianAt(bytes, 33, 0x7fffffffU);
        std::memcpy(bytes.data() + 37, type, 4);
        cases.push_back({std::string("41 bytes, ") + type + " claims 2^31 - 1", bytes});
    }
    std::vector<std::uint8_t> overlong = withChunkAfterHeader(good, chunk("tEXt", {'a', 0, 'b'}));
    putBigEndianAt(overlong, 33, 5000);  // claims more than the file holds, less than the chunk limit
    cases.push_back({"a chunk claims 5000 bytes of a smaller file", overlong});
    cases.push_back({"a 2 MB text chunk that is really there",
                     withChunkAfterHeader(good, chunk("tEXt", std::vector<std::uint8_t>(2 << 20, 'a')))});
    cases.push_back({"8192 x 8192 with no data", headerOnly(8192, 8192)});
    cases.push_back({"1024 x 1025, one row past the pixel limit", headerOnly(1024, 1025)});
    cases.push_back({"8193 x 1, wider than any side may be", headerOnly(8193, 1)});
    return cases;
}

}  // namespace test

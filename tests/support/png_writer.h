// Writes small PNGs for tests, optionally with a gAMA chunk, without libpng
// (the Windows tests have none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test {

namespace png_detail {

// Bitwise CRC-32, low bit first. The value is inverted on entry and again on return, so passing an
// earlier result as `crc` carries on from it, and the default 0 starts afresh.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0U - (crc & 1U) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

inline void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// `type` must have at least four characters. The length field counts `data` alone, while the CRC
// covers type and data, hence `start` is taken after the length is written.
inline void putChunk(std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) blocks: no compressor needed.
inline std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs once even for empty input, because the stream still needs a block marked
    // final.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465.
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is followed by its complement, low byte first: n = 3 gives 03 00 FC FF.
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes. The modulus keeps both sums within 16 bits, so they pack
    // into one word: a single byte 97 gives a = b = 98, or 0x00620062.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, (b << 16) | a);
    return out;
}

}  // namespace png_detail

// rgb: width * height * 3 bytes. Plain 8-bit RGB, rows unfiltered; a gAMA
// chunk when `gamma` is given.
inline bool writePng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& rgb, double gamma = 0.0) {
    using namespace png_detail;
    std::vector<std::uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 2 (RGB), then default compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    putChunk(out, "IHDR", header);
    if (gamma > 0.0) {
        std::vector<std::uint8_t> gama;
        // gAMA holds gamma times 100000, rounded here: 1 / 2.2 is stored as 45455.
        putBigEndian(gama, static_cast<std::uint32_t>(gamma * 100000.0 + 0.5));
        putChunk(out, "gAMA", gama);
    }
    std::vector<std::uint8_t> raw;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    // Each row gains a leading filter byte, so a 2 x 2 image gives 2 * (1 + 6) = 14 raw bytes.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto first = rgb.begin() + static_cast<std::ptrdiff_t>(y * row);
        raw.insert(raw.end(), first, first + static_cast<std::ptrdiff_t>(row));
    }
    putChunk(out, "IDAT", storedZlib(raw));
    putChunk(out, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts too, since buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && written;
}

// A file that cannot be opened gives the same empty result as an empty one.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// A file in the test temporary folder, removed when it goes out of scope.
class ScratchFile {
public:
    // Only builds the path and creates nothing; two objects given the same name share one file.
    explicit ScratchFile(const std::string& name)
        : path_(std::string(::testing::TempDir()) + "vantrelle_" + name) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
    // A copy would remove the same file when the first of the two is destroyed.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace test

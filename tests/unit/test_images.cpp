/*
 * Checks two things that users of the image code lean on: cutting a sheet into tile rectangles,
 * and decoding PNGs to RGBA bytes. Tables of sheet sizes go through cutTiles, while the decoding
 * tests write a picture to a scratch file, then either decode it by path or read its bytes back
 * and decode altered copies from memory. The unaltered bytes serve as the control, so a refusal
 * can be put down to the damage.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image.h"
#include "tests/support/hostile_pngs.h"
#include "tests/support/png_writer.h"

namespace {

using platform::TileRect;

TEST(TileCutting, CutsInRowOrderAndClipsAtTheEdges) {
    struct Case {
        const char* what;
        int sheetW, sheetH, total, perRow, w, h;
        bool ok;
        int index;        // tile checked when ok
        TileRect expect;
    };
    // With n tiles per row, tile i starts at x = (i % n) * w and y = (i / n) * h, so tile 12 at 4
    // per row starts at 0, 3 * 64 = 192. A start inside the sheet gives a clipped tile: 191 - 144
    // leaves 47. A start right on the edge, as with a sheet 144 wide, refuses the whole cut.
    const Case cases[] = {
        {"player tile 5: second of the right half of row 0", 384, 128, 16, 8, 48, 64, true, 5,
         {240, 0, 48, 64}},
        {"player tile 8: first of row 1", 384, 128, 16, 8, 48, 64, true, 8, {0, 64, 48, 64}},
        {"tower kind 3 starts row 3", 192, 384, 24, 4, 48, 64, true, 12, {0, 192, 48, 64}},
        {"one pixel narrower: last tile of a row cut short", 191, 64, 4, 4, 48, 64, true, 3,
         {144, 0, 47, 64}},
        {"shorter sheet: bottom row cut short", 32, 31, 4, 2, 16, 16, true, 2, {0, 16, 16, 15}},
        {"larger sheet: surplus ignored", 500, 500, 4, 4, 48, 64, true, 3, {144, 0, 48, 64}},
        {"corner of the last tile outside", 144, 64, 4, 4, 48, 64, false, 0, {}},
        {"corner of a lower row outside", 384, 64, 16, 8, 48, 64, false, 0, {}},
        {"no tiles per row", 384, 128, 16, 0, 48, 64, false, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<TileRect> rects(static_cast<std::size_t>(c.total));
        const bool ok = platform::cutTiles(c.sheetW, c.sheetH, c.total, c.perRow, c.w, c.h,
                                           rects.data());
        ASSERT_EQ(ok, c.ok) << c.what;
        if (!ok) continue;
        const TileRect& r = rects[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(r.x, c.expect.x) << c.what;
        EXPECT_EQ(r.y, c.expect.y) << c.what;
        EXPECT_EQ(r.width, c.expect.width) << c.what;
        EXPECT_EQ(r.height, c.expect.height) << c.what;
    }
}

// The key only works if stored values survive decoding, gAMA chunk or not.
TEST(PngDecoding, KeepsStoredValuesWhateverTheGamma) {
    // The first pixel is the key colour and the next two miss it by one step in a single channel,
    // so even a rounding error of one would show. Mid grey is a value that gamma correction would
    // shift.
    const std::vector<std::uint8_t> rgb = {0, 250, 0, 0, 251, 0, 1, 250, 0, 128, 128, 128};
    for (double gamma : {0.0, 1.0, 0.45455, 0.8}) {
        const test::ScratchFile scratch("gamma.png");
        const std::string& path = scratch.path();
        ASSERT_TRUE(test::writePng(path, 4, 1, rgb, gamma));
        platform::Image image;
        ASSERT_TRUE(platform::decodePngFile(path.c_str(), image)) << "gamma " << gamma;
        ASSERT_EQ(image.width, 4);
        ASSERT_EQ(image.height, 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(image.rgba[i * 4 + 0], rgb[i * 3 + 0]) << "gamma " << gamma << " px " << i;
            EXPECT_EQ(image.rgba[i * 4 + 1], rgb[i * 3 + 1]) << "gamma " << gamma << " px " << i;
            EXPECT_EQ(image.rgba[i * 4 + 2], rgb[i * 3 + 2]) << "gamma " << gamma << " px " << i;
            EXPECT_EQ(image.rgba[i * 4 + 3], 255) << "gamma " << gamma << " px " << i;
        }
    }
}

std::uint32_t crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xffffffffU;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320U & (0U - (c & 1U)));
    }
    return c ^ 0xffffffffU;
}

// PNG stores its integers with the high byte first: 100000 is written as 00 01 86 a0. The caller
// must leave four bytes from at onwards.
void putBE(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(v);
}

TEST(PngDecoding, RefusesDamagedAndHostileFiles) {
    const test::ScratchFile scratch("good.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    const std::vector<std::uint8_t> good = test::readBytes(path);
    // The fixed offsets used below, up to byte 32, and the cut of 20 bytes from the end need a
    // file at least this long.
    ASSERT_GT(good.size(), 40U);

    // IHDR claims 100000 x 100000 with a valid CRC: refused before allocating.
    std::vector<std::uint8_t> huge = good;
    // After the 8-byte signature come the chunk's length and type, so width sits at 16, height at
    // 20 and the CRC at 29. The CRC covers type and data, 4 + 13 = 17 bytes from offset 12, and
    // must be computed after both sizes are in place.
    putBE(huge, 16, 100000);
    putBE(huge, 20, 100000);
    putBE(huge, 29, crc(huge.data() + 12, 17));

    std::vector<std::uint8_t> badCrc = good;
    badCrc[20] ^= 0x01;

    std::vector<std::uint8_t> corruptData = good;
    // Starts past the signature, the 25 bytes of IHDR and the next chunk's length and type, and
    // spares the 12-byte IEND at the end, so the chunk framing stays readable.
    for (std::size_t i = 41; i < corruptData.size() - 12; ++i) corruptData[i] ^= 0x5a;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"truncated in IDAT", std::vector<std::uint8_t>(good.begin(), good.end() - 20)},
        {"huge dimensions", huge},
        {"header CRC wrong", badCrc},
        {"compressed data scrambled", corruptData},
        {"not a PNG", std::vector<std::uint8_t>(64, 'x')},
    };
    for (const Case& c : cases) {
        platform::Image image;
        EXPECT_FALSE(platform::decodePngMemory(c.bytes.data(), c.bytes.size(), image)) << c.what;
        EXPECT_TRUE(image.rgba.empty()) << c.what;
    }
    platform::Image image;
    EXPECT_TRUE(platform::decodePngMemory(good.data(), good.size(), image));
    EXPECT_FALSE(platform::decodePngFile("/nonexistent/nothing.png", image));
}

// Refused by whichever decoder the build has, and quickly; what refusing
// costs is weighed in test_images_posix.cpp.
TEST(PngDecoding, HostileFilesAreRefusedQuickly) {
    const test::ScratchFile scratch("small.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    const std::vector<std::uint8_t> good = test::readBytes(path);

    const std::vector<test::HostilePng> cases = test::hostilePngs(good);
    // An empty or shortened list would let the loop below pass without testing much.
    ASSERT_EQ(cases.size(), 10U);
    for (const test::HostilePng& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        platform::Image image;
        EXPECT_FALSE(platform::decodePngMemory(c.bytes.data(), c.bytes.size(), image)) << c.what;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(image.rgba.empty()) << c.what;
        EXPECT_LT(took, std::chrono::seconds(1)) << c.what;
    }
    // The limits refuse no more than they should: the same small picture with
    // a text chunk of exactly the chunk limit still loads.
    std::vector<std::uint8_t> text(platform::kMaxPngChunkBytes, 'a');
    // Copies the seven letters and their terminating zero, which tEXt needs as the separator
    // between keyword and text.
    std::memcpy(text.data(), "Comment", 8);
    const std::vector<std::uint8_t> within =
        test::withChunkAfterHeader(good, test::chunk("tEXt", text));
    platform::Image image;
    EXPECT_TRUE(platform::decodePngMemory(within.data(), within.size(), image));
    EXPECT_EQ(image.width, 8);
}

TEST(PngDecoding, TakesPicturesUpToThePixelLimit) {
    // 1024 x 1024 is the largest accepted; 1024 x 1025 was refused above.
    const test::ScratchFile scratch("limit.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 3, 7)));
    platform::Image image;
    ASSERT_TRUE(platform::decodePngFile(path.c_str(), image));
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 1024);
}

}  // namespace

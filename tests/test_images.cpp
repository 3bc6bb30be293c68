/*
 * Checks how a sheet is cut into tile rectangles and how PNG bytes become RGBA pixels, with input
 * that must load and input that must be refused. Most PNG tests write a small good picture to a
 * scratch file, read its bytes back and edit them at fixed offsets, resealing the CRC where the
 * damage under test lies elsewhere. Cost is judged by the growth of the process's peak memory, so
 * each reading is taken just before the decode it measures. Paths that could block the reader are
 * decoded in a forked child, so that a hang becomes a failed check.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/image.h"
#include "tests/png_writer.h"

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
    // Tile i has its corner at column i % perRow and row i / perRow: with 4 per row, tile 12 is
    // column 0 of row 3, so y is 3 * 64 = 192. A tile that starts inside the sheet is clipped, as
    // at 191 wide, where the tile at 144 keeps 47 pixels. One whose corner lies on or past the
    // edge, as at 144 wide, fails the whole cut.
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
        // cutTiles gets a bare pointer, so the room for all the tiles must exist before the call.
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
    // Three greens one step apart and a middle grey: a gamma conversion or rounding that moved a
    // channel by even one would show.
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
            // The source has three bytes per pixel and no alpha, so the decoder has to fill in
            // full opacity.
            EXPECT_EQ(image.rgba[i * 4 + 3], 255) << "gamma " << gamma << " px " << i;
        }
    }
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts from all ones and is inverted
// at the end. The term 0U - (c & 1U) is all ones when the low bit is set and zero otherwise, so
// the polynomial is mixed in only for a set bit.
std::uint32_t crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xffffffffU;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320U & (0U - (c & 1U)));
    }
    return c ^ 0xffffffffU;
}

// Overwrites four bytes in place, highest first, as PNG stores its numbers: 5000 becomes 00 00 13
// 88. The vector must already reach at + 4, since nothing here grows it.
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
    // The edits below use fixed offsets up to byte 41, so a shorter file would put them out of
    // bounds.
    ASSERT_GT(good.size(), 40U);

    // IHDR claims 100000 x 100000 with a valid CRC: refused before allocating.
    std::vector<std::uint8_t> huge = good;
    // After the 8-byte signature, IHDR has its length at 8, its type at 12, the width at 16, the
    // height at 20 and its CRC at 29.
    putBE(huge, 16, 100000);
    putBE(huge, 20, 100000);
    // The CRC covers the type and the 13 data bytes, 17 from offset 12. Without the new value the
    // file could be refused for its checksum, and the size check would go untested.
    putBE(huge, 29, crc(huge.data() + 12, 17));

    std::vector<std::uint8_t> badCrc = good;
    // The CRC at 29 stays as it was, so it no longer matches the header.
    badCrc[20] ^= 0x01;

    std::vector<std::uint8_t> corruptData = good;
    // Skips the signature and IHDR (33 bytes) and the next chunk's length and type (8), and leaves
    // the closing 12-byte IEND whole, so the file still looks well framed.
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
        // A refusal must not leave a half-decoded picture behind for the caller to use.
        EXPECT_TRUE(image.rgba.empty()) << c.what;
    }
    platform::Image image;
    // The unedited bytes still decode, which ties the refusals above to the damage done.
    EXPECT_TRUE(platform::decodePngMemory(good.data(), good.size(), image));
    EXPECT_FALSE(platform::decodePngFile("/nonexistent/nothing.png", image));
}

// A chunk of `type` holding `data`, with its length and CRC.
std::vector<std::uint8_t> chunk(const char* type, const std::vector<std::uint8_t>& data) {
    // Eight bytes for the length and the type, both filled in below.
    std::vector<std::uint8_t> out(8, 0);
    putBE(out, 0, static_cast<std::uint32_t>(data.size()));
    std::memcpy(out.data() + 4, type, 4);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + 4);
    // The CRC leaves out the length field and itself, hence size - 8. With 3 data bytes the chunk
    // is 15 long, and the CRC covers 7 bytes from offset 4 and is stored at 11.
    putBE(out, out.size() - 4, crc(out.data() + 4, out.size() - 8));
    return out;
}

// `good` with `extra` put right after its IHDR (which ends at byte 33).
std::vector<std::uint8_t> withChunkAfterHeader(const std::vector<std::uint8_t>& good,
                                               const std::vector<std::uint8_t>& extra) {
    // Each chunk carries its own CRC, so inserting one between others needs no other change.
    std::vector<std::uint8_t> out(good.begin(), good.begin() + 33);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), good.begin() + 33, good.end());
    return out;
}

// Signature, an IHDR of the given size, and nothing else.
std::vector<std::uint8_t> headerOnly(std::uint32_t width, std::uint32_t height) {
    // Bytes 10 to 12 (compression, filter and interlace) stay 0: the standard methods, not
    // interlaced.
    std::vector<std::uint8_t> data(13, 0);
    putBE(data, 0, width);
    putBE(data, 4, height);
    data[8] = 8;  // bit depth
    data[9] = 2;  // RGB
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::vector<std::uint8_t> header = chunk("IHDR", data);
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

// The highest resident size so far, which Linux gives in kilobytes. It does not fall when memory
// is freed, so the difference of two readings is growth beyond the earlier peak.
long peakKilobytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each of these once cost up to 2 GB and seconds: a chunk that claims more
// than the file holds, a header far beyond what a sheet needs, an ancillary
// chunk over the chunk limit. Refused without growing the process by more
// than a few MB.
TEST(PngDecoding, HostileFilesCostLittleBeforeTheyAreRefused) {
    const test::ScratchFile scratch("small.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    const std::vector<std::uint8_t> good = test::readBytes(path);

    struct Case {
        std::string what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (const char* type : {"zTXt", "tEXt", "iTXt", "sPLT", "eXIf"}) {
        // 41 bytes: signature, IHDR, then a chunk header claiming 2^31 - 1.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + 33);
        const std::vector<std::uint8_t> claim = {0x7f, 0xff, 0xff, 0xff};
        bytes.insert(bytes.end(), claim.begin(), claim.end());
        // Copies the four letters without the string's terminator.
        bytes.insert(bytes.end(), type, type + 4);
        ASSERT_EQ(bytes.size(), 41U);
        cases.push_back({std::string("41 bytes, ") + type + " claims 2^31 - 1", bytes});
    }
    std::vector<std::uint8_t> overlong = withChunkAfterHeader(good, chunk("tEXt", {'a', 0, 'b'}));
    // Offset 33 is the length field of the inserted chunk, which really holds 3 bytes. The CRC
    // does not cover the length, so it needs no update.
    putBE(overlong, 33, 5000);  // claims more than the file holds, less than the chunk limit
    cases.push_back({"a chunk claims 5000 bytes of a smaller file", overlong});
    cases.push_back({"a 2 MB text chunk that is really there",
                     withChunkAfterHeader(good, chunk("tEXt", std::vector<std::uint8_t>(2 << 20, 'a')))});
    // As RGBA this would take 8192 * 8192 * 4 bytes, 256 MB, so allocating on the header's word
    // would break the memory bound below.
    cases.push_back({"8192 x 8192 with no data", headerOnly(8192, 8192)});
    cases.push_back({"1024 x 1025, one row past the pixel limit", headerOnly(1024, 1025)});
    // Far below the pixel limit, so it is the limit on a single side that applies here.
    cases.push_back({"8193 x 1, wider than any side may be", headerOnly(8193, 1)});

    for (const Case& c : cases) {
        // Read anew for each case, so growth caused by an earlier one is not counted.
        const long before = peakKilobytes();
        const auto start = std::chrono::steady_clock::now();
        platform::Image image;
        EXPECT_FALSE(platform::decodePngMemory(c.bytes.data(), c.bytes.size(), image)) << c.what;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(peakKilobytes() - before, 8 * 1024) << c.what << ": grew the process too much";
        EXPECT_LT(took, std::chrono::seconds(1)) << c.what;
    }
}

TEST(PngDecoding, TakesPicturesUpToThePixelLimitAndSkipsTextUnread) {
    // 1024 x 1024 is the largest accepted; 1024 x 1025 was refused above.
    const test::ScratchFile scratch("limit.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 3, 7)));
    platform::Image image;
    ASSERT_TRUE(platform::decodePngFile(path.c_str(), image));
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 1024);

    // A zTXt that would inflate to 64 MB is not inflated: the picture loads
    // and the process barely grows.
    const test::ScratchFile smallScratch("bomb.png");
    const std::string& smallPath = smallScratch.path();
    ASSERT_TRUE(test::writePng(smallPath, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    const std::vector<std::uint8_t> good = test::readBytes(smallPath);
    std::vector<std::uint8_t> zeros(64 << 20, 0);
    // On input packedSize is the room available, the worst case for this much data; compress2
    // replaces it with the length really used.
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    // A zTXt chunk starts with a keyword, a zero that ends it and a compression method, where 0
    // means deflate.
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    std::vector<std::uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()),
                        9),
              Z_OK);
    zeros = {};
    text.insert(text.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    const std::vector<std::uint8_t> bomb = withChunkAfterHeader(good, chunk("zTXt", text));
    // Taken after the 64 MB of zeros were built and packed, so that work is not charged to the
    // decoder.
    const long before = peakKilobytes();
    platform::Image small;
    EXPECT_TRUE(platform::decodePngMemory(bomb.data(), bomb.size(), small));
    EXPECT_EQ(small.width, 8);
    EXPECT_LT(peakKilobytes() - before, 8 * 1024);
}

// Decodes `path` in a child process; false when that takes more than five
// seconds (the child is then killed) or the decoder accepts the path.
bool refusedPromptly(const char* path) {
    // The child reports through its exit status, 0 for refused. It leaves by _exit, so the test
    // runner's exit handlers and buffered output copied by the fork do not run twice.
    const pid_t child = fork();
    if (child == 0) {
        platform::Image image;
        _exit(platform::decodePngFile(path, image) ? 1 : 0);
    }
    // 500 polls 10 ms apart make the five seconds; WNOHANG keeps waitpid from blocking while the
    // child still runs.
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            // A child that died from a signal did not exit normally, so a crash is not taken for a
            // refusal.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    // Collects the killed child, which would otherwise stay behind as a zombie.
    waitpid(child, nullptr, 0);
    return false;
}

TEST(PngDecoding, ReadsOnlyRegularFilesAndNeverWaitsOnAPipe) {
    const test::ScratchFile fifoScratch("fifo.png");
    const test::ScratchFile folderScratch("folder.png");  // std::remove takes empty folders too
    const std::string& fifo = fifoScratch.path();
    const std::string& folder = folderScratch.path();
    // Clears what an earlier run may have left, since mkfifo and mkdir fail on a name that exists.
    // Usually there is nothing to remove, so the results are ignored.
    unlink(fifo.c_str());
    rmdir(folder.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Opening a pipe for reading normally waits for a writer, and none comes here; /dev/zero opens
    // at once but has no end.
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        EXPECT_TRUE(refusedPromptly(path.c_str())) << path;
    }
}

}  // namespace

/*
 * Reads the pace and the list of frames to picture from two strings, then saves those frames as
 * PNG files while the game runs. parseTestClock() leaves the shots sorted by frame, which the
 * lookup in beforeShownFrame() relies on. That call goes before a present and afterShownFrame()
 * after it: the first counts the present and reads the pixels, the second writes them through
 * writePng(). Between the two, `pending` points into `clock.shots`, so the list must not change
 * there.
 */
#include "platform/test_clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

namespace platform {
namespace {

// A whole number in [low, high] spelt with digits only, no sign or spaces.
bool wholeNumber(const std::string& text, long long low, long long high, long long& out) {
    // Twelve digits at most keeps strtoll far from overflow, so its result needs no error check.
    if (text.empty() || text.size() > 12) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = std::strtoll(text.c_str(), nullptr, 10);
    return out >= low && out <= high;
}

bool refuse(TestClock& clock, const std::string& why) {
    clock.error = why;
    return false;
}

bool parsePace(const char* text, TestClock& clock) {
    if (text == nullptr || text[0] == '\0') return true;
    const std::string pace = text;
    long long multiple = 0;
    if (pace == "max") {
        clock.paceMultiple = -1;
    } else if (wholeNumber(pace, 1, kMaxPaceMultiple, multiple)) {
        clock.paceMultiple = static_cast<int>(multiple);
    } else {
        return refuse(clock, "VANTRELLE_PACE is '" + pace.substr(0, 40) +
                                 "': give a multiple of 60 frames a second from 1 to " +
                                 std::to_string(kMaxPaceMultiple) + ", or max");
    }
    return true;
}

bool parseShots(const char* text, TestClock& clock) {
    if (text == nullptr || text[0] == '\0') return true;
    const std::string list = text;
    std::size_t start = 0;
    // `<=` lets a trailing comma yield one last empty item, which is refused: in "5:a," start
    // becomes 4, the list's size.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        // The first colon splits, so a file name may hold colons but no comma: "7:C:/a.png" is
        // frame 7 and file "C:/a.png".
        const std::size_t colon = item.find(':');
        long long frame = 0;
        if (colon == std::string::npos || colon + 1 == item.size() ||
            !wholeNumber(item.substr(0, colon), 0, 100000000, frame)) {
            return refuse(clock, "VANTRELLE_SHOTS has '" + item.substr(0, 40) +
                                     "': give FRAME:FILE, FRAME:FILE, ... with whole frame numbers");
        }
        for (const Shot& shot : clock.shots) {
            if (shot.frame == frame) {
                return refuse(clock, "VANTRELLE_SHOTS names frame " + std::to_string(frame) +
                                         " twice");
            }
        }
        if (clock.shots.size() == kMaxShots) {
            return refuse(clock, "VANTRELLE_SHOTS names more than " +
                                     std::to_string(kMaxShots) + " frames");
        }
        clock.shots.push_back(Shot{frame, item.substr(colon + 1)});
        start = end + 1;
    }
    // beforeShownFrame() searches by halves and needs this order; duplicates are already refused,
    // so a frame matches one shot at most.
    std::sort(clock.shots.begin(), clock.shots.end(),
              [](const Shot& a, const Shot& b) { return a.frame < b.frame; });
    return true;
}

// PNG's chunk checksum and zlib's, as their formats define them.
std::uint32_t crcTable[256];

void makeCrcTable() {
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
}

// Streams PNG chunks while keeping two running sums: `crc` starts afresh in each chunk, the Adler
// pair runs over the image bytes. `ok` stays false after a short write, so the caller can write on
// and test it once at the end.
struct PngOut {
    std::FILE* file;
    std::uint32_t crc = 0xFFFFFFFFU;
    std::uint32_t adlerA = 1, adlerB = 0;
    bool ok = true;

    void bytes(const unsigned char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) crc = crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
        if (std::fwrite(data, 1, size, file) != size) ok = false;
    }
    void word(std::uint32_t value) {  // big-endian
        const unsigned char b[4] = {static_cast<unsigned char>(value >> 24),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
        bytes(b, 4);
    }
    void beginChunk(std::uint32_t length, const char* type) {
        crc = 0xFFFFFFFFU;
        const unsigned char l[4] = {static_cast<unsigned char>(length >> 24),
                                    static_cast<unsigned char>(length >> 16),
                                    static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length)};
        if (std::fwrite(l, 1, 4, file) != 4) ok = false;  // the length is not in the checksum
        bytes(reinterpret_cast<const unsigned char*>(type), 4);
    }
    void endChunk() {
        // Copied first, because word() passes through bytes() and changes `crc` as it writes.
        const std::uint32_t sum = crc ^ 0xFFFFFFFFU;
        word(sum);
    }
    void imageByte(unsigned char b) {
        // Reducing at each byte keeps both sums below 65521, so they fit 16 bits each; from the
        // start 1 and 0, a byte 5 gives 6 and 6.
        adlerA = (adlerA + b) % 65521;
        adlerB = (adlerB + adlerA) % 65521;
        bytes(&b, 1);
    }
};

}  // namespace

TestClock parseTestClock(const char* pace, const char* shots) {
    TestClock clock;
    if (parsePace(pace, clock)) parseShots(shots, clock);
    // A bad item may follow good ones already stored; they are dropped so that a refused clock
    // takes no pictures.
    if (!clock.error.empty()) clock.shots.clear();
    return clock;
}

TestClock readTestClock() {
    return parseTestClock(std::getenv("VANTRELLE_PACE"), std::getenv("VANTRELLE_SHOTS"));
}

std::int64_t pacePeriod(const TestClock& clock) {
    // Whole nanoseconds, rounded down: multiple 1 gives 16666666, 1000 gives 16666. Both -1 and 0
    // give 0, so the caller must tell them apart first.
    return clock.paceMultiple > 0 ? 1000000000 / (60LL * clock.paceMultiple) : 0;
}

// The present numbered n shows the drawing of frame n - 1: a trace's frame
// n begins with present n, and what it draws is shown by the next.
void beforeShownFrame(TestClock& clock, Backend& backend, int width, int height) {
    // The first present gives -1, the second 0. It counts before any early return, so this must
    // run once for each present, pictured or not.
    const std::int64_t shown = clock.presents++ - 1;
    clock.pending = nullptr;
    if (clock.shots.empty() || shown < 0) return;
    const auto at = std::lower_bound(clock.shots.begin(), clock.shots.end(), shown,
                                     [](const Shot& s, std::int64_t f) { return s.frame < f; });
    if (at == clock.shots.end() || at->frame != shown) return;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (clock.pixels.size() < size) clock.pixels.resize(size);
    clock.width = width;
    clock.height = height;
    if (!backend.readPixels(width, height, clock.pixels.data())) {
        backend.tellPlayer(("cannot read the picture of frame " + std::to_string(shown) +
                            " for " + at->file).c_str());
        // `pending` is still null here, so afterShownFrame() skips this shot.
        return;
    }
    clock.pending = &*at;
}

void afterShownFrame(TestClock& clock, Backend& backend) {
    if (clock.pending == nullptr) return;
    const Shot& shot = *clock.pending;
    clock.pending = nullptr;
    if (!writePng(shot.file.c_str(), clock.pixels.data(), clock.width, clock.height)) {
        backend.tellPlayer(("cannot write the picture of frame " + std::to_string(shot.frame) +
                            " to " + shot.file + ": " + std::strerror(errno))
                               .c_str());
    }
}

bool writePng(const char* path, const Colour* pixels, int width, int height) {
    // Entry 1 is nonzero once the table is built, so zero means it has yet to be made.
    if (crcTable[1] == 0) makeCrcTable();
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    PngOut out{file};
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.bytes(signature, 8);

    out.beginChunk(13, "IHDR");
    out.word(static_cast<std::uint32_t>(width));
    out.word(static_cast<std::uint32_t>(height));
    static const unsigned char format[5] = {8, 2, 0, 0, 0};  // 8-bit RGB, no interlace
    out.bytes(format, 5);
    out.endChunk();

    // Each row is a filter byte and its pixels; the rows go in deflate's
    // stored blocks of at most 65535 bytes.
    const std::uint64_t raw = static_cast<std::uint64_t>(height) * (1 + 3ULL * width);
    // Rounded up: 640 by 480 gives 480 * 1921 = 922080 bytes, hence 15 blocks.
    const std::uint64_t blocks = raw == 0 ? 1 : (raw + 65534) / 65535;
    // Two bytes of zlib header, five before each block and four of Adler sum: 922161 for that
    // picture.
    out.beginChunk(static_cast<std::uint32_t>(2 + raw + 5 * blocks + 4), "IDAT");
    static const unsigned char zlibHeader[2] = {0x78, 0x01};
    out.bytes(zlibHeader, 2);
    std::uint64_t written = 0;
    // Opens the next block and returns its size. The header holds the final-block flag, then the
    // size and its complement, low byte first, unlike PNG's own numbers. In the example the
    // fifteenth block has 4590 bytes left, so it starts 01 EE 11 11 EE.
    auto startBlock = [&]() {
        const std::uint64_t left = raw - written;
        const unsigned size = static_cast<unsigned>(left < 65535 ? left : 65535);
        const unsigned char header[5] = {
            static_cast<unsigned char>(left <= 65535 ? 1 : 0),
            static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
            static_cast<unsigned char>(~size), static_cast<unsigned char>(~size >> 8)};
        out.bytes(header, 5);
        return size;
    };
    if (raw == 0) startBlock();  // an empty picture still ends with a final block
    unsigned inBlock = 0;
    auto put = [&](unsigned char b) {
        // Opened when a byte is waiting, not when the last block fills, so a size that is a
        // multiple of 65535 gets no extra block and the count in the chunk length holds.
        if (inBlock == 0) inBlock = startBlock();
        out.imageByte(b);
        --inBlock;
        ++written;
    };
    for (int y = 0; y < height; ++y) {
        put(0);
        for (int x = 0; x < width; ++x) {
            const Colour c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
            put(static_cast<unsigned char>(c >> 16));
            put(static_cast<unsigned char>(c >> 8));
            put(static_cast<unsigned char>(c));
        }
    }
    out.word((out.adlerB << 16) | out.adlerA);
    out.endChunk();

    out.beginChunk(0, "IEND");
    out.endChunk();
    // Closed even after a failed write, and checked because buffered bytes may fail to reach the
    // disk until now.
    const bool closed = std::fclose(file) == 0;
    return out.ok && closed;
}

}  // namespace platform

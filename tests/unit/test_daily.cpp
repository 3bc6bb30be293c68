// The expected digests and seeds come from Python's hashlib, not from this
// code: a seed is int.from_bytes(sha256(prefix + date)[:4], 'big') >> 1, and
// day numbers from datetime.date arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "scores/daily.h"
#include "scores/sha256.h"

namespace {

// Pins SHA-256, the calendar arithmetic and the seed built on both to fixed values. Digests are
// checked first in one call and then piece by piece, because a seed is cut from a digest and a
// hashing error would show up there too. The date tests then follow one path: text is parsed to a
// day, the day gives a seed and a number, and the number leads back to the same text. The tests
// share only the constant kDays table, so they can run in any order.
TEST(Sha256, MatchesIndependentDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Padding edges: the length still fits the block, just does not, and a
        // whole block.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
    }
}

TEST(Sha256, PiecesHashAsTheWhole) {
    const std::string text(1000, 'q');
    Sha256 hash;
    sha256Start(hash);
    // Pieces that straddle block boundaries in every way.
    for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece % 70 + 1) {
        // Sizes run 1, 2, 3 and so on: 44 pieces cover 990 bytes, and the 45th is cut to the last
        // 10 so the read stays inside the text.
        const std::size_t take = std::min(piece, text.size() - at);
        sha256Add(hash, text.data() + at, take);
    }
    unsigned char digest[32];
    sha256Finish(hash, digest);
    const std::string whole = sha256Hex(text);
    for (int i = 0; i < 32; ++i) {
        // Byte i is written as hex characters 2i and 2i+1, so byte 3 is compared with characters 6
        // and 7.
        EXPECT_EQ(std::stoi(whole.substr(2 * i, 2), nullptr, 16), digest[i]) << "byte " << i;
    }
}

struct DayCase {
    const char* date;
    std::int64_t number;
    std::uint32_t seed;
};

const DayCase kDays[] = {
    {"1970-01-01", 0, 1372260652U},     {"2000-02-29", 11016, 1772499262U},
    {"2024-02-29", 19782, 702238733U},  {"2026-12-16", 20803, 2021704312U},
    {"2026-12-31", 20818, 956614256U},  {"2027-01-01", 20819, 196501413U},
    {"2038-01-19", 24855, 339068266U},  {"2100-03-01", 47541, 1312877978U},
    {"9999-12-31", 2932896, 624385891U},
};

TEST(DailySeed, EachDateGivesItsOwnSeed) {
    for (const DayCase& c : kDays) {
        CalendarDay day;
        // Must stop here on failure, since the checks below read the day that parseDay fills in.
        ASSERT_TRUE(parseDay(c.date, day)) << c.date;
        EXPECT_EQ(dailySeed(day), c.seed) << c.date;
        EXPECT_EQ(dayNumber(day), c.number) << c.date;
        EXPECT_EQ(formatDay(dayFromNumber(c.number)), c.date) << c.number;
    }
}

TEST(DailySeed, DayNumbersRoundTripAcrossCenturies) {
    // 1600 to 2500, leap days and century years included.
    for (std::int64_t n = -135140; n < 193530; ++n) {
        const CalendarDay day = dayFromNumber(n);
        // ASSERT ends the test at the first bad day instead of reporting up to 328,670 of them.
        ASSERT_EQ(dayNumber(day), n) << formatDay(day);
        CalendarDay parsed;
        ASSERT_TRUE(parseDay(formatDay(day).c_str(), parsed)) << formatDay(day);
    }
}

TEST(DailySeed, UnixTimesFallInTheirUtcDay) {
    EXPECT_EQ(dayOfUnixTime(0), 0);
    EXPECT_EQ(dayOfUnixTime(86399), 0);
    EXPECT_EQ(dayOfUnixTime(86400), 1);
    // Needs division that rounds down: plain C++ integer division gives -1 / 86400 = 0, the wrong
    // day.
    EXPECT_EQ(dayOfUnixTime(-1), -1);  // 1969-12-31 23:59:59
    EXPECT_EQ(dayOfUnixTime(1797465599), 20803);  // 2026-12-16 23:59:59
    EXPECT_EQ(dayOfUnixTime(1797465600), 20804);
}

TEST(DailySeed, RefusesWhatIsNoDate) {
    // Several entries have the right length of ten, so a length check alone cannot refuse them.
    const char* bad[] = {"",           "2026-12-1",   "2026-12-161", "2026/12/16", "2026-13-01",
                         "2026-00-10", "2026-02-29",  "2100-02-29", "0000-01-01", " 2026-12-16",
                         "2026-12-16 ", "+026-12-16", "2026-1a-16"};
    for (const char* text : bad) {
        CalendarDay day;
        EXPECT_FALSE(parseDay(text, day)) << "'" << text << "'";
    }
    CalendarDay day;
    // Century years are leap years only when divisible by 400, so this passes where 2100-02-29
    // above fails.
    EXPECT_TRUE(parseDay("2400-02-29", day));
}

}  // namespace

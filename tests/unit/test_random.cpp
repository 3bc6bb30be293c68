// Expected values come from CPython's own MT19937 (random.Random): its state
// was set with random.setstate() to the words of the 1998 seeding routine,
// written out separately in Python, and random.getrandbits(32) drew the
// outputs; the scaled values are (r * (n + 1)) >> 32 of those outputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/random.h"

namespace {

// Checks the random numbers in two layers: the raw 32-bit outputs of the generator, then their
// scaling to the range 0 to n. The first test builds its own generator object, while the scaling
// tests go through the shared one, which has to be seeded before its draws can be predicted.
struct Vector {
    std::uint32_t seed;
    std::uint32_t first[3];
    std::uint32_t thousandth;
};

TEST(Mt19937, MatchesIndependentOutputs) {
    const Vector vectors[] = {
        {4357U, {2867219139U, 1585203162U, 3113124129U}, 1030650439U},
        {0U, {477480905U, 3667282373U, 2229421029U}, 3192690272U},
        {123456789U, {2363614702U, 2507124434U, 646205460U}, 4246388597U},
        {0x7fffffffU, {3840883527U, 3795727268U, 3590866082U}, 3163011166U},
    };
    for (const Vector& v : vectors) {
        platform::Mt19937 mt(v.seed);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mt.next(), v.first[i]) << "seed " << v.seed << " output " << i;
        // Skips outputs 3 to 998. The generator refills its 624 words of state in blocks, so
        // output 999 comes from the second block and also checks the refill.
        for (int i = 3; i < 999; ++i) mt.next();
        EXPECT_EQ(mt.next(), v.thousandth) << "seed " << v.seed << " output 999";
    }
}

TEST(RandomInt, ScalesTheGeneratorsOutputs) {
    struct Case {
        std::uint32_t seed;
        int n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {4357U, 2, {2, 1, 2, 2, 1, 2, 0, 2, 0, 2}},
        {0U, 2, {0, 2, 1, 1, 1, 0, 0, 2, 0, 2}},
        {4357U, 120, {80, 44, 87, 83, 69}},
        {123456789U, 300, {165, 175, 45, 81, 137}},
    };
    for (const Case& c : cases) {
        // Reseeding restarts the sequence, so cases sharing a seed scale the same outputs:
        // 2867219139 gives 2 for n = 2 and 80 for n = 120.
        platform::seedRandom(c.seed);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(platform::randomInt(c.n), c.expected[i]) << "seed " << c.seed << " n " << c.n
                                                               << " draw " << i;
        }
    }
}

TEST(RandomInt, StaysWithinItsInclusiveRange) {
    EXPECT_EQ(platform::scaleToRange(0xffffffffU, 2), 2);
    EXPECT_EQ(platform::scaleToRange(0U, 2), 0);
    EXPECT_EQ(platform::scaleToRange(0xffffffffU, 0), 0);
    // Here n + 1 is 2^31, too big for an int, so the product needs wider arithmetic.
    EXPECT_EQ(platform::scaleToRange(0xffffffffU, 0x7fffffff), 0x7fffffff);
    platform::seedRandom(99U);
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        const int value = platform::randomInt(2);
        // Fatal checks, because value indexes seen below.
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 2);
        seen[value] = true;
        ASSERT_EQ(platform::randomInt(0), 0);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

}  // namespace

/*
 * Keeps one generator for the whole program: seedRandom restarts its sequence, and randomInt draws
 * from it and scales the draw. The same seed and the same order of calls repeat the same numbers.
 */
#include "platform/random.h"

#include "platform/platform.h"

namespace platform {

void Mt19937::seed1998(std::uint32_t seed) {
    std::uint32_t x = seed;
    for (int i = 0; i < kN; ++i) {
        const std::uint32_t high = x & 0xffff0000U;
        x = 69069U * x + 1U;
        state_[i] = high | ((x & 0xffff0000U) >> 16);
        x = 69069U * x + 1U;
    }
    // Marks the state as used up, so the next draw first regenerates all the words.
    index_ = kN;
}

std::uint32_t Mt19937::next() {
    constexpr int kM = 397;
    constexpr std::uint32_t kMatrixA = 0x9908b0dfU;
    constexpr std::uint32_t kUpper = 0x80000000U;
    constexpr std::uint32_t kLower = 0x7fffffffU;
    if (index_ >= kN) {
        for (int k = 0; k < kN; ++k) {
            const std::uint32_t y = (state_[k] & kUpper) | (state_[(k + 1) % kN] & kLower);
            // Works in place: later words build on ones already replaced in this pass, so the
            // order of k matters.
            state_[k] = state_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1U) ? kMatrixA : 0U);
        }
        index_ = 0;
    }
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= y >> 18;
    return y;
}

int scaleToRange(std::uint32_t r, int n) {
    // Widened to 64 bits before adding 1, so the product cannot overflow. With n = 9 and r =
    // 0x80000000, 10 * r >> 32 gives 5.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) + 1U;
    return static_cast<int>((static_cast<std::uint64_t>(r) * span) >> 32);
}

namespace {
Mt19937 generator;
}

void seedRandom(std::uint32_t seed) { generator.seed1998(seed); }

int randomInt(int n) {
    // A negative n uses up no draw, whereas n = 0 does, although its result is always 0.
    if (n < 0) return 0;
    return scaleToRange(generator.next(), n);
}

}  // namespace platform

// MT19937 with the 1998 reference seeding, and the game's scaling to 0..n.
#pragma once

#include <cstdint>

namespace platform {

class Mt19937 {
public:
    explicit Mt19937(std::uint32_t seed = 4357U) { seed1998(seed); }

    // The 1998 routine: each word takes the upper halves of two LCG steps.
    void seed1998(std::uint32_t seed);
    std::uint32_t next();

private:
    static constexpr int kN = 624;
    std::uint32_t state_[kN];
    int index_ = kN;
};

// floor(r * (n + 1) / 2^32) for the next output r.
int scaleToRange(std::uint32_t r, int n);

void seedRandom(std::uint32_t seed);

}  // namespace platform

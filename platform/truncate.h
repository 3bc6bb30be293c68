// Float positions to whole pixels, toward zero as a plain cast does, and
// saturated where a plain cast is undefined: a scripted click at x near 2^31
// becomes a float that rounds to 2^31, which no int holds. Every position a
// real screen can produce converts exactly as before.
#pragma once

#include <climits>

namespace platform {

inline int truncateToInt(float value) {
    // 2^31 as a float; every float below it and at least -2^31 fits an int.
    constexpr float kTwoTo31 = 2147483648.0f;
    if (value >= kTwoTo31) return INT_MAX;
    if (value < -kTwoTo31) return INT_MIN;
    if (value != value) return 0;  // NaN
    return static_cast<int>(value);
}

}  // namespace platform

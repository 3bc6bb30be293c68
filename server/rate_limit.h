// At most N requests per address in each minute of the clock, kept in memory.
// Each minute starts a new table, so a request costs one look-up however
// many addresses the last minute saw.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Addresses counted in one minute; a flood of new ones past this is refused
// until the next minute rather than grow the table without end.
inline constexpr std::size_t kRateLimitAddresses = 1000000;

class RateLimit {
public:
    explicit RateLimit(int perMinute, std::size_t maxAddresses = kRateLimitAddresses)
        : perMinute_(perMinute), maxAddresses_(maxAddresses) {}

    // True when `address` may make one more request at `now`; counts it.
    bool allow(const std::string& address, std::chrono::steady_clock::time_point now);

    // How many addresses this minute's table holds.
    std::size_t addresses();

private:
    int perMinute_;
    std::size_t maxAddresses_;
    std::mutex mutex_;
    std::int64_t minute_ = -1;
    std::unordered_map<std::string, int> counts_;
};

}  // namespace server

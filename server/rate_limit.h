// At most N requests per address in any fixed minute, kept in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
public:
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}

    // True when `address` may make one more request at `now`; counts it.
    bool allow(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int count = 0;
    };
    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace server

#include "server/rate_limit.h"

namespace server {

bool RateLimit::allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    constexpr auto kMinute = std::chrono::minutes(1);
    // Past this many addresses the finished windows are dropped, so that a
    // flood of addresses cannot grow the table without end.
    constexpr std::size_t kPruneAt = 100000;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (windows_.size() >= kPruneAt) {
        for (auto i = windows_.begin(); i != windows_.end();) {
            i = now - i->second.start >= kMinute ? windows_.erase(i) : std::next(i);
        }
    }
    Window& window = windows_[address];
    if (window.count == 0 || now - window.start >= kMinute) {
        window.start = now;
        window.count = 0;
    }
    if (window.count >= perMinute_) return false;
    ++window.count;
    return true;
}

}  // namespace server

#include "server/rate_limit.h"

#include <thread>
#include <utility>

namespace server {

namespace {

// Freeing a table of a million addresses takes a tenth of a second: not on
// the thread answering a request.
void freeAside(std::unordered_map<std::string, int>&& table) {
    constexpr std::size_t kLargeTable = 10000;
    if (table.size() < kLargeTable) return;
    std::thread([finished = std::move(table)] {}).detach();
}

}  // namespace

bool RateLimit::allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    const std::int64_t minute =
        std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
    // The last minute's table is freed after the lock is let go.
    std::unordered_map<std::string, int> finished;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (minute != minute_) {
        finished.swap(counts_);
        freeAside(std::move(finished));
        minute_ = minute;
    }
    auto at = counts_.find(address);
    if (at == counts_.end()) {
        if (counts_.size() >= maxAddresses_) return false;
        at = counts_.emplace(address, 0).first;
    }
    if (at->second >= perMinute_) return false;
    ++at->second;
    return true;
}

std::size_t RateLimit::addresses() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return counts_.size();
}

}  // namespace server

// Measures the Windows game as a player runs it: the real start-up and frame
// loop on the Win32 backend, with every present timed on the way through.
// Prints the time from main to the first present and the frame intervals
// after a warm-up, then closes the window. The CPU share is taken from
// outside (under wine, from /proc), where the whole process is counted, and
// so is the launch, from the wall-clock time of the first present.
// Start it where Media/ and fonts/ are.
//
// Usage: vantrelle-pace-probe [frames]   (600 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/game.h"
#include "platform/backend.h"
#include "platform/win32/backend.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Passes every call on, timing presents; ends the run after `wanted` frames
// as closing the window would.
class TimedBackend final : public platform::Backend {
public:
    TimedBackend(platform::Backend& inner, int wanted) : inner_(inner), wanted_(wanted) {
        stamps_.reserve(static_cast<std::size_t>(wanted) + 1);
    }
    const std::vector<Clock::time_point>& stamps() const { return stamps_; }

    bool open(const platform::WindowSpec& w) override { return inner_.open(w); }
    void close() override { inner_.close(); }
    int present() override {
        if (static_cast<int>(stamps_.size()) > wanted_) return -1;
        const int status = inner_.present();
        stamps_.push_back(Clock::now());
        return status;
    }
    void clear(platform::Colour c) override { inner_.clear(c); }
    int processMessages() override {
        return static_cast<int>(stamps_.size()) > wanted_ ? -1 : inner_.processMessages();
    }
    int mouseButtons() override { return inner_.mouseButtons(); }
    void mousePosition(int& x, int& y) override { inner_.mousePosition(x, y); }
    void addSheet(const platform::Image& i, platform::Colour key) override {
        inner_.addSheet(i, key);
    }
    void drawImage(const platform::ImageRef& i, int x, int y, bool t) override {
        inner_.drawImage(i, x, y, t);
    }
    void drawImageCentred(const platform::ImageRef& i, int x, int y, double s, bool t) override {
        inner_.drawImageCentred(i, x, y, s, t);
    }
    void fillCircle(int x, int y, int r, platform::Colour c) override {
        inner_.fillCircle(x, y, r, c);
    }
    platform::Handle createFont(const char* f, int s, int t) override {
        return inner_.createFont(f, s, t);
    }
    bool isFont(platform::Handle f) const override { return inner_.isFont(f); }
    void drawText(int x, int y, const char* t, platform::Colour c, platform::Handle f) override {
        inner_.drawText(x, y, t, c, f);
    }
    bool readPixel(int x, int y, platform::Colour& c) override { return inner_.readPixel(x, y, c); }
    std::uint32_t randomSeed() override { return inner_.randomSeed(); }

private:
    platform::Backend& inner_;
    int wanted_;
    std::vector<Clock::time_point> stamps_;
};

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const int warmUp = 60;
    auto win32 = platform::makeWin32Backend();
    TimedBackend timed(*win32, warmUp + frames);
    platform::useBackend(&timed);
    if (runGame() != 0) {
        std::printf("the game did not start\n");
        return 1;
    }
    platform::useBackend(nullptr);
    const auto& stamps = timed.stamps();
    if (stamps.size() < static_cast<std::size_t>(warmUp + 2)) {
        std::printf("window closed early\n");
        return 1;
    }
    std::vector<double> intervals;
    for (std::size_t i = warmUp + 1; i < stamps.size(); ++i) {
        intervals.push_back(msSince(stamps[i - 1], stamps[i]));
    }
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    auto pick = [&](double q) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
    };
    const double span = msSince(stamps[warmUp], stamps.back());
    std::printf("start to first present: %.1f ms after main\n", msSince(start, stamps.front()));
    // In wall-clock time too, for the time since the program was launched.
    const auto firstWall = std::chrono::system_clock::now() - (Clock::now() - stamps.front());
    std::printf("first present at %.3f s since 1970\n",
                std::chrono::duration<double>(firstWall.time_since_epoch()).count());
    std::printf("frames %zu over %.1f ms: %.2f fps\n", intervals.size(), span,
                1000.0 * static_cast<double>(intervals.size()) / span);
    std::printf("interval ms: min %.2f p1 %.2f median %.2f mean %.2f p99 %.2f max %.2f\n",
                sorted.front(), pick(0.01), pick(0.5), span / static_cast<double>(intervals.size()),
                pick(0.99), sorted.back());
    std::fflush(stdout);
    return 0;
}

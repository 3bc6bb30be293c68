// Measures the Windows game as a player runs it: the real start-up and frame
// loop on the Win32 backend, with every present timed on the way through.
// Prints the time from main to the first present and the frame intervals
// after a warm-up, then closes the window. The CPU share is taken from
// outside (under wine, from /proc), where the whole process is counted, and
// so is the launch, from the wall-clock time of the first present.
// Start it where Media/ and fonts/ are. With `battle`, it draws the crowded
// battle frame of the Linux probe instead of running the game, and prints
// the process's CPU time over the measured frames as that one does.
//
// Usage: vantrelle-pace-probe [frames] [battle]   (600 frames by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "app/game.h"
#include "engine/frame.h"
#include "play/field.h"
#include "play/play_state.h"
#include "platform/backend.h"
#include "platform/win32/backend.h"
#include "tools/crowded_field.h"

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

double cpuMs() {
    FILETIME created{}, ended{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e4;
    };
    return ms(kernel) + ms(user);
}

// The crowded battle frame, paced by the real backend.
int battle(int frames, int warmUp) {
    auto backend = platform::makeWin32Backend({1, false});
    platform::useBackend(backend.get());
    platform::setCaption("Vantrelle");
    platform::setGraphicsMode(800, 600, 32, 60);
    if (platform::initialise() == -1) {
        std::printf("initialise failed\n");
        return 1;
    }
    setUpResources();
    setUpPlayState(playState);
    fillField(playState);
    std::vector<double> stamps;
    stamps.reserve(static_cast<std::size_t>(frames) + 1);
    double cpuStart = 0.0;
    const Clock::time_point origin = Clock::now();
    for (int i = 0; i < warmUp + frames + 1; ++i) {
        if (platform::processMessages() == -1) break;
        pollInput();
        drawBattleScene(playState, HitMarkers{});
        if (platform::present() == -1) break;
        const double t = msSince(origin, Clock::now());
        platform::clearScreen();
        if (i == warmUp) cpuStart = cpuMs();
        if (i >= warmUp) stamps.push_back(t);
    }
    const double cpuUsed = cpuMs() - cpuStart;
    platform::shutdown();
    platform::useBackend(nullptr);
    if (stamps.size() < 2) {
        std::printf("window closed early\n");
        return 1;
    }
    std::vector<double> sorted;
    for (std::size_t i = 1; i < stamps.size(); ++i) sorted.push_back(stamps[i] - stamps[i - 1]);
    std::sort(sorted.begin(), sorted.end());
    auto pick = [&](double q) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
    };
    const double span = stamps.back() - stamps.front();
    std::printf("frames %zu over %.1f ms: %.2f fps\n", sorted.size(), span,
                1000.0 * static_cast<double>(sorted.size()) / span);
    std::printf("interval ms: min %.2f p1 %.2f median %.2f mean %.2f p99 %.2f max %.2f\n",
                sorted.front(), pick(0.01), pick(0.5), span / static_cast<double>(sorted.size()),
                pick(0.99), sorted.back());
    std::printf("cpu: %.1f ms over %.1f ms = %.1f%% of one core\n", cpuUsed, span,
                100.0 * cpuUsed / span);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const int warmUp = 60;
    if (argc > 2 && std::string(argv[2]) == "battle") return battle(frames, warmUp);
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

// Measures the real backend: time from process start to the first present,
// then the interval between presents, the CPU time and the heap calls over a
// run of battle frames. Start it where Media/ is, on a display (Xvfb will do).
//
// Usage: vantrelle-pace-probe [frames]   (600 by default)
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/frame.h"
#include "app/game.h"
#include "play/field.h"
#include "play/play_state.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "tools/crowded_field.h"

// Every heap call of the process, SDL's and Xlib's included, goes through
// these; counting them shows whether frames allocate.
extern "C" {
// glibc's own entry points, so their names are reserved ones.
void* __libc_malloc(std::size_t);                // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t, std::size_t);   // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void*, std::size_t);        // NOLINT(bugprone-reserved-identifier)
}
namespace {
unsigned long heapCalls = 0;
}
extern "C" void* malloc(std::size_t size) {
    ++heapCalls;
    return __libc_malloc(size);
}
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's are reserved
extern "C" void* calloc(std::size_t count, std::size_t size) {
    ++heapCalls;
    return __libc_calloc(count, size);
}
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): as calloc
extern "C" void* realloc(void* block, std::size_t size) {
    ++heapCalls;
    return __libc_realloc(block, size);
}

namespace {

double nowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// How long ago the kernel started this process (10 ms granularity).
double processAgeMs() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (f == nullptr) return -1.0;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // Field 22, counted after the command name's closing parenthesis.
    const char* p = buffer;
    for (const char* q = buffer; *q != '\0'; ++q) {
        if (*q == ')') p = q;
    }
    int field = 2;
    while (*p != '\0' && field < 22) {
        if (*p++ == ' ') ++field;
    }
    const double ticks = std::strtod(p, nullptr);
    return nowMs(CLOCK_BOOTTIME) - ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    const double startMs = nowMs(CLOCK_MONOTONIC);
    const double ageAtMain = processAgeMs();
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const int warmUp = 60;

    auto backend = platform::makeSdlBackend();
    platform::useBackend(backend.get());
    platform::setWindowMode(true);
    platform::setCaption("Vantrelle");
    platform::setGraphicsMode(800, 600, 32, 60);
    platform::setLogOutput(false);
    if (platform::initialise() == -1) {
        std::printf("initialise failed\n");
        return 1;
    }
    setUpResources();
    setUpPlayState(playState);
    fillField(playState);
    drawBattleScene(playState, HitMarkers{});
    platform::present();
    const double firstPresentMs = nowMs(CLOCK_MONOTONIC);
    platform::clearScreen();

    std::vector<double> stamps;
    stamps.reserve(static_cast<std::size_t>(frames) + 1);
    double cpuStart = 0.0;
    unsigned long heapStart = 0;
    for (int i = 0; i < warmUp + frames + 1; ++i) {
        if (platform::processMessages() == -1) break;
        pollInput();
        drawBattleScene(playState, HitMarkers{});
        if (platform::present() == -1) break;
        const double t = nowMs(CLOCK_MONOTONIC);
        platform::clearScreen();
        if (i == warmUp) {
            cpuStart = cpuMs();
            heapStart = heapCalls;
        }
        if (i >= warmUp) stamps.push_back(t);
    }
    const double cpuUsed = cpuMs() - cpuStart;
    const unsigned long heapUsed = heapCalls - heapStart;
    platform::shutdown();
    if (stamps.size() < 2) {
        std::printf("window closed early\n");
        return 1;
    }

    std::vector<double> intervals;
    for (std::size_t i = 1; i < stamps.size(); ++i) intervals.push_back(stamps[i] - stamps[i - 1]);
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    auto pick = [&](double q) {
        const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size()));
        return sorted[std::min(sorted.size() - 1, at)];
    };
    const double span = stamps.back() - stamps.front();
    std::printf("start to first present: %.1f ms after main, %.0f ms after process start\n",
                firstPresentMs - startMs, firstPresentMs - startMs + ageAtMain);
    std::printf("frames %zu over %.1f ms: %.2f fps\n", intervals.size(), span,
                1000.0 * static_cast<double>(intervals.size()) / span);
    std::printf("interval ms: min %.2f p1 %.2f median %.2f mean %.2f p99 %.2f max %.2f\n",
                sorted.front(), pick(0.01), pick(0.5), span / static_cast<double>(intervals.size()),
                pick(0.99), sorted.back());
    std::printf("cpu: %.1f ms over %.1f ms = %.1f%% of one core\n", cpuUsed, span,
                100.0 * cpuUsed / span);
    std::printf("heap calls during the measured frames: %lu\n", heapUsed);
    return 0;
}

// Figures for the world table, printed, never asserted:
//   vantrelle-world-bench verify RECORDING... [--seconds S]
//       verified runs per second on one core (the whole check of verifyRun)
//   vantrelle-world-bench top (--sqlite FILE | --postgresql CONN) YYYY-MM-DD [--reads N]
//       top-100 reads of a day through the store: reads per second, mean and p99
//   vantrelle-world-bench migrate (--sqlite FILE | --postgresql CONN)
//       makes the schema, for filling the table from outside
//   vantrelle-world-bench ratelimit
//       CPU per request of the rate limit holding 10^3 to 10^6 addresses
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scores/daily.h"
#include "server/rate_limit.h"
#include "server/store.h"
#include "server/verify.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The machine is shared: the CPU this thread used is the fair measure of a
// core's work, the wall clock only an upper bound.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vantrelle-world-bench verify RECORDING... [--seconds S]\n"
                 "       vantrelle-world-bench top (--sqlite FILE | --postgresql CONN) DAY [--reads N]\n"
                 "       vantrelle-world-bench migrate (--sqlite FILE | --postgresql CONN)\n"
                 "       vantrelle-world-bench ratelimit\n");
    return 2;
}

std::unique_ptr<server::Store> openStore(const char* kind, const char* where) {
    std::string error;
    std::unique_ptr<server::Store> store;
    if (std::strcmp(kind, "--sqlite") == 0) store = server::openSqliteStore(where, error);
    if (std::strcmp(kind, "--postgresql") == 0) store = server::openPostgresStore(where, error);
    if (!store) std::fprintf(stderr, "world-bench: cannot open the store: %s\n", error.c_str());
    return store;
}

int verify(int argc, char** argv) {
    double seconds = 5;
    std::vector<std::string> runs;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::ifstream in(argv[i], std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            runs.push_back(text.str());
        }
    }
    if (runs.empty()) return usage();
    // The recordings' own day counts as today.
    std::int64_t today = 0;
    {
        const std::string& first = runs.front();
        const std::uint32_t seed = static_cast<std::uint32_t>(
            std::strtoul(first.substr(first.find("seed ") + 5).c_str(), nullptr, 10));
        const std::int64_t now = dayOfUnixTime(std::time(nullptr));
        for (std::int64_t d = now - 3; d <= now + 3; ++d) {
            if (dailySeed(dayFromNumber(d)) == seed) today = d;
        }
    }
    std::int64_t verified = 0, frames = 0;
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadSeconds();
    while (secondsSince(start) < seconds) {
        for (const std::string& run : runs) {
            const server::Verdict verdict = server::verifyRun(run, today);
            if (!verdict.accepted) {
                std::fprintf(stderr, "world-bench: a run is refused: %s\n", verdict.reason.c_str());
                return 1;
            }
            ++verified;
            frames += verdict.frames;
        }
    }
    const double took = secondsSince(start);
    const double cpu = threadSeconds() - cpuStart;
    const double done = static_cast<double>(verified);
    std::printf("verify: %lld runs on one thread, %.2f s of CPU (%.2f s wall): %.0f verified "
                "runs/s/core (%.0f by the wall clock), %.2f ms of CPU per run, %.0f frames per "
                "run\n",
                static_cast<long long>(verified), cpu, took, done / cpu, done / took,
                1000 * cpu / done, static_cast<double>(frames) / done);
    return 0;
}

int top(int argc, char** argv) {
    if (argc < 5) return usage();
    int reads = 2000;
    for (int i = 5; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--reads") == 0) reads = std::atoi(argv[i + 1]);
    }
    CalendarDay day;
    if (!parseDay(argv[4], day)) return usage();
    auto store = openStore(argv[2], argv[3]);
    if (!store) return 1;
    std::int64_t count = 0;
    std::string error;
    store->countRuns(count, error);
    std::vector<double> times;
    std::vector<server::TableRow> rows;
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadSeconds();
    for (int i = 0; i < reads; ++i) {
        const Clock::time_point one = Clock::now();
        if (!store->topRuns(dayNumber(day), 100, rows, error)) {
            std::fprintf(stderr, "world-bench: reading failed: %s\n", error.c_str());
            return 1;
        }
        times.push_back(1000 * secondsSince(one));
    }
    const double took = secondsSince(start);
    const double cpu = threadSeconds() - cpuStart;
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times) sum += t;
    // SQLite works in this thread, so its CPU time is the read's cost;
    // PostgreSQL's work is in its own process and shows on the wall clock.
    std::printf("top: %s, %lld runs stored, %zu rows read: %.0f top-100 reads/s by the wall "
                "clock, mean %.3f ms, p50 %.3f ms, p99 %.3f ms; %.3f ms of this thread's CPU "
                "per read\n",
                argv[2] + 2, static_cast<long long>(count), rows.size(), reads / took,
                sum / reads, times[times.size() / 2], times[times.size() * 99 / 100],
                1000 * cpu / reads);
    return 0;
}

// Requests from a table of addresses that is already full, then from a
// flood of new ones; a minute apart, the table starts again.
int rateLimit() {
    for (const int held : {1000, 100000, 1000000}) {
        server::RateLimit limit(600);
        const Clock::time_point now = Clock::now();
        for (int i = 0; i < held; ++i) limit.allow("10." + std::to_string(i), now);
        constexpr int kRequests = 200000;
        std::vector<std::string> asking;
        asking.reserve(kRequests);
        for (int i = 0; i < kRequests; ++i) asking.push_back("10." + std::to_string((i * 7919) % held));
        double cpu = threadSeconds();
        int allowed = 0;
        for (const std::string& a : asking) allowed += limit.allow(a, now) ? 1 : 0;
        cpu = threadSeconds() - cpu;
        const Clock::time_point later = now + std::chrono::minutes(1);
        double turn = threadSeconds();
        limit.allow("10.0", later);
        turn = threadSeconds() - turn;
        std::printf("ratelimit: %d addresses held: %.3f us of CPU per request (%d of %d allowed); "
                    "the minute's turn %.3f ms\n",
                    held, 1e6 * cpu / kRequests, allowed, kRequests, 1000 * turn);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "verify") == 0) return verify(argc, argv);
    if (std::strcmp(argv[1], "top") == 0) return top(argc, argv);
    if (std::strcmp(argv[1], "ratelimit") == 0) return rateLimit();
    if (std::strcmp(argv[1], "migrate") == 0 && argc == 4) return openStore(argv[2], argv[3]) ? 0 : 1;
    return usage();
}

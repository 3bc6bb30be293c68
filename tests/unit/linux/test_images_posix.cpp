// What refusing a picture costs, and which files are opened at all, on POSIX
// systems: memory is weighed with getrusage, pipes are made with mkfifo.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/image.h"
#include "tests/support/hostile_pngs.h"
#include "tests/support/png_writer.h"

namespace {

long peakKilobytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Refused without growing the process by more than a few MB.
TEST(PngDecoding, HostileFilesCostLittleBeforeTheyAreRefused) {
    const test::ScratchFile scratch("small.png");
    const std::string& path = scratch.path();
    ASSERT_TRUE(test::writePng(path, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    const std::vector<std::uint8_t> good = test::readBytes(path);

    for (const test::HostilePng& c : test::hostilePngs(good)) {
        const long before = peakKilobytes();
        const auto start = std::chrono::steady_clock::now();
        platform::Image image;
        EXPECT_FALSE(platform::decodePngMemory(c.bytes.data(), c.bytes.size(), image)) << c.what;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(peakKilobytes() - before, 8 * 1024) << c.what << ": grew the process too much";
        EXPECT_LT(took, std::chrono::seconds(1)) << c.what;
    }
}

TEST(PngDecoding, SkipsTextUnread) {
    // A zTXt that would inflate to 64 MB is not inflated: the picture loads
    // and the process barely grows.
    const test::ScratchFile smallScratch("bomb.png");
    const std::string& smallPath = smallScratch.path();
    ASSERT_TRUE(test::writePng(smallPath, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    const std::vector<std::uint8_t> good = test::readBytes(smallPath);
    std::vector<std::uint8_t> zeros(64 << 20, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    std::vector<std::uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()),
                        9),
              Z_OK);
    zeros = {};
    text.insert(text.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    const std::vector<std::uint8_t> bomb = test::withChunkAfterHeader(good, test::chunk("zTXt", text));
    const long before = peakKilobytes();
    platform::Image small;
    EXPECT_TRUE(platform::decodePngMemory(bomb.data(), bomb.size(), small));
    EXPECT_EQ(small.width, 8);
    EXPECT_LT(peakKilobytes() - before, 8 * 1024);
}

// Decodes `path` in a child process; false when that takes more than five
// seconds (the child is then killed) or the decoder accepts the path.
bool refusedPromptly(const char* path) {
    const pid_t child = fork();
    if (child == 0) {
        platform::Image image;
        _exit(platform::decodePngFile(path, image) ? 1 : 0);
    }
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

TEST(PngDecoding, ReadsOnlyRegularFilesAndNeverWaitsOnAPipe) {
    const test::ScratchFile fifoScratch("fifo.png");
    const test::ScratchFile folderScratch("folder.png");  // std::remove takes empty folders too
    const std::string& fifo = fifoScratch.path();
    const std::string& folder = folderScratch.path();
    unlink(fifo.c_str());
    rmdir(folder.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        EXPECT_TRUE(refusedPromptly(path.c_str())) << path;
    }
}

}  // namespace

// score.dat read, merged, stored and read back, from whatever bytes the file
// held: no memory error, no undefined behaviour, always 60 bytes holding the
// merged table, and no temporary file left beside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scores/high_scores.h"
#include "scores/score_file.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::int32_t wordAt(const std::uint8_t* at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{at[i]} << (8 * i);
    return static_cast<std::int32_t>(bits);
}

void writeWhole(const char* name, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd != -1);
    check(::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);
}

// Every name in the working folder but . and ..; empties it when asked.
int countEntries(bool remove) {
    DIR* folder = ::opendir(".");
    check(folder != nullptr);
    int count = 0;
    while (const dirent* e = ::readdir(folder)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        ++count;
        if (remove) ::unlink(e->d_name);
    }
    ::closedir(folder);
    return count;
}

bool sameTable(const ScoreTable& a, const ScoreTable& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string gFolder;

void removeFolder() {
    if (::chdir("/") != 0) return;
    if (::chdir(gFolder.c_str()) == 0) countEntries(true);
    if (::chdir("/") == 0) ::rmdir(gFolder.c_str());
}

}  // namespace

// A private folder in memory, so the many rewrites cost no disk.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    gFolder += "/vantrelle-fuzz-score.XXXXXX";
    check(::mkdtemp(gFolder.data()) != nullptr);
    check(::chdir(gFolder.c_str()) == 0);
    std::atexit(removeFolder);
    return 0;
}

// Input: enemies and money (4 bytes each, little-endian), a byte of flags
// (bit 0: score.dat exists, bit 1: a stale temporary lies beside it), then
// score.dat's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9 || size > 9 + 200) return -1;
    countEntries(true);
    const std::int32_t enemies = wordAt(data);
    const std::int32_t money = wordAt(data + 4);
    const bool exists = (data[8] & 1) != 0;
    const std::uint8_t* file = data + 9;
    const std::size_t fileSize = size - 9;
    if (exists) writeWhole(kScoreFileName, file, fileSize);
    if ((data[8] & 2) != 0) {
        // What a crash in the middle of an earlier save left behind.
        writeWhole("score.dat.tmpAbC123", file, fileSize);
        const timespec longAgo[2] = {{1, 0}, {1, 0}};
        check(::utimensat(AT_FDCWD, "score.dat.tmpAbC123", longAgo, 0) == 0);
    }

    // What the file should read as: its first 60 bytes over a table of zeros.
    unsigned char expectedBytes[kScoreFileBytes] = {};
    std::memcpy(expectedBytes, file, fileSize < kScoreFileBytes ? fileSize : kScoreFileBytes);
    ScoreTable expected = {};
    decodeScoreTable(expectedBytes, expected);

    ScoreTable table = {};
    check(readScoreFile(table) == (exists ? ScoreFileRead::read : ScoreFileRead::missing));
    if (exists) check(sameTable(table, expected));
    const bool beats = beatsAnyRow(table, enemies, money);
    insertScore(table, enemies, money);
    // Stored as the game stores it: under the lock, from the file afresh.
    ScoreTable stored = {};
    bool isNew = !beats;
    std::string why;
    check(storeScore(enemies, money, stored, isNew, why));
    check(sameTable(stored, table) && isNew == beats);

    struct stat info = {};
    check(::stat(kScoreFileName, &info) == 0 && S_ISREG(info.st_mode));
    check(info.st_size == static_cast<off_t>(kScoreFileBytes));
    check(countEntries(false) == 1);
    ScoreTable reread = {};
    check(readScoreFile(reread) == ScoreFileRead::read);
    check(sameTable(reread, table));
    return 0;
}

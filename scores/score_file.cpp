#include "scores/score_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_store.h"

namespace {

// The file holds three columns of one word per row.
constexpr int kColumnBytes = 4 * kScoreRows;
static_assert(3 * kColumnBytes == kScoreFileBytes);

void putWord(unsigned char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t getWord(const unsigned char* at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// Long enough for any path Linux allows.
constexpr std::size_t kMaxScorePath = 4096;
char chosenPath[kMaxScorePath];
const char* scoreFilePath = kScoreFileName;

}  // namespace

void setScoreFilePath(const char* path) {
    // A cut path would name some other file: then keep none.
    if (std::snprintf(chosenPath, sizeof chosenPath, "%s", path) >= static_cast<int>(kMaxScorePath)) {
        chosenPath[0] = '\0';
    }
    scoreFilePath = chosenPath;
}

void encodeScoreTable(const ScoreTable& table, unsigned char (&bytes)[kScoreFileBytes]) {
    for (int i = 0; i < kScoreRows; ++i) {
        putWord(bytes + 4 * i, table.enemiesSlain[i]);
        putWord(bytes + kColumnBytes + 4 * i, table.money[i]);
        putWord(bytes + 2 * kColumnBytes + 4 * i, table.reserved[i]);
    }
}

void decodeScoreTable(const unsigned char (&bytes)[kScoreFileBytes], ScoreTable& table) {
    for (int i = 0; i < kScoreRows; ++i) {
        table.enemiesSlain[i] = getWord(bytes + 4 * i);
        table.money[i] = getWord(bytes + kColumnBytes + 4 * i);
        table.reserved[i] = getWord(bytes + 2 * kColumnBytes + 4 * i);
    }
}

namespace {

ScoreFileRead readScoreFile(ScoreTable& table, std::string& why) {
    // No path keeps no scores: there is nothing to read.
    if (scoreFilePath[0] == '\0') return ScoreFileRead::missing;
    unsigned char bytes[kScoreFileBytes];
    encodeScoreTable(table, bytes);
    std::size_t got = 0;
    switch (platform::readFileStart(scoreFilePath, bytes, sizeof bytes, got, why)) {
    case platform::FileRead::read:
        decodeScoreTable(bytes, table);
        return ScoreFileRead::read;
    case platform::FileRead::missing:
        return ScoreFileRead::missing;
    case platform::FileRead::unreadable:
        break;
    }
    // Rows that could not be read must not be written over with fewer.
    return ScoreFileRead::unreadable;
}

}  // namespace

ScoreFileRead readScoreFile(ScoreTable& table) {
    std::string why;
    return readScoreFile(table, why);
}

namespace {

bool writeScoreFile(const ScoreTable& table, std::string& why) {
    unsigned char bytes[kScoreFileBytes];
    encodeScoreTable(table, bytes);
    return platform::replaceFile(scoreFilePath, bytes, sizeof bytes, why);
}

}  // namespace

bool writeScoreFile(const ScoreTable& table) {
    std::string why;
    return scoreFilePath[0] != '\0' && writeScoreFile(table, why);
}

bool storeScore(std::int32_t enemies, std::int32_t money, ScoreTable& table, bool& isNew,
                std::string& why) {
    why.clear();
    platform::FileLock lock;
    const bool named = scoreFilePath[0] != '\0';
    const bool locked = named && platform::lockFile(scoreFilePath, lock, why);
    table = ScoreTable{};
    std::string unread;
    const ScoreFileRead read = readScoreFile(table, unread);
    isNew = beatsAnyRow(table, enemies, money);
    insertScore(table, enemies, money);
    // A file that is there but could not be read is left as it is: writing
    // the merged table over it would lose the rows it holds.
    if (locked && read == ScoreFileRead::unreadable) why = unread + ", so it is left as it is";
    const bool stored = locked && read != ScoreFileRead::unreadable && writeScoreFile(table, why);
    platform::unlockFile(lock);
    return stored;
}

void rankScore(std::int32_t enemies, std::int32_t money, ScoreTable& table, bool& isNew) {
    table = ScoreTable{};
    readScoreFile(table);
    isNew = beatsAnyRow(table, enemies, money);
    insertScore(table, enemies, money);
}

std::string scoreFileFullPath() {
    const std::string path = scoreFilePath;
    const std::size_t slash = path.find_last_of("/\\");
    // The folder made full, the name as it is: score.dat may be a link.
    std::string folder = platform::fullFolderPath(
        slash == std::string::npos ? "." : path.substr(0, slash + 1).c_str());
    const char separator = slash != std::string::npos             ? path[slash]
                           : folder.find('\\') != std::string::npos ? '\\'
                                                                    : '/';
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += separator;
    return folder + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

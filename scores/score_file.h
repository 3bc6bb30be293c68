// score.dat: the table as 60 bytes, column by column, each value a signed
// 32-bit little-endian integer, no header.
#pragma once

#include <cstddef>

#include <sys/types.h>

#include "scores/ranking.h"

inline constexpr const char* kScoreFileName = "score.dat";
inline constexpr std::size_t kScoreFileBytes = 60;

// Where score.dat is read and written: kScoreFileName in the working folder
// unless the installed game names another path at start-up. An empty path
// keeps no scores: reading and writing fail.
void setScoreFilePath(const char* path);

void encodeScoreTable(const ScoreTable& table, unsigned char (&bytes)[kScoreFileBytes]);
void decodeScoreTable(const unsigned char (&bytes)[kScoreFileBytes], ScoreTable& table);

// Lays up to 60 bytes of score.dat over the start of `table`; a short file
// leaves the rest as it was. False when the file cannot be opened for
// reading (missing, unreadable, a directory).
bool readScoreFile(ScoreTable& table);

// The system calls the writer makes once the temporary file is open, so that
// a test can make any of them fail.
struct ScoreFileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};
ScoreFileCalls systemScoreFileCalls();
extern ScoreFileCalls scoreFileCalls;

// Replaces score.dat with `table` all at once: the bytes go to a new file
// beside it, are synced, and the new file is renamed over the old one. False
// when anything fails; score.dat is then exactly as it was and no temporary
// file is left. Also false when score.dat exists but we may not write it.
bool writeScoreFile(const ScoreTable& table);

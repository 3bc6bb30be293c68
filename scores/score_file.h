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

enum class ScoreFileRead {
    read,        // its bytes are laid over the table
    missing,     // there is no score.dat (or a link names a file not made yet)
    unreadable,  // it is there but could not be read: never to be replaced
};

// Lays up to 60 bytes of score.dat over the start of `table`; a short file
// leaves the rest as it was. Only a regular file is read, without blocking.
ScoreFileRead readScoreFile(ScoreTable& table);

// The system calls the reader and writer make, so that a test can make any of
// them fail. The writer works in the folder that holds the file, by `folder`.
struct ScoreFileCalls {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(int folder, const char* from, const char* to);
};
ScoreFileCalls systemScoreFileCalls();
extern ScoreFileCalls scoreFileCalls;

// Replaces score.dat with `table` all at once: the bytes go to a new file
// beside it, are synced, and the new file is renamed over the old one, which
// keeps its permissions, owner and group. A link is written through: the file
// it names is replaced, or made when missing. Temporary files older than a
// minute that a crash left beside it are removed. False when anything fails,
// also when score.dat exists but we may not write it or could not give the new
// file its owner and group; score.dat is then exactly as it was and no
// temporary file of ours is left.
bool writeScoreFile(const ScoreTable& table);

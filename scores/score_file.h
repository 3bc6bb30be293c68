// score.dat: the table as 60 bytes, column by column, each value a signed
// 32-bit little-endian integer, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Replaces score.dat with `table` all at once (see platform::replaceFile).
// False when anything fails, also when score.dat exists but we may not write
// it; score.dat is then exactly as it was and no temporary file of ours is
// left.
bool writeScoreFile(const ScoreTable& table);

// A play-through's row into score.dat, under the file's lock, so that two
// games saving at once keep each other's rows: score.dat is read afresh as it
// is now (over a zeroed `table`), the row inserted (`isNew` tells whether it
// beat a row) and the file replaced, all before the lock is let go. `table`
// is left holding the merge. False when it was not stored: the lock could
// not be had, the file is there but unreadable (never replaced), or writing
// failed; `why` then says which, in the system's words where it has them,
// and stays empty when no path is named (start-up said no scores are kept).
bool storeScore(std::int32_t enemies, std::int32_t money, ScoreTable& table, bool& isNew,
                std::string& why);

// The same merge as storeScore() over score.dat as it is now, left in
// `table` and never written: nothing on disk changes, and a missing file
// stays missing.
void rankScore(std::int32_t enemies, std::int32_t money, ScoreTable& table, bool& isNew);

// score.dat's path as the player would look for it: the full path.
std::string scoreFileFullPath();

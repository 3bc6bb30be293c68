// Where the Linux game writes a recorded game: opening the file is POSIX.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Opens `path` for a recording, made anew; nullptr with the reason in `error`
// when it cannot be written or is not a regular file.
std::FILE* openRecordingFile(const char* path, std::string& error);

// The same, but only when no file `path` exists yet: then nullptr with
// `taken` true, so an earlier recording is never overwritten.
std::FILE* openNewRecordingFile(const char* path, std::string& error, bool& taken);

}  // namespace platform

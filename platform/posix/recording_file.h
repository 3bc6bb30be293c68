// Where the Linux game writes a recorded game: opening the file is POSIX.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Opens `path` for a recording, made anew; nullptr with the reason in `error`
// when it cannot be written or is not a regular file.
std::FILE* openRecordingFile(const char* path, std::string& error);

}  // namespace platform

// Where the Windows game writes a recorded game.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Opens `path` (UTF-8) for a recording, made anew; nullptr with the reason in
// `error` when it cannot be written or is not a regular file.
std::FILE* openRecordingFile(const char* path, std::string& error);

}  // namespace platform

// Where the Linux game writes a recorded game: the file calls are POSIX.
#pragma once

#include <string>

#include "platform/session.h"

namespace platform {

// The recorder's file calls on POSIX. Opening makes the file when missing,
// refuses anything but a regular file (writing into a pipe or a device could
// block the game, or never end), and only then empties it.
RecordingFileCalls posixRecordingFileCalls();
// The same, but opening only makes a new file: one already there is left
// alone and the recording is not made.
RecordingFileCalls posixNewRecordingFileCalls();

// Whether anything, even a dangling link, answers to `path`.
bool fileExists(const char* path);

// Checked before any window opens: false, with the reason in `error`, when
// `path` could not be recorded to (there but not a regular file, or not
// writable by us), or names the same file as any of `others` (a nullptr or
// empty entry is skipped). The same file means the same device and inode
// with links followed; for files not made yet, the same name in the same
// folder. Nothing is created or changed.
bool checkRecordingTarget(const char* path, const char* const* others, int otherCount,
                          std::string& error);

// Whether `a` and `b` name the same file, in the sense above.
bool sameFile(const char* a, const char* b);

}  // namespace platform

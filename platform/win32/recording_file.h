// Where the Windows game writes a recorded game.
#pragma once

#include <string>

#include "platform/session.h"

namespace platform {

// The recorder's file calls on Windows. Opening (a UTF-8 name) makes the file
// when missing, refuses anything but a file on a disk (a device name such as
// CON or a pipe could block the game or swallow the recording), and only then
// empties it.
RecordingFileCalls win32RecordingFileCalls();
// The same, but opening only makes a new file: one already there is left
// alone and the recording is not made.
RecordingFileCalls win32NewRecordingFileCalls();

// Whether anything answers to `path` (UTF-8); true when Windows cannot say,
// so that a name in doubt is never taken.
bool fileExists(const char* path);

// `path` (UTF-8) as a full path from the current folder, so that the
// recording lands where it was asked for after the game enters its own
// folder; `path` itself when Windows cannot say.
std::string fullPath(const char* path);

// Checked before any window opens: false, with the reason in `error`, when
// `path` is a folder, or is the same file (volume and file index) as any of
// `others` (nullptr or empty entries are skipped). Nothing is made.
bool checkRecordingTarget(const char* path, const char* const* others, int otherCount,
                          std::string& error);

}  // namespace platform

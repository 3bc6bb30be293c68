// Folders of a POSIX system, for placing the installed game's files.
#pragma once

#include <string>

namespace platform {

// True when `path` is a folder (a link to one counts).
bool isFolder(const std::string& path);

// Makes `folder` and any missing parents (new ones private to the user).
// True when it is a folder afterwards; errno tells why not.
bool makeFolders(const std::string& folder);

// $HOME, or the account's home folder when HOME is unset or relative;
// nullptr when there is neither.
const char* homeFolder();

}  // namespace platform

// What a program started from Explorer has instead of a terminal: a message
// box. Started from a console, or with its output redirected, it writes
// there as on Linux.
#pragma once

namespace platform {

// Whether standard output and error reach anyone: redirected, or the
// console of the program that started the game (attached on the first ask).
bool hasConsole();

// `text` (UTF-8) in a box titled `title`, waiting until it is closed; a
// warning icon when `problem`.
void showMessageBox(const char* title, const char* text, bool problem);

}  // namespace platform

#include <string>
#include <vector>

namespace platform {

// The command line as Windows split it, each argument in UTF-8; the
// program's name first.
std::vector<std::string> commandLineArguments();

}  // namespace platform

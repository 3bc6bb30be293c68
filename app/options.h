// The command line. Every option is one row of the table in options.cpp,
// which also gives the usage text, so a new option is one record there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// With no options the game runs exactly as it always has.
struct Options {
    bool help = false;
    bool version = false;
    // The window is 800·scale × 600·scale; 0 when not given: 1 on Linux,
    // what the display's scaling asks for on Windows.
    int scale = 0;
    bool fullscreen = false;
    const char* record = nullptr;  // write the session to this file
    const char* watch = nullptr;   // play this recorded session back
    bool daily = false;            // today's battle, recorded by itself
    const char* language = nullptr;  // a catalogue's code; nullptr: not chosen
};

inline constexpr int kMaxScale = 4;

// Reads argv[1..argc-1] into `out`. False on an unknown option, a missing or
// bad value or a stray argument, with a one-line reason in `error` (no
// newline).
bool parseOptions(int argc, const char* const* argv, Options& out, char* error,
                  std::size_t errorSize);

// "Usage: ..." and one line per option.
std::string usageText();
void printUsage(std::FILE* to);

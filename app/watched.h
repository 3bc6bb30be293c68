// Watching a recorded game, the same from every entry point.
#pragma once

#include <string>

// A recording is outside input: all of it is read and checked before any
// window opens, and a refusal touches nothing. On success the session will
// watch it and `language` is the one it was played in (empty: the default);
// otherwise false with the reason in `error`. A last line cut off while it
// was written is left out, and standard error says so.
bool loadWatched(const char* path, std::string& language, std::string& error);

/*
 * Loads a recording, checks its header and language, and only then hands it to the session, so
 * every refusal returns before watchSession is reached.
 */
#include "app/watched.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/texts.h"
#include "platform/recording/script.h"
#include "platform/session.h"

bool loadWatched(const char* path, std::string& language, std::string& error) {
    std::vector<platform::ScriptEntry> script;
    platform::ScriptHeader header;
    if (!platform::loadScriptFile(path, script, header, error)) return false;
    if (!header.found) {
        error = std::string("line 1: not a recorded game, expected '# ") +
                platform::kRecordingFormat + " " + std::to_string(platform::kRecordingVersion) +
                " seed SEED'";
        return false;
    }
    if (header.droppedLastLine) {
        std::fprintf(stderr, "vantrelle: %s: %s\n", path, platform::kDroppedLineNote);
    }
    // An empty language passes, as the recording then names none to look up.
    if (!header.language.empty() && findLanguage(header.language.c_str()) == nullptr) {
        error = "line 1: the game was played in '" + header.language +
                "', a language this program does not have (it has " + kLanguageChoices + ")";
        return false;
    }
    // Assigned after the last check, so a refused recording leaves the caller's value as it was.
    language = header.language;
    platform::watchSession(std::move(script), header.seed);
    return true;
}

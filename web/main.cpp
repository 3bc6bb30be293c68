// The page's entry point: the game's own start-up and main loop on the
// browser backend. The page (web/world.js) may start it with --daily, to
// play today's battle recorded into the page's storage, or with --watch
// FILE, to play a run of the world table again; the language switch
// (web/language.js) adds --language.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/daily_session.h"
#include "app/game.h"
#include "app/game_files.h"
#include "app/options.h"
#include "engine/texts.h"
#include "platform/posix/folders.h"
#include "platform/posix/recording_file.h"
#include "platform/recording/backend.h"
#include "platform/session.h"
#include "platform/web/backend.h"

namespace {

// daily/DAY.rec in the working folder (kept in IndexedDB), then DAY-2.rec
// and on: a run is never written over.
bool chooseDailyRecording(const CalendarDay& day, std::string& path) {
    if (!platform::makeFolders("daily")) return false;
    for (int n = 1; n <= kMostDailyRecordings; ++n) {
        path = "daily/" + dailyRecordingName(day, n);
        if (!platform::fileExists(path.c_str())) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    char error[256];
    if (!parseOptions(argc, argv, options, error, sizeof error)) {
        std::fprintf(stderr, "vantrelle: %s\n", error);
    } else if (options.language != nullptr) {
        setLanguage(options.language);
    }
    if (options.daily) {
        const CalendarDay today = startDailyBattle(std::time(nullptr));
        std::string path;
        if (chooseDailyRecording(today, path)) {
            platform::recordSessionTo(path.c_str(), platform::posixNewRecordingFileCalls());
            // The page reads this line to find the run it may submit.
            std::printf("%s\n", dailyRecordingNotice(today, path).c_str());
        } else {
            std::fprintf(stderr, "vantrelle: cannot record today's battle\n");
        }
    } else if (options.watch != nullptr) {
        std::vector<platform::ScriptEntry> script;
        platform::ScriptHeader header;
        std::string why;
        if (platform::loadScriptFile(options.watch, script, header, why) && header.found) {
            platform::watchSession(std::move(script), header.seed);
        } else {
            std::fprintf(stderr, "vantrelle: %s: not a recorded game %s\n", options.watch,
                         why.c_str());
        }
    }
    auto backend = platform::makeWebBackend();
    platform::useBackend(backend.get());
    return runGame();
}

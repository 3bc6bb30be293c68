// The page's entry point: the game's own start-up and main loop on the
// browser backend. The page (web/world.js) may start it with --daily, to
// play today's battle recorded into the page's storage, or with --watch
// FILE, to play a run of the world table again; the language switch
// (web/language.js) adds --language.
#include <cstdio>
#include <ctime>
#include <string>

#include "app/daily_session.h"
#include "app/game.h"
#include "app/game_files.h"
#include "app/options.h"
#include "app/watched.h"
#include "engine/texts.h"
#include "platform/posix/folders.h"
#include "platform/posix/recording_file.h"
#include "platform/session.h"
#include "platform/web/backend.h"
#include "platform/web/storage.h"

namespace {

// daily/DAY.rec in the working folder (kept in IndexedDB), then DAY-2.rec
// and on: a run is never written over.
bool chooseDailyRecording(const CalendarDay& day, std::string& path) {
    // The runs recorded before must be there to be counted.
    platform::waitForStoredFiles();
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
    const bool parsed = parseOptions(argc, argv, options, error, sizeof error);
    if (!parsed) std::fprintf(stderr, "vantrelle: %s\n", error);
    std::string watchedLanguage;
    bool watching = false;
    if (options.watch != nullptr) {
        std::string why;
        watching = loadWatched(options.watch, watchedLanguage, why);
        if (!watching) std::fprintf(stderr, "vantrelle: %s: %s\n", options.watch, why.c_str());
    }
    // As on the desktop: a recording is watched in the language it was
    // played in, unless the player asks for another.
    if (parsed && options.language != nullptr) {
        setLanguage(options.language);
    } else if (!watchedLanguage.empty()) {
        setLanguage(watchedLanguage.c_str());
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
    }
    // The default language is left unsaid, as in every older recording.
    if (&currentLanguage() != &kLanguages[0]) platform::recordLanguage(currentLanguage().code);
    auto backend = platform::makeWebBackend();
    platform::useBackend(backend.get());
    // Someone else's run is shown, never kept in the player's table.
    return runGame(watching ? PlayedBy::recording : PlayedBy::player);
}

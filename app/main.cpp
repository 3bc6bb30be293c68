#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/daily_session.h"
#include "app/game.h"
#include "app/game_files.h"
#include "app/options.h"
#include "app/system_language.h"
#include "app/watched.h"
#include "engine/sprites.h"
#include "engine/texts.h"
#include "platform/posix/executable.h"
#include "platform/posix/folders.h"
#include "platform/posix/recording_file.h"
#include "platform/recording/backend.h"
#include "platform/sdl/backend.h"
#include "platform/session.h"
#include "scores/high_scores.h"
#include "scores/score_file.h"

namespace {

constexpr int kBadCommandLine = 2;

GameFiles gameFiles() {
    return locateGameFiles(platform::executableFolder(), VANTRELLE_DATA_FROM_BIN,
                           std::getenv("XDG_DATA_HOME"), platform::homeFolder());
}

// The installed game reads its own pictures and keeps the player's scores
// in the player's data folder; the build tree's keeps to the working folder.
// Each message says what to do about it, on one line.
void placeGameFiles(const GameFiles& files) {
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
    if (!files.installed) {
        setMissingPicturesAdvice(buildTreeAdvice(platform::executableFolder()).c_str());
        return;
    }
    setSpriteFolder(files.mediaFolder.c_str());
    const char* lost = "the high scores will not be kept this session";
    if (files.scoreFolder.empty()) {
        std::fprintf(stderr, "vantrelle: no home folder to keep the high scores in, so %s; "
                     "set HOME or XDG_DATA_HOME to a folder of yours\n", lost);
    } else if (!platform::makeFolders(files.scoreFolder)) {
        const bool fromXdg = xdgDataHome != nullptr && xdgDataHome[0] == '/';
        std::fprintf(stderr, "vantrelle: cannot make the folder for the high scores, %s: %s, "
                     "so %s; point %s at a folder you can write to\n",
                     files.scoreFolder.c_str(), std::strerror(errno), lost,
                     fromXdg ? "XDG_DATA_HOME" : "HOME");
        setScoreFilePath("");
        return;
    }
    setScoreFilePath(files.scoreFile.c_str());
}

// What was printed must have arrived: a full disk or a closed standard
// output is a failure, not a success.
int finishOutput(const char* what) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "vantrelle: cannot write the %s: %s\n", what, std::strerror(errno));
        return 1;
    }
    return 0;
}

// Today's battle is recorded by itself, one file per session, never over an
// earlier one: the first free name. False with `error` set when there is none.
bool chooseDailyRecording(const std::string& folder, const CalendarDay& day, std::string& path,
                          std::string& error) {
    if (folder.empty()) {
        error = "no home folder to keep it in";
        return false;
    }
    if (!platform::makeFolders(folder)) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    for (int n = 1; n <= kMostDailyRecordings; ++n) {
        path = folder + "/" + dailyRecordingName(day, n);
        if (!platform::fileExists(path.c_str())) return true;
    }
    error = "too many recordings of " + formatDay(day) + " in " + folder;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    char error[256];
    if (!parseOptions(argc, argv, options, error, sizeof error)) {
        std::fprintf(stderr, "vantrelle: %s\n", error);
        printUsage(stderr);
        return kBadCommandLine;
    }
    if (options.help) {
        printUsage(stdout);
        return finishOutput("help");
    }
    if (options.version) {
        std::printf("vantrelle %s\n", VANTRELLE_VERSION);
        return finishOutput("version");
    }

    if (options.daily && options.watch != nullptr) {
        std::fprintf(stderr, "vantrelle: --daily plays today's battle; it cannot watch a recording\n");
        printUsage(stderr);
        return kBadCommandLine;
    }

    std::string why;
    std::string watchedLanguage;
    if (options.watch != nullptr && !loadWatched(options.watch, watchedLanguage, why)) {
        std::fprintf(stderr, "vantrelle: %s: %s\n", options.watch, why.c_str());
        return kBadCommandLine;
    }
    const GameFiles files = gameFiles();
    if (options.record != nullptr) {
        // The recording must not take the place of what the game reads.
        const char* others[] = {options.watch, files.scoreFile.c_str()};
        if (!platform::checkRecordingTarget(options.record, others, 2, why)) {
            std::fprintf(stderr, "vantrelle: cannot record to %s: %s\n", options.record,
                         why.c_str());
            return kBadCommandLine;
        }
        platform::recordSessionTo(options.record, platform::posixRecordingFileCalls());
    }
    // The language asked for; else a recording's own (its header's, the
    // default when it names none); else the player's, as the system says.
    if (options.language != nullptr) {
        setLanguage(options.language);
    } else if (options.watch != nullptr) {
        if (!watchedLanguage.empty()) setLanguage(watchedLanguage.c_str());
    } else {
        setLanguage(languageOfSystem(platform::systemLanguage()));
    }
    std::string dailyPath;
    if (options.daily) {
        const CalendarDay today = startDailyBattle(std::time(nullptr));
        if (options.record == nullptr) {
            if (!chooseDailyRecording(files.dailyFolder, today, dailyPath, why)) {
                std::fprintf(stderr, "vantrelle: cannot record today's battle: %s\n", why.c_str());
                return 1;
            }
            options.record = dailyPath.c_str();
            platform::recordSessionTo(options.record, platform::posixNewRecordingFileCalls());
        }
        std::printf("%s\n", dailyRecordingNotice(today, options.record).c_str());
        std::fflush(stdout);
    }
    // The default language is left unsaid, as in every older recording.
    if (&currentLanguage() != &kLanguages[0]) platform::recordLanguage(currentLanguage().code);

    placeGameFiles(files);
    auto backend = platform::makeSdlBackend({options.scale > 0 ? options.scale : 1, options.fullscreen});
    platform::useBackend(backend.get());
    const int status = runGame(options.watch != nullptr ? PlayedBy::recording : PlayedBy::player);
    // The status stays the one a failed start has always had.
    if (status == -1) {
        std::fprintf(stderr, "vantrelle: cannot start: %s\n", platform::sdlStartFailure());
        return status;
    }
    // The player closed the window before the game could show that the
    // score was not stored.
    if (!scoreLostOnClosing().empty()) {
        std::fprintf(stderr, "vantrelle: %s\n", kScoreLostOnClosing);
        return 1;
    }
    // What went wrong with the recording was said as it happened.
    if (options.record != nullptr && !platform::recordingWhole()) return 1;
    return status;
}

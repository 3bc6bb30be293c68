#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "app/daily_session.h"
#include "app/game.h"
#include "app/game_files.h"
#include "app/options.h"
#include "engine/sprites.h"
#include "engine/texts.h"
#include "platform/executable.h"
#include "platform/posix_recording_file.h"
#include "platform/recording_backend.h"
#include "platform/sdl_backend.h"
#include "platform/session.h"
#include "scores/score_file.h"

namespace {

constexpr int kBadCommandLine = 2;

// $HOME, or the account's home folder when HOME is unset or relative.
const char* homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* account = ::getpwuid(::getuid());
    return account != nullptr ? account->pw_dir : nullptr;
}

GameFiles gameFiles() {
    return locateGameFiles(platform::executableFolder(), VANTRELLE_DATA_FROM_BIN,
                           std::getenv("XDG_DATA_HOME"), homeFolder());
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
    } else if (!makeFolders(files.scoreFolder)) {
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

// A recording is outside input: all of it is read and checked before any
// window opens, and a refusal touches nothing.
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
    if (!header.language.empty() && findLanguage(header.language.c_str()) == nullptr) {
        error = "line 1: the game was played in '" + header.language +
                "', a language this program does not have (it has " + kLanguageChoices + ")";
        return false;
    }
    language = header.language;
    platform::watchSession(std::move(script), header.seed);
    return true;
}

// Today's battle is recorded by itself, one file per session, never over an
// earlier one. nullptr with `error` set when no file can be made.
std::FILE* openDailyRecording(const std::string& folder, const CalendarDay& day,
                              std::string& path, std::string& error) {
    if (folder.empty()) {
        error = "no home folder to keep it in";
        return nullptr;
    }
    if (!makeFolders(folder)) {
        error = folder + ": " + std::strerror(errno);
        return nullptr;
    }
    for (int n = 1; n <= kMostDailyRecordings; ++n) {
        path = folder + "/" + dailyRecordingName(day, n);
        bool taken = false;
        std::FILE* file = platform::openNewRecordingFile(path.c_str(), error, taken);
        if (file != nullptr || !taken) return file;
    }
    error = "too many recordings of " + formatDay(day) + " in " + folder;
    return nullptr;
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
        return 0;
    }
    if (options.version) {
        std::printf("vantrelle %s\n", VANTRELLE_VERSION);
        return 0;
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
    std::FILE* recording = nullptr;
    if (options.record != nullptr) {
        recording = platform::openRecordingFile(options.record, why);
        if (recording == nullptr) {
            std::fprintf(stderr, "vantrelle: cannot record to %s: %s\n", options.record,
                         why.c_str());
            return kBadCommandLine;
        }
    }
    // A recording is watched in the language it was played in, unless the
    // player asks for another.
    if (options.language != nullptr) {
        setLanguage(options.language);
    } else if (!watchedLanguage.empty()) {
        setLanguage(watchedLanguage.c_str());
    }
    if (recording != nullptr) {
        // The default language is left unsaid, as in every older recording.
        const bool isDefault = &currentLanguage() == &kLanguages[0];
        platform::recordSessionTo(recording, isDefault ? "" : currentLanguage().code);
    }
    const GameFiles files = gameFiles();
    std::string dailyPath;
    if (options.daily) {
        const CalendarDay today = startDailyBattle(std::time(nullptr));
        if (recording == nullptr) {
            recording = openDailyRecording(files.dailyFolder, today, dailyPath, why);
            if (recording == nullptr) {
                std::fprintf(stderr, "vantrelle: cannot record today's battle: %s\n", why.c_str());
                return 1;
            }
            options.record = dailyPath.c_str();
            platform::recordSessionTo(recording);
        }
        std::printf("%s\n", dailyRecordingNotice(today, options.record).c_str());
        std::fflush(stdout);
    }

    placeGameFiles(files);
    auto backend = platform::makeSdlBackend({options.scale > 0 ? options.scale : 1, options.fullscreen});
    platform::useBackend(backend.get());
    const int status = runGame();
    // The status stays the one a failed start has always had.
    if (status == -1) {
        std::fprintf(stderr, "vantrelle: cannot start: %s\n", platform::sdlStartFailure());
    }
    if (recording != nullptr) {
        const bool written = std::ferror(recording) == 0;
        if (std::fclose(recording) != 0 || !written) {
            std::fprintf(stderr, "vantrelle: writing the recording %s failed\n", options.record);
            return 1;
        }
    }
    return status;
}

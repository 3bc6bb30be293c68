#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "app/game.h"
#include "app/game_files.h"
#include "app/options.h"
#include "engine/sprites.h"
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

// The installed game reads its own pictures and keeps the player's scores
// in the player's data folder; the build tree's keeps to the working folder.
GameFiles findGameFiles() {
    return locateGameFiles(platform::executableFolder(), VANTRELLE_DATA_FROM_BIN,
                           std::getenv("XDG_DATA_HOME"), homeFolder());
}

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

// What was printed must have arrived: a full disk or a closed standard
// output is a failure, not a success.
int finishOutput(const char* what) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "vantrelle: cannot write the %s: %s\n", what, std::strerror(errno));
        return 1;
    }
    return 0;
}

// A recording is outside input: all of it is read and checked before any
// window opens, and a refusal touches nothing.
bool loadWatched(const char* path, std::string& error) {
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
    platform::watchSession(std::move(script), header.seed);
    return true;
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

    std::string why;
    if (options.watch != nullptr && !loadWatched(options.watch, why)) {
        std::fprintf(stderr, "vantrelle: %s: %s\n", options.watch, why.c_str());
        return kBadCommandLine;
    }
    const GameFiles files = findGameFiles();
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

    placeGameFiles(files);
    auto backend = platform::makeSdlBackend({options.scale, options.fullscreen});
    platform::useBackend(backend.get());
    const int status = runGame();
    // The status stays the one a failed start has always had.
    if (status == -1) {
        std::fprintf(stderr, "vantrelle: cannot start: %s\n", platform::sdlStartFailure());
        return status;
    }
    // What went wrong with the recording was said as it happened.
    if (options.record != nullptr && !platform::recordingWhole()) return 1;
    return status;
}

// The Windows game's entry point: the same options and start-up as on Linux,
// on the Win32 backend. (MinGW starts a windowed program at main too.) A
// program started from Explorer has no terminal: what Linux prints, a
// message box shows.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/daily_session.h"
#include "app/game.h"
#include "app/options.h"
#include "app/system_language.h"
#include "app/watched.h"
#include "engine/texts.h"
#include "platform/recording/backend.h"
#include "platform/session.h"
#include "platform/win32/backend.h"
#include "platform/win32/console.h"
#include "platform/win32/game_files.h"
#include "platform/win32/recording_file.h"
#include "scores/high_scores.h"
#include "scores/score_file.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr int kCannotStart = 255;  // what -1 from main is on Linux

// Printed where there is a console, else shown in a box.
void say(std::FILE* stream, const char* title, const std::string& text, bool problem) {
    if (platform::hasConsole()) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    } else {
        platform::showMessageBox(title, text.c_str(), problem);
    }
}

int refuse(const std::string& why) {
    say(stderr, "Vantrelle: bad command line", "vantrelle: " + why + "\n", true);
    return kBadCommandLine;
}

platform::WindowsGameFiles gameFiles() {
    return platform::locateWindowsGameFiles(platform::gameFolder(), platform::roamingAppData());
}

// Installed, the scores go to %APPDATA%\Vantrelle; unzipped, beside the game
// (the working folder is the game's by now).
void placeScores(const platform::WindowsGameFiles& files) {
    if (!files.installed) return;
    std::string why;
    if (files.scoreFolder.empty()) {
        platform::tellPlayer("there is no application data folder to keep the high scores in; "
                             "they will not be kept");
    } else if (!platform::makeFolders(files.scoreFolder, why)) {
        platform::tellPlayer(("cannot make the folder for the high scores, " + files.scoreFolder +
                              ": " + why + "; they will not be kept")
                                 .c_str());
    }
    setScoreFilePath(files.scoreFile.c_str());
}

// Today's battle is recorded by itself, one file per session, never over an
// earlier one: the first free name. False with `error` set when there is none.
bool chooseDailyRecording(const std::string& folder, const CalendarDay& day, std::string& path,
                          std::string& error) {
    if (folder.empty()) {
        error = "there is no application data folder to keep it in";
        return false;
    }
    if (!platform::makeFolders(folder, error)) {
        error = folder + ": " + error;
        return false;
    }
    for (int n = 1; n <= kMostDailyRecordings; ++n) {
        path = folder + "\\" + dailyRecordingName(day, n);
        if (!platform::fileExists(path.c_str())) return true;
    }
    error = "too many recordings of " + formatDay(day) + " in " + folder;
    return false;
}

}  // namespace

int main() {
    const std::vector<std::string> arguments = platform::commandLineArguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    if (argv.empty()) argv.push_back("vantrelle");
    Options options;
    char error[256];
    if (!parseOptions(static_cast<int>(argv.size()), argv.data(), options, error, sizeof error)) {
        return refuse(std::string(error) + "\n" + usageText());
    }
    if (options.help) {
        say(stdout, "Vantrelle help", usageText(), false);
        return 0;
    }
    if (options.version) {
        say(stdout, "Vantrelle version", std::string("vantrelle ") + VANTRELLE_VERSION + "\n",
            false);
        return 0;
    }

    if (options.daily && options.watch != nullptr) {
        return refuse("--daily plays today's battle; it cannot watch a recording\n" +
                      usageText());
    }

    // Both files are named from the folder the game was started in.
    std::string why;
    std::string watchedLanguage;
    std::string recordPath;
    if (options.watch != nullptr && !loadWatched(options.watch, watchedLanguage, why)) {
        return refuse(std::string(options.watch) + ": " + why);
    }
    // Nothing is made or emptied before the window is up, and the recording
    // never takes the place of the watched file.
    const platform::WindowsGameFiles files = gameFiles();
    if (options.record != nullptr) {
        // Unzipped, score.dat is named from the game's own folder.
        std::string scores = files.scoreFile;
        if (!files.installed && !platform::gameFolder().empty()) {
            scores = platform::gameFolder() + "\\" + files.scoreFile;
        }
        const char* others[] = {options.watch, scores.c_str()};
        if (!platform::checkRecordingTarget(options.record, others, 2, why)) {
            return refuse(std::string("cannot record to ") + options.record + ": " + why);
        }
        // Named from the folder the game was started in, and opened only
        // after the game has entered its own.
        recordPath = platform::fullPath(options.record);
        platform::recordSessionTo(recordPath.c_str(), platform::win32RecordingFileCalls());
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
    platform::enterGameFolder();
    if (options.daily) {
        const CalendarDay today = startDailyBattle(std::time(nullptr));
        if (options.record == nullptr) {
            if (!chooseDailyRecording(files.dailyFolder, today, recordPath, why)) {
                say(stderr, "Vantrelle cannot record today's battle",
                    "vantrelle: cannot record today's battle: " + why + "\n", true);
                return 1;
            }
            options.record = recordPath.c_str();
            platform::recordSessionTo(options.record, platform::win32NewRecordingFileCalls());
        }
        say(stdout, "Vantrelle: today's battle",
            dailyRecordingNotice(today, recordPath) + "\n", false);
    }

    // The default language is left unsaid, as in every older recording.
    if (&currentLanguage() != &kLanguages[0]) platform::recordLanguage(currentLanguage().code);

    auto backend = platform::makeWin32Backend({options.scale, options.fullscreen});
    platform::useBackend(backend.get());
    placeScores(files);
    const int status = runGame(options.watch != nullptr ? PlayedBy::recording : PlayedBy::player);
    platform::useBackend(nullptr);
    if (status == -1) {
        const std::string text = std::string("vantrelle: cannot start: ") +
                                 platform::win32StartFailure() +
                                 "\n\nRestart Windows and try again; if it still fails, install "
                                 "the game again.\n";
        std::fputs(text.c_str(), stderr);
        platform::showMessageBox("Vantrelle cannot start", text.c_str(), true);
    }
    // The player closed the window before the game could show that the score
    // was not stored, so the box the backend would have shown never came.
    const std::string& lost = scoreLostOnClosing();
    if (status != -1 && !lost.empty()) {
        std::fprintf(stderr, "vantrelle: %s\n", kScoreLostOnClosing);
        const std::string text = "The game was closed before it could show that the last score "
                                 "was not stored; that score is lost.\n\nWhy: " + lost + ".";
        platform::showMessageBox("Vantrelle: the score is lost", text.c_str(), true);
        return 1;
    }
    // What went wrong with the recording was said as it happened.
    if (options.record != nullptr && !platform::recordingWhole()) return 1;
    return status == -1 ? kCannotStart : status;
}

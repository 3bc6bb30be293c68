/*
 * Decides from the executable's folder whether the game counts as installed, and fills in its
 * paths to match. Without a picture folder at the expected place they are relative to the working
 * folder; with one, pictures and scores get separate roots. The advice text looks one folder up
 * for the sources instead.
 */
#include "app/game_files.h"

#include "platform/posix/folders.h"
#include "scores/score_file.h"

namespace {

bool usable(const char* path) { return path != nullptr && path[0] == '/'; }

// As a shell reads it back: quoted when it holds more than plain characters,
// so the command the advice shows can be pasted as it is.
std::string shellWord(const std::string& text) {
    // Empty text counts as not plain, since unquoted it would vanish from the command; it comes
    // back as ''.
    bool plain = !text.empty();
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-';
        plain = plain && ok;
    }
    if (plain) return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

GameFiles locateGameFiles(const std::string& executableFolder, const char* dataFromBin,
                          const char* xdgDataHome, const char* home) {
    GameFiles files;
    const std::string media = executableFolder + "/" + dataFromBin + "/Media/Graphic/";
    // An empty folder is refused first, because the path built from it would start at the root.
    if (executableFolder.empty() || !platform::isFolder(media)) {
        files.mediaFolder = "Media/Graphic/";
        files.scoreFile = kScoreFileName;
        files.dailyFolder = "daily";
        return files;
    }
    files.installed = true;
    files.mediaFolder = media;
    if (usable(xdgDataHome)) {
        files.scoreFolder = std::string(xdgDataHome) + "/vantrelle";
    } else if (usable(home)) {
        files.scoreFolder = std::string(home) + "/.local/share/vantrelle";
    } else {
        // Still installed, with its pictures found, but the score and daily paths stay empty.
        return files;
    }
    files.scoreFile = files.scoreFolder + "/" + kScoreFileName;
    files.dailyFolder = files.scoreFolder + "/daily";
    return files;
}

std::string buildTreeAdvice(const std::string& executableFolder) {
    const std::string install = "install it (README.md, \"Install\") to start it from anywhere";
    if (executableFolder.empty()) return "start the game from the folder that holds Media/Graphic, or " + install;
    const std::size_t slash = executableFolder.find_last_of('/');
    // For "/build" the parent is "/" itself, not an empty string. Without a slash substr takes the
    // whole text, which the npos test below then rejects.
    const std::string sources = slash == 0 ? "/" : executableFolder.substr(0, slash);
    if (slash == std::string::npos || !platform::isFolder(sources + "/Media/Graphic")) {
        return "start the game from the folder that holds Media/Graphic, or " + install;
    }
    // From /src/game/build this reads "cd /src/game && ./build/vantrelle".
    return "start the game from " + sources + " (cd " + shellWord(sources) + " && ./" +
           shellWord(executableFolder.substr(slash + 1) + "/vantrelle") + "), or " + install;
}

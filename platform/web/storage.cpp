// The page's stored files. The working folder is loaded from IndexedDB while
// the game starts; waitForStoredFiles waits for that load.
//
// The lock around rewriting score.dat: tabs of the game each hold score.dat
// in memory, loaded from IndexedDB when they start. A lock of the browser's
// (Web Locks, shared by every tab of the site) is taken, the file loaded
// afresh from IndexedDB under it, and let go only once the replaced file is
// back in IndexedDB. storage.js does the work.
#include "platform/web/storage.h"

#include <emscripten.h>

#include "platform/file_store.h"

// clang-format off
EM_ASYNC_JS(void, webStoredFilesLoaded, (), {
    await VantrelleWeb.storedFilesLoaded;
});
EM_ASYNC_JS(int, webLockScores, (int waitMilliseconds), {
    return await VantrelleWeb.lockScores(waitMilliseconds);
});
EM_ASYNC_JS(void, webUnlockScores, (), {
    await VantrelleWeb.unlockScores();
});
// clang-format on

namespace platform {

void waitForStoredFiles() { webStoredFilesLoaded(); }

bool lockFile(const char* name, FileLock& lock, std::string& why, int waitMilliseconds) {
    unlockFile(lock);
    why.clear();
    if (name == nullptr || name[0] == '\0') {
        why = "no file named";
        return false;
    }
    if (webLockScores(waitMilliseconds) == 0) {
        why = "another tab held the lock on the high scores for " + waitTime(waitMilliseconds);
        return false;
    }
    lock.handle = 1;
    return true;
}

void unlockFile(FileLock& lock) {
    if (lock.handle == -1) return;
    webUnlockScores();
    lock.handle = -1;
}

}  // namespace platform

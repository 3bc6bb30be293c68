// The page's working folder is loaded from IndexedDB while the game starts
// (storage.js), so the first frame does not wait for it. Whatever needs the
// stored files before the score lock does waits here first.
#pragma once

namespace platform {

void waitForStoredFiles();

}  // namespace platform

// The game's working folder; score.dat lives here, kept in IndexedDB.
const kWorkFolder = '/vantrelle';
const kScorePath = kWorkFolder + '/score.dat';
// The pictures are packed under here and reached from the working folder
// through a link, so they are never copied into IndexedDB.
const kPackedMedia = '/pack/Media';

// score.dat in IndexedDB: the working folder is loaded from it while the game
// starts, and written back after every rewrite of the file. The first frame
// does not wait for the load; storing and the score lock do, as a store made
// before it would drop the stored rows. The table's first read of score.dat
// comes after a whole battle, long after the load.
(function keepScores() {
  let loaded = null;
  // Each write to IndexedDB starts after the load and the write before.
  let stored = null;
  function persist() {
    stored = stored.then(() => new Promise((resolve) => FS.syncfs(false, (error) => {
      if (error) console.warn('Vantrelle: the high scores could not be stored', error);
      resolve();
    })));
    return stored;
  }

  // Another tab may have stored its rows since this one loaded the folder:
  // under the lock the folder is loaded afresh, and the lock is let go once
  // the new file is stored. Without Web Locks there is nothing to share it
  // with but tabs of the same browser, and the game goes on as before.
  let letGo = null;
  VantrelleWeb.lockScores = (waitMilliseconds) => new Promise((resolve) => {
    if (!navigator.locks) {
      loaded.then(() => resolve(1));
      return;
    }
    const giveUp = new AbortController();
    const timer = setTimeout(() => giveUp.abort(), waitMilliseconds);
    navigator.locks.request('vantrelle-score.dat', {signal: giveUp.signal}, () => {
      clearTimeout(timer);
      return new Promise((release) => {
        letGo = release;
        loaded.then(() => FS.syncfs(true, (error) => {
          if (error) console.warn('Vantrelle: the stored high scores could not be read', error);
          resolve(1);
        }));
      });
    }).catch(() => resolve(0));
  });
  VantrelleWeb.unlockScores = async () => {
    await stored;
    if (letGo) letGo();
    letGo = null;
  };

  function isScoreFile(path) {
    return typeof path === 'string' && PATH.normalize(path) === kScorePath;
  }

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(() => {
    FS.mkdir(kWorkFolder);
    FS.mount(IDBFS, {}, kWorkFolder);
    FS.chdir(kWorkFolder);

    // Only the folder's own files go to IndexedDB, not the linked pictures.
    const localSet = IDBFS.getLocalSet;
    IDBFS.getLocalSet = (mount, callback) => localSet(mount, (error, set) => {
      if (set) {
        const media = PATH.join2(mount.mountpoint, 'Media');
        for (const path of Object.keys(set.entries)) {
          if (path === media || path.startsWith(media + '/')) delete set.entries[path];
        }
      }
      callback(error, set);
    });

    // The game replaces score.dat by renaming a finished copy over it.
    const rename = FS.rename;
    FS.rename = (from, to) => {
      rename(from, to);
      if (isScoreFile(to)) persist();
    };
    const close = FS.close;
    FS.close = (stream) => {
      const written = (stream.flags & 3) !== 0;
      close(stream);
      if (written && isScoreFile(stream.path)) persist();
    };

    // The link is left out of what the load compares, so it can come first;
    // but the load follows it, and the packed pictures may not be unpacked
    // yet: a link to nothing would fail the load.
    FS.mkdirTree(kPackedMedia);
    FS.symlink(kPackedMedia, PATH.join2(kWorkFolder, 'Media'));
    loaded = new Promise((resolve) => FS.syncfs(true, (error) => {
      if (error) console.warn('Vantrelle: the stored high scores could not be read', error);
      resolve();
    }));
    stored = loaded;
    VantrelleWeb.storedFilesLoaded = loaded;
  });
})();

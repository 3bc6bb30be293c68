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
  // What a sync takes in: 'all' for the first load; 'score' for score.dat
  // alone, loaded afresh under the lock (a whole load would drop this tab's
  // unstored files, such as the battle it is recording); 'push' for what
  // this tab has, written back without removing what other tabs stored.
  let syncing = 'all';
  let localEntries = null;
  function sync(populate, what, done) {
    syncing = what;
    FS.syncfs(populate, (error) => {
      syncing = 'all';
      done(error);
    });
  }

  let loaded = null;
  // Each write to IndexedDB starts after the load and the write before.
  let stored = null;
  function persist() {
    stored = stored.then(() => new Promise((resolve) => sync(false, 'push', (error) => {
      if (error) console.warn('Vantrelle: the high scores could not be stored', error);
      resolve();
    })));
    return stored;
  }

  // Another tab may have stored its rows since this one loaded the folder:
  // under the lock score.dat is loaded afresh, and the lock is let go once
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
        loaded.then(() => sync(true, 'score', (error) => {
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
          if (path === media || path.startsWith(media + '/') ||
              (syncing === 'score' && path !== kScorePath)) {
            delete set.entries[path];
          }
        }
        localEntries = set.entries;
      }
      callback(error, set);
    });
    const remoteSet = IDBFS.getRemoteSet;
    IDBFS.getRemoteSet = (mount, callback) => remoteSet(mount, (error, set) => {
      if (set && syncing !== 'all') {
        for (const path of Object.keys(set.entries)) {
          const kept = syncing === 'score' ? path === kScorePath : path in localEntries;
          if (!kept) delete set.entries[path];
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
    loaded = new Promise((resolve) => sync(true, 'all', (error) => {
      if (error) console.warn('Vantrelle: the stored high scores could not be read', error);
      resolve();
    }));
    stored = loaded;
    VantrelleWeb.storedFilesLoaded = loaded;
  });
})();

// The player's files in the browser: the game works on an in-memory folder
// (kStorage of web/main.cpp); this keeps it in IndexedDB one file at a time.
//
// - At start every kept file is read into the folder.
// - Every change the game makes (a file written and closed, renamed,
//   removed; a folder made or removed; a link made) is written for that
//   file alone, in a transaction of its own, right after the game's call
//   returns: a reload a moment later finds it, and nothing another tab
//   wrote is ever overwritten by a copy of the whole folder.
// - Each write is announced to the other tabs of the game (BroadcastChannel),
//   which read that file from IndexedDB into their own folder.
// - The database has the layout emscripten's IDBFS used (store FILE_DATA,
//   key the full path, {timestamp, mode, contents}), so the files of
//   players from before stay theirs; links are kept as {link}.
//
// When the browser refuses storage the game plays on without it, and the
// page says what that means (Module.storageProblem).
var MoraplexStorage = (function () {
  'use strict';
  const STORE = 'FILE_DATA';
  const VERSION = 21;
  const CHANNEL = 'moraplex-files';
  const S_IFMT = 0o170000, S_IFDIR = 0o040000, S_IFLNK = 0o120000;

  const state = {
    root: '',          // the kept folder, no trailing slash
    db: null,          // the open database, null without storage
    dirty: new Map(),  // path -> whole tree (a rename) or just the entry
    flushing: null,    // the flush running, a promise
    scheduled: false,
    applying: 0,       // >0 while another tab's change is put into the folder
    channel: null,
    problem: '',       // why storage is off, '' while it works
    listeners: [],     // called with the paths changed (here or in another tab)
  };

  function tell(text) {
    if (state.problem) return;  // one notice is enough
    state.problem = text;
    if (typeof Module.storageProblem === 'function') Module.storageProblem(text);
    else console.log('Moraplex: ' + text);
  }

  function refused(why) {
    tell('This browser is not keeping the game\'s files (' + why + '). The game plays on, ' +
         'but saved games, stamps and recordings made here are gone once the page is closed or ' +
         'reloaded: download the ones you want to keep from the list of your files.');
  }

  function under(path) {
    return path === state.root || path.startsWith(state.root + '/');
  }

  function announce(paths) {
    for (const l of state.listeners) {
      try { l(paths); } catch (e) { console.log(e); }
    }
  }

  // --- Marking what the game changed ------------------------------------------
  function mark(path, tree) {
    if (!state.db || state.applying || typeof path !== 'string') return;
    path = PATH_FS.resolve(path);
    if (!under(path)) return;
    state.dirty.set(path, (state.dirty.get(path) || false) || !!tree);
    if (!state.scheduled) {
      state.scheduled = true;
      // After the game's call has returned: a write through a temporary
      // file and a rename is then stored once, under its final name.
      Promise.resolve().then(flush);
    }
  }

  function hook(name, after) {
    const original = FS[name];
    FS[name] = function () {
      const result = original.apply(FS, arguments);
      try { after.apply(null, arguments); } catch (e) { console.log(e); }
      return result;
    };
  }

  function installHooks() {
    const O_ACCMODE = 3;
    hook('close', (stream) => { if (stream && stream.path && (stream.flags & O_ACCMODE)) mark(stream.path); });
    // A recording stays open while it runs and is written block by block:
    // each block is stored as it is written, so a closed tab keeps all but
    // the last seconds.
    hook('write', (stream) => { if (stream && stream.path && /\.mprec$/.test(stream.path)) mark(stream.path); });
    hook('mknod', (path) => mark(path));
    hook('symlink', (target, path) => mark(path));
    hook('rename', (from, to) => { mark(from, true); mark(to, true); });
    hook('unlink', (path) => mark(path));
    hook('rmdir', (path) => mark(path));
    hook('truncate', (path) => mark(typeof path === 'string' ? path : FS.getPath(path)));
    hook('chmod', (path) => { if (typeof path === 'string') mark(path); });
  }

  // --- Writing -----------------------------------------------------------------
  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function transaction(mode, work) {
    return new Promise((resolve, reject) => {
      let tx;
      try {
        tx = state.db.transaction([STORE], mode);
      } catch (e) {
        reject(e);
        return;
      }
      let result;
      tx.oncomplete = () => resolve(result);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('the write was abandoned'));
      try {
        result = work(tx.objectStore(STORE));
        // Committed now rather than when the page next idles.
        if (mode === 'readwrite' && tx.commit) tx.commit();
      } catch (e) {
        try { tx.abort(); } catch (ignored) { /* already over */ }
        reject(e);
      }
    });
  }

  // The record of one entry of the folder, null when it is gone.
  function recordOf(path) {
    let st;
    try {
      st = FS.lstat(path);
    } catch (e) {
      return null;
    }
    const kind = st.mode & S_IFMT;
    const record = { timestamp: new Date(), mode: st.mode };
    if (kind === S_IFLNK) record.link = FS.readlink(path);
    else if (kind !== S_IFDIR) record.contents = FS.readFile(path);
    return record;
  }

  function childrenRange(path) {
    return IDBKeyRange.bound(path + '/', path + '/\uffff');
  }

  function storeOne(path) {
    const record = recordOf(path);
    return transaction('readwrite', (store) => {
      if (record) {
        store.put(record, path);
      } else {
        store.delete(path);
        store.delete(childrenRange(path));
      }
    });
  }

  function walk(path, out) {
    out.push(path);
    let st;
    try { st = FS.lstat(path); } catch (e) { return; }
    if ((st.mode & S_IFMT) !== S_IFDIR) return;
    for (const name of FS.readdir(path)) {
      if (name !== '.' && name !== '..') walk(path + '/' + name, out);
    }
  }

  function flush() {
    state.scheduled = false;
    if (!state.db || state.dirty.size === 0) return state.flushing || Promise.resolve();
    const batch = state.dirty;
    state.dirty = new Map();
    const paths = [];
    // A renamed folder: everything under its new name, and its old name gone
    // with everything under it (storeOne of a missing path).
    // (No destructuring here: emscripten's JS optimizer garbles it.)
    batch.forEach((tree, path) => {
      if (tree) walk(path, paths);
      else paths.push(path);
    });
    const before = state.flushing || Promise.resolve();
    const run = before.then(() => Promise.all(paths.map((p) => storeOne(p).then(() => p, (e) => {
      console.log('Moraplex: ' + p + ' could not be kept: ' + e);
      refused(e && e.name === 'QuotaExceededError' ? 'the storage the browser allows this page is full'
        : 'writing ' + p.slice(state.root.length + 1) + ' failed: ' + e);
      return null;
    })))).then((done) => {
      const stored = done.filter((p) => p);
      if (state.channel && stored.length) state.channel.postMessage({ paths: stored });
      announce(paths);
    });
    state.flushing = run.then(() => { if (state.flushing === run) state.flushing = null; });
    return run;
  }

  // --- Reading -----------------------------------------------------------------
  function removeTree(path) {
    let st;
    try { st = FS.lstat(path); } catch (e) { return; }
    if ((st.mode & S_IFMT) === S_IFDIR) {
      for (const name of FS.readdir(path)) {
        if (name !== '.' && name !== '..') removeTree(path + '/' + name);
      }
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  // Puts one kept record into the folder (the caller holds `applying`).
  function place(path, record) {
    const kind = record.mode & S_IFMT;
    const parent = path.slice(0, path.lastIndexOf('/'));
    if (parent) FS.mkdirTree(parent);
    let st = null;
    try { st = FS.lstat(path); } catch (e) { /* new */ }
    if (kind === S_IFDIR) {
      if (st && (st.mode & S_IFMT) !== S_IFDIR) removeTree(path);
      if (!st || (st.mode & S_IFMT) !== S_IFDIR) FS.mkdir(path, record.mode & 0o7777);
      return;
    }
    if (st) removeTree(path);
    if (kind === S_IFLNK) {
      FS.symlink(record.link, path);
    } else {
      FS.writeFile(path, record.contents || new Uint8Array(0));
      FS.chmod(path, record.mode & 0o7777);
    }
  }

  function applyRecords(records) {
    ++state.applying;
    try {
      for (const entry of records) {
        try {
          if (entry[1]) place(entry[0], entry[1]);
          else removeTree(entry[0]);
        } catch (e) {
          console.log('Moraplex: ' + entry[0] + ' could not be read from storage: ' + e);
        }
      }
    } finally {
      --state.applying;
    }
  }

  // Another tab changed these paths: take what the database now holds.
  function takeOthers(paths) {
    if (!state.db || !Array.isArray(paths)) return;
    const wanted = paths.filter((p) => typeof p === 'string' && under(p));
    Promise.all(wanted.map((path) => transaction('readonly', (store) => {
      const own = store.get(path);
      const keys = store.getAllKeys(childrenRange(path));
      const values = store.getAll(childrenRange(path));
      return { path, own, keys, values };
    }).then((r) => {
      const records = [[path, r.own.result || null]];
      r.keys.result.forEach((k, i) => records.push([k, r.values.result[i]]));
      return records;
    }))).then((lists) => {
      const records = [].concat.apply([], lists);
      // Folders before what they hold.
      records.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
      applyRecords(records);
      announce(wanted);
    }, (e) => console.log('Moraplex: another tab\'s files could not be read: ' + e));
  }

  // Files other tabs added while this one heard nothing of it (a tab the
  // browser froze in the background): whatever the database holds that the
  // folder lacks. Called when the page shows again and when the page lists
  // the files.
  function reconcile() {
    if (!state.db) return;
    transaction('readonly', (store) => ({ keys: store.getAllKeys() })).then((r) => {
      const missing = r.keys.result.filter((k) => {
        if (typeof k !== 'string' || !under(k) || k === state.root || state.dirty.has(k)) return false;
        try { FS.lstat(k); return false; } catch (e) { return true; }
      });
      if (missing.length) takeOthers(missing);
    }, (e) => console.log('Moraplex: the kept files could not be listed: ' + e));
  }

  function loadAll() {
    return transaction('readonly', (store) => {
      const keys = store.getAllKeys();
      const values = store.getAll();
      return { keys, values };
    }).then((r) => {
      const records = r.keys.result.map((k, i) => [k, r.values.result[i]])
        .filter((entry) => typeof entry[0] === 'string' && under(entry[0]) && entry[0] !== state.root);
      records.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
      applyRecords(records);
    });
  }

  function openDatabase(name) {
    return new Promise((resolve, reject) => {
      let r;
      try {
        if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('IndexedDB is not available');
        r = indexedDB.open(name, VERSION);
      } catch (e) {
        reject(e);
        return;
      }
      r.onupgradeneeded = () => {
        const db = r.result;
        const store = db.objectStoreNames.contains(STORE) ? r.transaction.objectStore(STORE)
          : db.createObjectStore(STORE);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error || new Error('the database could not be opened'));
      r.onblocked = () => reject(new Error('another copy of the game holds an older database open'));
    });
  }

  // start(root, ready): reads the kept files into root, hooks the file
  // system, then calls ready() (storage or not). Tabs that start together
  // take turns (Web Locks), so that the first start's copy of the world is
  // stored before the next tab reads it.
  function start(root, ready) {
    state.root = root.replace(/\/+$/, '');
    FS.mkdirTree(state.root);
    const begin = () => openDatabase(state.root).then((db) => {
      state.db = db;
      db.onversionchange = () => { db.close(); state.db = null; refused('a newer copy of the game took over the storage'); };
      return loadAll();
    }).catch((e) => {
      state.db = null;
      refused(e && e.name === 'SecurityError' ? 'storage is blocked for this page, as in a private window'
        : e && e.message ? e.message : String(e));
    }).then(() => {
      installHooks();
      if (state.db && typeof BroadcastChannel === 'function') {
        state.channel = new BroadcastChannel(CHANNEL);
        state.channel.onmessage = (m) => takeOthers(m.data && m.data.paths);
      }
      if (state.db && typeof document !== 'undefined') {
        document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') reconcile(); });
      }
      ready();
      return flush();
    });
    if (typeof navigator !== 'undefined' && navigator.locks && navigator.locks.request) {
      navigator.locks.request('moraplex-start', begin).catch((e) => console.log(e));
    } else {
      begin();
    }
  }

  return {
    start: start,
    flush: flush,
    reconcile: reconcile,
    // Called with the paths that changed, here or in another tab.
    onChange: (listener) => state.listeners.push(listener),
    // True while changes are still on their way to the database.
    busy: () => state.scheduled || state.dirty.size > 0 || !!state.flushing,
    problem: () => state.problem,
    root: () => state.root,
  };
})();
Module.storage = MoraplexStorage;

// SPDX-License-Identifier: GPL-3.0-or-later
// Before the program starts: the play folder is the browser's own storage
// (IndexedDB), loaded whole so that the program reads it like a disk. The
// program seeds it with the data files and stores it again after every
// rewrite. Linked into the program with --pre-js.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/play');
  FS.mount(IDBFS, {}, '/play');
  addRunDependency('play-folder');
  FS.syncfs(true, function (error) {
    if (error) {
      // A browser that keeps nothing for this page (a private window, a
      // page opened from a file) still plays; only the hall of fame and the
      // settings last no longer than the visit.
      showNote('storage-note');
      console.warn('korvelin: this browser keeps no storage for the page', error);
    } else {
      keepStorage();
    }
    removeRunDependency('play-folder');
  });
});

// A note takes room from the picture, which is laid out again. A note that
// may stay true for good (once: the storage that may be cleared) is shown
// on one visit only.
function showNote(id, once) {
  var note = document.getElementById(id);
  if (!note) return;
  if (once) {
    try {
      if (localStorage.getItem('korvelin-note-' + id)) return;
      localStorage.setItem('korvelin-note-' + id, '1');
    } catch (error) {}
  }
  note.style.display = 'block';
  note.addEventListener('click', function () {
    note.style.display = 'none';
    window.dispatchEvent(new Event('resize'));
  });
  window.dispatchEvent(new Event('resize'));
}

// Storage the browser may evict when it runs short of space would take the
// hall of fame with it: ask for it to be kept, and say so when it is not.
function keepStorage() {
  var storage = navigator.storage;
  if (!storage || !storage.persist) return showNote('storage-kept', true);
  storage.persisted()
    .then(function (kept) { return kept || storage.persist(); })
    .then(function (kept) {
      Module['korvelinStorageKept'] = kept;
      if (!kept) showNote('storage-kept', true);
    }, function () { showNote('storage-kept', true); });
}

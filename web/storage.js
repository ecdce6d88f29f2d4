// Before the program starts: the play folder is the browser's own storage
// (IndexedDB), loaded whole so that the program reads it like a disk. The
// program seeds it with the data files it lacks and stores it again after
// every rewrite. Linked into the program with --pre-js.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/play');
  FS.mount(IDBFS, {}, '/play');
  addRunDependency('play-folder');
  FS.syncfs(true, function (error) {
    if (error) {
      // A browser that keeps nothing for this page (a private window, a
      // page opened from a file) still plays; only the hall of fame and the
      // settings last no longer than the visit.
      var note = document.getElementById('storage-note');
      if (note) note.style.display = 'block';
      console.warn('korvelin: this browser keeps no storage for the page', error);
    }
    removeRunDependency('play-folder');
  });
});

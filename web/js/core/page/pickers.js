// The page's own ways of opening a case: the web view's file chooser (files, or a folder
// with everything below it) and files or folders dropped onto the page. Whatever is
// chosen goes straight to the case opener.
//
// Functions take the page object `viewer`: viewer.doc, viewer.win, viewer.openCase(files),
// viewer.say(title, text, button).
(function (core) {
  'use strict';

  const DROP_FAILED = 'Could not read what was dropped';

  function hasType(dt, type) {
    return !!dt && !!dt.types && Array.prototype.indexOf.call(dt.types, type) >= 0;
  }

  function fileOfEntry(entry) {
    return new Promise((resolve, reject) => entry.file(resolve, reject));
  }

  // One call of a directory reader: a batch of entries, empty once the folder is exhausted.
  function readBatch(reader) {
    return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
  }

  /** Promise of the dropped files: the items' own files first, then every file below dropped folders (breadth-first). */
  async function filesFromDrop(dt) {
    const files = [];
    const queue = [];
    const items = dt.items ? Array.from(dt.items) : [];
    for (const item of items) {
      const entry = typeof item.webkitGetAsEntry === 'function' ? item.webkitGetAsEntry() : null;
      if (entry) {
        queue.push(entry);
        continue;
      }
      const file = typeof item.getAsFile === 'function' ? item.getAsFile() : null;
      if (file) files.push(file);
    }
    if (!items.length && dt.files) files.push(...Array.from(dt.files));
    const found = [];
    while (queue.length) {
      const entry = queue.shift();
      if (entry.isFile) {
        found.push(await fileOfEntry(entry));
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await readBatch(reader);
          if (!batch.length) break;
          queue.push(...batch);
        }
      }
    }
    return files.concat(found);
  }

  // The desktop program's channel to its host, when the page runs there.
  function hostChannel(viewer) {
    try {
      const desktop = viewer.win.OrvelDesktop;
      return desktop && desktop.native ? desktop.native : null;
    } catch (e) {
      return null;
    }
  }

  /**
   * Opens the folder picker (dir true) or the file picker, cleared so the same choice reports again.
   * In the desktop program the web view's own chooser offers files only, never a folder: there the
   * host's Open Folder dialog picks the folder and hands every file below it to this page.
   */
  function openPicker(viewer, dir) {
    const host = dir ? hostChannel(viewer) : null;
    if (host) {
      host.postMessage({ cmd: 'openFolder' }).catch(() => {});
      return;
    }
    const input = viewer.doc.getElementById(dir ? 'fDir' : 'fZip');
    if (!input) return;
    input.value = '';
    input.click();
  }

  /** A counter of drag enters and leaves that says when the drop overlay shows. */
  function dragCounter() {
    let depth = 0;
    return {
      enter() { depth++; return true; },
      leave() {
        depth--;
        if (depth <= 0) depth = 0;
        return depth > 0;
      },
      reset() { depth = 0; },
    };
  }

  /** Wires the two file inputs, their buttons and the page's drag and drop. */
  function wirePickers(viewer) {
    const doc = viewer.doc;
    const body = doc.body;
    for (const id of ['fZip', 'fDir']) {
      const input = doc.getElementById(id);
      input.addEventListener('change', () => {
        const files = Array.from(input.files || []);
        if (files.length) viewer.openCase(files);
      });
    }
    doc.getElementById('bOpen').addEventListener('click', () => openPicker(viewer, false));
    doc.getElementById('dZip').addEventListener('click', () => openPicker(viewer, false));
    doc.getElementById('dDir').addEventListener('click', () => openPicker(viewer, true));

    const counter = dragCounter();
    const win = viewer.win;
    win.addEventListener('dragenter', (ev) => {
      if (hasType(ev.dataTransfer, core.SERIES_TYPE)) return;
      ev.preventDefault();
      counter.enter();
      body.classList.add('dragging');
    });
    win.addEventListener('dragleave', () => {
      if (!counter.leave()) body.classList.remove('dragging');
    });
    win.addEventListener('dragover', (ev) => {
      ev.preventDefault();
      if (ev.dataTransfer) ev.dataTransfer.dropEffect = 'copy';
    });
    win.addEventListener('drop', async (ev) => {
      ev.preventDefault();
      counter.reset();
      body.classList.remove('dragging');
      const dt = ev.dataTransfer;
      if (!dt || hasType(dt, core.SERIES_TYPE)) return;
      let files;
      try {
        files = await filesFromDrop(dt);
      } catch (err) {
        viewer.say(DROP_FAILED, (err && err.message) || String(err), core.openAnotherButton(viewer));
        return;
      }
      viewer.openCase(files);
    });
  }

  Object.assign(core, { filesFromDrop, openPicker, dragCounter, wirePickers });
})(globalThis.PexaCore ??= {});

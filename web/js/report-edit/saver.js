// Dirty state, autosave and saving. Saves are chained so they never overlap:
// a second save waits for the first and then runs against the page as it is
// then. The page stays dirty when it changed while a save was running.
//
// Autosave waits for a pause in the typing, but never longer than
// AUTOSAVE_LONGEST_MS after the first unsaved edit: someone who types or
// dictates without a pause would otherwise have nothing stored until they
// stop, and lose all of it when the program is killed.
(function (Orvel) {
  'use strict';

  const AUTOSAVE_MS = 2500;
  const AUTOSAVE_LONGEST_MS = 10000;
  const UNSAVED = 'Unsaved changes';
  const SAVING = 'Saving…';
  const SAVED = 'Saved';
  const NOT_SAVED = 'Not saved – ';
  const COULD_NOT_SAVE = 'Could not save: ';

  function two(n) { return String(n).padStart(2, '0'); }

  function errorText(e) {
    return (e && (e.message || e.name)) || String(e);
  }

  // `store(html)` stores the document and rejects with an error whose message
  // is shown; `html()` gives the cleaned document; `show(text, cls)` writes
  // the status line; `alert(text)` tells the user of a failed explicit save;
  // `failed(error, quiet)` hears of every failure first, and answers true
  // when it has told the user itself (no alert then).
  function createSaver({ store, html, show, alert, failed = () => false, delay = AUTOSAVE_MS, longest = AUTOSAVE_LONGEST_MS,
    now = () => new Date() }) {
    let dirty = false;
    let gen = 0;
    let timer = null;
    let deadline = null;  // the longest wait, counted from the first edit since the last save began
    let retired = false;
    let chain = Promise.resolve(true);

    function stopTimer() {
      if (timer !== null) clearTimeout(timer);
      if (deadline !== null) clearTimeout(deadline);
      timer = null;
      deadline = null;
    }

    function autosave() { save(true); }

    function changed() {
      if (retired) return;
      gen++;
      if (!dirty) {
        dirty = true;
        show(UNSAVED, 'dirty');
      }
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(autosave, delay);
      if (deadline === null) deadline = setTimeout(autosave, longest);
    }

    async function once(quiet) {
      if (retired || !dirty) {
        if (!quiet && !retired) show(SAVED, '');
        return true;
      }
      const startGen = gen;
      if (!quiet) show(SAVING, '');
      try {
        await store(html());
      } catch (e) {
        const message = errorText(e);
        show(NOT_SAVED + message, 'err');
        const told = failed(e, quiet) === true;
        if (!quiet && !told) alert(COULD_NOT_SAVE + message);
        return false;
      }
      if (gen === startGen && !retired) {
        dirty = false;
        const t = now();
        show(SAVED + ' ' + two(t.getHours()) + ':' + two(t.getMinutes()), '');
      }
      return true;
    }

    // Appends one save to the chain; resolves true when everything was
    // stored, false when the store refused.
    function save(quiet) {
      stopTimer();
      const run = chain.then(() => once(!!quiet));
      chain = run.catch(() => false);
      return run;
    }

    return {
      changed,
      save,
      // The record is being deleted or reset: nothing is written any more,
      // not even by a timer or the unload save that is already queued.
      // Yields a function that takes this back when the deletion failed.
      retire() {
        const wasDirty = dirty;
        retired = true;
        dirty = false;
        stopTimer();
        return () => {
          retired = false;
          if (wasDirty) changed();
        };
      },
      get dirty() { return dirty; },
      get gen() { return gen; },
      get retired() { return retired; },
    };
  }

  Orvel.editSaver = { createSaver, AUTOSAVE_MS, AUTOSAVE_LONGEST_MS };
})(globalThis.Orvel ??= {});

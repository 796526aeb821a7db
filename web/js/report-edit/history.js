// The editor's own undo history. The web view's history cannot be used: the
// editor changes the document tree directly (sizes, tables, pictures), which
// the web view does not record. A snapshot is the whole content and the
// selection; typing is grouped so that one burst of keys is one step.
(function (Orvel) {
  'use strict';

  // A run of the same kind of change ("type", "del") with pauses shorter
  // than this is one step.
  const BURST_MS = 1500;
  // Pictures are stored inline as data addresses, so a few snapshots can be
  // large: the history is bounded in steps and in characters, keeping at
  // least one step.
  const MAX_STEPS = 300;
  const MAX_CHARS = 20000000;

  // History over snapshots { html, sel }. `take()` gives the present
  // snapshot; `now()` the time in ms.
  function createHistory({ take, now = () => Date.now(), maxSteps = MAX_STEPS, maxChars = MAX_CHARS }) {
    const undo = [];
    const redo = [];
    let lastTime = -Infinity;
    let lastKind = '';
    let undoChars = 0;

    function push(stack, snap) {
      stack.push(snap);
      if (stack === undo) undoChars += snap.html.length;
    }

    function pop(stack) {
      const snap = stack.pop();
      if (snap && stack === undo) undoChars -= snap.html.length;
      return snap;
    }

    // Records the present as an undo step before a change of `kind`.
    function record(kind) {
      const t = now();
      const k = kind || '';
      if (k && k === lastKind && t - lastTime < BURST_MS) {
        lastTime = t;
        return false;
      }
      const snap = take();
      lastTime = t;
      lastKind = k;
      if (undo.length && undo[undo.length - 1].html === snap.html) return false;
      push(undo, snap);
      while (undo.length > 1 && (undo.length > maxSteps || undoChars > maxChars)) {
        undoChars -= undo.shift().html.length;
      }
      redo.length = 0;
      return true;
    }

    // Moves one step back (-1) or forward (+1): yields the snapshot to show,
    // or null when there is none.
    function step(direction) {
      const from = direction < 0 ? undo : redo;
      const to = direction < 0 ? redo : undo;
      const present = take();
      let target = null;
      while (from.length) {
        const snap = pop(from);
        if (snap.html !== present.html) { target = snap; break; }
      }
      if (!target) return null;
      push(to, present);
      lastKind = '';
      return target;
    }

    return {
      record,
      undo: () => step(-1),
      redo: () => step(+1),
      // The next typing starts a new step.
      breakBurst() { lastKind = ''; },
      get canUndo() { return undo.length > 0; },
      get canRedo() { return redo.length > 0; },
      get size() { return { steps: undo.length, chars: undoChars }; },
    };
  }

  Orvel.editHistory = { createHistory, BURST_MS, MAX_STEPS, MAX_CHARS };
})(globalThis.Orvel ??= {});

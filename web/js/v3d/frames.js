// The shared state of the 3D view (its settings, the built window, the current opening
// and the scissors), the message line, and drawing: one frame per animation frame,
// fast while the user is turning, zooming or panning and at full quality 180 ms after.
(function (lib) {
  'use strict';

  const FAST_MS = 180;

  const V = lib.view = { set: lib.initialSettings(), win: null, cur: null, scissors: null };
  let fastTimer = 0;
  let frameAsked = false;
  let frameFast = false;

  function say(text) {
    if (V.win) V.win.msg.textContent = text || '';
  }

  function render(fast) {
    if (!V.win || !V.cur || !V.cur.ready || V.win.renderer.lost) return;
    const r = V.win.renderer.render({ vol: V.cur.vol, m: V.cur.m, lo: V.cur.lo, hi: V.cur.hi, set: V.set, preset: V.cur.preset, fast });
    const letters = lib.edgeLetters(V.set.R);
    for (const edge of ['left', 'right', 'top', 'bottom']) V.win.ori[edge].textContent = letters[edge];
    return r;
  }

  /** Asks for one frame at the next animation frame; interactive frames are fast until 180 ms after the last. */
  function draw(interactive) {
    if (interactive) {
      frameFast = true;
      clearTimeout(fastTimer);
      fastTimer = setTimeout(() => { frameFast = false; draw(false); }, FAST_MS);
    }
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(() => { frameAsked = false; render(frameFast); });
  }

  function resetView(letter = 'A') {
    V.set.R = lib.viewRows(letter);
    V.set.zoom = 1;
    V.set.pan = [0, 0];
    markView(letter);
    draw(false);
  }

  function markView(letter) {
    if (!V.win) return;
    for (const [key, b] of Object.entries(V.win.viewButtons)) b.classList.toggle('on', key === letter);
  }

  function refreshCutButtons() {
    const any = !!(V.cur && V.cur.ready && V.cur.ops.length);
    V.win.undo.disabled = !any;
    V.win.restore.disabled = !any;
  }

  /** Ends the fast frames (3D closed). */
  function stopFast() {
    clearTimeout(fastTimer);
    frameFast = false;
  }

  Object.assign(V, { say, render, draw, resetView, markView, refreshCutButtons, stopFast });
})((globalThis.Orvel3D ??= {}).lib ??= {});

// The cuts of the current opening, in the order the user made them: each new cut and
// each undo is queued behind all earlier cut work of the page, so cuts never overlap a
// rebuild; work whose opening is no longer current is dropped. Undo rebuilds the mask
// from the remaining cuts, each with the projection it was drawn in.
(function (lib) {
  'use strict';

  const V = lib.view;

  const CUT_DRAW_MS = 20; // lets the message show before the work starts

  let cutQueue = Promise.resolve();
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function queueCut(work) {
    cutQueue = cutQueue.then(work).catch((err) => console.warn('[viewer] 3D cut', err));
    return cutQueue;
  }

  async function applyOp(st, op, alive) {
    if (op.type === 'table') {
      if (!op.body) op.body = lib.bodyMask(st.vol);
      return lib.applyTable(st.mask, st.m, st.f, op.body, alive);
    }
    return lib.applyPoly(st.mask, st.m, op, alive);
  }

  function sendMask(st) {
    V.win.renderer.uploadMask(st.mask, st.m);
    V.refreshCutButtons();
    V.draw(false);
  }

  /** Queues a cut behind all earlier cut work; dropped when its opening is no longer current. */
  function addCut(op) {
    const st = V.cur;
    if (!st || !st.ready) return Promise.resolve();
    return queueCut(async () => {
      const alive = () => V.cur === st;
      if (!alive()) return;
      V.say(op.type === 'table' ? 'Removing the table…' : 'Cutting…');
      await wait(CUT_DRAW_MS);
      if (!alive()) return;
      st.ops.push(op);
      if (!(await applyOp(st, op, alive)) || !alive()) return;
      sendMask(st);
      V.say('');
    });
  }

  function rebuild() {
    const st = V.cur;
    if (!st || !st.ready) return Promise.resolve();
    return queueCut(async () => {
      const alive = () => V.cur === st;
      if (!alive()) return;
      if (st.ops.length) V.say('Undoing…');
      st.mask.fill(255);
      for (const op of st.ops) if (!(await applyOp(st, op, alive)) || !alive()) return;
      sendMask(st);
      V.say('');
    });
  }

  function undoCut() {
    if (!V.cur || !V.cur.ready || !V.cur.ops.length) return Promise.resolve();
    V.cur.ops.pop();
    return rebuild();
  }

  function restoreAll() {
    if (!V.cur || !V.cur.ready || !V.cur.ops.length) return Promise.resolve();
    V.cur.ops.length = 0;
    return rebuild();
  }

  Object.assign(V, { addCut, undoCut, restoreAll, queue: () => cutQueue });
})((globalThis.Orvel3D ??= {}).lib ??= {});

'use strict';
// ViewSpec records in Node: taking a window's view as data, turning it back into an
// off-screen window at another size, drawing it with the film options, and waiting for a
// series to load (polling, reloading what was let go, the time-out, and two waits that do
// not fit the memory budget together).
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCore, makeVol, makeViewer, windowOn } = require('../window-stub');
const { viewerStub, barePlan: bare } = require('../viewer-stub');

const core = loadCore();

function windowFor(o = {}) {
  const vol = makeVol(core, { n: [256, 256, 5], sp: [1, 1, 2], unit: 'HU', ...o });
  const viewer = makeViewer(core, [vol]);
  Object.assign(viewer.S, { sel: null, pend: null, overlays: true, mode: 'grid', lines: true, mark: null, hover: null });
  viewer.hooks.draw = [];
  viewer.mprVps = () => [];
  viewer.activeVp = () => viewer.shown[0] || null;
  viewer.redrawSoon = () => {};
  viewer.drawWindow = (vp) => core.drawWindow(viewer, vp);
  const vp = windowOn(core, viewer, vol);
  return { vol, viewer, vp };
}

test('a spec holds copies of the view, with the pan in mm', () => {
  const { viewer, vp } = windowFor();
  vp.zoom = 1; // a 256 mm extent in a 512 px pane: 2 px per mm
  vp.pan = [100, -30];
  vp.ww = 350; vp.wc = 45; vp.inv = true;
  vp.slab = new core.Slab('mip', 10);
  vp.cmap = new Uint8Array(768);
  vp.cmapName = 'hot';
  vp.fuse = { si: 3, alpha: 0.5 };
  core.setIdx(viewer, vp, 1, true);
  const spec = core.snapSpec(vp);
  assert.deepEqual(spec.panMm, [50, -15]);
  assert.deepEqual([spec.si, spec.zoom, spec.ww, spec.wc, spec.inv, spec.idx, spec.count, spec.cmapName], [0, 1, 350, 45, true, 1, 5, 'hot']);
  assert.equal(spec.cmap, vp.cmap, 'the colour ramp itself is shared');
  const cur = spec.cur.slice();
  vp.plane.U[0] = 9; vp.cur[0] = 9; vp.slab.mm = 99; vp.fuse.alpha = 1;
  assert.deepEqual([spec.plane.U[0], spec.cur, spec.slab.mm, spec.fuse.alpha], [1, cur, 10, 0.5], 'later changes of the window leave it alone');
  assert.equal(core.snapSpec(new core.Viewport()), null, 'a window without a volume has no spec');
});

test('an off-screen window takes a ViewSpec at any size and scale', () => {
  const { viewer, vp } = windowFor();
  vp.pan = [100, 0];
  core.setIdx(viewer, vp, 3, true);
  const spec = core.snapSpec(vp);
  const cases = [
    ['900 x 900 with the default text size', [900, 900], 900 / 420, 420],
    ['100 x 100 stops at the minimum scale', [100, 100], 0.25, 400],
    ['the default size', [], 512 / 420, 420],
    ['a wide canvas scales by its shorter side', [1200, 600, { text: 300 }], 2, 600],
  ];
  for (const [name, args, scale, logicalW] of cases) {
    const off = core.specVp(viewer, spec, ...args);
    assert.ok(Math.abs(off.pane.dpr - scale) < 1e-12 && Math.abs(off.pane.W - logicalW) < 1e-9, name);
    assert.deepEqual([off.film, off.wlSet, off.si, core.sliceIdx(off), off.plane.ver], [true, true, 0, 3, 1], name);
    assert.notEqual(off.plane.U, spec.plane.U, 'the window works on its own vectors');
  }
  const big = core.specVp(viewer, spec, 1024, 1024, { text: 1024 });
  assert.equal(core.geom(big).ppm, 4);
  assert.deepEqual(big.pan, [200, 0], '50 mm of pan at 4 px per mm');

  const moved = { ...spec, idx: 0, count: 4 };
  assert.equal(core.sliceIdx(core.specVp(viewer, moved)), 3, 'at another slice count the cursor decides the slice');
  assert.equal(core.sliceIdx(core.specVp(viewer, { ...spec, idx: 0 })), 0);
  assert.equal(core.specVp(viewer, { ...spec, si: 5 }), null, 'no volume, no window');
  assert.equal(core.renderSpec(viewer, { ...spec, si: 5 }), null);
});

test('a rendered spec runs the paint and draw hooks with the film options and leaves out interactive marks', () => {
  const { viewer, vp, vol } = windowFor({ fill: (i, j) => i });
  const c = vol.center;
  core.makeMeasurement(viewer, vp, 'length', [c, [c[0] + 20, c[1], c[2]]]);
  core.makeMeasurement(viewer, vp, 'text', [c], 'Lesion');
  viewer.S.hover = { vp, P: c, val: 0 };
  const painted = [];
  const drawn = [];
  viewer.hooks.paint.push((w, bm) => painted.push([w.film, bm.w]));
  viewer.hooks.draw.push((ctx, w, g, opts) => drawn.push(opts));
  const texts = (opt) => {
    const canvas = core.renderSpec(viewer, core.snapSpec(vp), 840, 840, opt);
    return { canvas, said: canvas.calls.filter((k) => k.op === 'fillText').map((k) => k.args[0]) };
  };
  const opt = { text: 420, label: true };
  const full = texts(opt);
  assert.deepEqual([full.canvas.width, full.canvas.height], [840, 840]);
  assert.deepEqual(painted.pop(), [true, 256]);
  assert.equal(drawn.pop(), opt, 'the draw hooks get the film options');
  assert.ok(full.canvas.calls.some((k) => k.op === 'setTransform' && k.args[0] === 2), 'drawn at two device pixels per CSS pixel');
  assert.ok(full.said.includes('20.0 mm') && full.said.includes('Lesion') && full.said.includes('Im 3/5'), full.said.join('|'));
  assert.ok(!full.said.some((s) => /^Zoom|^Loading|^x\d/.test(s)), 'no zoom, loading or hover texts off screen');
  const noInfo = texts({ info: false }).said;
  assert.deepEqual(noInfo, ['Lesion'], 'info false keeps the image and annotations only');
  const noAnn = texts({ ann: false }).said;
  assert.ok(!noAnn.includes('Lesion') && !noAnn.includes('20.0 mm') && noAnn.includes('Im 3/5'));
});

// ---- Waiting for a series ----


// A plan whose first slice is read only when its gate opens; `close(message)` fails that
// read. With one slice the load then fails; with more the volume is done with a note.
function gated(dims) {
  const plan = bare(dims, { chunks: [{ z: 0, n: 1 }] });
  const gate = {};
  gate.reads = 0;
  gate.close = (message) => gate.fail(new Error(message));
  const ent = {
    name: 'slow.dcm', size: 4096,
    read() {
      gate.reads++;
      return new Promise((resolve, reject) => { gate.fail = reject; });
    },
  };
  plan.src = [{ file: { id: 1, ent, T: { frames: 1 } }, frame: 0 }];
  plan.gate = gate;
  return plan;
}

function viewerWith(plans, budget) {
  const viewer = viewerStub(core, { budget });
  viewer.casePlans = new core.CasePlans(plans);
  return viewer;
}

const quietly = async (fn) => {
  const warn = console.warn;
  console.warn = () => {};
  try { return await fn(); } finally { console.warn = warn; }
};

test('seriesReady resolves with the loaded volume and loads again a volume that was let go', async () => {
  const viewer = viewerWith([bare([4, 4, 2]), bare([4, 4, 2])]);
  const vol = await core.seriesReady(viewer, 1);
  assert.equal(vol.done, true);
  assert.equal(viewer.vols.get(1), vol);
  assert.equal(await core.seriesReady(viewer, 1), vol, 'a loaded volume answers at once');
  vol.ctl.abort();
  viewer.vols.delete(1);
  const again = await core.seriesReady(viewer, 1);
  assert.notEqual(again, vol);
  assert.equal(again.done, true);
  assert.equal(viewer.vols.get(1), again);
});

test('seriesReady rejects with the load error, when the case closes, and after 180 s', async (t) => {
  const failing = gated([4, 4, 1]);
  const viewer = viewerWith([failing, gated([4, 4, 1])]);
  await quietly(async () => {
    const pending = core.seriesReady(viewer, 0);
    await new Promise((r) => setTimeout(r, 5));
    failing.gate.close('slow.dcm is incomplete');
    await assert.rejects(pending, { message: 'slow.dcm is incomplete' });
  });

  const closing = core.seriesReady(viewer, 1);
  viewer.S.seq++;
  await assert.rejects(closing, { message: 'The case was closed.' });

  t.mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  const slow = viewerWith([gated([4, 4, 1])]);
  let outcome = null;
  core.seriesReady(slow, 0).catch((err) => { outcome = err.message; });
  t.mock.timers.tick(179940);
  await Promise.resolve();
  assert.equal(outcome, null, 'still waiting just before 180 s');
  t.mock.timers.tick(60);
  await new Promise((r) => setImmediate(r));
  assert.equal(outcome, 'The series took too long to load.');
});

test('two waits that do not fit the budget together: the later fails at once and the earlier keeps its volume', async () => {
  // Each hidden series takes 600 of the 1000 bytes allowed.
  const a = gated([10, 10, 3]);
  const b = gated([10, 10, 3]);
  const viewer = viewerWith([a, b], 1000);
  await quietly(async () => {
    const first = core.seriesReady(viewer, 0);
    const volA = viewer.vols.get(0);
    await assert.rejects(core.seriesReady(viewer, 1), { message: 'Not enough memory for this series.' });
    assert.equal(viewer.vols.has(1), false, 'the later series was not loaded');
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(viewer.vols.get(0), volA, 'the earlier wait kept its volume through its polls');
    assert.equal(volA.ctl.signal.aborted, false);
    assert.equal(a.gate.reads, 1, 'and never had to load it again');
    a.gate.close('one slice unreadable');
    assert.equal(await first, volA, 'the earlier wait resolves with its volume');

    // With no wait holding it, the earlier volume is let go for the next series as usual.
    const second = core.seriesReady(viewer, 1);
    assert.equal(volA.ctl.signal.aborted, true);
    b.gate.close('one slice unreadable');
    assert.equal((await second).si, 1);
  });
});

test('a wait loads its series beside another wait when both fit', async () => {
  const viewer = viewerWith([bare([10, 10, 2]), bare([10, 10, 2]), bare([10, 10, 2])], 1000);
  viewer.vols.set(2, core.makeVolume(viewer, 2)); // a hidden volume nobody waits for
  viewer.vols.get(2).used = 1e12; // used more recently than anything the waits touch
  const first = core.seriesReady(viewer, 0);
  const volume0 = viewer.vols.get(0);
  const [x, y] = await Promise.all([first, core.seriesReady(viewer, 1)]);
  assert.equal(x, volume0, 'the first wait never lost its volume to the second');
  assert.deepEqual([y.si, viewer.vols.has(0), viewer.vols.has(1)], [1, true, true]);
  assert.equal(viewer.vols.has(2), false, 'the hidden volume made room');
});

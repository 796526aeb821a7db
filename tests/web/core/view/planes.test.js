'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCore, makeVol, makeViewer, windowOn, rotatePlane, IDENTITY } = require('../window-stub');

const core = loadCore();

const close = (a, b, eps = 1e-9) => a.every((x, i) => Math.abs(x - b[i]) < eps);
const vec = (v) => v.map((x) => (Object.is(x, -0) ? 0 : Math.round(x * 1e6) / 1e6));
const planeAxes = (p) => [p.name, vec(p.U), vec(p.V), vec(p.N), p.acq];

const CORONAL_ACQ = [[1, 0, 0], [0, 0, -1], [0, 1, 0]];
const SAGITTAL_ACQ = [[0, 1, 0], [0, 0, -1], [-1, 0, 0]];
// An axial acquisition stored feet-first and flipped left-right: rows run to the patient's right.
const FLIPPED_AXIAL = [[-1, 0, 0], [0, 1, 0], [0, 0, -1]];

test('standard planes follow the volume axes closest to the patient axes', () => {
  const cases = [
    ['axial acquisition', IDENTITY, [
      ['Axial', [1, 0, 0], [0, 1, 0], [0, 0, -1], true],
      ['Coronal', [1, 0, 0], [0, 0, -1], [0, 1, 0], false],
      ['Sagittal', [0, 1, 0], [0, 0, -1], [1, 0, 0], false]]],
    ['coronal acquisition', CORONAL_ACQ, [
      ['Coronal', [1, 0, 0], [0, 0, -1], [0, 1, 0], true],
      ['Axial', [1, 0, 0], [0, 1, 0], [0, 0, -1], false],
      ['Sagittal', [0, 1, 0], [0, 0, -1], [1, 0, 0], false]]],
    ['sagittal acquisition', SAGITTAL_ACQ, [
      ['Sagittal', [0, 1, 0], [0, 0, -1], [1, 0, 0], true],
      ['Axial', [1, 0, 0], [0, 1, 0], [0, 0, -1], false],
      ['Coronal', [1, 0, 0], [0, 0, -1], [0, 1, 0], false]]],
    // The acquired plane keeps the stored image (screen right = rows), the standard planes turn to the patient.
    ['flipped axial', FLIPPED_AXIAL, [
      ['Axial', [-1, 0, 0], [0, 1, 0], [0, 0, -1], true],
      ['Coronal', [1, 0, 0], [0, 0, -1], [0, 1, 0], false],
      ['Sagittal', [0, 1, 0], [0, 0, -1], [1, 0, 0], false]]],
  ];
  for (const [name, dir, want] of cases) {
    const set = core.planesFor(makeVol(core, { n: [4, 4, 4], dir }));
    assert.deepEqual([set.acq, ...set.std].map(planeAxes), want, name);
  }
});

test('a single image, an unoriented series and an all-levels stack show one plane', () => {
  const one = core.planesFor(makeVol(core, { n: [4, 4, 1] }));
  assert.deepEqual(planeAxes(one.acq), ['Image', [1, 0, 0], [0, 1, 0], [0, 0, 1], true]);
  assert.deepEqual(one.std, []);
  assert.equal(core.planesFor(makeVol(core, { n: [4, 4, 5], oriented: false })).acq.name, 'Image');
  const img = (N) => ({ o: [0, 0, 0], U: [1, 0, 0], V: [0, 1, 0], N });
  const named = (normals) => core.planesFor(makeVol(core, { n: [4, 4, normals.length], oriented: false, stack: normals.map(img) })).acq.name;
  assert.equal(named([[1, 0, 0], [0, 0.3, 0.95], [1, 0, 0]]), 'Axial', 'the middle image decides');
  assert.equal(named([[0, 0.8, 0.6], [0, 0.8, 0.6]]), 'Coronal');
  assert.equal(named([[0.7, 0.7, 0.1]]), 'Coronal', '|y| reaching |x| is coronal');
  assert.equal(named([[0.8, 0.6, 0]]), 'Sagittal');
});

test('a plane along the volume axes walks them; turned by 1 degree it does not', () => {
  const vol = makeVol(core, { n: [5, 4, 3], dir: FLIPPED_AXIAL });
  const set = core.planesFor(vol);
  const walk = (p) => { const w = core.findAxisWalk(vol, p); return w && [w.a, w.sa, w.b, w.sb, w.c, w.sc]; };
  assert.deepEqual(walk(set.acq), [0, 1, 1, 1, 2, 1], 'acquired: the stored image, slices along the stored order');
  assert.deepEqual(walk(set.std[0]), [0, -1, 2, 1, 1, 1], 'coronal of a flipped axial runs both axes backwards');
  assert.deepEqual(walk(set.std[1]), [1, 1, 2, 1, 0, -1]);
  assert.equal(walk(rotatePlane(core, set.acq, [0, 1, 0], 1)), null);
  assert.deepEqual(walk(rotatePlane(core, set.acq, [0, 0, 1], 0.1)), [0, 1, 1, 1, 2, 1], '|cos| above 0.99999 still walks');
  assert.equal(walk(rotatePlane(core, set.acq, [0, 0, 1], 0.3)), null);
});

test('the extent of a walked plane is the voxel grid centred on the volume', () => {
  const viewer = makeViewer(core);
  const vol = makeVol(core, { n: [4, 3, 2], sp: [1, 2, 3] });
  const vp = windowOn(core, viewer, vol);
  const e = vp.ext;
  assert.deepEqual([e.w, e.h, e.su, e.sv, e.umin, e.vmin, e.umax, e.vmax, e.nmin, e.step, e.count],
    [4, 3, 1, 2, -2, -3, 2, 3, -1.5, 3, 2]);
  assert.equal(vp.bm.w, 4);
  assert.equal(vp.bm.vals.length, 12);
  assert.equal(vp.bm.rgb, null);
});

test('an off-axis extent covers the projected corners with about 1024 pixels per side at most', () => {
  const viewer = makeViewer(core);
  const vol = makeVol(core, { n: [2000, 10, 3], sp: [1, 1, 1] });
  const vp = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [0, 0, 1], 1));
  const e = vp.ext;
  const uRange = 1999 * Math.cos(Math.PI / 180) + 9 * Math.sin(Math.PI / 180);
  const b = (uRange + 1) / 1024;
  assert.ok(Math.abs(e.su - b) < 1e-9 && e.sv === e.su);
  assert.equal(e.w, Math.ceil(uRange / b + 1));
  assert.ok(e.w <= 1025);
  assert.equal(e.step, 1);
  assert.equal(e.count, 3, 'N range 2 mm at 1 mm steps');
  assert.ok(Math.abs((e.umin + e.umax) / 2) < 1e-9, 'centred on the volume');
  assert.equal(vp.plane.fast, null);
});

test('the bitmap is reused while its size and colour kind stay; every extent raises the version', () => {
  const viewer = makeViewer(core);
  const vol = makeVol(core, { n: [4, 4, 4] });
  const vp = windowOn(core, viewer, vol);
  const bm = vp.bm;
  const ver = vp.plane.ver;
  vp.sKey = 'old';
  core.computeExtent(vp, viewer.makeCanvas);
  assert.equal(vp.bm, bm);
  assert.equal(vp.plane.ver, ver + 1);
  assert.equal(vp.sKey, '');
  vp.vol = makeVol(core, { n: [4, 4, 4], rgb: () => {} });
  core.computeExtent(vp, viewer.makeCanvas);
  assert.notEqual(vp.bm, bm, 'a colour volume needs colour bytes');
  assert.equal(vp.bm.rgb.length, 48);
});

test('slice stepping moves the shared cursor along the normal, clamps, syncs, redraws and tells the hooks', () => {
  const viewer = makeViewer(core);
  const vol = makeVol(core, { n: [4, 4, 10], sp: [1, 1, 2] });
  const vp = windowOn(core, viewer, vol);
  const shared = vp.cur;
  assert.equal(core.sliceIdx(vp), 5, 'centre depth 0 lies half-way: round(4.5) = 5 counted from the top');
  const seen = [];
  viewer.hooks.moved.push(() => { throw new Error('broken add-on'); }, (w) => seen.push(core.sliceIdx(w)));
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a);
  try {
    core.setIdx(viewer, vp, 0);
    assert.equal(vp.cur, shared, 'the cursor object is kept (MPR windows share it)');
    assert.ok(close(vp.cur, [1.5, 1.5, 18]), 'slice 0 of an axial is the top slice');
    core.step(viewer, vp, 3);
    assert.equal(core.sliceIdx(vp), 3);
    core.setIdx(viewer, vp, 99);
    assert.equal(core.sliceIdx(vp), 9);
    assert.ok(close(vp.cur, [1.5, 1.5, 0]));
    core.setIdx(viewer, vp, 9.4);
    core.setIdx(viewer, vp, 2, true);
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(seen, [0, 3, 9, 2], 'a repeated index changes nothing; a throwing hook stops no other');
  assert.equal(warnings.length, 4);
  assert.equal(warnings[0][0], '[viewer] extension');
  assert.equal(viewer.synced.length, 3, 'quiet moves do not sync');
  assert.equal(viewer.frames.length, 1, 'the redraws collapse into one frame');
  vp.film = true;
  core.setIdx(viewer, vp, 4);
  assert.equal(seen.length, 4, 'off-screen windows run no moved hooks');
});

test('a slab covers 2 x half + 1 slices, fewer near the ends', () => {
  const viewer = makeViewer(core);
  const vp = windowOn(core, viewer, makeVol(core, { n: [2, 2, 40] }));
  vp.slab = new core.Slab('mip', 10);
  const cases = [[20, [15, 25]], [2, [0, 7]], [39, [34, 39]]];
  for (const [i, want] of cases) assert.deepEqual(core.slabRange(vp, i), want, `slice ${i}`);
  vp.slab = new core.Slab('', 10);
  assert.deepEqual(core.slabRange(vp, 20), [20, 20], 'the empty mode is no slab');
  vp.slab = new core.Slab('avg', 0.4);
  assert.deepEqual(core.slabRange(vp, 20), [20, 20]);
});

// Two tilted images of 4 x 4 one-millimetre pixels: image 0 axial at z = 0, image 1 tilted 20 degrees at z = 30.
function stackVolume() {
  const t = 20 * Math.PI / 180;
  const stack = [
    { o: [0, 0, 0], U: [1, 0, 0], V: [0, 1, 0], N: [0, 0, 1] },
    { o: [0, 0, 30], U: [1, 0, 0], V: [0, Math.cos(t), Math.sin(t)], N: [0, -Math.sin(t), Math.cos(t)] },
  ];
  return makeVol(core, { n: [4, 4, 2], sp: [1, 1, 3], oriented: false, stack, frame: 'frame-1' });
}

test('a stack window shows its image plane and converts through it', () => {
  const viewer = makeViewer(core);
  const vol = stackVolume();
  const vp = windowOn(core, viewer, vol);
  core.setIdx(viewer, vp, 1);
  const wp = core.viewPlane(vp);
  assert.deepEqual(wp.P, [0, 0, 30]);
  assert.ok(close(wp.N, vol.stack[1].N));
  const P = core.vox2mm(vol, [1, 2, 1]); // pile point: column 1, row 2 of image 1
  const patient = wp.fromL(P);
  assert.ok(close(patient, [1, 2 * Math.cos(20 * Math.PI / 180), 30 + 2 * Math.sin(20 * Math.PI / 180)]));
  assert.ok(close(wp.toL(patient), P));
});

test('stackGo prefers an image whose area covers the point over a nearer one that does not', () => {
  const viewer = makeViewer(core);
  const vol = stackVolume();
  const vp = windowOn(core, viewer, vol);
  // 2 mm from image 0's plane but outside its 4 x 4 area; about 30 mm from image 1, inside its area.
  const covered = [1, 10, 2];
  assert.equal(core.stackGo(vp, covered), 1);
  assert.equal(core.sliceIdx(vp), 1);
  assert.equal(core.stackGo(vp, [1, 1, 0.5]), 0);
  assert.equal(core.stackGo(vp, [50, 50, 15]), 0, 'covered by none: the nearest');
});

test('binding a series keeps a linked position, reads PET inverted and drops measurements of series not in the case', () => {
  const a = makeVol(core, { si: 0, n: [10, 10, 10], origin: [0, 0, 0] });
  const b = makeVol(core, { si: 1, n: [10, 10, 5], origin: [2, 2, 3], sp: [1, 1, 1] });
  const other = makeVol(core, { si: 2, n: [10, 10, 10], frame: 'frame-2' });
  const pet = makeVol(core, { si: 3, n: [4, 4, 4], modality: 'PT', window: [5, 2.5] });
  const viewer = makeViewer(core, [a, b, other, pet]);
  viewer.casePlans = { plans: [{}, {}, {}, {}] };
  viewer.S.meas.push({ si: 0 }, { si: 7 }, { si: 1 });
  const vp = windowOn(core, viewer, a);
  assert.deepEqual(viewer.S.meas.map((m) => m.si), [0, 1]);
  // A series whose volume was let go under the memory budget keeps its measurements.
  viewer.vols.delete(1);
  core.bindSeries(viewer, vp, 0, false);
  assert.deepEqual(viewer.S.meas.map((m) => m.si), [0, 1]);
  viewer.vols.set(1, b);
  vp.cur = [8, 8, 9];
  vp.zoom = 3; vp.pan = [5, 5]; vp.wlSet = true; vp.cmap = new Uint8Array(768);
  assert.equal(core.bindSeries(viewer, vp, 1, true), true);
  assert.ok(close(vp.cur, [8, 8, 7]), 'kept, clamped into the new volume');
  assert.deepEqual([vp.zoom, vp.pan, vp.wlSet, vp.cmap, vp.inv], [1, [0, 0], false, null, false]);
  core.bindSeries(viewer, vp, 2, true);
  assert.ok(close(vp.cur, other.center), 'another frame of reference starts at the centre');
  core.bindSeries(viewer, vp, 3, true);
  assert.deepEqual([vp.inv, vp.ww, vp.wc], [true, 5, 2.5]);
  assert.equal(vp.lut[32768 + 5] >>> 24, 255, 'the table is built');
  assert.equal(core.bindSeries(viewer, vp, 9, true), false, 'a series without volume changes nothing');
  assert.equal(vp.si, 3);
});

test('panes are pooled: a released pane serves the next window', () => {
  const viewer = makeViewer(core);
  const a = core.newViewport(viewer);
  const b = core.newViewport(viewer);
  assert.equal(viewer.panes.length, 2);
  const pane = a.pane;
  core.releasePane(viewer, a);
  assert.equal(a.pane, null);
  assert.equal(pane.vp, null);
  assert.equal(pane.el.hidden, true);
  const c = core.newViewport(viewer);
  assert.equal(c.pane, pane);
  assert.equal(viewer.panes.length, 2);
  assert.notEqual(b.pane, pane);
});

'use strict';
// Layouts, MPR with its shared cursor and oblique planes, Sync, Locate with the swap to the
// covering part of a split series, and the reset of the view, on real windows and volumes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCore, makeStage, seriesMeta, showGrid } = require('../stage-stub');

const core = loadCore();

const CORONAL_ACQ = [[1, 0, 0], [0, 0, -1], [0, 1, 0]];
const z = (vp) => core.planePoint(vp)[2];
const nearest = (positions, x) => positions.reduce((best, p) => (Math.abs(p - x) < Math.abs(best - x) ? p : best));
const slicePositions = (origin, step, count) => Array.from({ length: count }, (_, k) => origin + step * k);

// Four series of one frame of reference and one of another: 1 mm axial, 2.5 mm axial
// (offset so no position ties), a coronal acquisition of the same box, and a foreign axial.
function linkedCase() {
  return [
    seriesMeta({ label: 'Axial 1mm', n: [16, 16, 20] }),
    seriesMeta({ label: 'Axial 2.5mm', n: [16, 16, 8], sp: [1, 1, 2.5], origin: [0, 0, 0.7] }),
    seriesMeta({ label: 'Coronal', n: [16, 20, 16], dir: CORONAL_ACQ, origin: [0, 0, 19] }),
    seriesMeta({ label: 'Other frame', n: [16, 16, 20], frame: 'frame-2' }),
  ];
}

test('the stage lays out grids, turns wide grids on a portrait window and gives MPR its large pane', () => {
  const cases = [
    ['one pane is always 1 x 1', 'grid', [2, 3], 1, 1200, 800, { kind: 'grid', rows: 1, cols: 1 }],
    ['1 x 3 on a landscape window', 'grid', [1, 3], 3, 1200, 800, { kind: 'grid', rows: 1, cols: 3 }],
    ['1 x 3 on a portrait window is three rows', 'grid', [1, 3], 3, 700, 1000, { kind: 'grid', rows: 3, cols: 1 }],
    ['2 x 3 on a portrait window is 3 x 2', 'grid', [2, 3], 6, 700, 1000, { kind: 'grid', rows: 3, cols: 2 }],
    ['2 x 1 stays on a portrait window', 'grid', [2, 1], 2, 700, 1000, { kind: 'grid', rows: 2, cols: 1 }],
    ['MPR on a landscape window', 'mpr', [1, 1], 3, 1200, 800, { kind: 'mpr', portrait: false }],
    ['MPR on a square window counts as portrait', 'mpr', [1, 1], 3, 900, 900, { kind: 'mpr', portrait: true }],
    ['two MPR panes (one enlarged elsewhere) sit side by side', 'mpr', [1, 1], 2, 1200, 800, { kind: 'grid', rows: 1, cols: 2 }],
  ];
  for (const [name, mode, layout, count, w, h, want] of cases) assert.deepEqual(core.stageShape(mode, layout, count, w, h), want, name);
});

test('key G cycles 1x1, 1x2, 2x2, 1x3, 2x3 and goes to 1x1 from outside the cycle', () => {
  let layout = [1, 1];
  const seen = [];
  for (let i = 0; i < 5; i++) seen.push((layout = core.nextLayout(layout)).join('x'));
  assert.deepEqual(seen, ['1x2', '2x2', '1x3', '2x3', '1x1']);
  assert.deepEqual(core.nextLayout([2, 1]), [1, 1]);
});

test('2 x 2 on a case of three multi-slice series shows the three and repeats the last', () => {
  const metas = [seriesMeta({ n: [8, 8, 4] }), seriesMeta({ n: [8, 8, 1] }), seriesMeta({ n: [8, 8, 5] }), seriesMeta({ n: [8, 8, 6] })];
  assert.deepEqual(core.seriesForNewWindow(metas, [0], 0), 2, 'multi-slice series come before a single image');
  const viewer = makeStage(core, linkedCase().slice(0, 3));
  showGrid(core, viewer, [0]);
  viewer.S.act = 0;
  core.setLayout(viewer, 2, 2);
  assert.deepEqual(viewer.grid.map((vp) => vp.si), [0, 1, 2, 2]);
  core.setActive(viewer, 3);
  core.setLayout(viewer, 1, 2);
  assert.deepEqual([viewer.grid.map((vp) => vp.si), viewer.S.act], [[0, 1], 0], 'windows beyond the grid go; the active index returns to 0');
  assert.equal(viewer.panes.filter((p) => p.vp).length, 2, 'their panes are free again');
});

test('MPR shares one cursor across its three windows and hands it back to the grid window', () => {
  const viewer = makeStage(core, linkedCase());
  const [vp] = showGrid(core, viewer, [0]);
  core.setIdx(viewer, vp, 5);
  vp.ww = 123;
  vp.wc = 45;
  vp.inv = true;
  vp.wlSet = true;
  const before = vp.cur.slice();
  core.setMpr(viewer, true);
  const [a, c, s] = viewer.mpr;
  assert.equal(viewer.S.mode, 'mpr');
  assert.deepEqual(viewer.mpr.map((w) => w.plane.name), ['Axial', 'Coronal', 'Sagittal']);
  assert.ok(a.cur === c.cur && c.cur === s.cur, 'one cursor object');
  assert.deepEqual(a.cur, before);
  assert.deepEqual(viewer.mpr.map((w) => [w.ww, w.wc, w.inv, w.wlSet]), Array(3).fill([123, 45, true, true]));
  assert.equal(viewer.doc.getElementById('bLayout').disabled, true, 'no layout menu in MPR');

  const shared = a.cur;
  core.setIdx(viewer, c, core.sliceIdx(c) + 3);
  assert.equal(a.cur, shared);
  assert.equal(a.cur[1], core.planePoint(c)[1], 'moving the coronal plane moves the shared cursor in place');
  assert.ok(a.cur[1] > before[1] + 2);
  core.locate(viewer, s, [2, 3, 4]);
  assert.deepEqual(c.cur, [2, 3, 4], 'Locate in MPR moves the shared cursor');
  a.ww = 300;
  core.leaveMpr(viewer);
  assert.equal(viewer.S.mode, 'grid');
  assert.deepEqual(vp.cur, [2, 3, 4]);
  assert.notEqual(vp.cur, a.cur, 'the grid window gets a copy');
  assert.equal(vp.ww, 300);
  assert.equal(viewer.mpr.length, 0);
});

test('MPR on a single image or an unoriented series does nothing and its button is disabled', () => {
  const viewer = makeStage(core, [seriesMeta({ n: [8, 8, 1] }), seriesMeta({ n: [8, 8, 6], oriented: false })]);
  showGrid(core, viewer, [0, 1]);
  for (const act of [0, 1]) {
    core.setActive(viewer, act);
    core.layoutPanes(viewer);
    core.setMpr(viewer, true);
    assert.equal(viewer.S.mode, 'grid');
    assert.equal(viewer.doc.getElementById('bMpr').disabled, true);
  }
});

test('the MPR button follows the active window as the user clicks from one window to another', () => {
  const stack = [{ o: [0, 0, 0], U: [1, 0, 0], V: [0, 1, 0], N: [0, 0, 1] }, { o: [0, 0, 5], U: [1, 0, 0], V: [0, 1, 0], N: [0, 0, 1] }];
  const viewer = makeStage(core, [seriesMeta({ n: [8, 8, 1] }), seriesMeta({ n: [8, 8, 6] }), Object.assign(seriesMeta({ n: [8, 8, 2] }), { stack })]);
  showGrid(core, viewer, [0, 1, 2]);
  const bMpr = viewer.doc.getElementById('bMpr');
  for (const [act, usable] of [[1, true], [0, false], [1, true], [2, false]]) {
    core.setActive(viewer, act);
    assert.equal(bMpr.disabled, !usable, 'window ' + act);
  }
});

test('rotating an MPR plane makes the others oblique, turning back or reset straightens them', () => {
  const viewer = makeStage(core, linkedCase());
  showGrid(core, viewer, [0]);
  core.setMpr(viewer, true);
  const [a, c, s] = viewer.mpr;
  const N0 = c.plane.N.slice();
  core.rotateOthers(viewer, a, 0.3);
  assert.equal(a.plane.obl, false, 'the dragged window keeps its plane');
  assert.deepEqual([c.plane.obl, s.plane.obl, c.plane.fast, s.plane.fast], [true, true, null, null]);
  assert.ok(Math.abs(core.vec.dot(c.plane.N, N0) - Math.cos(0.3)) < 1e-9, 'turned about the axial normal by the angle');
  assert.ok(Math.abs(core.vec.len(c.plane.U) - 1) < 1e-12);
  core.rotateOthers(viewer, a, -0.3);
  assert.deepEqual([c.plane.obl, !!c.plane.fast], [false, true], 'back on the axes: walked, not oblique');
  core.rotateOthers(viewer, s, core.wrapAngle(2 * Math.PI + 0.5));
  assert.equal(a.plane.obl, true);
  core.resetView(viewer);
  assert.deepEqual(viewer.mpr.map((w) => [w.plane.name, w.plane.obl, !!w.plane.fast]),
    [['Axial', false, true], ['Coronal', false, true], ['Sagittal', false, true]]);
  assert.ok(Math.abs(core.wrapAngle(3 * Math.PI / 2) + Math.PI / 2) < 1e-12 && core.wrapAngle(-Math.PI) === Math.PI);
});

test('reset returns a window to its series default: a PET window reads inverted again', () => {
  const viewer = makeStage(core, [seriesMeta({ modality: 'PT', window: [6, 3] }), seriesMeta({ modality: 'CT' })]);
  const [pet, ct] = showGrid(core, viewer, [0, 1]);
  assert.deepEqual([pet.inv, ct.inv], [true, false], 'PET opens inverted');
  for (const [i, vp] of [[0, pet], [1, ct]]) {
    core.setActive(viewer, i);
    core.invert(viewer);
    core.applyWL(viewer, 99, 9);
    vp.zoom = 3;
    viewer.S.mark = { P: [0, 0, 0], frame: 'frame-1' };
    core.resetView(viewer);
    assert.deepEqual([vp.inv, vp.ww, vp.wc, vp.wlSet, vp.zoom, viewer.S.mark], [i === 0, vp.vol.win[0], vp.vol.win[1], false, 1, null]);
  }
});

test('next plane cycles the acquired and standard planes and starts again from an oblique one', () => {
  const viewer = makeStage(core, linkedCase());
  const [vp] = showGrid(core, viewer, [2]);
  vp.zoom = 2;
  const names = [vp.plane.name];
  for (let i = 0; i < 3; i++) {
    core.nextPlane(viewer);
    names.push(vp.plane.name + (vp.plane.acq ? '*' : ''));
  }
  assert.deepEqual(names, ['Coronal', 'Axial', 'Sagittal', 'Coronal*']);
  assert.equal(vp.zoom, 1);
  vp.plane.obl = true;
  core.nextPlane(viewer);
  assert.equal(vp.plane.acq, true);
});

test('Sync moves parallel linked windows to the nearest slice; crossing, foreign or unsynced ones stay', () => {
  const viewer = makeStage(core, linkedCase());
  const [a, b, c, d] = showGrid(core, viewer, [0, 1, 2, 3]);
  const fixed = [c, d].map((w) => core.sliceIdx(w));
  const bPositions = slicePositions(0.7, 2.5, 8);
  for (const i of [0, 3, 7, 12, 19]) {
    core.setIdx(viewer, a, i);
    assert.ok(Math.abs(z(b) - nearest(bPositions, z(a))) < 1e-9, 'slice ' + i + ' of the 1 mm series');
    assert.deepEqual([c, d].map((w) => core.sliceIdx(w)), fixed, 'the coronal and the other frame keep their slices');
  }
  assert.deepEqual(core.syncTargets(b, viewer.grid).map(([w]) => w), [a], 'only the parallel window of the frame');
  viewer.S.sync = false;
  const held = core.sliceIdx(b);
  core.setIdx(viewer, a, 2);
  assert.equal(core.sliceIdx(b), held, 'Sync off');
});

test('Locate moves every linked window to the point and sets the mark; other frames stay', () => {
  const viewer = makeStage(core, linkedCase());
  const [a, b, c, d] = showGrid(core, viewer, [0, 1, 2, 3]);
  const moved = [];
  viewer.hooks.moved.push((vp) => moved.push(vp));
  const dBefore = d.cur.slice();
  const P = [5, 7.3, 12.2];
  core.locate(viewer, c, P);
  assert.deepEqual(c.cur, P);
  assert.equal(z(a), 12);
  assert.ok(Math.abs(z(b) - nearest(slicePositions(0.7, 2.5, 8), 12.2)) < 1e-9);
  assert.deepEqual(d.cur, dBefore);
  assert.deepEqual(viewer.S.mark, { P, frame: 'frame-1' });
  assert.ok(moved.includes(a) && moved.includes(b) && !moved.includes(d), 'the moved hooks hear of the windows that changed slice');
  core.locate(viewer, a, [4, 4, 40]);
  assert.equal(z(a), 19, 'a point beyond the volume is clamped into it');
});

test('a series holds a point within half a voxel in plane and one slice beyond either end', () => {
  const s = seriesMeta({ n: [10, 10, 5], sp: [1, 1, 2] });
  const cases = [
    [[-0.5, 0, 0], true], [[-0.6, 0, 0], false], [[9.5, 9.5, 0], true], [[0, 9.6, 0], false],
    [[0, 0, -2], true], [[0, 0, -2.1], false], [[0, 0, 10], true], [[0, 0, 10.1], false],
  ];
  for (const [P, want] of cases) assert.equal(core.seriesCovers(s, P), want, P.join());
  assert.equal(core.seriesCovers(seriesMeta({ oriented: false }), [1, 1, 1]), false, 'an unoriented series holds nothing');
});

test('Locate in part 1 of a split series switches a window showing part 2, keeping its view', () => {
  const metas = [
    seriesMeta({ label: 'Body', n: [16, 16, 30] }),
    seriesMeta({ label: 'Spine (1)', number: 5, n: [16, 16, 10] }),
    seriesMeta({ label: 'Spine (2)', number: 5, n: [16, 16, 10], origin: [0, 0, 20] }),
    seriesMeta({ label: 'Spine (3)', number: 6, n: [16, 16, 10] }),
  ];
  const viewer = makeStage(core, metas);
  const [body, w] = showGrid(core, viewer, [0, 2]);
  Object.assign(w, { zoom: 2, pan: [5, -3], ww: 100, wc: 10, wlSet: true, inv: true });
  assert.equal(core.coveringSibling(metas, 2, [3, 3, 4]), 1, 'the other part, not another series number');
  core.locate(viewer, body, [3, 3, 4]);
  assert.equal(w.si, 1);
  assert.deepEqual([w.zoom, w.pan, w.ww, w.wc, w.wlSet, w.inv], [2, [5, -3], 100, 10, true, true]);
  assert.equal(z(w), 4);
  core.locate(viewer, body, [3, 3, 25]);
  assert.equal(w.si, 2, 'and back to part 2');
  assert.equal(z(w), 25);
});

test('showing a series in MPR re-enters MPR on it when it allows MPR, else leaves MPR', () => {
  const metas = [...linkedCase(), seriesMeta({ label: 'Scout', n: [16, 16, 1] })];
  const viewer = makeStage(core, metas);
  showGrid(core, viewer, [0]);
  core.setMpr(viewer, true);
  core.show(viewer, 1);
  assert.deepEqual([viewer.S.mode, viewer.mpr.map((w) => w.si)], ['mpr', [1, 1, 1]]);
  core.show(viewer, 4);
  assert.deepEqual([viewer.S.mode, viewer.grid.map((w) => w.si)], ['grid', [4]]);
  core.stepSeries(viewer, 1);
  assert.equal(viewer.grid[0].si, 0, 'the series keys wrap around the list');
  core.stepSeries(viewer, -1);
  assert.equal(viewer.grid[0].si, 4);
});

test('a first series too large for memory leaves its "Study too large" card up after the views reset', () => {
  const viewer = makeStage(core, [seriesMeta({ n: [16, 16, 20] })]);
  viewer.vols.clear();
  const meta = viewer.casePlans.plans[0].meta;
  viewer.casePlans.plans[0] = { meta: { ...meta, dims: [100000, 100000, 1000] }, src: [] };
  const cards = [];
  viewer.say = (title, text, button) => cards.push(title ? [title, button && button.text] : null);
  core.resetViews(viewer);
  assert.deepEqual(cards, [null, ['Study too large', 'OK']]);
  assert.equal(viewer.grid.length, 1);
});

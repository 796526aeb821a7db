'use strict';
// Measurements and annotations in Node: the formulas and label texts as one table, ROI
// statistics and lengths against numpy and pydicom on a real CT image, where items show,
// deleting, the press-and-drag entry points, and where labels and marks are drawn.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { loadCore, makeVol, makeViewer, windowOn } = require('../window-stub');
const { fileOf, python, pydicomFile } = require('../helpers');
const { viewerStub, loaded } = require('../viewer-stub');

const core = loadCore();
const MINUS = '\u2212';

// A window on a fresh volume (CT in HU unless told otherwise), with its viewer.
function windowFor(o = {}) {
  const vol = makeVol(core, { n: [40, 40, 5], sp: [1, 1, 2], unit: 'HU', ...o });
  if (o.calibrated === false) vol.calibrated = false;
  const viewer = makeViewer(core, [vol]);
  viewer.S = { meas: [], sel: null, pend: null, tool: 'wl' };
  viewer.activeVp = () => viewer.shown[0] || null;
  const vp = windowOn(core, viewer, vol);
  core.updateWindow(viewer, vp);
  return { vol, viewer, vp };
}

const item = (vp, type, pts, text) => new core.Measurement(type, vp.si, vp.plane.N, pts, text);
const stats = (o) => new core.RoiStats(o.n ?? 10, o.mean, o.sd, o.min, o.max, o.area);

test('formulas and label texts of every item type', () => {
  const ct = windowFor().vp;
  const plain = windowFor({ calibrated: false, unit: '' }).vp;
  const c = ct.vol.center;
  const at = (du, dv) => [c[0] + du, c[1] + dv, c[2]];
  const CT = { unit: 'HU', calibrated: true };
  const PET = { unit: 'SUV', calibrated: true };
  const MR = { unit: '', calibrated: true };
  const cases = [
    ['a length of 12.34 mm', () => core.measText(ct, item(ct, 'length', [at(0, 0), at(12.34, 0)])), ['12.3 mm']],
    ['the same length on an uncalibrated image', () => core.measText(plain, item(plain, 'length', [at(0, 0), at(12.34, 0)])), ['12.3 px']],
    ['a diagonal length', () => core.measText(ct, item(ct, 'length', [at(0, 0), at(3, 4)])), ['5.0 mm']],
    ['perpendicular arms', () => core.measText(ct, item(ct, 'angle', [at(5, 0), at(0, 0), at(0, 7)])), ['90.0\u00b0']],
    ['a 45 degree angle', () => core.measText(ct, item(ct, 'angle', [at(5, 0), at(0, 0), at(3, 3)])), ['45.0\u00b0']],
    ['an arm of zero length', () => core.measText(ct, item(ct, 'angle', [at(0, 0), at(0, 0), at(0, 7)])), ['0.0\u00b0']],
    ['an angle with its first arm only', () => core.measText(ct, item(ct, 'angle', [at(5, 0), at(0, 0)])), []],
    ['a probe outside the volume', () => core.measText(ct, item(ct, 'probe', [at(500, 0)])), ['\u2013']],
    ['a ROI with half axes 10 and 8 mm', () => core.measText(ct, item(ct, 'roi', [at(-10, -8), at(10, 8)])).slice(2), ['Area 2.51 cm\u00b2']],
    ['a ROI with half axes 5 and 4 mm', () => core.measText(ct, item(ct, 'roi', [at(-5, -4), at(5, 4)])).slice(2), ['Area 62.8 mm\u00b2']],
    ['a ROI of no width has no lines', () => core.measText(ct, item(ct, 'roi', [at(0, -4), at(0, 4)])), []],
    ['a CT ROI', () => core.roiLines(CT, stats({ mean: 45.2, sd: 12.1, min: 3, max: 98, area: 251.327 })),
      ['Mean 45.2 HU  SD 12.1', 'Min 3  Max 98', 'Area 2.51 cm\u00b2']],
    ['a PET ROI in SUV', () => core.roiLines(PET, stats({ mean: 2.1, sd: 0.87, min: 0.12, max: 5.43, area: 62.83 })),
      ['SUVmax 5.43  mean 2.10', 'SD 0.87  Min 0.12', 'Area 62.8 mm\u00b2']],
    ['a ROI of negative values', () => core.roiLines(CT, stats({ mean: -812.46, sd: 0.04, min: -1000, max: -0.4, area: 100 })),
      [`Mean ${MINUS}812.5 HU  SD 0.0`, `Min ${MINUS}1000  Max 0`, 'Area 1.00 cm\u00b2']],
    ['a ROI on a volume without a unit', () => core.roiLines(MR, stats({ mean: 45.25, sd: 2, min: 3.5, max: 98.4, area: 99.99 })),
      ['Mean 45.3  SD 2.0', 'Min 4  Max 98', 'Area 100.0 mm\u00b2']],
    ['an uncalibrated ROI counts pixels', () => core.roiLines({ unit: '', calibrated: false }, stats({ n: 37, mean: 1, sd: 0, min: 1, max: 1, area: 50 }))[2],
      '37 px'],
    ['annotations carry no measurement label', () => core.measText(ct, item(ct, 'arrow', [at(0, 0), at(9, 9)], 'cyst')), []],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(got(), want, name);
});

test('ROI statistics count pixel centres inside the ellipse, skip NaN and use the population SD', () => {
  const { vp, vol } = windowFor({ n: [6, 6, 1], sp: [1, 1, 1], slope: 2, icpt: -10, fill: (i, j) => 10 * j + i });
  const c = vol.center;
  // A circle of radius 0.75 px about the corner the 2 x 2 middle pixels share catches exactly those four.
  const m = item(vp, 'roi', [[c[0] - 0.75, c[1] - 0.75, c[2]], [c[0] + 0.75, c[1] + 0.75, c[2]]]);
  const s = core.roiStats(vp, m);
  const values = [22, 23, 32, 33].map((v) => 2 * v - 10);
  const mean = values.reduce((a, b) => a + b) / 4;
  const sd = Math.sqrt(values.reduce((a, v) => a + (v - mean) ** 2, 0) / 4);
  assert.deepEqual([s.n, s.min, s.max], [4, 34, 56]);
  assert.ok(Math.abs(s.mean - mean) < 1e-9 && Math.abs(s.sd - sd) < 1e-9, JSON.stringify(s));
  vp.bm.vals[2 * 6 + 2] = NaN;
  assert.equal(core.roiStats(vp, m).n, 3, 'a pixel outside the volume does not count');
  const empty = core.roiStats(vp, item(vp, 'roi', [[c[0] - 0.2, c[1] - 0.2, c[2]], [c[0] - 0.1, c[1] - 0.1, c[2]]]));
  assert.deepEqual([empty.n, empty.mean, empty.sd], [0, 0, 0]);
});

test('ROI statistics follow the slab and a dragged point, not a stale cache', () => {
  const { vp, viewer, vol } = windowFor({ n: [8, 8, 5], sp: [1, 1, 1], fill: (i, j, k) => 100 * k });
  const c = vol.center;
  const m = item(vp, 'roi', [[c[0] - 2, c[1] - 2, c[2]], [c[0] + 2, c[1] + 2, c[2]]]);
  viewer.S.meas.push(m);
  assert.equal(core.measText(vp, m)[0], 'Mean 200.0 HU  SD 0.0');
  vp.slab = new core.Slab('mip', 4);
  core.updateWindow(viewer, vp);
  assert.equal(core.measText(vp, m)[0], 'Mean 400.0 HU  SD 0.0', 'a MIP slab shows its own values');
  vp.slab = null;
  core.updateWindow(viewer, vp);
  vol.data.fill(7);
  core.volumeChanged(viewer, vol);
  core.updateWindow(viewer, vp);
  assert.equal(m.stat, null, 'a volume change clears the statistics');
  assert.equal(core.measText(vp, m)[0], 'Mean 7.0 HU  SD 0.0');
});

test('ROI statistics and lengths on a real CT match numpy and pydicom', async () => {
  const file = pydicomFile('test_files/CT_small.dcm');
  const stub = viewerStub(core);
  await core.openCase(stub, [fileOf(fs.readFileSync(file), 'CT_small.dcm')]);
  const vol = await loaded(stub.vps[0].vol);
  const viewer = makeViewer(core, [vol]);
  viewer.S = { meas: [] };
  const vp = windowOn(core, viewer, vol);
  core.updateWindow(viewer, vp);

  // Fractional corners keep every pixel centre off the ellipse's edge, where rounding could decide.
  const rois = [[[40.3, 50.6], [90.1, 80.2]], [[10.3, 20.7], [60.2, 110.9]], [[63.6, 64.2], [66.3, 70.1]], [[-20.2, -20.4], [30.3, 40.1]]];
  const lengths = [[[10, 10], [100, 10]], [[0, 0], [127, 127]], [[12.5, 40.25], [77.75, 3.5]]];
  const ref = JSON.parse(python('measure/measure_reference.py', [], JSON.stringify({ file, rois, lengths })));
  const P = ([col, row]) => core.vox2mm(vol, [col, row, 0]);
  // The series keeps the pixel spacing to 5 decimals: millimetres agree to that precision.
  const SPACING_PRECISION = 0.5e-5 / ref.spacing[1];
  const close = (got, want, rel) => Math.abs(got - want) <= rel * Math.max(1, Math.abs(want));
  rois.forEach((corners, i) => {
    const got = core.roiStats(vp, item(vp, 'roi', corners.map(P)));
    const want = ref.rois[i];
    assert.equal(got.n, want.n, `roi ${i} pixel count`);
    for (const k of ['mean', 'sd', 'min', 'max']) assert.ok(close(got[k], want[k], 1e-9), `roi ${i} ${k}: ${got[k]} vs ${want[k]}`);
    assert.ok(close(got.area, want.area, 2 * SPACING_PRECISION), `roi ${i} area: ${got.area} vs ${want.area}`);
  });
  lengths.forEach((ends, i) => {
    const m = item(vp, 'length', ends.map(P));
    assert.ok(close(core.lengthOf(m), ref.lengths[i], SPACING_PRECISION), `length ${i}: ${core.lengthOf(m)} vs ${ref.lengths[i]}`);
    assert.deepEqual(core.measText(vp, m), [ref.lengths[i].toFixed(1) + ' mm']);
  });
});

test('an item shows only on its series, plane and slice', () => {
  const { vol, viewer, vp } = windowFor({ n: [10, 10, 6], sp: [1, 1, 2.5], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]] });
  core.setIdx(viewer, vp, 2, true);
  const P = core.planePoint(vp);
  const m = item(vp, 'length', [P, [P[0] + 3, P[1], P[2]]]);
  const coronal = windowOn(core, viewer, vol, core.planesFor(vol).std.find((p) => p.name === 'Coronal'));
  const other = windowFor({ si: 1 }).vp;
  const cases = [
    ['on its own slice', () => vp, m, true],
    ['within half a slice step', () => vp, item(vp, 'probe', [[P[0], P[1], P[2] + 1.25]]), true],
    ['on the next slice', () => { core.setIdx(viewer, vp, 3, true); return vp; }, m, false],
    ['on a coronal window of the same series', () => coronal, m, false],
    ['on a window of another series', () => other, m, false],
  ];
  for (const [name, win, mm, want] of cases) assert.equal(core.measVisible(win(), mm), want, name);
});

test('Delete removes the selected item, else every item of the active series, and no angle waits', () => {
  const { viewer, vp } = windowFor();
  const c = vp.vol.center;
  const a = core.makeMeasurement(viewer, vp, 'length', [c, c]);
  const b = core.makeMeasurement(viewer, vp, 'probe', [c]);
  const elsewhere = new core.Measurement('probe', 7, vp.plane.N, [c]);
  viewer.S.meas.push(elsewhere);
  assert.equal(viewer.S.sel, b.id, 'a new item is selected');
  assert.ok(b.id > a.id);
  core.deleteMeasurements(viewer);
  assert.deepEqual(viewer.S.meas, [a, elsewhere]);
  assert.equal(viewer.S.sel, null);
  const angle = core.makeMeasurement(viewer, vp, 'angle', [c, c]);
  viewer.S.pend = angle;
  viewer.S.sel = null;
  core.deleteMeasurements(viewer);
  assert.deepEqual(viewer.S.meas, [elsewhere], 'the other series keeps its items');
  assert.equal(viewer.S.pend, null);
});

test('presses and drags make, move and take back items', () => {
  const { viewer, vp } = windowFor({ n: [64, 64, 3] });
  const g = core.geom(vp);
  const press = (tool, x, y, ev = { pointerType: 'mouse' }) => {
    viewer.S.tool = tool;
    return core.startMeasurement(viewer, vp, g, x, y, ev);
  };
  const to = (drag, x, y) => drag.move(core.s2p(vp, g, x, y), x, y, {});

  const click = press('length', 100, 100);
  click.up(false);
  assert.deepEqual([viewer.S.meas.length, viewer.S.sel], [0, null], 'a click makes no length');
  press('probe', 100, 100).up(false);
  assert.equal(viewer.S.meas.length, 1, 'a click makes a probe');
  assert.equal(press('length', -50, 100), null, 'nothing is made outside the volume');

  const arm = press('angle', 100, 100);
  to(arm, 200, 100);
  arm.up(true);
  const angle = arm.m;
  assert.equal(viewer.S.pend, angle, 'the angle waits for its third point');
  assert.equal(core.hoverMeasurement(viewer, vp, g, 200, 30), true);
  assert.equal(core.measText(vp, angle)[0], '90.0\u00b0', 'the third point follows the mouse');
  const third = core.pendingAnglePress(viewer, vp, g, 180, 180);
  to(third, 150, 100 - 50 * Math.sqrt(3));
  third.up(true);
  assert.deepEqual([viewer.S.pend, viewer.S.sel, core.measText(vp, angle)[0]], [null, angle.id, '60.0\u00b0']);

  const stroke = press('pen', 50, 50);
  for (const [x, y] of [[51, 51], [52, 52], [53, 53], [60, 50]]) to(stroke, x, y);
  stroke.up(true);
  assert.equal(stroke.m.pts.length, 3, 'a pen point every 2.5 px of movement');

  const grabbed = core.grabMeasurement(viewer, vp, g, 103, 98, { pointerType: 'mouse' });
  assert.deepEqual([grabbed.m, viewer.S.sel], [angle, angle.id], 'the nearest point within 9 px is hit; a later item wins a tie');
  to(grabbed, 110, 100);
  assert.equal(angle.pts[0][0], core.s2p(vp, g, 110, 100)[0]);

  const waiting = press('angle', 20, 20);
  to(waiting, 40, 20);
  waiting.up(true);
  const coronal = windowOn(core, viewer, vp.vol, core.planesFor(vp.vol).std[0]);
  assert.equal(core.pendingAnglePress(viewer, coronal, core.geom(coronal), 10, 10), null);
  assert.ok(!viewer.S.meas.includes(waiting.m), 'a press on another plane drops the waiting angle');
});

// A recording 2D context with the few calls the stub lacks.
function recordingContext(canvas) {
  const ctx = canvas.getContext('2d');
  for (const op of ['ellipse', 'closePath']) ctx[op] = (...args) => canvas.calls.push({ op, args });
  return ctx;
}

test('labels sit right of their anchor and flip left near the right edge', () => {
  const cases = [
    ['room on the right', [100, 100, 60, 1, 400, 300], [109, 94]],
    ['near the right edge', [360, 100, 60, 1, 400, 300], [291, 94]],
    ['flipped but kept inside', [40, 100, 60, 1, 70, 300], [4, 94]],
    ['three lines near the top', [100, 10, 60, 3, 400, 300], [109, 14]],
    ['three lines near the bottom', [100, 295, 60, 3, 400, 300], [109, 240]],
  ];
  for (const [name, args, want] of cases) assert.deepEqual(core.labelPlace(...args), want, name);

  const { viewer, vp } = windowFor();
  const g = core.geom(vp);
  const ctx = recordingContext(vp.pane.canvas);
  const right = core.s2p(vp, g, g.W - 20, 200);
  const m = core.makeMeasurement(viewer, vp, 'length', [core.s2p(vp, g, g.W - 100, 200), right]);
  vp.pane.canvas.calls.length = 0;
  core.drawMeasurements(viewer, ctx, vp, g);
  const label = vp.pane.canvas.calls.find((c) => c.op === 'fillText');
  assert.equal(label.args[0], core.measText(vp, m)[0]);
  assert.ok(label.args[1] < g.W - 20, 'the label went left of the end point');
  assert.equal(label.style.fill, '#7df9ff', 'selected items are cyan');

  const film = core.specVp(viewer, core.snapSpec(vp));
  assert.ok(film, 'an off-screen window');
  vp.pane.canvas.calls.length = 0;
  core.drawMeasurements(viewer, ctx, film, core.geom(film));
  assert.equal(vp.pane.canvas.calls.find((c) => c.op === 'fillText').style.fill, '#ffe24d', 'off screen nothing is selected');
});

test('annotations: arrow heads, labels and strokes', () => {
  const { viewer, vp } = windowFor();
  const g = core.geom(vp);
  const ctx = recordingContext(vp.pane.canvas);
  const calls = vp.pane.canvas.calls;
  const P = (x, y) => core.s2p(vp, g, x, y);
  core.makeMeasurement(viewer, vp, 'arrow', [P(100, 100), P(200, 100)], 'cyst');
  viewer.S.sel = null;
  calls.length = 0;
  core.drawAnnotations(viewer, ctx, vp, g);
  const head = calls.filter((c) => c.op === 'moveTo' || c.op === 'lineTo').map((c) => c.args.map((v) => Math.round(v * 100) / 100));
  assert.deepEqual(head, [[100, 100], [188.8, 100], [200, 100], [184, 107.2], [184, 92.8]], 'a 16 px head on a 100 px arrow');
  const label = calls.find((c) => c.op === 'fillText');
  assert.deepEqual([label.args[0], label.args[1], label.args[2], label.style.fill], ['cyst', 100 - 28 - 6, 116, '#ffd400'],
    'a rightward arrow has its label left of its tail');
  calls.length = 0;
  core.makeMeasurement(viewer, vp, 'text', [P(30, 40)], 'Lesion A');
  core.drawAnnotations(viewer, ctx, vp, g);
  const text = calls.filter((c) => c.op === 'fillText').pop();
  assert.deepEqual([text.args[0], text.args[1], text.args[2], text.style.fill], ['Lesion A', 30, 40, '#7df9ff']);
});

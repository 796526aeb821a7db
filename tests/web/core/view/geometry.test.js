'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadCore, makeVol, makeViewer, windowOn, rotate } = require('../window-stub');
const { makeCanvas } = require('../canvas-stub');
const { python, tempDir } = require('../helpers');

const core = loadCore();
const near = (a, b, eps = 1e-6) => a.every((x, i) => Math.abs(x - b[i]) < eps);

function offScreen(vp, W, H) {
  vp.pane.W = W;
  vp.pane.H = H;
}

test('a 512-pixel extent of 350 mm fits a 700 px pane at 2 px per mm, and p2s and s2p invert each other', () => {
  const vol = makeVol(core, { n: [512, 512, 3], sp: [350 / 512, 350 / 512, 2], origin: [-175, -175, 10] });
  const viewer = makeViewer(core, [vol]);
  const vp = windowOn(core, viewer, vol);
  offScreen(vp, 700, 700);
  vp.pan = [30, -12];
  const g = core.geom(vp);
  assert.ok(Math.abs(g.ppm - 2) < 1e-12);
  assert.deepEqual([g.W, g.H, g.cx, g.cy], [700, 700, 380, 338]);
  assert.ok(near(core.p2s(vp, g, vol.center), [380, 338]), 'the volume centre is the pane centre plus the pan');
  vp.zoom = 1.5;
  const z = core.geom(vp);
  assert.ok(Math.abs(z.ppm - 3) < 1e-12);
  const P = core.s2p(vp, z, 123.4, 456.7);
  assert.ok(near(core.p2s(vp, z, P), [123.4, 456.7]));
  assert.ok(Math.abs((P[2] - vol.center[2]) * -1 - core.sliceDepth(vp)) < 1e-9, 'on the shown slice');
  delete vp.pane.W;
  vp.pane.canvas.clientWidth = 350;
  vp.pane.canvas.clientHeight = 200;
  assert.ok(Math.abs(core.geom(vp).ppm - 1.5 * 200 / 350) < 1e-12, 'on screen: the canvas as displayed');
});

test('valueAt reads the nearest voxel as a real value, null outside', () => {
  const vol = makeVol(core, { n: [4, 3, 2], sp: [2, 2, 5], slope: 0.5, icpt: -10, fill: (i, j, k) => i + 10 * j + 100 * k });
  const cases = [[[0, 0, 0], -10], [[2.9, 0, 0], 0.5 * 1 - 10], [[3.1, 4, 5], 0.5 * 122 - 10], [[-0.99, -0.99, -2.4], -10],
    [[-1.01, 0, 0], null], [[0, 0, 7.6], null], [[6.9, 4.9, 5], 0.5 * 123 - 10], [[7, 5, 5], null]];
  for (const [P, want] of cases) assert.equal(core.valueAt(vol, P), want, `at ${P}`);
  assert.equal(core.insideVolume(vol, [7, 5, 7.5]), true);
  assert.equal(core.insideVolume(vol, [7.01, 5, 7.5]), false);
});

test('fmt never shows a negative zero and writes minus as U+2212', () => {
  const cases = [
    [-0.04, 1, '0.0'], [0.04, 1, '0.0'], [-12.5, 1, '\u221212.5'], [-0, 0, '0'], [-0.49, 0, '0'], [-0.5, 0, '\u22121'],
    [1234.5678, 2, '1234.57'], [-1e-12, 3, '0.000'], [-0.0005, 3, '\u22120.001'], [-0.00049, 3, '0.000'],
    [40, undefined, '40'], [-1024, 0, '\u22121024'], [2.5, 1, '2.5'],
  ];
  for (const [x, dp, want] of cases) assert.equal(core.fmt(x, dp), want, `fmt(${x}, ${dp})`);
});

test('unitText shows SUV with two decimals, integer rescales without decimals, and the unit', () => {
  const vol = (o) => makeVol(core, { n: [1, 1, 1], ...o });
  const cases = [
    [{ unit: 'SUV', slope: 0.0031 }, 2.346, 'SUV 2.35'],
    [{ unit: 'HU', slope: 1, icpt: -1024 }, -1000, '\u22121000 HU'],
    [{ unit: 'HU', slope: 0.5, icpt: -1024 }, -999.75, '\u2212999.8 HU'],
    [{ unit: '', slope: 1, icpt: 0 }, 412, '412'],
    [{ unit: 'Bq/ml', slope: 2.5, icpt: 0 }, 1500, '1500.0 Bq/ml'],
  ];
  for (const [o, v, want] of cases) assert.equal(core.unitText(vol(o), v), want);
});

test('orientation letters name the strongest axes, a second one above 0.26', () => {
  const cases = [
    [[0.96, 0.2, 0.2], 'L'], [[-0.96, -0.2, -0.2], 'R'], [[0.9, 0.3, 0.3], 'LP'], [[-0.9, -0.3, -0.3], 'RA'],
    [[0.7, 0.7, 0], 'LP'], [[0, 0.7, -0.7], 'PI'], [[0, 0, 1], 'S'], [[0, -1, 0], 'A'], [[0.27, 0, -0.96], 'IL'],
  ];
  for (const [d, want] of cases) assert.equal(core.orientationLetters(d), want, `${d}`);
});

test('orientation letters agree with nibabel aff2axcodes', { timeout: 120000 }, (t) => {
  const dir = tempDir('orvel-axcodes-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // Signed axis permutations turned by up to 35 degrees about random axes, with uneven zooms.
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const affines = [];
  for (let n = 0; n < 300; n++) {
    const perm = [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]][n % 6];
    const axis = [random() - 0.5, random() - 0.5, random() - 0.5];
    const len = Math.hypot(...axis);
    const angle = 35 * random();
    const cols = perm.map((p, q) => {
      const e = [0, 0, 0];
      e[p] = (n >> q) & 1 ? -1 : 1;
      const zoom = 0.5 + 3 * random();
      return rotate(e, axis.map((a) => a / len), angle).map((x) => x * zoom);
    });
    affines.push([0, 1, 2].map((r) => [cols[0][r], cols[1][r], cols[2][r], 10 * random()]).concat([[0, 0, 0, 1]]));
  }
  python('reslice_reference.py', ['export-nifti', dir]);
  const real = JSON.parse(fs.readFileSync(path.join(dir, 'nifti.json'), 'utf8'));
  for (const info of Object.values(real)) affines.push(info.affine);
  const file = path.join(dir, 'affines.json');
  fs.writeFileSync(file, JSON.stringify(affines));
  const codes = JSON.parse(python('reslice_reference.py', ['axcodes', file]).toString());
  assert.equal(codes.length, affines.length);
  affines.forEach((A, n) => {
    for (let k = 0; k < 3; k++) {
      // nibabel's affines point to RAS; our patient frame is LPS.
      const d = [-A[0][k], -A[1][k], A[2][k]];
      assert.equal(core.orientationLetters(d)[0], codes[n][k], `affine ${n} axis ${k}`);
    }
  });
});

test('plane colours', () => {
  const cases = [[{ name: 'Axial' }, '#f2b544'], [{ name: 'Coronal' }, '#5cc8f5'], [{ name: 'Sagittal' }, '#f58ad0'],
    [{ name: 'Image' }, '#9aa6b5'], [{ name: 'Axial', obl: true }, '#a3e635'], [{ name: 'Other' }, '#9aa6b5']];
  for (const [plane, want] of cases) assert.equal(core.planeColour(plane), want);
});

test('the reference line of a sagittal slice on an axial window is vertical and clipped to the sagittal image', () => {
  // 100 x 100 x 50 mm: the sagittal image spans y 0..99 and z 0..49; the axial window is 4x larger in y.
  const vol = makeVol(core, { n: [100, 100, 50] });
  const tall = makeVol(core, { si: 1, n: [100, 400, 50], origin: [0, -150, 0] });
  const viewer = makeViewer(core, [vol, tall]);
  const sag = windowOn(core, viewer, vol, core.planesFor(vol).std[1]);
  const axial = windowOn(core, viewer, tall);
  offScreen(axial, 400, 400);
  sag.cur = [30, 50, 25];
  const g = core.geom(axial);
  const line = core.refLine(sag, axial, g);
  assert.ok(line);
  const [[x0, y0], [x1, y1]] = line;
  const at = (P) => core.p2s(axial, g, P);
  assert.ok(Math.abs(x0 - x1) < 1e-9 && Math.abs(x0 - at([30, 0, 25])[0]) < 1e-9, 'vertical at x = 30 mm');
  const ends = [y0, y1].sort((a, b) => a - b);
  const edges = [at([30, -0.5, 25])[1], at([30, 99.5, 25])[1]].sort((a, b) => a - b);
  assert.ok(near(ends, edges), 'clipped to the sagittal image, not the axial one');

  const parallel = windowOn(core, viewer, vol);
  assert.equal(core.refLine(parallel, axial, g), null, 'parallel planes show no line');
  vol.frame = 'another';
  assert.equal(core.refLine(sag, axial, g), null, 'unlinked windows show no line');
});

test('MPR lines run through the cursor along the other planes, with handles at 0.38 of the shorter side', () => {
  const vol = makeVol(core, { n: [50, 50, 50] });
  const viewer = makeViewer(core, [vol]);
  const set = core.planesFor(vol);
  const [ax, co, sa] = [set.acq, ...set.std].map((p) => windowOn(core, viewer, vol, p));
  offScreen(ax, 400, 300);
  const g = core.geom(ax);
  const lines = core.mprLines(ax, g, [ax, co, sa]);
  assert.deepEqual(lines.map((l) => [l.vp, l.colour, Math.abs(Math.round(l.dx)), Math.abs(Math.round(l.dy))]),
    [[co, '#5cc8f5', 1, 0], [sa, '#f58ad0', 0, 1]]);
  assert.ok(near(lines[0].c, core.p2s(ax, g, ax.cur)));
  assert.ok(Math.abs(lines[0].R - 114) < 1e-9);
  assert.ok(Math.abs(Math.hypot(lines[0].handles[0][0] - lines[0].c[0], lines[0].handles[0][1] - lines[0].c[1]) - 114) < 1e-9);
});

test('outlined text strokes a dark outline, then fills', () => {
  const canvas = makeCanvas(10, 10);
  const ctx = canvas.getContext('2d');
  core.text(ctx, 'Im 3/40', 5, 6);
  core.text(ctx, 'W 400', 9, 9, '#f2b544', 'right');
  assert.deepEqual(canvas.calls.map((c) => [c.op, c.args, c.style.align, c.style.fill, c.style.stroke, c.style.lineWidth]), [
    ['strokeText', ['Im 3/40', 5, 6], 'left', '#000', 'rgba(0,0,0,.85)', 3],
    ['fillText', ['Im 3/40', 5, 6], 'left', '#dfe5ec', 'rgba(0,0,0,.85)', 3],
    ['strokeText', ['W 400', 9, 9], 'right', '#dfe5ec', 'rgba(0,0,0,.85)', 3],
    ['fillText', ['W 400', 9, 9], 'right', '#f2b544', 'rgba(0,0,0,.85)', 3],
  ]);
});

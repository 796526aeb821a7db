'use strict';
// The tracker on synthetic sagittal spines (phantom.js): bodies 25 to 36 mm apart with dark
// discs, a thoracic kyphosis and a lumbar lordosis, noise, in MR-like and CT-like contrast.
// From a click near the centre of one body every level lands within 3 mm of its true
// centre and the run downwards ends at S1.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { sagittalSpine } = require('./phantom');

const S = loadPage(['js/spine.js']).PexaSpine;
const SEQ = S.sequence(12, 5);
const TOLERANCE_MM = 3;

const imageOf = (sp, U = [0, 1, 0], V = [0, 0, -1]) => new S.TrackImage(sp.vals, sp.w, sp.h, sp.px, sp.px, U, V, [0, 0, 0]);

// [contrast, curve scale, noise seed, clicked vertebra]
const CASES = [
  ['mr', 1, 7, 'L1'],
  ['ct', 1, 7, 'L1'],
  ['mr', 0.6, 2, 'T10'],
  ['ct', 0.8, 3, 'T10'],
];

for (const [contrast, bend, seed, click] of CASES) {
  test(`${contrast.toUpperCase()}-like spine, curves x${bend}, clicked at ${click}: every level within ${TOLERANCE_MM} mm, down to S1`, () => {
    const sp = sagittalSpine({ contrast, first: 'T6', bend, seed });
    const img = imageOf(sp);
    const truth = new Map(sp.truth.map((t) => [t.name, t]));
    const c = truth.get(click);
    // A click a little off the centre, as a hand places it.
    const col = (c.x + 0.3) / sp.px, row = (c.y - 1.5) / sp.px;
    const down = S.track(img, col, row, click, 1, SEQ);
    const up = S.track(img, col, row, click, -1, SEQ);
    const placed = [...down.levels, ...up.levels];
    const err = (name, cc, rr) => Math.hypot(cc * sp.px - truth.get(name).x, rr * sp.px - truth.get(name).y);
    assert.ok(err(click, down.seed.c, down.seed.r) <= TOLERANCE_MM, 'the centred seed');
    for (const l of placed) {
      assert.ok(err(l.name, l.c, l.r) <= TOLERANCE_MM, `${l.name} is ${err(l.name, l.c, l.r).toFixed(1)} mm off`);
      assert.equal(typeof l.score, 'number');
    }
    const names = placed.map((l) => l.name).sort();
    assert.deepEqual(names, sp.truth.map((t) => t.name).filter((n) => n !== click).sort(), 'every level of the image');
    assert.equal(down.levels[down.levels.length - 1].name, 'S1', 'the run down ends at S1');
  });
}

// Where a point lies in a body's own frame: along the column (towards the feet) and across.
function inFrame(t, x, y) {
  const dx = x - t.x, dy = y - t.y;
  return { u: dx * t.tx + dy * t.ty, n: dx * t.ty - dy * t.tx };
}

// A whole-spine sagittal with the atlas and axis as they are (C1 a ring, C2 a tall body
// rising into its dens) and the sacrum below S1. [contrast, noise seed, clicked vertebra]
const WHOLE = [['mr', 4, 'L3'], ['ct', 3, 'L3'], ['ct', 5, 'T6']];

for (const [contrast, seed, click] of WHOLE) {
  test(`${contrast.toUpperCase()}-like whole spine clicked at ${click}, both ways: C2 on its body, C1 above it, S1 on S1, every label on its own body`, () => {
    const sp = sagittalSpine({ contrast, first: 'C1', atlas: true, h: 820, top: 30, seed });
    const img = imageOf(sp);
    const truth = new Map(sp.truth.map((t) => [t.name, t]));
    const c = truth.get(click);
    const col = (c.x + 0.3) / sp.px, row = (c.y - 1.5) / sp.px;
    const placed = [...S.track(img, col, row, click, 1, SEQ).levels, ...S.track(img, col, row, click, -1, SEQ).levels];
    const at = new Map(placed.map((l) => [l.name, [l.c * sp.px, l.r * sp.px]]));
    const c2 = truth.get('C2');
    assert.ok(at.has('C2') && Math.hypot(at.get('C2')[0] - c2.x, at.get('C2')[1] - c2.y) <= 5, 'C2 within 5 mm of its body centre');
    if (at.has('C1')) assert.ok(inFrame(c2, ...at.get('C1')).u < -c2.hh, 'C1 above the axis\'s body');
    for (const l of placed) {
      if (l.name === 'C1') continue;
      const f = inFrame(truth.get(l.name), l.c * sp.px, l.r * sp.px);
      const t = truth.get(l.name);
      assert.ok(Math.abs(f.u) < t.hh && Math.abs(f.n) < t.hw, `${l.name} on its own body (${f.u.toFixed(1)}, ${f.n.toFixed(1)} mm from its centre)`);
    }
    assert.ok(at.has('S1'), 'S1 placed');
    // The level measures on these labels: the atlas gives no row and a normal axis no loss.
    const toP = (x, y) => [0, x, -y];
    const labels = [...placed.map((l) => ({ name: l.name, P: toP(l.c * sp.px, l.r * sp.px) })), { name: click, P: toP(c.x, c.y) }]
      .sort((a, b) => SEQ.indexOf(a.name) - SEQ.indexOf(b.name));
    const valueAt = (P) => {
      const v = S.samp(img, img.vals, P[1], -P[2]);
      return v === v ? v : null;
    };
    const rows = S.measureRows(labels, SEQ, [0, 0, 0], [1, 0, 0], valueAt);
    assert.ok(!rows.some((r) => r.name === 'C1-2'), 'no disc between the atlas and the axis');
    const c23 = rows.find((r) => r.name === 'C2-3');
    assert.ok(c23 && !(c23.loss >= 20), 'no height loss at a normal C2');
  });
}

// A scoliosis-like coronal: a thoracic curve and a lumbar one the other way, the column
// leaning 40 to 56 degrees at the thoracolumbar junction, bodies as wide as they are with
// their pedicles. [contrast, noise seed, scale of the curves, whether the run reaches both
// ends (else it may stop where its match is poor, leaving the rest unlabelled)]
const SCOLIOSIS = [['ct', 3, 1.4, true], ['mr', 5, 1.6, true], ['ct', 4, 2, false]];

for (const [contrast, seed, k, whole] of SCOLIOSIS) {
  test(`${contrast.toUpperCase()}-like scoliotic coronal (curves x${k}) seeded at L1: every placed label on its own body`, () => {
    const tilts = [['T1', 0], ['T4', -18 * k], ['T8', 0], ['T11', 28 * k], ['L1', 28 * k], ['L3', 0], ['L5', -18 * k], ['S1', -10 * k]];
    const sp = sagittalSpine({ contrast, first: 'T1', coronal: true, tilts, h: 700, top: 20, seed });
    // Columns run from the patient's right to left, rows head to feet.
    const img = imageOf(sp, [1, 0, 0], [0, 0, -1]);
    const truth = new Map(sp.truth.map((t) => [t.name, t]));
    const c = truth.get('L1');
    const col = (c.x + 0.3) / sp.px, row = (c.y - 1.5) / sp.px;
    const placed = [...S.track(img, col, row, 'L1', 1, SEQ).levels, ...S.track(img, col, row, 'L1', -1, SEQ).levels];
    for (const l of placed) {
      const t = truth.get(l.name);
      const f = inFrame(t, l.c * sp.px, l.r * sp.px);
      assert.ok(Math.abs(f.u) < t.hh && Math.abs(f.n) < t.hw, `${l.name} on its own body (${f.u.toFixed(1)}, ${f.n.toFixed(1)} mm from its centre)`);
    }
    // Where the match stays good the run follows the curves level by level to both ends.
    if (whole) assert.deepEqual(placed.map((l) => l.name).sort(), sp.truth.map((t) => t.name).filter((n) => n !== 'L1').sort());
  });
}

test('an axial image is refused; a seed outside the sequence gives nothing; a run never passes C1 or S1 nor places more than 26', () => {
  const sp = sagittalSpine({ contrast: 'mr', first: 'T6', w: 96, h: 96, px: 5 });
  assert.equal(S.track(imageOf(sp, [1, 0, 0], [0, 1, 0]), 40, 40, 'L1', 1, SEQ), null, 'no head-to-feet direction on an axial');
  assert.deepEqual(S.track(imageOf(sp), 40, 40, 'T13', 1, SEQ), { levels: [], seed: null });
  assert.deepEqual(S.track(imageOf(sp), 40, 40, 'S1', 1, SEQ).levels, [], 'nothing below S1');
  assert.deepEqual(S.track(imageOf(sp), 40, 40, 'C1', -1, SEQ).levels, [], 'nothing above C1');
  // A column of 30 mm bodies longer than any spine, with a sequence to match: the run stops
  // at 26 levels.
  const w = 60, h = 520, px = 2;
  const stripes = new Float32Array(w * h);
  for (let r = 0; r < h; r++) {
    for (let c = 0; c < w; c++) stripes[r * w + c] = Math.abs(c * px - 60) < 20 ? ((r * px) % 30 < 22 ? 400 : 100) : 200 + ((r * 7 + c * 13) % 11);
  }
  const column = new S.TrackImage(stripes, w, h, px, px, [0, 1, 0], [0, 0, -1], [0, 0, 0]);
  const long = Array.from({ length: 60 }, (_, i) => 'X' + i);
  const run = S.track(column, 30, 5.5, 'X0', 1, long);
  assert.equal(run.levels.length, 26);
  assert.equal(run.levels[25].name, 'X26');
});

test('pixels and patient points convert both ways on an oblique sagittal', () => {
  const U = [0, Math.cos(0.3), Math.sin(0.3)], V = [0, Math.sin(0.3), -Math.cos(0.3)];
  const img = new S.TrackImage(new Float32Array(100), 10, 10, 0.8, 1.2, U, V, [5, -3, 40]);
  const P = img.toP(3.25, 7.5);
  const [c, r] = img.toCR(P);
  assert.ok(Math.abs(c - 3.25) < 1e-9 && Math.abs(r - 7.5) < 1e-9);
  const d = img.caudal();
  assert.ok(Math.abs(Math.hypot(d.x, d.y) - 1) < 1e-12 && d.y > 0.9);
});

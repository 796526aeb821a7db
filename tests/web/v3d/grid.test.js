'use strict';
// The volume as the card gets it: the reduction to the card's limits, the value range,
// the tissue statistics and the half-float voxels (checked against numpy's float16).
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { loadPage } = require('../lib/page');

const { lib } = loadPage(['js/v3d.js']).Orvel3D;

function volume(n, fill, extra = {}) {
  const data = new Int16Array(n[0] * n[1] * n[2]);
  if (fill) for (let i = 0; i < data.length; i++) data[i] = fill(i % n[0], Math.floor(i / n[0]) % n[1], Math.floor(i / (n[0] * n[1])));
  return { n, sp: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], data, slope: 1, icpt: 0, ct: false, ...extra };
}

test('a volume is reduced along its finest axis first until it fits the card and the budget', () => {
  const cases = [
    ['thin-slice CT merges slices, then the first of two equal axes', [512, 512, 600], [0.7, 0.7, 0.6], 16384, [2, 1, 2], [256, 512, 300]],
    ['a 3 mm CT goes up whole', [512, 512, 100], [0.7, 0.7, 3], 16384, [1, 1, 1], [512, 512, 100]],
    ['a card of 256 per side halves the oversized axes first', [512, 512, 200], [0.4, 0.4, 1], 256, [2, 2, 1], [256, 256, 200]],
    ['a card that reports no size counts as 256', [300, 200, 10], [1, 1, 1], 0, [2, 1, 1], [150, 200, 10]],
    ['no side goes above 1024 whatever the card', [2048, 16, 16], [1, 1, 1], 16384, [2, 1, 1], [1024, 16, 16]],
  ];
  for (const [name, n, sp, side, f, m] of cases) {
    const got = lib.reduction(n, sp, side);
    assert.deepEqual({ f: got.f, m: got.m }, { f, m }, name);
  }
  assert.equal(256 * 512 * 300, 39321600);
});

test('the value range floors CT at -1024 HU and never collapses', () => {
  const ct = volume([16, 16, 8], (x) => (x < 2 ? -3024 : x < 8 ? -1000 : 1500) + 1024, { ct: true, icpt: -1024 });
  assert.deepEqual(lib.valueRange(ct), { min: 0, max: 2524, lo: -1024, hi: 1500 });
  const flat = volume([8, 8, 8], () => 7, { slope: 2, icpt: -10 });
  assert.deepEqual(lib.valueRange(flat), { min: 7, max: 8, lo: 4, hi: 6 });
});

test('statistics of a mostly empty MR come from the values above the lowest 4 % of the range', () => {
  // 90 % background at 0, then tissue 100..199 spread evenly, and a few bright voxels.
  const mr = volume([100, 100, 10], (x, y, z) => (y < 90 ? 0 : 100 + ((x + 100 * z) % 100)));
  mr.data[0] = 1000;
  const range = lib.valueRange(mr);
  const s = lib.tissueStats(mr, range.lo, range.hi);
  assert.ok(s.p50 >= 148 && s.p50 <= 152, `p50 ${s.p50}`);
  assert.ok(s.p60 >= 158 && s.p60 <= 162, `p60 ${s.p60}`);
  assert.ok(s.p995 >= 198, `p995 ${s.p995}`);
  const empty = lib.tissueStats(volume([8, 8, 8]), 0, 1);
  assert.deepEqual(empty, { p50: 0, p60: 0, p995: 0 });
});

test('the half-float table matches numpy float16 for every step of 0..1', () => {
  const table = lib.halfFloatTable();
  const ref = execFileSync('/usr/bin/python3', ['-c',
    'import numpy as np,sys; q=np.arange(65536)/65535.0; sys.stdout.buffer.write(q.astype(np.float16).view(np.uint16).tobytes())'],
  { maxBuffer: 1 << 20 });
  const want = new Uint16Array(ref.buffer, ref.byteOffset, 65536);
  let differ = 0;
  for (let q = 0; q < 65536; q++) {
    if (table[q] === want[q]) continue;
    // numpy rounds ties to even, we round them up: only an exact tie may differ, by one step.
    differ++;
    assert.equal(Math.abs(table[q] - want[q]), 1, `q ${q}`);
    const x = q / 65535, a = lib.halfValue(table[q]), b = lib.halfValue(want[q]);
    assert.ok(Math.abs(Math.abs(a - x) - Math.abs(b - x)) < 1e-12, `q ${q} is not a tie`);
  }
  assert.ok(differ < 16, `${differ} differences`);
  assert.equal(table[65535], 0x3c00);
  assert.equal(table[0], 0);
});

test('uploaded voxels are block means scaled to 0..1, edge blocks averaged over what they hold', async () => {
  const vol = volume([5, 3, 3], (x, y, z) => x + 10 * y + 100 * z);
  const grid = { f: [2, 2, 2], m: [3, 2, 2] };
  const range = { min: 0, max: 224 };
  const progress = [];
  const half = await lib.fillHalf(vol, grid, range, (p) => progress.push(p), () => true);
  const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
  const block = (i, j, k) => {
    const vals = [];
    for (let z = 2 * k; z < Math.min(3, 2 * k + 2); z++) for (let y = 2 * j; y < Math.min(3, 2 * j + 2); y++)
      for (let x = 2 * i; x < Math.min(5, 2 * i + 2); x++) vals.push(x + 10 * y + 100 * z);
    return mean(vals);
  };
  for (let k = 0; k < 2; k++) for (let j = 0; j < 2; j++) for (let i = 0; i < 3; i++) {
    const want = block(i, j, k) / 224;
    const got = lib.halfValue(half[i + 3 * j + 6 * k]);
    assert.ok(Math.abs(got - want) <= want * 2 ** -11 + 1e-7, `(${i},${j},${k}) ${got} vs ${want}`);
  }
  assert.deepEqual(progress, [1]);
  const tall = volume([2, 2, 20]);
  const stopped = await lib.fillHalf(tall, { f: [1, 1, 1], m: [2, 2, 20] }, { min: 0, max: 1 }, () => {}, () => false);
  assert.equal(stopped, null);
});

'use strict';
// Cuts on the uploaded volume: scissors straight through along the view, table removal
// on a body-plus-table phantom, and the saved picture's name.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { lib } = loadPage(['js/v3d.js']).Orvel3D;

const AIR = -1000, BODY = 40, LUNG = -850, TABLE = 300;

// An axial CT (y posterior): an elliptic body with two lungs, on a table slab below it.
function bodyOnTable(n = [64, 64, 24], opts = {}) {
  const [nx, ny, nz] = n;
  const data = new Int16Array(nx * ny * nz);
  const kind = new Uint8Array(data.length); // 0 air, 1 body, 2 lung, 3 table
  for (let k = 0, v = 0; k < nz; k++) for (let y = 0; y < ny; y++) for (let x = 0; x < nx; x++, v++) {
    const bx = (x - 32) / 24, by = (y - 28) / 16;
    const inBody = opts.body !== false && bx * bx + by * by <= 1;
    const lx = (Math.abs(x - 32) - 10) / 6, ly = (y - 26) / 8;
    const inLung = inBody && lx * lx + ly * ly <= 1;
    const inTable = y >= 50 && y <= (opts.thickTable ? 62 : 53) && x >= 4 && x < 60;
    kind[v] = inLung ? 2 : inBody ? 1 : inTable ? 3 : 0;
    data[v] = (inLung ? LUNG : inBody ? BODY : inTable ? TABLE : AIR) + 1024;
  }
  return { vol: { n, sp: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], data, slope: 1, icpt: -1024, ct: true }, kind };
}

async function cutTable(vol) {
  const mask = new Uint8Array(vol.data.length).fill(255);
  const body = lib.bodyMask(vol);
  await lib.applyTable(mask, vol.n, [1, 1, 1], body, () => true);
  return { mask, body };
}

test('table removal keeps the body and its lungs and takes the table away', async () => {
  const { vol, kind } = bodyOnTable();
  const { mask } = await cutTable(vol);
  const kept = [0, 0, 0, 0], all = [0, 0, 0, 0];
  for (let v = 0; v < mask.length; v++) { all[kind[v]]++; if (mask[v]) kept[kind[v]]++; }
  assert.equal(kept[1], all[1], 'every body voxel stays');
  assert.equal(kept[2], all[2], 'the lungs stay');
  assert.equal(kept[3], 0, 'the table goes');
  assert.ok(kept[0] > 0 && kept[0] < all[0] / 4, 'a one-voxel margin of air stays, the rest goes');
});

test('table removal keeps the largest dense part, and cuts nothing when nothing is dense', async () => {
  const tableOnly = bodyOnTable([64, 64, 24], { body: false, thickTable: true });
  const a = await cutTable(tableOnly.vol);
  for (let v = 0; v < a.mask.length; v++) if (tableOnly.kind[v] === 3) assert.equal(a.mask[v], 255);
  const air = bodyOnTable([16, 16, 8], { body: false });
  air.vol.data.fill(0); // -1024 HU everywhere
  const b = await cutTable(air.vol);
  assert.equal(b.body.found, false);
  assert.ok(b.mask.every((x) => x === 255));
});

test('a large CT is analysed on a grid of at most 6 million voxels, halving its largest axis', () => {
  const { c, s } = lib.analysisFactors([512, 512, 600]);
  assert.deepEqual(c, [4, 2, 4]);
  assert.ok(s[0] * s[1] * s[2] <= 6000000);
});

test('scissors cut every voxel whose picture falls inside (remove) or outside (keep) the outline', async () => {
  const m = [8, 8, 4];
  // View A of an 8 x 8 x 4 grid onto 8 x 4 pixels: column i at X = i + 0.5, slice k at Y = 3.5 - k.
  const P = { W: 8, H: 4, b: [0.5, 3.5], d: [[1, 0], [0, 0], [0, -1]] };
  const bits = new Uint8Array(32);
  bits[2 * 8 + 5] = 1; // pixel (5, 2): column 5, slice 1
  const remove = new Uint8Array(256).fill(255);
  await lib.applyPoly(remove, m, { keep: false, P, bits }, () => true);
  const keep = new Uint8Array(256).fill(255);
  await lib.applyPoly(keep, m, { keep: true, P, bits }, () => true);
  for (let k = 0; k < 4; k++) for (let j = 0; j < 8; j++) for (let i = 0; i < 8; i++) {
    const v = i + 8 * j + 64 * k, hit = i === 5 && k === 1;
    assert.equal(remove[v], hit ? 0 : 255);
    assert.equal(keep[v], hit ? 255 : 0);
  }
  // Off the picture counts as outside.
  const off = new Uint8Array(256).fill(255);
  await lib.applyPoly(off, m, { keep: false, P: { ...P, b: [-100, -100] }, bits: new Uint8Array(32).fill(1) }, () => true);
  assert.ok(off.every((x) => x === 255));
});

test('the picture is named after the series label', () => {
  const cases = [
    ['CT 2.5mm / chest: arterial', 'CT 2.5mm _ chest_ arterial 3D.png'],
    ['Thorax-Abdomen v1.2', 'Thorax-Abdomen v1.2 3D.png'],
    ['', '3D 3D.png'],
    ['x'.repeat(80), 'x'.repeat(60) + ' 3D.png'],
  ];
  for (const [label, want] of cases) assert.equal(lib.pictureName(label), want);
});

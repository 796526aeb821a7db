'use strict';
// Lesion measures on phantoms beside numpy and scipy computing the published definitions over
// the same voxels (tests/web/pet/lesion_reference.py): a uniform sphere of known SUV in a
// background, and the body phantom's six spheres of 10 to 37 mm filled 4:1 over the
// background, with partial-volume edges and a little noise.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadPage } = require('../lib/page');
const { volume } = require('./phantom');

const P = loadPage(['js/pet.js']).PexaPet;
const SPHERES_MM = [10, 13, 17, 22, 28, 37];
const RING_MM = 57.2;

// Voxel values from the fraction of each voxel inside each sphere (3 x 3 x 3 sub-samples),
// plus uniform noise of +-`noise` from a fixed generator.
function paint(vol, spheres, background, noise) {
  const [nx, ny, nz] = vol.n;
  let seed = 12345;
  const rand = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  for (let k = 0, p = 0; k < nz; k++) for (let j = 0; j < ny; j++) for (let i = 0; i < nx; i++, p++) {
    let v = background;
    for (const s of spheres) {
      let inside = 0;
      for (let a = -1; a <= 1; a++) for (let b = -1; b <= 1; b++) for (let c = -1; c <= 1; c++) {
        const x = vol.origin[0] + (i + a / 3) * vol.sp[0] - s.c[0];
        const y = vol.origin[1] + (j + b / 3) * vol.sp[1] - s.c[1];
        const z = vol.origin[2] + (k + c / 3) * vol.sp[2] - s.c[2];
        if (x * x + y * y + z * z <= s.r * s.r) inside++;
      }
      v += (s.v - background) * inside / 27;
    }
    v += noise * (2 * rand() - 1);
    vol.data[p] = Math.round((v - vol.icpt) / vol.slope);
  }
  return vol;
}

function reference(vol, clicks, pct) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-pet-ref-'));
  try {
    const meta = { n: vol.n, sp: vol.sp, origin: vol.origin, slope: vol.slope, icpt: vol.icpt, clicks, pct };
    fs.writeFileSync(path.join(dir, 'meta.json'), JSON.stringify(meta));
    fs.writeFileSync(path.join(dir, 'data.raw'), Buffer.from(vol.data.buffer, vol.data.byteOffset, vol.data.byteLength));
    const out = execFileSync('/usr/bin/python3', [path.join(__dirname, 'lesion_reference.py'), path.join(dir, 'meta.json'), path.join(dir, 'data.raw')]);
    return JSON.parse(out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function compare(vol, clicks, pct) {
  const want = reference(vol, clicks, pct);
  return clicks.map((click, n) => {
    const got = P.measureLesion(vol, click, { thr: String(pct), fixed: 2.5 }).lesion;
    assert.ok(got, 'a lesion at ' + click);
    for (const key of ['max', 'mean', 'peak', 'mtv', 'tlg', 'nvox']) {
      const a = got[key], b = want[n][key];
      assert.ok(Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(b)), `${key} at ${click}: ${a} vs numpy ${b}`);
    }
    return got;
  });
}

test('a uniform sphere of SUV 5 in a background of 1 matches numpy; max and peak read 5', () => {
  const vol = paint(volume({ n: [48, 48, 48], sp: [2, 2, 2], slope: 0.0005 }), [{ c: [0, 0, 0], r: 15, v: 5 }], 1, 0);
  const [got] = compare(vol, [[3, -2, 4]], 41);
  assert.ok(Math.abs(got.max - 5) < 1e-9 && Math.abs(got.peak - 5) < 1e-9, 'the peak of a uniform sphere is its value');
  // Partial volume brings the thresholded volume close to the true 14.1 ml.
  assert.ok(Math.abs(got.mtv - 4 / 3 * Math.PI * 15 ** 3 / 1000) < 1.5, 'MTV ' + got.mtv);
});

test('the body phantom\'s six spheres at 4:1 match numpy at 41 % and 50 % of the maximum', () => {
  const spheres = SPHERES_MM.map((d, n) => {
    const a = Math.PI / 3 * n;
    return { c: [RING_MM * Math.cos(a), RING_MM * Math.sin(a), 0], r: d / 2, v: 8 };
  });
  const vol = paint(volume({ n: [88, 88, 40], sp: [2, 2, 2], slope: 0.0005 }), spheres, 2, 0.15);
  const clicks = spheres.map((s) => s.c);
  for (const pct of [41, 50]) {
    const got = compare(vol, clicks, pct);
    // Larger spheres recover more of their activity: the peak rises with the diameter.
    assert.ok(got[5].peak > got[0].peak);
  }
});

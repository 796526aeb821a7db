'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadCore, makeVol, makeViewer, windowOn, rotate, rotatePlane } = require('../window-stub');
const { fileOf, python, tempDir } = require('../helpers');
const { viewerStub, loaded } = require('../viewer-stub');
const gen = require('../../../../tools/dicomgen');

const core = loadCore();

// An orthonormal, non-axial volume frame: every test below must hold for any orientation.
const TURNED = [[1, 0, 0], [0, 1, 0], [0, 0, 1]].map((v) => rotate(rotate(v, [0, 0, 1], 30), [1, 0, 0], 20));
const code = (i, j, k) => 1 + i + 10 * j + 100 * k;

function signedPermutationPlanes(dir) {
  const planes = [];
  for (const [a, b, c] of [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]]) {
    for (let signs = 0; signs < 8; signs++) {
      const s = (bit) => (signs & bit ? -1 : 1);
      const U = dir[a].map((x) => x * s(1)), V = dir[b].map((x) => x * s(2)), N = dir[c].map((x) => x * s(4));
      planes.push(new core.Plane('Image', U, V, N, false, false));
    }
  }
  return planes;
}

// Patient point of pixel (i, j) of slice k of a window's extent.
function pixelPoint(vp, i, j, k) {
  const { ext, plane, vol } = vp;
  const u = ext.umin + (i + 0.5) * ext.su, v = ext.vmin + (j + 0.5) * ext.sv, n = ext.nmin + k * ext.step;
  return [0, 1, 2].map((q) => vol.center[q] + plane.U[q] * u + plane.V[q] * v + plane.N[q] * n);
}

test('a walked plane shows the exact stored voxel under every pixel, in any axis order and direction', () => {
  const vol = makeVol(core, { n: [5, 4, 3], sp: [1, 2, 3], dir: TURNED, fill: code });
  const viewer = makeViewer(core, [vol]);
  for (const plane of signedPermutationPlanes(vol.dir)) {
    const vp = windowOn(core, viewer, vol, plane);
    assert.ok(vp.plane.fast, 'walks');
    for (let k = 0; k < vp.ext.count; k++) {
      core.setIdx(viewer, vp, k, true);
      core.reslice(vp);
      for (let j = 0; j < vp.ext.h; j++) {
        for (let i = 0; i < vp.ext.w; i++) {
          const v = core.mm2vox(vol, pixelPoint(vp, i, j, k));
          const ijk = v.map(Math.round);
          assert.ok(v.every((x, q) => Math.abs(x - ijk[q]) < 1e-9), 'pixel centres sit on voxel centres');
          assert.equal(vp.bm.vals[j * vp.ext.w + i], code(...ijk));
        }
      }
    }
  }
});

test('sampling an axis plane trilinearly gives what the walk gives', () => {
  const vol = makeVol(core, { n: [6, 5, 4], sp: [1.5, 1.5, 1.5], dir: TURNED, fill: (i, j, k) => (i * 7 + j * j * 3 - k * 11) % 97 });
  const viewer = makeViewer(core, [vol]);
  for (const plane of signedPermutationPlanes(vol.dir).filter((_, n) => n % 5 === 0)) {
    const vp = windowOn(core, viewer, vol, plane);
    core.reslice(vp);
    const walked = Float32Array.from(vp.bm.vals);
    vp.plane.fast = null;
    core.reslice(vp);
    for (let p = 0; p < walked.length; p++) assert.ok(Math.abs(vp.bm.vals[p] - walked[p]) < 1e-4, `pixel ${p}`);
  }
});

test('an off-axis plane interpolates, clamps in the border half-voxel and is NaN outside', () => {
  // A linear ramp: trilinear interpolation reproduces it exactly inside the voxel centres.
  const vol = makeVol(core, { n: [20, 12, 6], sp: [1, 1, 2], fill: (i, j, k) => 10 * i + 3 * j + 100 * k });
  const viewer = makeViewer(core, [vol]);
  const vp = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 2, 0.5], 25));
  assert.equal(vp.plane.fast, null);
  core.setIdx(viewer, vp, Math.floor(vp.ext.count / 2), true);
  core.reslice(vp);
  const k = core.sliceIdx(vp);
  const clampTo = (x, n) => Math.min(n - 1, Math.max(0, x));
  let inside = 0, outside = 0;
  for (let j = 0; j < vp.ext.h; j++) {
    for (let i = 0; i < vp.ext.w; i++) {
      const v = core.mm2vox(vol, pixelPoint(vp, i, j, k));
      const got = vp.bm.vals[j * vp.ext.w + i];
      if (v.some((x, q) => x < -0.5 || x > vol.n[q] - 0.5)) {
        assert.ok(Number.isNaN(got));
        outside++;
        continue;
      }
      const c = v.map((x, q) => clampTo(x, vol.n[q]));
      assert.ok(Math.abs(got - (10 * c[0] + 3 * c[1] + 100 * c[2])) < 1e-3, `pixel ${i},${j}`);
      inside++;
    }
  }
  assert.ok(inside > 50 && outside > 50, `${inside} inside, ${outside} outside`);
  assert.equal(vp.bm.whole, false);
});

// The slab folded by hand from single-slice reslices: NaN skipped, first value taken.
function foldSlices(viewer, vp, lo, hi, mode) {
  const slab = vp.slab;
  const at = core.sliceIdx(vp);
  const cursor = vp.cur;
  vp.slab = null;
  let out = null, cnt = null;
  for (let k = lo; k <= hi; k++) {
    // Straight to slice k: stepping would clamp the cursor into the volume and miss corner slices.
    const depth = vp.ext.nmin + k * vp.ext.step;
    vp.cur = vp.vol.center.map((c, q) => c + vp.plane.N[q] * depth);
    core.reslice(vp);
    const v = vp.bm.vals;
    if (!out) { out = Float64Array.from(v); cnt = out.map((x) => (Number.isNaN(x) ? 0 : 1)); continue; }
    for (let p = 0; p < v.length; p++) {
      if (Number.isNaN(v[p])) continue;
      if (Number.isNaN(out[p])) { out[p] = v[p]; cnt[p] = 1; continue; }
      if (mode === 'mip') out[p] = Math.max(out[p], v[p]);
      else if (mode === 'minip') out[p] = Math.min(out[p], v[p]);
      else { out[p] += v[p]; cnt[p]++; }
    }
  }
  if (mode === 'avg') for (let p = 0; p < out.length; p++) if (cnt[p] > 1) out[p] /= cnt[p];
  vp.slab = slab;
  vp.cur = cursor;
  assert.equal(core.sliceIdx(vp), at);
  return out;
}

test('MIP, MinIP and average slabs fold the slices of the slab, on walked and off-axis planes', () => {
  const vol = makeVol(core, { n: [16, 14, 30], sp: [1, 1, 1], fill: (i, j, k) => ((i * 31 + j * 17 + k * k * 13) % 200) - 100 });
  const viewer = makeViewer(core, [vol]);
  const acq = core.planesFor(vol).acq;
  const planes = [['walked', acq], ['coronal walked', core.planesFor(vol).std[0]], ['off-axis', rotatePlane(core, acq, [1, 0, 0], 40)]];
  for (const [name, plane] of planes) {
    const vp = windowOn(core, viewer, vol, plane);
    core.setIdx(viewer, vp, Math.min(vp.ext.count - 1, 3), true);
    for (const mode of ['mip', 'minip', 'avg']) {
      vp.slab = new core.Slab(mode, 10);
      const [lo, hi] = core.slabRange(vp, core.sliceIdx(vp));
      assert.ok(lo === 0 && hi > lo, 'the slab is cut at the first slice');
      const want = foldSlices(viewer, vp, lo, hi, mode);
      core.reslice(vp);
      const got = vp.bm.vals;
      for (let p = 0; p < got.length; p++) {
        if (Number.isNaN(want[p])) assert.ok(Number.isNaN(got[p]), `${name} ${mode} pixel ${p} is NaN`);
        else assert.ok(Math.abs(got[p] - want[p]) < 1e-3, `${name} ${mode} pixel ${p}: ${got[p]} vs ${want[p]}`);
      }
    }
    if (name === 'off-axis') {
      vp.slab = null;
      core.reslice(vp);
      const single = Float32Array.from(vp.bm.vals);
      vp.slab = new core.Slab('mip', 10);
      core.reslice(vp);
      const filled = single.filter((x, p) => Number.isNaN(x) && !Number.isNaN(vp.bm.vals[p])).length;
      assert.ok(filled > 0, 'later slab slices reach pixels outside the first one');
    }
  }
});

// The slab of one pixel computed the slow, obvious way: each sample's voxel position from its
// patient point, trilinear with the border clamp, NaN outside, then nanmax / nanmin / nanmean.
function naivePixel(vp, i, j, lo, hi, mode) {
  const { vol } = vp;
  const at = (x, y, z) => vol.data[x + y * vol.stride[1] + z * vol.stride[2]];
  let out = NaN, sum = 0, count = 0;
  for (let k = lo; k <= hi; k++) {
    const v = core.mm2vox(vol, pixelPoint(vp, i, j, k));
    // A sample on the volume's very edge is in or out by rounding alone: no verdict there.
    if (v.some((x, q) => Math.abs(x + 0.5) < 1e-6 || Math.abs(x - vol.n[q] + 0.5) < 1e-6)) return undefined;
    if (v.some((x, q) => x < -0.5 || x > vol.n[q] - 0.5)) continue;
    const c = v.map((x, q) => Math.min(vol.n[q] - 1, Math.max(0, x)));
    const b = c.map(Math.floor), f = c.map((x, q) => x - b[q]);
    const up = b.map((x, q) => Math.min(vol.n[q] - 1, x + 1));
    let value = 0;
    for (let corner = 0; corner < 8; corner++) {
      const pick = [0, 1, 2].map((q) => (corner >> q) & 1);
      const weight = pick.reduce((wt, bit, q) => wt * (bit ? f[q] : 1 - f[q]), 1);
      value += weight * at(...pick.map((bit, q) => (bit ? up[q] : b[q])));
    }
    sum += value; count++;
    if (Number.isNaN(out) || (mode === 'minip' ? value < out : value > out)) out = value;
  }
  return mode === 'avg' ? (count ? sum / count : NaN) : out;
}

// [case, volume spacing, volume frame, how the plane is turned from the acquired one]
// Turns about a volume axis keep the rows (or, about the column axis, the columns) along that
// axis, which the reslicer samples voxel column by voxel column; the rest take every sample
// on its own. Anisotropic spacing makes the pixel smaller than the voxel along the row.
const sampledCases = [
  ['rows along x, one voxel a pixel', [1, 1, 1], undefined, [1, 0, 0], 30],
  ['rows along x walking down the axis', [1, 1, 1], undefined, [0, 1, 0.3], 180],
  ['rows along x, two pixels a voxel', [1, 1, 0.5], undefined, [1, 0, 0], 35],
  ['columns along y', [1, 1, 1], undefined, [0, 1, 0], 25],
  ['a turned volume, rows along its first axis', [1.2, 1.2, 1.2], TURNED, 'first', 40],
  ['a double oblique', [1, 1, 1.5], undefined, [1, 0.6, 0.2], 35],
  ['turned about the normal only', [1, 1, 1], undefined, [0, 0, 1], 20],
];
for (const [name, sp, dir, axis, degrees] of sampledCases) {
  test(`sampled slabs match trilinear samples taken one by one: ${name}`, () => {
    const fill = (i, j, k) => ((i * 37 + j * 23 + k * k * 11 + i * j) % 301) - 150;
    const vol = makeVol(core, { n: [23, 19, 17], sp, dir, fill });
    const viewer = makeViewer(core, [vol]);
    const acq = core.planesFor(vol).acq;
    const vp = windowOn(core, viewer, vol, rotatePlane(core, acq, axis === 'first' ? vol.dir[0] : axis, degrees));
    assert.equal(vp.plane.fast, null);
    core.setIdx(viewer, vp, Math.floor(vp.ext.count / 2), true);
    let inside = 0;
    for (const mode of ['', 'mip', 'minip', 'avg']) {
      vp.slab = mode ? new core.Slab(mode, 7) : null;
      core.reslice(vp);
      const [lo, hi] = core.slabRange(vp, core.sliceIdx(vp));
      assert.equal(hi - lo + 1, mode ? 2 * Math.round(3.5 / vp.ext.step) + 1 : 1);
      for (let j = 0; j < vp.ext.h; j++) {
        for (let i = 0; i < vp.ext.w; i++) {
          const want = naivePixel(vp, i, j, lo, hi, mode), got = vp.bm.vals[j * vp.ext.w + i];
          if (want === undefined) continue;
          if (Number.isNaN(want)) { assert.ok(Number.isNaN(got), `${mode} ${i},${j} is outside`); continue; }
          // The bitmap holds 32-bit floats.
          assert.ok(Math.abs(got - want) <= 1e-4 + 1e-6 * Math.abs(want), `${mode} ${i},${j}: ${got} vs ${want}`);
          inside++;
        }
      }
    }
    assert.ok(inside > 500, `${inside} pixels inside`);
  });
}

test('a colour volume samples the nearest voxel and ignores the slab', () => {
  const colour = (p, rgb) => { rgb[3 * p] = p % 256; rgb[3 * p + 1] = (p * 7) % 256; rgb[3 * p + 2] = 255 - (p % 256); };
  const vol = makeVol(core, { n: [8, 8, 4], rgb: colour, fill: (i, j, k) => i + 8 * j + 64 * k });
  const viewer = makeViewer(core, [vol]);
  const vp = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 1, 0], 30));
  core.setIdx(viewer, vp, 3, true);
  core.reslice(vp);
  const vals = Float32Array.from(vp.bm.vals);
  const rgb = Uint8Array.from(vp.bm.rgb);
  let checked = 0;
  for (let j = 0; j < vp.ext.h; j++) {
    for (let i = 0; i < vp.ext.w; i++) {
      const p = j * vp.ext.w + i;
      if (Number.isNaN(vals[p])) continue;
      const v = core.mm2vox(vol, pixelPoint(vp, i, j, 3)).map((x, q) => Math.min(vol.n[q] - 1, Math.max(0, Math.round(x))));
      const voxel = v[0] + 8 * v[1] + 64 * v[2];
      assert.equal(vals[p], voxel);
      assert.deepEqual([...rgb.subarray(3 * p, 3 * p + 3)], [voxel % 256, (voxel * 7) % 256, 255 - (voxel % 256)]);
      checked++;
    }
  }
  assert.ok(checked > 20);
  vp.slab = new core.Slab('mip', 10);
  core.reslice(vp);
  assert.deepEqual(vp.bm.vals, vals, 'no slab on colour');
  assert.equal(core.redrawKey(vp).endsWith('|'), true, 'nor in the redraw key');
});

// ---- Against scipy's map_coordinates and numpy, on a real MR volume and our CT phantom ----

const ds = (v) => Number(Number(v).toPrecision(10)).toString();

// Debian nibabel's example MR volume written as an axial-ish DICOM series, slice by slice.
function niftiAsDicom(name, info, raw) {
  const [ni, nj, nk] = info.shape;
  const A = info.affine;
  const lps = (x, y, z) => [-x, -y, z];
  const col = (q) => lps(A[0][q], A[1][q], A[2][q]);
  const zoom = (q) => Math.hypot(...col(q));
  const rowDir = col(0).map((x) => x / zoom(0));
  const colDir = col(1).map((x) => x / zoom(1));
  const files = [];
  for (let k = 0; k < nk; k++) {
    const ipp = lps(A[0][2] * k + A[0][3], A[1][2] * k + A[1][3], A[2][2] * k + A[2][3]);
    const px = raw.subarray(k * ni * nj, (k + 1) * ni * nj);
    const els = [
      [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.4'], [0x00080018, 'UI', `2.25.77${k}`], [0x00080060, 'CS', 'MR'],
      [0x0008103e, 'LO', name], [0x0020000d, 'UI', '2.25.771'], [0x0020000e, 'UI', '2.25.772'], [0x00200011, 'IS', 1],
      [0x00200013, 'IS', k + 1], [0x00200032, 'DS', ipp.map(ds)], [0x00200037, 'DS', [...rowDir, ...colDir].map(ds)],
      [0x00200052, 'UI', '2.25.773'], [0x00180050, 'DS', ds(zoom(2))],
      [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280010, 'US', nj], [0x00280011, 'US', ni],
      [0x00280030, 'DS', [ds(zoom(1)), ds(zoom(0))]],
      [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280102, 'US', 15], [0x00280103, 'US', 1],
      [0x7fe00010, 'OW', px],
    ];
    files.push(fileOf(gen.writePart10(els), `IM${k + 1}.dcm`));
  }
  return files;
}

async function openVolume(files) {
  const viewer = viewerStub(core);
  await core.openCase(viewer, files);
  assert.ok(viewer.casePlans, JSON.stringify(viewer.card));
  return loaded(viewer.vps[0].vol);
}

// Reslice jobs of one volume: its standard planes (walked) and turned planes (sampled), with slabs.
function jobsFor(id, source, vol) {
  const viewer = makeViewer(core, [vol]);
  const set = core.planesFor(vol);
  const planes = [
    ['acq', set.acq], ['std0', set.std[0]], ['std1', set.std[1]],
    ['turn25', rotatePlane(core, set.acq, [1, 1, 0], 25)],
    ['turn60', rotatePlane(core, set.std[0], [0.3, 0, 1], 60)],
    ['patientAxial', new core.Plane('Axial', [1, 0, 0], [0, 1, 0], [0, 0, -1], false, false)],
  ];
  const jobs = [];
  for (const [name, plane] of planes) {
    const vp = windowOn(core, viewer, vol, plane);
    const slabs = name === 'std0' || name === 'turn25' ? ['', 'mip', 'minip', 'avg'] : [''];
    for (const mode of slabs) {
      core.setIdx(viewer, vp, Math.floor(vp.ext.count / 2) - 1, true);
      vp.slab = mode ? new core.Slab(mode, 9) : null;
      core.reslice(vp);
      const [lo, hi] = core.slabRange(vp, core.sliceIdx(vp));
      const e = vp.ext;
      jobs.push({
        id: `${id}-${name}-${mode || 'slice'}`, source, U: vp.plane.U, V: vp.plane.V, N: vp.plane.N, lo, hi, mode,
        walked: !!vp.plane.fast,
        ext: { w: e.w, h: e.h, su: e.su, sv: e.sv, umin: e.umin, vmin: e.vmin, nmin: e.nmin, step: e.step },
        got: Float32Array.from(vp.bm.vals, (v) => v * vol.slope + vol.icpt),
      });
    }
  }
  return jobs;
}

function compareToReference(job, dir) {
  const buf = fs.readFileSync(path.join(dir, job.id + '.f32'));
  const want = new Float32Array(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.byteLength));
  assert.equal(want.length, job.got.length, job.id);
  let worst = 0, nanMismatch = 0, values = 0, where = -1;
  for (let p = 0; p < want.length; p++) {
    const a = job.got[p], b = want[p];
    if (Number.isNaN(a) || Number.isNaN(b)) { if (Number.isNaN(a) !== Number.isNaN(b)) nanMismatch++; continue; }
    values++;
    // Within the rounding of 32-bit floats: stored values near 1000 carry about 1e-4 of it.
    const d = Math.abs(a - b) / (2e-3 + 2e-5 * Math.abs(b));
    if (d > worst) { worst = d; where = p; }
  }

  assert.equal(nanMismatch, 0, `${job.id}: pixels inside on one side and outside on the other`);
  assert.ok(values > want.length / 4, `${job.id}: ${values} of ${want.length} pixels inside`);
  assert.ok(worst <= 1, `${job.id}: pixel ${where} is ${job.got[where]}, the reference ${want[where]}`);
}

// The volume as raw voxels with its voxel-to-patient affine, for the reference sampler.
function rawSource(vol, file) {
  fs.writeFileSync(file, Buffer.from(vol.data.buffer, vol.data.byteOffset, vol.data.byteLength));
  const affine = [0, 1, 2].map((q) => [...[0, 1, 2].map((k) => vol.dir[k][q] * vol.sp[k]), vol.origin[q]]);
  return { kind: 'raw', file, shape: vol.n, affine: [...affine, [0, 0, 0, 1]], slope: vol.slope, icpt: vol.icpt };
}

// Every voxel of the nibabel volume lands on the voxel of ours holding the same value.
function assertSameVoxels(vol, info, raw) {
  const [ni, nj, nk] = info.shape;
  const A = info.affine;
  let drift = 0;
  for (let k = 0; k < nk; k++) {
    for (let j = 0; j < nj; j++) {
      for (let i = 0; i < ni; i++) {
        const ras = [0, 1, 2].map((q) => A[q][0] * i + A[q][1] * j + A[q][2] * k + A[q][3]);
        const v = core.mm2vox(vol, [-ras[0], -ras[1], ras[2]]);
        const r = v.map(Math.round);
        drift = Math.max(drift, ...v.map((x, q) => Math.abs(x - r[q])));
        assert.equal(vol.data[r[0] + r[1] * vol.stride[1] + r[2] * vol.stride[2]], raw[i + ni * (j + nj * k)]);
      }
    }
  }
  // The volume's frame is the image's own cosines, published to 6 decimals (under 1e-6 of
  // turn) with the origin to 3 (under 9e-4 mm): on these 2 mm voxels, 260 mm across, that
  // bounds the drift by 6e-4 voxel (5e-5 measured). Frames taken from the 3-decimal grouping
  // key drifted by 0.03 voxel here.
  assert.ok(drift < 1e-3, `voxel positions within ${drift} voxel`);
}

test('reslices of a real MR volume and of the CT phantom match scipy map_coordinates and numpy slabs', { timeout: 300000 }, async (t) => {
  const dir = tempDir('orvel-reslice-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  python('reslice_reference.py', ['export-nifti', dir]);
  const nifti = JSON.parse(fs.readFileSync(path.join(dir, 'nifti.json'), 'utf8'));
  const jobs = [];
  for (const name of Object.keys(nifti)) {
    const buf = fs.readFileSync(path.join(dir, name + '.i16'));
    const raw = new Int16Array(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.byteLength));
    const vol = await openVolume(niftiAsDicom(name, nifti[name], raw));
    assert.deepEqual(vol.n, nifti[name].shape);
    assertSameVoxels(vol, nifti[name], raw);
    // Rows and columns keep nibabel's voxel axes, so their letters must be nibabel's codes.
    assert.deepEqual([0, 1].map((k) => core.orientationLetters(vol.dir[k])[0]), nifti[name].axcodes.slice(0, 2));
    jobs.push(...jobsFor(name, rawSource(vol, path.join(dir, name + '.ours.i16')), vol));
  }
  const ctDir = path.join(dir, 'ct');
  const ct = gen.makeCtSeries({ rows: 80, cols: 96, slices: 24, spacing: 3.1, thickness: 2.5 });
  gen.writeFiles(ctDir, ct);
  const ctVol = await openVolume(ct.map((f) => fileOf(f.bytes, path.basename(f.name))));
  jobs.push(...jobsFor('ct', { kind: 'dicom', folder: ctDir, floor: -1024 }, ctVol));

  assert.ok(jobs.some((j) => j.walked) && jobs.some((j) => !j.walked), 'both walked and sampled planes');
  assert.ok(jobs.filter((j) => j.id.startsWith('example4d') && !j.walked).length >= 3);
  const jobFile = path.join(dir, 'jobs.json');
  fs.writeFileSync(jobFile, JSON.stringify(jobs.map(({ got, walked, ...j }) => j)));
  python('reslice_reference.py', ['reslice', jobFile, dir]);
  for (const job of jobs) compareToReference(job, dir);
});

'use strict';
// Thick slabs on the graphics processor against the script reslicer, in whatever web view
// runs `slabsInPage` (headless Chromium's page tests, the real program's page): a small
// generated volume with air, soft tissue, a bone ball and noise (sharp edges are where a
// sample a little off its point shows most), resliced on an oblique and a double-oblique
// plane with MIP, MinIP and average slabs, once by script and once on the GPU.
//
// Tolerances, and why:
// - values: the shader's arithmetic is single precision where the script's is double, so
//   each of the seven linear steps of an interpolation may round once in the last place of
//   the largest stored magnitude M, and the average's sum adds a few more (Chromium's
//   SwiftShader stays within 1 unit, Mesa's llvmpipe within 3); VALUE_ULPS units in the last
//   place of M cover them with room for other drivers.
// - colours: the lookup index is round(value); where the script's value lies within that
//   tolerance of a half, float rounding alone may pick the neighbouring index, and nowhere
//   else may an index or a coloured pixel differ.
const VALUE_ULPS = 8;

// Runs in the page with PexaCore loaded.
async function slabsInPage() {
  const core = globalThis.PexaCore;
  const n = [44, 38, 40];
  const sp = [0.7, 0.8, 0.9];
  const data = new Int16Array(n[0] * n[1] * n[2]);
  let seed = 7;
  for (let k = 0, p = 0; k < n[2]; k++) {
    for (let j = 0; j < n[1]; j++) {
      for (let i = 0; i < n[0]; i++, p++) {
        seed = (seed * 16807) % 2147483647;
        const body = ((i - 21) / 19) ** 2 + ((j - 18) / 15) ** 2 < 1;
        const bone = Math.hypot(i - 26, j - 20, k - 19) < 7.3;
        data[p] = !body ? -1000 + (seed % 7) : bone ? 1400 + (seed % 201) : 40 + (seed % 61) - 30 + 3 * k;
      }
    }
  }
  const meta = {
    dims: n, spacing: sp, dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0], oriented: true, frame: 'f',
    slope: 1, intercept: -0, modality: 'CT', unit: 'HU', window: [400, 40], label: 'slabs', calibrated: true,
  };
  const vol = new core.Volume(0, meta, data, null);
  vol.done = true;
  vol.loaded.fill(1);
  vol.nLoaded = n[2];
  const viewer = {
    S: { meas: [] }, casePlans: null, vols: new Map([[0, vol]]), panes: [], hooks: { paint: [], moved: [] },
    createPane() {
      const canvas = document.createElement('canvas');
      return new core.Pane({ hidden: true }, canvas, { max: 0, value: 0 }, canvas.getContext('2d', { alpha: false }));
    },
    requestFrame() {}, shownWindows: () => [], drawWindow() {}, redraw() {}, windows: () => [], syncScroll() {},
  };
  const rotate = (v, axis, deg) => core.rotateVector(v, core.vec3.normalise(axis), deg * Math.PI / 180);
  const turned = (axis, deg) => {
    const p = core.mkPlane(core.planesFor(vol).acq);
    p.U = rotate(p.U, axis, deg); p.V = rotate(p.V, axis, deg); p.N = rotate(p.N, axis, deg);
    p.obl = true;
    return p;
  };
  const vp = core.newViewport(viewer);
  core.bindSeries(viewer, vp, 0, false);
  let M = 0;
  for (const v of data) M = Math.max(M, Math.abs(v));
  const gpu = core.gpuSlab;
  // The texture fills over the coming frames; the script draws until it is whole.
  vp.slab = new core.Slab('mip', 12);
  vp.plane = turned([1, 0, 0], 30);
  core.computeExtent(vp);
  gpu.enabled = true;
  const framesBefore = gpu.info().frames;
  core.reslice(vp);
  const turnedOn = { onGpu: gpu.info().frames > framesBefore, complete: gpu.info().complete };
  turnedOn.whole = await gpu.settle();
  const runs = [];
  for (const [planeName, plane] of [['oblique', turned([1, 0, 0], 30)], ['double oblique', turned([1, 0.6, 0.2], 35)]]) {
    vp.plane = plane;
    core.computeExtent(vp);
    for (const mode of ['mip', 'minip', 'avg']) {
      // The middle slice, and one near the first where the slab is cut short.
      for (const where of ['middle', 'edge']) {
        vp.slab = new core.Slab(mode, 12);
        core.setIdx(viewer, vp, where === 'middle' ? Math.floor(vp.ext.count / 2) : 4, true);
        gpu.enabled = false;
        core.reslice(vp);
        core.colourSlice(viewer, vp);
        const refVals = vp.bm.vals.slice(), refPx = vp.bm.buf.slice();
        gpu.enabled = true;
        const before = gpu.info().frames;
        core.reslice(vp);
        core.colourSlice(viewer, vp);
        runs.push({
          plane: planeName, mode, where, w: vp.bm.w, h: vp.bm.h, onGpu: gpu.info().frames === before + 1,
          ref: Array.from(refVals, (v) => (Number.isNaN(v) ? null : v)),
          got: Array.from(vp.bm.vals, (v) => (Number.isNaN(v) ? null : v)),
          refPx: Array.from(refPx), gotPx: Array.from(vp.bm.buf),
        });
      }
    }
  }
  return { M, runs, turnedOn, info: gpu.info() };
}

// Largest value difference, index and colour mismatches of one run; `tolerance` in stored units.
function compareRun(run, tolerance) {
  const out = { nanMismatch: 0, maxDiff: 0, indexOff: 0, indexOffAwayFromHalf: 0, colourOff: 0, colourOffAwayFromHalf: 0, inside: 0 };
  for (let i = 0; i < run.ref.length; i++) {
    const r = run.ref[i], g = run.got[i];
    if ((r === null) !== (g === null)) { out.nanMismatch++; continue; }
    if (r === null) continue;
    out.inside++;
    out.maxDiff = Math.max(out.maxDiff, Math.abs(r - g));
    const atHalf = Math.abs(r - Math.floor(r) - 0.5) <= tolerance;
    if (Math.round(r) !== Math.round(g)) { out.indexOff++; if (!atHalf) out.indexOffAwayFromHalf++; }
    if (run.refPx[i] !== run.gotPx[i]) { out.colourOff++; if (!atHalf) out.colourOffAwayFromHalf++; }
  }
  return out;
}

// Checks every run of a `slabsInPage` answer; returns the per-run summaries.
function checkSlabs(assert, result) {
  const tolerance = VALUE_ULPS * 2 ** (Math.floor(Math.log2(result.M)) - 23);
  assert.deepEqual(result.turnedOn, { onGpu: false, complete: false, whole: true }, 'the script draws while the texture fills, then it is whole');
  const summaries = [];
  for (const run of result.runs) {
    const name = `${run.mode} ${run.plane} (${run.where}, ${run.w}x${run.h})`;
    assert.ok(run.onGpu, `${name}: drawn on the GPU`);
    const s = compareRun(run, tolerance);
    summaries.push({ name, ...s });
    if (process.env.SLAB_SUMMARY) console.log(name, JSON.stringify(s));
    assert.ok(s.inside > run.ref.length / 4, `${name}: the slab reaches the volume`);
    assert.equal(s.nanMismatch, 0, `${name}: the same pixels outside the volume`);
    assert.ok(s.maxDiff <= tolerance, `${name}: largest difference ${s.maxDiff} within ${tolerance}`);
    assert.equal(s.indexOffAwayFromHalf, 0, `${name}: lookup indices differ only at a rounding half`);
    assert.equal(s.colourOffAwayFromHalf, 0, `${name}: coloured pixels differ only at a rounding half`);
  }
  return summaries;
}

module.exports = { slabsInPage, checkSlabs, compareRun, VALUE_ULPS };

// The volume as the graphics card gets it: the reduced grid that fits the card and
// the voxel budget, the value range that maps to 0..1, the tissue statistics the
// non-CT presets start from, and the half-float voxels themselves (block means).
(function (lib) {
  'use strict';

  const MAX_SIDE_CAP = 1024;
  const SIDE_WHEN_UNKNOWN = 256;
  const VOXEL_BUDGET = 48000000;
  const MAX_HALVINGS = 30;
  // An axis over the card's largest side is halved before any finer one.
  const OVERSIZE_WEIGHT = 0.01;
  const RANGE_SAMPLES = 2000000;
  const STATS_SAMPLES = 200000;
  const CT_FLOOR_HU = -1024; // padding outside the scan circle (-3024 HU and the like) stays out of the range
  const TISSUE_FLOOR = 0.04; // of the range: background below it
  const SLICES_PER_PAUSE = 8;
  const HALF_STEPS = 65535;

  const ceilDiv = (n, f) => Math.ceil(n / f);

  /** The reduction of a volume of `n` voxels at spacing `sp`: {f, m} (factor and grid size per axis). */
  function reduction(n, sp, cardSide) {
    const maxSide = Math.min(cardSide > 0 ? cardSide : SIDE_WHEN_UNKNOWN, MAX_SIDE_CAP);
    const f = [1, 1, 1];
    const size = () => [ceilDiv(n[0], f[0]), ceilDiv(n[1], f[1]), ceilDiv(n[2], f[2])];
    for (let round = 0; round < MAX_HALVINGS; round++) {
      const m = size();
      if (m.every((s) => s <= maxSide) && m[0] * m[1] * m[2] <= VOXEL_BUDGET) break;
      let pick = -1, best = Infinity;
      for (let a = 0; a < 3; a++) {
        if (m[a] <= 1) continue;
        const effective = sp[a] * f[a] * (m[a] > maxSide ? OVERSIZE_WEIGHT : 1);
        if (effective < best) { best = effective; pick = a; }
      }
      if (pick < 0) break;
      f[pick] *= 2;
    }
    return { f, m: size() };
  }

  /** Stored value of a real value (rounded). */
  function storedOf(vol, real) {
    return Math.round((real - vol.icpt) / vol.slope);
  }

  /**
   * The stored minimum and maximum from a sparse scan (CT floored at -1024 HU, never an
   * empty range) and the real values they stand for: {min, max, lo, hi}.
   */
  function valueRange(vol) {
    const data = vol.data;
    const step = Math.max(1, Math.floor(data.length / RANGE_SAMPLES));
    let min = Infinity, max = -Infinity;
    for (let i = 0; i < data.length; i += step) {
      const v = data[i];
      if (v < min) min = v;
      if (v > max) max = v;
    }
    if (!(min <= max)) { min = 0; max = 0; }
    if (vol.ct) min = Math.max(min, storedOf(vol, CT_FLOOR_HU));
    if (!(max > min)) max = min + 1;
    const a = min * vol.slope + vol.icpt, b = max * vol.slope + vol.icpt;
    return { min, max, lo: Math.min(a, b), hi: Math.max(a, b) };
  }

  /** Percentiles p50, p60 and p995 of the tissue values (above the lowest 4 % of lo..hi). */
  function tissueStats(vol, lo, hi) {
    const data = vol.data;
    const step = Math.max(1, Math.floor(data.length / STATS_SAMPLES));
    const sample = new Float64Array(Math.ceil(data.length / step));
    let count = 0;
    for (let i = 0; i < data.length; i += step) sample[count++] = data[i] * vol.slope + vol.icpt;
    const sorted = sample.subarray(0, count).sort();
    const floor = lo + TISSUE_FLOOR * (hi - lo);
    let first = 0;
    while (first < count && sorted[first] <= floor) first++;
    const tissue = first < count ? sorted.subarray(first) : sorted;
    const at = (p) => tissue.length ? tissue[Math.min(tissue.length - 1, Math.floor(p * tissue.length))] : 0;
    return { p50: at(0.5), p60: at(0.6), p995: at(0.995) };
  }

  // Half-precision bits of x (0 <= x <= 1), nearest, ties rounded up.
  function halfBits(x) {
    if (!(x > 0)) return 0;
    let e = Math.floor(Math.log2(x));
    if (2 ** e > x) e--;
    else if (2 ** (e + 1) <= x) e++;
    if (e < -14) return Math.floor(x / 2 ** -24 + 0.5); // subnormal; 1024 rolls over into the first normal
    const mantissa = Math.floor(x / 2 ** (e - 10) + 0.5);
    return ((e + 15) << 10) + (mantissa - 1024);
  }

  let halfTable = null;
  /** The half-float bits of q / 65535 for every q of 0..65535, built once. */
  function halfFloatTable() {
    if (!halfTable) {
      halfTable = new Uint16Array(HALF_STEPS + 1);
      for (let q = 0; q <= HALF_STEPS; q++) halfTable[q] = halfBits(q / HALF_STEPS);
    }
    return halfTable;
  }

  /** The real value a half-float's bits stand for. */
  function halfValue(bits) {
    const e = (bits >> 10) & 31, m = bits & 1023;
    const v = e === 0 ? m * 2 ** -24 : (1 + m / 1024) * 2 ** (e - 15);
    return bits & 0x8000 ? -v : v;
  }

  function pause() {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  /**
   * The uploaded voxels as half-float bits: each the mean of its f0 x f1 x f2 block,
   * scaled from min..max to 0..1. Pauses every 8 slices; resolves null when
   * `alive()` turns false meanwhile. `progress(fraction)` follows the slices.
   */
  async function fillHalf(vol, grid, range, progress, alive) {
    const [nx, ny, nz] = vol.n;
    const [fx, fy, fz] = grid.f;
    const [mx, my, mz] = grid.m;
    const data = vol.data;
    const table = halfFloatTable();
    const out = new Uint16Array(mx * my * mz);
    const sums = new Float64Array(mx * my);
    const counts = new Uint32Array(mx * my);
    const colBlock = new Int32Array(nx);
    for (let x = 0; x < nx; x++) colBlock[x] = Math.floor(x / fx);
    const scale = HALF_STEPS / (range.max - range.min);
    const min = range.min;
    for (let kk = 0; kk < mz; kk++) {
      sums.fill(0);
      counts.fill(0);
      const zEnd = Math.min(nz, (kk + 1) * fz);
      for (let z = kk * fz; z < zEnd; z++) {
        for (let y = 0; y < ny; y++) {
          const row = Math.floor(y / fy) * mx;
          let src = (z * ny + y) * nx;
          for (let x = 0; x < nx; x++, src++) {
            const cell = row + colBlock[x];
            sums[cell] += data[src];
            counts[cell]++;
          }
        }
      }
      const base = kk * mx * my;
      for (let c = 0; c < sums.length; c++) {
        let q = Math.round((sums[c] / counts[c] - min) * scale);
        if (q < 0) q = 0; else if (q > HALF_STEPS) q = HALF_STEPS;
        out[base + c] = table[q];
      }
      if ((kk + 1) % SLICES_PER_PAUSE === 0 || kk + 1 === mz) {
        progress((kk + 1) / mz);
        await pause();
        if (!alive()) return null;
      }
    }
    return out;
  }

  Object.assign(lib, { reduction, valueRange, tissueStats, halfBits, halfFloatTable, halfValue, fillHalf, storedOf });
})((globalThis.Orvel3D ??= {}).lib ??= {});

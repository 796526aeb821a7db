'use strict';
// One check of the WebAssembly colouring against the table rule of the script's loop, as
// source text, so that Node, headless Chromium and the real web view run the very same code:
// every stored value -32768..32767 as a whole-valued slice, and fractional values around
// every half step, beside and beyond the table, for windows that take the kernel's straight
// line and windows that keep the table (a colour map, a level step exactly on a stored value
// that single precision cannot settle), and every stored value as a slice coloured straight
// from its 16-bit values, copied and where it lies in a finished volume's own memory. Answers
// the path each window took, whether the slice was coloured where it lies, how many pixels
// differ and the first difference; and how many of the 65,536 stored values the kernel's
// conversion of a slice (whole rows, rows apart in the volume, and the floats made after
// colouring from the 16-bit values) does not give exactly.
const COLOUR_CHECK = `(core, makeCanvas) => {
  const ramp = new Uint8Array(768).map((_, k) => (k * 37) & 255);
  // [slope, intercept, width, centre, inverted, colour map]
  const WINDOWS = [
    [1, -1024, 400, 40, false, null], [1, -1024, 1500, -600, true, null], [1, 0, 1, 100, false, null],
    [0.0125, 0, 7.3, 2.1, true, null], [-3, 17, 2000, -500, false, null], [2.5, -8192, 65535, 0, false, null],
    [1, -1024, 26, 40, false, null], [1, 0, NaN, 40, false, null], [1, -1024, 400, 40, true, ramp],
    // Two levels one stored value apart: a fixed-point slope above 2^31, past the signed lanes.
    [1, 0, 2, 100, true, null],
  ];
  const whole = new Float32Array(65536).map((_, c) => c - 32768);
  const bits = new Float32Array(1), word = new Int32Array(bits.buffer);
  const next = (x, d) => { bits[0] = x; word[0] += d; return bits[0]; };
  const fraction = [NaN, -0, 1e-30, -1e-30, 0.49999997, -0.50000006, 1e9, -1e9, Infinity, -Infinity, 8388607.5, -8388608.5];
  for (let k = -33000; k <= 33000; k += 3) {
    const half = k + 0.5;
    fraction.push(half, next(half, 1), next(half, -1), k + 0.25, k - 0.3);
  }
  const frac = Float32Array.from(fraction);
  const paths = [], inPlace = [];
  let differ = 0, first = null, storedDiffer = 0;
  // A loaded volume, its voxels in a memory of their own (own) or in a plain array.
  const loaded = (n, fill, slope, icpt, own = true) => {
    const data = own ? core.volumeVoxels(n, true) : new Int16Array(n[0] * n[1] * n[2]);
    for (let i = 0; i < data.length; i++) data[i] = fill(i);
    const vol = new core.Volume(0, { dims: n, spacing: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0],
      oriented: true, frame: 'f', slope, intercept: icpt, modality: 'CT', unit: 'HU', window: [400, 40], label: 'check',
      calibrated: true }, data, null);
    vol.done = true;
    return vol;
  };
  for (const [slope, icpt, ww, wc, inv, cmap] of WINDOWS) {
    const vp = { vol: { slope, icpt }, ww, wc, inv, cmap };
    core.lut(vp);
    paths.push((vp.lutFixed ? 'fixed, ' : '') + (vp.lutLine ? 'line' : 'table'));
    for (const [vals, isWhole] of [[whole, true], [frac, false]]) {
      const out = new Uint32Array(vals.length);
      if (!core.colourByKernel(vals, out, vals.length, vp, isWhole)) return { paths, differ: -1, first: 'kernel not loaded' };
      for (let i = 0; i < vals.length; i++) {
        const v = vals[i];
        const c = Math.min(65535, Math.max(0, Math.floor(v + 32768.5)));
        const want = v === v ? vp.lut[c] : 0xff000000;
        if (out[i] !== want) {
          differ++;
          if (!first) first = [slope, icpt, ww, wc, inv].join(' ') + ': value ' + v + ' gives ' + out[i].toString(16) + ', the table ' + want.toString(16);
        }
      }
    }
    // Every stored value again as one walked slice, coloured from the 16-bit values the kernel
    // holds (a copy, and the finished volume's own voxels); its float values are made
    // afterwards, when read.
    const loose = loaded([256, 256, 1], (i) => whole[i], slope, icpt, false);
    for (const all of [loose, loaded([256, 256, 1], (i) => whole[i], slope, icpt)]) {
      const slice = { vol: all, plane: core.mkPlane(core.planesFor(all).acq), cur: all.center.slice(), ww, wc, inv, cmap, slab: null };
      core.computeExtent(slice, makeCanvas);
      core.reslice(slice);
      core.lut(slice);
      const out = new Uint32Array(65536);
      if (!core.colourStoredByKernel(slice.bm, out, out.length, slice)) return { paths, differ: -1, first: 'the slice was not held as stored values' };
      if (all !== loose) inPlace.push(core.heldInPlace(slice.bm));
      const stored = slice.bm.readVals();
      for (let i = 0; i < 65536; i++) {
        if (stored[i] !== all.data[i]) storedDiffer++;
        const want = slice.lut[all.data[i] + 32768];
        if (out[i] !== want) {
          differ++;
          if (!first) first = [slope, icpt, ww, wc, inv].join(' ') + ': stored ' + all.data[i] + ' gives ' + out[i].toString(16) + ', the table ' + want.toString(16);
        }
      }
      all.ctl.abort();
    }
  }
  const stored = new Int16Array(65536 + 3).map((_, i) => i - 3);
  const asFloats = new Float32Array(65536);
  core.valuesByKernel(stored, 3, 65536, asFloats, 65536, 1);
  for (let i = 0; i < 65536; i++) if (asFloats[i] !== stored[3 + i]) storedDiffer++;
  const rows = new Float32Array(251 * 250);
  core.valuesByKernel(stored, 1, 261, rows, 251, 250);
  for (let j = 0; j < 250; j++) for (let i = 0; i < 251; i++) if (rows[j * 251 + i] !== stored[1 + j * 261 + i]) storedDiffer++;
  // Windows coloured by the render loop and read back from their canvases (put from the
  // memory the pixels were made in where the engine can: the kernel's, or the finished
  // volume's own): the table's colours, also for a window whose pixels were left there when
  // another window was coloured after it, and for a slice whose rows lie a slice apart.
  let shownDiffer = 0;
  const vol = loaded([67, 45, 3], (i) => ((i * 7919) % 1400) - 700, 1, 0);
  const viewer = { hooks: { paint: [] } };
  const windowOf = (ww, plane = core.planesFor(vol).acq) => {
    const vp = { vol, plane: core.mkPlane(plane), cur: vol.center.slice(), ww, wc: 20, inv: false, slab: null };
    core.computeExtent(vp, makeCanvas);
    core.reslice(vp);
    core.lut(vp);
    core.colourSlice(viewer, vp);
    return vp;
  };
  const compare = (vp, pixels) => {
    const vals = vp.bm.readVals();
    for (let i = 0; i < vals.length; i++) {
      if (pixels[i] !== vp.lut[Math.min(65535, Math.max(0, Math.floor(vals[i] + 32768.5)))]) shownDiffer++;
    }
  };
  const shown = (vp) => new Uint32Array(vp.bm.ctx.getImageData(0, 0, vp.bm.w, vp.bm.h).data.slice().buffer);
  const one = windowOf(300);
  compare(one, shown(one));
  one.ww = 90;
  core.lut(one);
  core.colourSlice(viewer, one);
  compare(one, shown(one));
  const other = windowOf(1500);
  compare(other, shown(other));
  compare(one, one.bm.buf);
  const across = windowOf(700, core.planesFor(vol).std.find((plane) => plane.name === 'Coronal'));
  compare(across, shown(across));
  inPlace.push(core.heldInPlace(across.bm));
  vol.ctl.abort();
  return { paths, inPlace, differ, first, storedDiffer, shownDiffer };
}`;

// The path each window of the check takes: the plain grey windows on the line, except the
// one whose level steps fall on stored values and the window of NaN; colour maps on the table.
// Whole stored values take the fixed-point line where one fits: not for the threshold, nor
// for some windows whose level steps fall on or next to stored values.
const COLOUR_CHECK_PATHS = ['fixed, line', 'fixed, line', 'line', 'line', 'fixed, line', 'fixed, line', 'table', 'fixed, table', 'table', 'fixed, line'];

// What the check answers when the kernel colours exactly: a finished volume's slice stays
// where it lies for the windows that take the fixed-point line, and for the coronal window.
const COLOUR_CHECK_WANT = {
  paths: COLOUR_CHECK_PATHS, inPlace: [...COLOUR_CHECK_PATHS.map((path) => path.startsWith('fixed')), true],
  differ: 0, first: null, storedDiffer: 0, shownDiffer: 0,
};

module.exports = { COLOUR_CHECK, COLOUR_CHECK_WANT };

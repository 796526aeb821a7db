'use strict';
// One check of the WebAssembly colouring against the table rule of the script's loop, as
// source text, so that Node, headless Chromium and the real web view run the very same code:
// every stored value -32768..32767 as a whole-valued slice, and fractional values around
// every half step, beside and beyond the table, for windows that take the kernel's straight
// line and windows that keep the table (a colour map, a level step exactly on a stored value
// that single precision cannot settle). Answers the path each window took, how many pixels
// differ and the first difference; and how many of the 65,536 stored values the kernel's
// conversion of a slice (whole rows, and rows apart in the volume) does not give exactly.
const COLOUR_CHECK = `(core) => {
  const ramp = new Uint8Array(768).map((_, k) => (k * 37) & 255);
  // [slope, intercept, width, centre, inverted, colour map]
  const WINDOWS = [
    [1, -1024, 400, 40, false, null], [1, -1024, 1500, -600, true, null], [1, 0, 1, 100, false, null],
    [0.0125, 0, 7.3, 2.1, true, null], [-3, 17, 2000, -500, false, null], [2.5, -8192, 65535, 0, false, null],
    [1, -1024, 26, 40, false, null], [1, 0, NaN, 40, false, null], [1, -1024, 400, 40, true, ramp],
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
  const paths = [];
  let differ = 0, first = null;
  for (const [slope, icpt, ww, wc, inv, cmap] of WINDOWS) {
    const vp = { vol: { slope, icpt }, ww, wc, inv, cmap };
    core.lut(vp);
    paths.push(vp.lutLine ? 'line' : 'table');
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
  }
  let storedDiffer = 0;
  const stored = new Int16Array(65536 + 3).map((_, i) => i - 3);
  const asFloats = new Float32Array(65536);
  core.valuesByKernel(stored, 3, 65536, asFloats, 65536, 1);
  for (let i = 0; i < 65536; i++) if (asFloats[i] !== stored[3 + i]) storedDiffer++;
  const rows = new Float32Array(251 * 250);
  core.valuesByKernel(stored, 1, 261, rows, 251, 250);
  for (let j = 0; j < 250; j++) for (let i = 0; i < 251; i++) if (rows[j * 251 + i] !== stored[1 + j * 261 + i]) storedDiffer++;
  return { paths, differ, first, storedDiffer };
}`;

// The path each window of the check takes: the plain grey windows on the line, except the
// one whose level steps fall on stored values and the window of NaN; colour maps on the table.
const COLOUR_CHECK_PATHS = ['line', 'line', 'line', 'line', 'line', 'line', 'table', 'table', 'table'];

module.exports = { COLOUR_CHECK, COLOUR_CHECK_PATHS };

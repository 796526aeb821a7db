// Lookup tables and colouring: a window's width, centre, inversion and colour map become
// two fixed tables (one colour per stored 16-bit value, one level per 8-bit component), and
// the slice bitmap's stored values are coloured through them. Windowing changes only
// rebuild the tables and recolour; they never reslice.
//
// colourSlice(viewer, vp) reaches the page only through viewer.hooks.paint (the `paint`
// hook list, each hook guarded).
(function (core) {
  'use strict';

  const TABLE_SIZE = 65536;
  const STORED_OFFSET = 32768; // table index of stored value 0
  const LEVELS = 255;
  const MIN_SCALE_SPAN = 1e-9;

  // Pixels are 32-bit words in the canvas's byte order: red in the lowest byte on the
  // little-endian machines every web view runs on; the other order is handled all the same.
  const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  /** One opaque pixel word of the canvas's byte order. */
  function rgbaWord(r, g, b) {
    return LITTLE_ENDIAN
      ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0
      : ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0;
  }

  const BLACK = rgbaWord(0, 0, 0);

  // Numbers every table build, so a copy of a table elsewhere knows when it is stale.
  let tableBuilds = 0;

  // The linear window of the DICOM VOI LUT module: level = (x - lower) * scale, cut to 0..255.
  function windowLine(ww, wc) {
    const w = Math.max(1, ww);
    const lower = wc - 0.5 - (w - 1) / 2;
    const scale = LEVELS / Math.max(MIN_SCALE_SPAN, w - 1);
    return { lower, scale };
  }

  function levelOf(x, lower, scale, inv) {
    let level = (x - lower) * scale;
    // NaN (a window of NaN) falls through to 0 like a value below the window.
    level = level >= LEVELS ? LEVELS : level > 0 ? level | 0 : 0;
    return inv ? LEVELS - level : level;
  }

  function storedLevel(c, slope, icpt, lower, scale, inv) {
    return levelOf((c - STORED_OFFSET) * slope + icpt, lower, scale, inv);
  }

  // The table holds at most 256 runs of equal levels, because the level is a monotonic
  // function of the stored value: each step of the chain (times the slope, plus the
  // intercept, minus the lower edge, times the scale, cut to 0..255, flipped) keeps order in
  // floating point as on paper. So each run's end is found by bisection with the very
  // expression a pixel-by-pixel fill would use, and the run is filled at once: the same
  // table, about 4,000 evaluations instead of 65,536 (a window drag rebuilds it per move).
  // Answers the number of runs, whose first indices and levels are left in runStarts and
  // runLevels (0 when the table was filled value by value).
  function fillTable(table, greys, slope, icpt, lower, scale, inv) {
    if (!Number.isFinite(slope) || !Number.isFinite(icpt)) {
      for (let c = 0; c < TABLE_SIZE; c++) table[c] = greys[storedLevel(c, slope, icpt, lower, scale, inv)];
      return 0;
    }
    let runs = 0;
    let c = 0;
    while (c < TABLE_SIZE) {
      const level = storedLevel(c, slope, icpt, lower, scale, inv);
      // The run of `level` ends at `last`: the largest index still giving it.
      let last = c, beyond = TABLE_SIZE;
      while (beyond - last > 1) {
        const mid = (last + beyond) >>> 1;
        if (storedLevel(mid, slope, icpt, lower, scale, inv) === level) last = mid;
        else beyond = mid;
      }
      table.fill(greys[level], c, last + 1);
      if (runs <= LEVELS) {
        runStarts[runs] = c;
        runLevels[runs] = level;
      }
      runs++;
      c = last + 1;
    }
    runStarts[Math.min(runs, LEVELS + 1)] = TABLE_SIZE;
    return runs;
  }

  // The grey table as a straight line over the stored value r, in single precision:
  // level = floor((r - base) * a + b), cut to 0..255 (then inverted when `inv`). That is what
  // the colouring kernel works out for a plain grey window instead of reading the table, four
  // values a step. The line is kept only when it gives the table's level at both ends of every
  // run: line and table are both monotonic in r, so it then agrees on every stored value.
  // `base` sits mid-window so that the products stay small and their rounding far below a
  // level step near the window's edges, where the runs change.
  const runStarts = new Int32Array(LEVELS + 2);
  const runLevels = new Uint8Array(LEVELS + 1);
  const f32 = Math.fround;

  const NUDGES = 32;
  const SMALLEST_F32 = f32(1e-45);
  const f32Word = new Float32Array(1);
  const f32Bits = new Int32Array(f32Word.buffer);

  // The next single-precision number above (up) or below x.
  function f32Next(x, up) {
    if (x === 0) return up ? SMALLEST_F32 : -SMALLEST_F32;
    f32Word[0] = x;
    f32Bits[0] += (x > 0) === up ? 1 : -1;
    return f32Word[0];
  }

  function lineLevel(r, base, a, b) {
    const t = f32(f32((r - base) * a) + b);
    return t >= LEVELS ? LEVELS : t > 0 ? Math.floor(t) : 0;
  }

  // -1 when the line falls below the table somewhere, 1 when above, 0 when it agrees.
  function lineError(runs, base, a, b, inv) {
    for (let k = 0; k < runs; k++) {
      const want = inv ? LEVELS - runLevels[k] : runLevels[k];
      const first = lineLevel(runStarts[k] - STORED_OFFSET, base, a, b);
      const last = lineLevel(runStarts[k + 1] - 1 - STORED_OFFSET, base, a, b);
      if (first !== want) return first < want ? -1 : 1;
      if (last !== want) return last < want ? -1 : 1;
    }
    return 0;
  }

  // The line through the table's window, or null when none found agrees with it. Where the
  // window puts a level step exactly on a stored value, single precision may land on either
  // side of it: the offset is then nudged by a few units in the last place.
  function fitLine(runs, slope, icpt, lower, scale, inv) {
    if (runs === 0 || runs > LEVELS + 1) return null;
    const a = f32(slope * scale);
    const middle = Math.round((lower + LEVELS / 2 / scale - icpt) / slope);
    const base = Number.isFinite(middle) ? Math.min(STORED_OFFSET - 1, Math.max(-STORED_OFFSET, middle)) : 0;
    let b = f32((base * slope + icpt - lower) * scale);
    if (!Number.isFinite(a) || !Number.isFinite(b)) return null;
    for (let tries = 0; tries <= NUDGES; tries++) {
      const error = lineError(runs, base, a, b, inv);
      if (error === 0) return { base, a, b, inv };
      b = f32Next(b, error < 0);
    }
    return null;
  }

  // The grey table over table indices c (stored value + 32768) in fixed point, for colouring
  // whole stored values: c held to [low, high], the last index of the first run and the first
  // of the last, gives level = floor(((c - low) * slope + offset) / 2^24) (then inverted when
  // `inv`), slope and offset whole numbers, every sum within 0 .. 2^32 - 1 (the kernel's 32-bit
  // lanes, read as unsigned). Both it and the table are monotonic, so agreeing at both ends of
  // every run is agreeing everywhere; for a given slope that bounds the offset from both sides
  // at each run end, and the offset nearest the window's own is taken from what is left; the
  // bounds keep every sum at a level 0..255, so within the lanes. Where the window puts a level
  // step exactly on a stored value the bounds may leave nothing: the slope is moved by a few
  // units and tried again, else there is no fixed line.
  const FIXED_ONE = 16777216; // 2^24
  const SLOPE_TRIES = 8;

  // The offset nearest `ideal` that gives every run its level with this slope, or NaN.
  function fixedOffset(runs, low, high, slope, ideal, inv) {
    let least = -Infinity, most = Infinity;
    for (let k = 0; k < runs; k++) {
      const want = inv ? LEVELS - runLevels[k] : runLevels[k];
      for (const c of [runStarts[k], runStarts[k + 1] - 1]) {
        const d = Math.min(high, Math.max(low, c)) - low;
        least = Math.max(least, want * FIXED_ONE - d * slope);
        most = Math.min(most, (want + 1) * FIXED_ONE - 1 - d * slope);
      }
    }
    return least <= most ? Math.min(most, Math.max(least, ideal)) : NaN;
  }

  function fitFixed(runs, slope, icpt, lower, scale, inv) {
    if (runs === 0 || runs > LEVELS + 1) return null;
    const low = runs > 1 ? runStarts[1] - 1 : 0;
    const high = runs > 1 ? runStarts[runs - 1] : 0;
    const step = runs > 1 ? Math.round(slope * scale * FIXED_ONE) : 0;
    const ideal = Math.round(((low - STORED_OFFSET) * slope + icpt - lower) * scale * FIXED_ONE);
    if (!Number.isFinite(step)) return null;
    for (let tries = 0; tries <= 2 * SLOPE_TRIES; tries++) {
      const times = step + (tries & 1 ? -1 : 1) * ((tries + 1) >> 1);
      const offset = fixedOffset(runs, low, high, times, Number.isFinite(ideal) ? ideal : 0, inv);
      if (offset === offset) return { low, high, slope: times, offset, inv };
      if (runs === 1) break;
    }
    return null;
  }

  /** Rebuilds the window's `lut` and `lut8` from ww, wc, inv, cmap and the volume's rescale; sets needColor. */
  function lut(vp) {
    if (!vp.lut || vp.lut.length !== TABLE_SIZE) vp.lut = new Uint32Array(TABLE_SIZE);
    if (!vp.lut8 || vp.lut8.length !== 256) vp.lut8 = new Uint8Array(256);
    const vol = vp.vol;
    const slope = vol && typeof vol.slope === 'number' ? vol.slope : 1;
    const icpt = vol && typeof vol.icpt === 'number' ? vol.icpt : 0;
    const { lower, scale } = windowLine(vp.ww, vp.wc);
    const inv = !!vp.inv;
    const map = vp.cmap && !(vol && vol.rgb) ? vp.cmap : null;
    const greys = new Uint32Array(LEVELS + 1);
    for (let level = 0; level <= LEVELS; level++) {
      greys[level] = map ? rgbaWord(map[3 * level], map[3 * level + 1], map[3 * level + 2]) : rgbaWord(level, level, level);
    }
    const runs = fillTable(vp.lut, greys, slope, icpt, lower, scale, inv);
    vp.lutBuild = ++tableBuilds;
    vp.lutLine = map ? null : fitLine(runs, slope, icpt, lower, scale, inv);
    vp.lutFixed = map ? null : fitFixed(runs, slope, icpt, lower, scale, inv);
    const table8 = vp.lut8;
    for (let c = 0; c < 256; c++) table8[c] = levelOf(c, lower, scale, inv);
    vp.needColor = true;
  }

  // Grey bitmap: stored value v -> lut[round(v) + 32768], clamped to the table; NaN is black.
  function colourGrey(vals, out, table, pixels, whole) {
    if (whole) {
      for (let i = 0; i < pixels; i++) out[i] = table[(vals[i] | 0) + STORED_OFFSET];
      return;
    }
    const bottom = table[0];
    const top = table[TABLE_SIZE - 1];
    for (let i = 0; i < pixels; i++) {
      // floor(v + 32768.5) is round(v) + 32768 (halves upwards, as Math.round).
      const x = vals[i] + (STORED_OFFSET + 0.5);
      if (x >= 0) out[i] = x < TABLE_SIZE ? table[x | 0] : top;
      else out[i] = x === x ? bottom : BLACK;
    }
  }

  // Colour bitmap: every component through lut8; NaN is black.
  function colourRgb(vals, rgb, out, table8, pixels) {
    for (let i = 0, p = 0; i < pixels; i++, p += 3) {
      const v = vals[i];
      out[i] = v === v ? rgbaWord(table8[rgb[p]], table8[rgb[p + 1]], table8[rgb[p + 2]]) : BLACK;
    }
  }

  function callPaint(viewer, vp, bm) {
    const list = viewer && viewer.hooks && viewer.hooks.paint;
    if (!list) return;
    for (const fn of list.slice()) {
      try {
        fn(vp, bm);
      } catch (err) {
        console.warn('[viewer] paint', err);
      }
    }
  }

  /** Colours the window's bitmap through its tables, runs the `paint` hooks and puts the pixels on its canvas. */
  function colourSlice(viewer, vp) {
    const bm = vp.bm;
    const pixels = bm.w * bm.h;
    // Bitmaps made elsewhere than by computeExtent hand out their values plainly.
    const values = () => (bm.readVals ? bm.readVals() : bm.vals);
    // The kernel may colour from the values it kept only while they are the reslicer's alone.
    const token = bm.valsShared ? 0 : bm.valsToken || 0;
    const [img, buf] = bm.ownPixels ? bm.ownPixels() : [bm.img, bm.buf];
    // Pixels nothing else holds may stay in the kernel's memory and be put from there.
    const lend = !!bm.ownPixels && !bm.pixelsShared && typeof globalThis.ImageData === 'function';
    if (bm.rgb) colourRgb(values(), bm.rgb, buf, vp.lut8, pixels);
    else if (!core.colourStoredByKernel(bm, buf, pixels, vp, lend) && !core.colourByKernel(values(), buf, pixels, vp, bm.whole, token, lend)) {
      colourGrey(values(), buf, vp.lut, pixels, bm.whole);
    }
    callPaint(viewer, vp, bm);
    bm.ctx.putImageData((lend && core.lentPixels(buf, bm.w, bm.h)) || img, 0, 0);
    vp.needColor = false;
  }

  Object.assign(core, { lut, colourSlice, rgbaWord, windowLine, LUT_STORED_OFFSET: STORED_OFFSET, lutLevelOf: storedLevel });
})(globalThis.PexaCore ??= {});

// The WebAssembly colouring kernel (wasm/colour.wasm, built from tools/kernels/colour.c): the
// same pixels as the script's grey loop in lut.js. A plain grey window is worked out as the
// straight line lut.js fitted to its table (`lutLine`), four values a step with no table read;
// colour maps, and the rare windows no line settles, walk the table. Measured in Node, the
// script's loop costs 1 to 5 ns a pixel depending on the code the engine makes of it, the
// table walk about 1 ns and the line about 0.4 ns; a window drag recolours the whole bitmap on
// every move, so this is much of what dragging costs on a large screen.
//
// Until the kernel has loaded, or where it cannot load (no WebAssembly SIMD, or a machine
// whose byte order differs from WebAssembly's), colouring stays with the script's loop.
// The kernel keeps its own memory: the values are copied in and the pixels copied out, the
// table only when the window's table was rebuilt and the table is walked. The values are not
// copied again when the kernel still holds them: the same array under the same write token
// (SliceBitmap's valsToken, renewed by every reslice; 0 means unknown and always copies).
// Dragging the window over one slice then copies only the pixels out.
(function (core) {
  'use strict';

  const TABLE_BYTES = 65536 * 4;
  const PAGE_BYTES = 65536;
  const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  let kernel = null; // { exports, memory, base }
  let loading = null;
  // The table last copied in: the window table's identity and its build number.
  let tableOwner = null;
  let tableBuild = -1;
  // The values the kernel's value area holds: whose array, how many and under which token.
  let heldVals = null;
  let heldCount = 0;
  let heldToken = 0;

  // Pixels made for a bitmap and left in the kernel's pixel area: the bitmap's own pixel words
  // (`into`) are filled from there only when something asks for them, or before the area is
  // written again.
  let owed = null; // { into, at, count }
  let lentImage = null;

  function payPixels() {
    if (!owed) return;
    const { into, at, count } = owed;
    owed = null;
    into.set(new Uint32Array(kernel.memory.buffer, at, count));
  }

  /** Fills the pixel words `into` with the pixels the kernel still owes them, if any. */
  function settlePixels(into) {
    if (owed && owed.into === into) payPixels();
  }

  /** The pixels owed to `into` as w x h image data over the kernel's memory; null when none are owed. */
  function lentPixels(into, w, h) {
    if (!owed || owed.into !== into || owed.count !== w * h) return null;
    const buffer = kernel.memory.buffer;
    const data = lentImage && lentImage.data;
    if (!data || data.buffer !== buffer || data.byteOffset !== owed.at || lentImage.width !== w || lentImage.height !== h) {
      lentImage = new globalThis.ImageData(new Uint8ClampedArray(buffer, owed.at, 4 * owed.count), w, h);
    }
    return lentImage;
  }

  function holdValues(vals, count, token) {
    heldVals = token ? vals : null;
    heldCount = count;
    heldToken = token;
  }

  function place(bytesNeeded) {
    const memory = kernel.memory;
    const have = memory.buffer.byteLength;
    if (have < bytesNeeded) memory.grow(Math.ceil((bytesNeeded - have) / PAGE_BYTES));
  }

  /** Starts loading the kernel from `url` once; resolves true when it is in use, false when it cannot be. */
  function loadColourKernel(url) {
    if (loading) return loading;
    if (!LITTLE_ENDIAN || typeof WebAssembly !== 'object' || typeof fetch !== 'function') return (loading = Promise.resolve(false));
    loading = fetch(url)
      .then((res) => {
        if (!res.ok) throw new Error(`${url}: ${res.status}`);
        return res.arrayBuffer();
      })
      .then((bytes) => WebAssembly.instantiate(bytes))
      .then(({ instance }) => {
        const ex = instance.exports;
        kernel = { exports: ex, memory: ex.memory, base: (ex.__heap_base.value + 15) & ~15 };
        return true;
      })
      .catch((err) => {
        console.warn('[viewer] colouring stays in script:', err && err.message ? err.message : err);
        return false;
      });
    return loading;
  }

  /**
   * Colours `pixels` stored values of a grey bitmap into `out` as the window `vp`'s table
   * would (`whole`: every value is a whole stored value); false when the kernel is not loaded.
   * `token` (optional) names the values as written: while it and the array are those of the
   * last call, the values the kernel holds are used as they are. With `lend` the pixels are
   * left in the kernel's memory, owed to `out` (lentPixels, settlePixels).
   */
  function colourByKernel(vals, out, pixels, vp, whole, token = 0, lend = false) {
    if (!kernel) return false;
    if (owed && owed.into === out && owed.count === pixels) owed = null; // coloured anew: those are not wanted
    else payPixels();
    const line = vp.lutLine;
    const valuesAt = kernel.base + TABLE_BYTES;
    const pixelsAt = valuesAt + 4 * pixels;
    place(pixelsAt + 4 * pixels);
    const buffer = kernel.memory.buffer; // after any growth
    if (!token || token !== heldToken || vals !== heldVals || pixels !== heldCount) {
      new Float32Array(buffer, valuesAt, pixels).set(pixels === vals.length ? vals : vals.subarray(0, pixels));
      holdValues(vals, pixels, token);
    }
    if (line) {
      kernel.exports.colourLine(valuesAt, pixelsAt, pixels, line.base, line.a, line.b, line.inv ? 1 : 0, whole ? 1 : 0);
    } else {
      const table = vp.lut;
      if (table !== tableOwner || vp.lutBuild !== tableBuild) {
        new Uint32Array(buffer, kernel.base, table.length).set(table);
        tableOwner = table;
        tableBuild = vp.lutBuild;
      }
      kernel.exports.colourTable(valuesAt, pixelsAt, pixels, kernel.base);
    }
    if (lend) owed = { into: out, at: pixelsAt, count: pixels };
    else out.set(new Uint32Array(buffer, pixelsAt, pixels));
    return true;
  }

  /**
   * Fills `out` (w * h floats) with the 16-bit values of `data` from `first` on, rows of w
   * values `rowStep` apart, through the kernel; false when it is not loaded. With a `token`
   * the kernel keeps them for colouring `out` under that token.
   */
  function valuesByKernel(data, first, rowStep, out, w, h, token = 0) {
    if (!kernel) return false;
    payPixels();
    const count = w * h;
    const valuesAt = kernel.base + TABLE_BYTES;
    const storedAt = valuesAt + 4 * count;
    place(storedAt + 2 * count);
    const buffer = kernel.memory.buffer;
    const stored = new Int16Array(buffer, storedAt, count);
    if (rowStep === w) stored.set(data.subarray(first, first + count));
    else for (let j = 0, p = first; j < h; j++, p += rowStep) stored.set(data.subarray(p, p + w), j * w);
    kernel.exports.storedToValues(storedAt, valuesAt, count);
    out.set(new Float32Array(buffer, valuesAt, count));
    holdValues(out, count, token);
    return true;
  }

  Object.assign(core, { loadColourKernel, colourByKernel, valuesByKernel, settlePixels, lentPixels });
})(globalThis.PexaCore ??= {});

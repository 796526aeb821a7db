// The WebAssembly colouring kernel (wasm/colour.wasm, built from tools/kernels/colour.c): the
// same pixels as the script's grey loop in lut.js. A plain grey window is worked out as the
// straight line lut.js fitted to its table (`lutLine`), four values a step with no table read,
// or for whole stored values in fixed point (`lutFixed`) where one fits; colour maps, and the
// rare windows no line settles, walk the table. Measured in Node, the
// script's loop costs 1 to 5 ns a pixel depending on the code the engine makes of it, the
// table walk about 1 ns and the line about 0.4 ns; a window drag recolours the whole bitmap on
// every move, so this is much of what dragging costs on a large screen.
//
// Until the kernel has loaded, or where it cannot load (no WebAssembly SIMD, or a machine
// whose byte order differs from WebAssembly's), colouring stays with the script's loop.
//
// The kernel keeps its own memory: after the window's table, areas of one size (grown for a
// larger bitmap): float values, pixels, a scratch of stored 16-bit values and STORED_SLOTS
// areas of stored values, each held for one bitmap.
// - A slice walked along the volume's axes is copied in as stored values alone
//   (storeByKernel) and coloured from them; the bitmap's float values are made from them only
//   when something reads them (SliceBitmap.deferVals), and before its area takes another
//   window's slice: the one used longest ago, so the windows of a layout (three MPR planes
//   under one window drag) each keep theirs. One copy in, half the bytes of floats, and no
//   float frame written and read back.
// - Any other bitmap's values are copied in as floats, except while the kernel still holds the
//   same array under the same write token (SliceBitmap's valsToken, renewed by every reslice;
//   0 means unknown and always copies).
// - A slice walked along rows of a finished volume whose voxels lie in a WebAssembly memory of
//   their own (volume/voxels.js) is not copied at all: an instance of the kernel over that
//   memory colours it where it lies, into the pixel room after the voxels, as long as the
//   window takes the fixed-point line; another window copies it into a stored area first.
// Dragging the window over one slice then copies only the pixels out, or none (below).
(function (core) {
  'use strict';

  const TABLE_BYTES = 65536 * 4;
  // Bitmaps whose stored values the kernel holds at once.
  const STORED_SLOTS = 4;
  const PAGE_BYTES = 65536;
  const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  let kernel = null; // { exports, memory, base }
  // The kernel built to work in a memory of the page's (a volume's), and its instances there.
  let overVoxels = null;
  const voxelKernels = new WeakMap(); // voxel memory -> the instance's exports, null where it failed
  const watched = new WeakSet(); // voxel memories whose letting go settles what is held of them
  // Pixels each area holds; the areas' places follow from it.
  let capacity = 0;
  let loading = null;
  // The table last copied in: the window table's identity and its build number.
  let tableOwner = null;
  let tableBuild = -1;
  // The values the kernel's value area holds: whose array, how many and under which token.
  let heldVals = null;
  let heldCount = 0;
  let heldToken = 0;
  // What each stored area holds: the bitmap, its write token, how many values and when last
  // used, and for a slice left where it lies in its volume, where (`rows`); null when free.
  const heldStored = new Array(STORED_SLOTS).fill(null); // { bm, token, count, used, rows }
  let storedUses = 0;

  // Pixels made for a bitmap and left in the kernel's pixel area: the bitmap's own pixel words
  // (`into`) are filled from there only when something asks for them, or before the area is
  // written again.
  let owed = null; // { into, memory, at, count }
  let lentImage = null;

  function payPixels() {
    if (!owed) return;
    const { into, memory, at, count } = owed;
    owed = null;
    into.set(new Uint32Array(memory.buffer, at, count));
  }

  /** Fills the pixel words `into` with the pixels the kernel still owes them, if any. */
  function settlePixels(into) {
    if (owed && owed.into === into) payPixels();
  }

  /** The pixels owed to `into` as w x h image data over the kernel's memory; null when none are owed. */
  function lentPixels(into, w, h) {
    if (!owed || owed.into !== into || owed.count !== w * h) return null;
    const buffer = owed.memory.buffer;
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

  function valuesAt() {
    return kernel.base + TABLE_BYTES;
  }

  function pixelsAt() {
    return valuesAt() + 4 * capacity;
  }

  // Stored area `slot`; the scratch (values made at once, held for no bitmap) is STORED_SLOTS.
  function storedAt(slot) {
    return pixelsAt() + 4 * capacity + 2 * capacity * slot;
  }

  function slotOf(bm) {
    return heldStored.findIndex((held) => held && held.bm === bm);
  }

  // Makes the areas hold `count` pixels. Growing them moves the pixel and stored areas, so
  // whatever they held is given to its owner first.
  function makeRoom(count) {
    if (count <= capacity) return;
    payPixels();
    for (let slot = 0; slot < STORED_SLOTS; slot++) settleStored(slot);
    holdValues(null, 0, 0);
    capacity = count;
    const memory = kernel.memory;
    const need = storedAt(STORED_SLOTS + 1);
    const have = memory.buffer.byteLength;
    if (have < need) memory.grow(Math.ceil((need - have) / PAGE_BYTES));
  }

  // The bitmap whose stored values area `slot` holds gets its float values now, if it is still
  // waiting for them, and the area is free.
  function settleStored(slot) {
    const held = heldStored[slot];
    if (held && held.token === held.bm.valsToken) held.bm.readVals();
    heldStored[slot] = null;
  }

  // A bitmap's float values, made from the stored values held for it (called by the bitmap
  // the first time they are read). They then stay in the value area under the same token too;
  // a slice left in its volume is read from there.
  function fillFromStored(vals, bm) {
    const slot = slotOf(bm), held = heldStored[slot];
    if (!held || held.token !== bm.valsToken) throw new Error('stored values of another slice');
    if (held.rows) {
      const { data, first, rowStep, w, h } = held.rows;
      for (let j = 0, p = first, o = 0; j < h; j++, p += rowStep, o += w) vals.set(data.subarray(p, p + w), o);
      return;
    }
    const count = held.count;
    kernel.exports.storedToValues(storedAt(slot), valuesAt(), count);
    vals.set(new Float32Array(kernel.memory.buffer, valuesAt(), count));
    holdValues(vals, count, held.token);
  }

  /** Starts loading the kernel from `url` once; resolves true when it is in use, false when it cannot be. */
  function loadColourKernel(url) {
    if (loading) return loading;
    if (!LITTLE_ENDIAN || typeof WebAssembly !== 'object' || typeof fetch !== 'function') return (loading = Promise.resolve(false));
    // Both at once, each compiled as soon as its bytes are here (a few milliseconds): a compile
    // left to finish on its own waits for a turn of the page's thread, which an opening takes
    // until its volume is full (measured: the kernels ready only then, 300-500 ms after their
    // bytes). The one for voxel memories raises a volume's slices to its floor as they are
    // stored (floorByKernel), before anything is coloured.
    const voxelsLoaded = loadOverVoxels(url.replace(/\.wasm$/, '-volume.wasm'));
    loading = fetch(url)
      .then((res) => {
        if (!res.ok) throw new Error(`${url}: ${res.status}`);
        return res.arrayBuffer();
      })
      .then((bytes) => {
        const ex = new WebAssembly.Instance(new WebAssembly.Module(bytes)).exports;
        kernel = { exports: ex, memory: ex.memory, base: (ex.__heap_base.value + 15) & ~15 };
        return voxelsLoaded;
      })
      .then(() => true)
      .catch((err) => {
        console.warn('[viewer] colouring stays in script:', err && err.message ? err.message : err);
        return false;
      });
    return loading;
  }

  // The kernel for voxel memories; colouring in place stays off where it cannot load.
  function loadOverVoxels(url) {
    return fetch(url)
      .then((res) => {
        if (!res.ok) throw new Error(`${url}: ${res.status}`);
        return res.arrayBuffer();
      })
      .then((bytes) => {
        const module = new WebAssembly.Module(bytes);
        if (!WebAssembly.Module.imports(module).some((i) => i.kind === 'memory')) throw new Error(`${url}: it brings its own memory`);
        // Its stack and data must lie below the voxels.
        const trialPages = core.VOXEL_KERNEL_BYTES / PAGE_BYTES;
        const trial = new WebAssembly.Instance(module, { env: { memory: new WebAssembly.Memory({ initial: trialPages, maximum: trialPages }) } });
        if (trial.exports.__heap_base.value > core.VOXEL_KERNEL_BYTES) throw new Error(`${url}: its data passes the room kept for it`);
        overVoxels = module;
      })
      .catch((err) => console.warn('[viewer] slices are copied to be coloured:', err && err.message ? err.message : err));
  }

  // The kernel over the memory of the voxels `data`, with where they lie: { exports, place }, or
  // null when they lie in no memory of their own or the kernel cannot work there (tried once a
  // memory: the loader asks for every slice it stores).
  function voxelInstance(data) {
    const place = overVoxels && core.voxelPlace(data);
    if (!place) return null;
    if (!voxelKernels.has(place.memory)) {
      let exports = null;
      try {
        exports = new WebAssembly.Instance(overVoxels, { env: { memory: place.memory } }).exports;
      } catch (err) {
        console.warn('[viewer] a volume\'s slices are copied to be coloured:', err && err.message ? err.message : err);
      }
      voxelKernels.set(place.memory, exports);
    }
    const exports = voxelKernels.get(place.memory);
    return exports ? { exports, place } : null;
  }

  // The same, for colouring in place: what is held of the voxels is settled when `until` aborts
  // (the volume let go).
  function voxelKernel(data, until) {
    const instance = voxelInstance(data);
    if (instance && !watched.has(instance.place.memory)) {
      watched.add(instance.place.memory);
      until.addEventListener('abort', () => releaseVoxels(data), { once: true });
    }
    return instance;
  }

  /**
   * Raises the voxels `data[offset]` to `data[offset + count - 1]` to `floor` where they lie below
   * it, where they lie (series/plan.js, as a slice is stored); false, and nothing done, when the
   * voxels lie in no memory of their own or the kernel is not loaded.
   */
  function floorByKernel(data, offset, count, floor) {
    const instance = voxelInstance(data);
    if (!instance) return false;
    instance.exports.raiseToFloor(data.byteOffset + data.BYTES_PER_ELEMENT * offset, count, floor);
    return true;
  }

  // Readies the pixel area for `pixels` pixels meant for `out`.
  function pixelsFor(out, pixels) {
    if (owed && owed.into === out && owed.count === pixels) owed = null; // coloured anew: those are not wanted
    else payPixels();
    makeRoom(pixels);
  }

  function tableIn(vp) {
    const table = vp.lut;
    if (table !== tableOwner || vp.lutBuild !== tableBuild) {
      new Uint32Array(kernel.memory.buffer, kernel.base, table.length).set(table);
      tableOwner = table;
      tableBuild = vp.lutBuild;
    }
    return kernel.base;
  }

  function pixelsOut(out, pixels, lend, memory = kernel.memory, at = pixelsAt()) {
    if (lend) owed = { into: out, memory, at, count: pixels };
    else out.set(new Uint32Array(memory.buffer, at, pixels));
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
    pixelsFor(out, pixels);
    if (!token || token !== heldToken || vals !== heldVals || pixels !== heldCount) {
      new Float32Array(kernel.memory.buffer, valuesAt(), pixels).set(pixels === vals.length ? vals : vals.subarray(0, pixels));
      holdValues(vals, pixels, token);
    }
    const line = vp.lutLine;
    if (line) kernel.exports.colourLine(valuesAt(), pixelsAt(), pixels, line.base, line.a, line.b, line.inv ? 1 : 0, whole ? 1 : 0);
    else kernel.exports.colourTable(valuesAt(), pixelsAt(), pixels, tableIn(vp));
    pixelsOut(out, pixels, lend);
    return true;
  }

  /**
   * Colours the bitmap `bm` into `out` from the stored values the kernel holds for it, as
   * colourByKernel would from its values; false when it holds none for the bitmap's values as
   * they are now (another slice since, or the values taken by code that may write them).
   */
  function colourStoredByKernel(bm, out, pixels, vp, lend = false) {
    if (!kernel) return false;
    const slot = slotOf(bm), held = heldStored[slot];
    if (!held || held.token !== bm.valsToken || bm.valsShared || held.count !== pixels) return false;
    held.used = ++storedUses;
    pixelsFor(out, pixels);
    const fixed = vp.lutFixed, line = vp.lutLine, rows = held.rows;
    if (rows && fixed) {
      const { exports, place } = rows.kernel;
      exports.colourFixedRows(rows.data.byteOffset + 2 * rows.first, rows.rowStep, rows.w, rows.h, place.pixelsAt,
        fixed.low, fixed.high, fixed.slope, fixed.offset, fixed.inv ? 1 : 0);
      pixelsOut(out, pixels, lend, place.memory, place.pixelsAt);
      return true;
    }
    if (rows) {
      storedIn(rows.data, rows.first, 1, rows.rowStep, rows.w, rows.h, slot);
      held.rows = null;
    }
    const at = storedAt(slot);
    if (fixed) kernel.exports.colourFixedStored(at, pixelsAt(), pixels, fixed.low, fixed.high, fixed.slope, fixed.offset, fixed.inv ? 1 : 0);
    else if (line) kernel.exports.colourLineStored(at, pixelsAt(), pixels, line.base, line.a, line.b, line.inv ? 1 : 0);
    else kernel.exports.colourTableStored(at, pixelsAt(), pixels, tableIn(vp));
    pixelsOut(out, pixels, lend);
    return true;
  }

  // The stored area for new values of `bm`: its own, else a free one, else the one used
  // longest ago, whose bitmap is given its float values first.
  function slotFor(bm) {
    let slot = slotOf(bm);
    if (slot < 0) slot = heldStored.indexOf(null);
    if (slot < 0) {
      slot = 0;
      for (let s = 1; s < STORED_SLOTS; s++) if (heldStored[s].used < heldStored[slot].used) slot = s;
      settleStored(slot);
    }
    heldStored[slot] = null;
    return slot;
  }

  // Copies w x h stored values of `data` from `first` on, `step` apart along a row and rows
  // `rowStep` apart, into stored area `slot`.
  function storedIn(data, first, step, rowStep, w, h, slot) {
    const count = w * h;
    const stored = new Int16Array(kernel.memory.buffer, storedAt(slot), count);
    if (step === 1 && rowStep === w) stored.set(data.subarray(first, first + count));
    else if (step === 1) for (let j = 0, p = first; j < h; j++, p += rowStep) stored.set(data.subarray(p, p + w), j * w);
    else {
      for (let j = 0, o = 0; j < h; j++) {
        let p = first + j * rowStep;
        for (const end = o + w; o < end; o++, p += step) stored[o] = data[p];
      }
    }
  }

  /**
   * Takes the w x h 16-bit values of `data` from `first` on, `step` apart along a row and rows
   * `rowStep` apart, as the new values of the bitmap `bm`, whose float values are made from
   * them only when read; false when the kernel is not loaded. `until`: an AbortSignal when
   * `data` are voxels that do not change until it aborts (a finished volume, until let go), so
   * whole rows of them may be left where they lie.
   */
  function storeByKernel(data, first, step, rowStep, w, h, bm, until = null) {
    if (!kernel) return false;
    makeRoom(w * h);
    const slot = slotFor(bm);
    const inPlace = until && !until.aborted && step === 1 ? voxelKernel(data, until) : null;
    let rows = null;
    if (inPlace && w * h <= inPlace.place.room) rows = { kernel: inPlace, data, first, rowStep, w, h };
    else storedIn(data, first, step, rowStep, w, h, slot);
    heldStored[slot] = { bm, token: bm.deferVals(fillFromStored), count: w * h, used: ++storedUses, rows };
    return true;
  }

  /** Whether the bitmap's values are held where they lie in their volume (not copied). */
  function heldInPlace(bm) {
    const held = heldStored[slotOf(bm)];
    return !!(held && held.rows && held.token === bm.valsToken);
  }

  // Lets go of the voxels `data`: what is held of them is settled.
  function releaseVoxels(data) {
    for (let slot = 0; slot < STORED_SLOTS; slot++) {
      const held = heldStored[slot];
      if (held && held.rows && held.rows.data === data) settleStored(slot);
    }
    const place = core.voxelPlace(data);
    if (owed && place && owed.memory === place.memory) payPixels();
  }

  /**
   * Fills `out` (w * h floats) with the 16-bit values of `data` from `first` on, rows of w
   * values `rowStep` apart, through the kernel; false when it is not loaded. With a `token`
   * the kernel keeps them for colouring `out` under that token.
   */
  function valuesByKernel(data, first, rowStep, out, w, h, token = 0) {
    if (!kernel) return false;
    const count = w * h;
    makeRoom(count);
    storedIn(data, first, 1, rowStep, w, h, STORED_SLOTS);
    kernel.exports.storedToValues(storedAt(STORED_SLOTS), valuesAt(), count);
    out.set(new Float32Array(kernel.memory.buffer, valuesAt(), count));
    holdValues(out, count, token);
    return true;
  }

  Object.assign(core, {
    loadColourKernel, colourByKernel, colourStoredByKernel, storeByKernel, valuesByKernel, settlePixels, lentPixels, heldInPlace,
    floorByKernel,
  });
})(globalThis.PexaCore ??= {});

'use strict';
// The WebAssembly colouring kernel gives the script loop's pixels exactly, over windows,
// maps and values the loop treats differently (whole values, halves, NaN, beyond the table).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadCore, makeVol, makeViewer, windowOn, rotatePlane } = require('../window-stub');
const { WEB, fetchFromWeb } = require('../../lib/page');
const { COLOUR_CHECK, COLOUR_CHECK_WANT } = require('./colour-check');
const { makeCanvas } = require('../canvas-stub');

const core = loadCore();
const KERNEL = path.join(WEB, 'wasm/colour.wasm');

function values(count, whole) {
  const out = new Float32Array(count);
  const special = [NaN, -0.5, 0.5, 1.5, -1.5, 2.4999, -32768, -32768.5, -32769, 32767, 32767.5, 32768, 1e9, -1e9, Infinity, -Infinity];
  let seed = 12345;
  for (let i = 0; i < count; i++) {
    seed = (seed * 16807) % 2147483647;
    const r = seed / 2147483647;
    if (whole) out[i] = Math.round((r - 0.5) * 6000);
    else if (i < special.length) out[i] = special[i];
    else out[i] = r < 0.05 ? NaN : r < 0.3 ? Math.round((r - 0.5) * 8000) + 0.5 : (r - 0.5) * 70000;
  }
  return out;
}

const ramp = new Uint8Array(768).map((_, k) => (k * 37) & 255);
// [name, slope, intercept, ww, wc, inverted, colour map, whole values]
const CASES = [
  ['CT soft tissue, walked plane', 1, -1024, 400, 40, false, null, true],
  ['CT soft tissue, sampled plane', 1, -1024, 400, 40, false, null, false],
  ['threshold, inverted', 1, 0, 1, 100, true, null, false],
  ['PET through a colour map', 0.0125, 0, 7.3, 2.1, true, ramp, false],
  ['falling slope', -3, 17, 2000, -500, false, null, false],
  ['a window of NaN', 1, 0, NaN, 40, false, null, false],
];

function colourAll(pixels) {
  const results = [];
  for (const [name, slope, icpt, ww, wc, inv, cmap, whole] of CASES) {
    const vol = makeVol(core, { n: [37, 29, 1], slope, icpt }); // odd size: a tail after the 4-wide steps
    const viewer = makeViewer(core, [vol]);
    const vp = windowOn(core, viewer, vol);
    core.reslice(vp);
    Object.assign(vp, { ww, wc, inv, cmap });
    core.lut(vp);
    vp.bm.vals.set(values(vp.bm.vals.length, whole));
    vp.bm.whole = whole;
    core.colourSlice(viewer, vp);
    results.push([name, pixels(vp)]);
  }
  return results;
}

// Loads the built kernel through the page's own loader, its fetch answered from web/.
async function loadKernel() {
  const realFetch = globalThis.fetch;
  globalThis.fetch = fetchFromWeb;
  try {
    assert.equal(await core.loadColourKernel('/wasm/colour.wasm'), true);
  } finally {
    globalThis.fetch = realFetch;
  }
}

test('the kernel colours exactly as the script loop', async () => {
  assert.ok(fs.existsSync(KERNEL), `${KERNEL} is built by make web`);
  const byScript = colourAll((vp) => Uint32Array.from(vp.bm.buf));
  await loadKernel();
  const table = { lut: new Uint32Array(65536), lutBuild: 0, lutLine: null };
  assert.equal(core.colourByKernel(new Float32Array(4), new Uint32Array(4), 4, table, false), true, 'in use');
  const byKernel = colourAll((vp) => Uint32Array.from(vp.bm.buf));
  for (let c = 0; c < CASES.length; c++) {
    const [name, want] = byScript[c];
    const got = byKernel[c][1];
    const first = want.findIndex((w, i) => got[i] !== w);
    assert.equal(first, -1, `${name}: pixel ${first} is ${got[first]?.toString(16)}, the loop gives ${want[first]?.toString(16)}`);
  }
});

test('the kernel gives the table entry of every stored value, whole and fractional', async () => {
  await loadKernel();
  const result = (0, eval)(`(${COLOUR_CHECK})`)(core, makeCanvas);
  assert.deepEqual(result, COLOUR_CHECK_WANT);
});

test('an axial slice through the kernel holds the exact stored values', async () => {
  await loadKernel();
  const n = [37, 29, 3];
  const vol = makeVol(core, { n, fill: (i, j, k) => ((i * 7919 + j * 104729 + k * 31) % 65536) - 32768 });
  const viewer = makeViewer(core, [vol]);
  const vp = windowOn(core, viewer, vol);
  for (let k = 0; k < n[2]; k++) {
    core.setIdx(viewer, vp, k, true);
    core.reslice(vp);
    const slice = vp.plane.fast.sc > 0 ? k : n[2] - 1 - k; // axial slices count towards the feet
    assert.deepEqual(Array.from(vp.bm.vals), Array.from(vol.data.subarray(slice * n[0] * n[1], (slice + 1) * n[0] * n[1])), `slice ${k}`);
  }
});

// The window's table read for the bitmap's values as they are now: the script loop's rule.
function tableColours(vp) {
  const black = core.rgbaWord(0, 0, 0);
  return Uint32Array.from(vp.bm.readVals(), (v) => (Number.isNaN(v) ? black : vp.lut[Math.min(65535, Math.max(0, Math.floor(v + 32768.5)))]));
}

function assertColours(got, vp, what) {
  const want = tableColours(vp);
  const at = want.findIndex((w, i) => got[i] !== w);
  assert.equal(at, -1, `${what}: pixel ${at} shows ${got[at]?.toString(16)} for the value ${vp.bm.readVals()[at]}`);
}

// As in a web view, image data can be made over the kernel's memory, so its pixels are put
// from there: `fn` runs with a stand-in ImageData.
async function withImageData(fn) {
  globalThis.ImageData = class {
    constructor(data, width, height) {
      Object.assign(this, { data, width, height });
    }
  };
  try {
    await fn();
  } finally {
    delete globalThis.ImageData;
  }
}

test('the values written and the pixels made between two window changes are the ones shown', async () => {
  await loadKernel();
  await withImageData(async () => {
    const n = [37, 29, 5];
    const vol = makeVol(core, { n, fill: (i, j, k) => ((i * 13 + j * 7 + k * 101) % 400) - 100 });
    const viewer = makeViewer(core, [vol]);
    const axial = windowOn(core, viewer, vol); // values made by the kernel's conversion
    const tilted = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 0, 0], 30));
    let moves = 0;
    const windowChange = (vp, what) => {
      moves++;
      vp.ww = 200 + 7 * moves;
      vp.wc = 40 + 3 * moves;
      core.lut(vp);
      core.colourSlice(viewer, vp);
      assertColours(new Uint32Array(vp.bm.off.pixels.buffer), vp, what);
    };
    const sliceTo = (vp, k) => {
      core.setIdx(viewer, vp, k, true);
      core.reslice(vp);
    };

    sliceTo(axial, 1);
    windowChange(axial, 'first colouring');
    windowChange(axial, 'a window change alone');
    sliceTo(axial, 3);
    windowChange(axial, 'a new slice');
    axial.slab = new core.Slab('avg', 3);
    sliceTo(axial, 2);
    windowChange(axial, 'an average slab folded onto the converted slice');
    windowChange(axial, 'a window change on the slab');
    axial.slab = null;
    sliceTo(tilted, 2);
    windowChange(tilted, 'another window in between');
    windowChange(axial, 'back to the first window');
    sliceTo(tilted, 3);
    windowChange(tilted, 'a sampled slice');
    for (const vp of [axial, tilted]) {
      assert.deepEqual([vp.bm.valsShared, vp.bm.pixelsShared], [false, false], 'values and pixels so far were the render loop\'s alone');
    }
    // Pixels left in the kernel's memory reach the bitmap when asked for, whichever window went last.
    assertColours(tilted.bm.buf, tilted, 'the last pixels made');
    assertColours(axial.bm.buf, axial, 'pixels made before another window\'s');

    // Code outside the render loop takes the arrays, and writes the values before and after a reslice.
    for (const vp of [axial, tilted]) {
      const kept = vp.bm.vals;
      const pixels = vp.bm.buf;
      kept.fill(150, 0, 100);
      windowChange(vp, 'values written at once');
      assertColours(pixels, vp, 'pixels kept from before');
      sliceTo(vp, 4);
      windowChange(vp, 'a reslice after');
      kept[5] = -90;
      kept[6] = NaN;
      windowChange(vp, 'values written later through the kept array');
      assertColours(pixels, vp, 'pixels kept from before, later');
    }
  });
});

test('a slice coloured from its stored 16-bit values reads as the float frame would, whenever read', async () => {
  await loadKernel();
  const n = [37, 29, 6];
  const vol = makeVol(core, { n, slope: 2.5, icpt: -1024, fill: (i, j, k) => ((i * 7919 + j * 104729 + k * 31) % 65536) - 32768 });
  const wider = makeVol(core, { si: 1, n: [64, 48, 2], fill: (i, j) => i - j });
  const viewer = makeViewer(core, [vol, wider]);
  const lazy = windowOn(core, viewer, vol);
  // Its twin's values were taken once, so they are always made at once as floats.
  const eager = windowOn(core, viewer, vol);
  assert.equal(eager.bm.vals.length, n[0] * n[1]);
  const tilted = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 0, 0], 30));
  const big = windowOn(core, viewer, wider);
  const c = vol.center;
  const roi = { type: 'roi', si: 0, pts: [[c[0] - 9.2, c[1] - 6.6, c[2]], [c[0] + 8.4, c[1] + 7.3, c[2]]] };
  const show = (vp, k, slab = null) => {
    vp.slab = slab;
    core.setIdx(viewer, vp, k, true);
    core.reslice(vp);
    core.colourSlice(viewer, vp);
  };
  const sameAsEager = (k, slab, what) => {
    show(eager, k, slab);
    assert.deepEqual(Array.from(lazy.bm.readVals()), Array.from(eager.bm.readVals()), `${what}: values`);
    assert.deepEqual(core.roiStats(lazy, roi), core.roiStats(eager, roi), `${what}: ROI in real values`);
    assertColours(lazy.bm.buf, lazy, `${what}: pixels`);
  };

  show(lazy, 1);
  sameAsEager(1, null, 'read straight after colouring');
  show(lazy, 2);
  show(tilted, 2);
  const outside = tilted.bm.readVals().filter((v) => Number.isNaN(v)).length;
  assert.ok(outside > 0, 'the tilted slice has pixels outside the volume');
  show(big, 1); // another slice through the kernel, in larger areas: the first is read before it goes
  sameAsEager(2, null, 'read after two other windows were drawn');
  assert.equal(tilted.bm.readVals().filter((v) => Number.isNaN(v)).length, outside, 'a sampled slice keeps its NaN');
  show(lazy, 4, new core.Slab('mip', 3));
  show(lazy, 4, new core.Slab('minip', 3));
  show(big, 0);
  sameAsEager(4, new core.Slab('minip', 3), 'a MinIP slab');
  show(lazy, 3);
  lazy.ww = 90;
  core.lut(lazy);
  core.colourSlice(viewer, lazy);
  sameAsEager(3, null, 'a window change before the values were read');

  // Sagittal slices walk the volume a row apart along the bitmap's rows.
  const sagittal = core.planesFor(vol).std.find((plane) => plane.name === 'Sagittal');
  const side = windowOn(core, viewer, vol, sagittal);
  const sideTwin = windowOn(core, viewer, vol, sagittal);
  assert.equal(sideTwin.bm.vals.length, n[1] * n[2]);
  show(side, 20);
  show(lazy, 2);
  show(sideTwin, 20);
  assert.deepEqual(Array.from(side.bm.readVals()), Array.from(sideTwin.bm.readVals()), 'a sagittal slice: values');
  assertColours(side.bm.buf, side, 'a sagittal slice: pixels');

  // Values written by code that took the array show at once, and after a reslice.
  const kept = lazy.bm.vals;
  kept[3] = 777;
  kept[4] = NaN;
  core.colourSlice(viewer, lazy);
  assertColours(lazy.bm.buf, lazy, 'values written after colouring');
  assert.deepEqual([lazy.bm.readVals()[3], lazy.bm.readVals()[4]], [777, NaN]);
  show(lazy, 5);
  sameAsEager(5, null, 'a reslice after the values were taken');
  core.setIdx(viewer, lazy, 0, true);
  core.reslice(lazy);
  kept[6] = -90; // between the reslice and its colouring
  core.colourSlice(viewer, lazy);
  assert.equal(lazy.bm.readVals()[6], -90);
  assertColours(lazy.bm.buf, lazy, 'values written through the kept array later');
});

test('the windows of a layout keep their stored values until a fifth takes the oldest', async () => {
  await loadKernel();
  const n = [37, 29, 8];
  const vol = makeVol(core, { n, slope: 1, icpt: -1024, fill: (i, j, k) => (i * 131 + j * 17 + k * 1009) % 3000 });
  const viewer = makeViewer(core, [vol]);
  const windows = [0, 1, 2, 3, 4].map(() => windowOn(core, viewer, vol));
  const twin = windowOn(core, viewer, vol);
  assert.ok(twin.bm.vals, 'the twin makes its values at once');
  const show = (vp, k) => {
    core.setIdx(viewer, vp, k, true);
    core.reslice(vp);
    core.colourSlice(viewer, vp);
  };
  const floatColourings = (fn) => {
    const real = core.colourByKernel;
    let calls = 0;
    core.colourByKernel = (...args) => (calls++, real(...args));
    try {
      fn();
    } finally {
      core.colourByKernel = real;
    }
    return calls;
  };
  const dragWindow = (vp, ww) => {
    vp.ww = ww;
    core.lut(vp);
    core.colourSlice(viewer, vp);
    assertColours(vp.bm.buf, vp, `window ${windows.indexOf(vp)} at width ${ww}`);
  };

  windows.slice(0, 4).forEach((vp, k) => show(vp, k));
  assert.equal(floatColourings(() => windows.slice(0, 4).forEach((vp) => dragWindow(vp, 300))), 0,
    'four windows drawn in turn are recoloured from their stored values');
  dragWindow(windows[0], 350); // the second is now the one used longest ago
  show(windows[4], 4);
  assert.equal(floatColourings(() => [0, 2, 3, 4].forEach((k) => dragWindow(windows[k], 500))), 0);
  show(twin, 1);
  assert.deepEqual(Array.from(windows[1].bm.readVals()), Array.from(twin.bm.readVals()), 'the window that gave up its area has its values');
  assert.equal(floatColourings(() => dragWindow(windows[1], 500)), 1, 'and is recoloured from them');
});

test('a finished volume in its own memory has its slices coloured where they lie', async () => {
  await loadKernel();
  await withImageData(async () => {
    const n = [37, 29, 6];
    const fill = (i, j, k) => ((i * 7919 + j * 104729 + k * 31) % 4000) - 2000;
    const vol = makeVol(core, { n, slope: 1, icpt: -1024, fill, data: core.volumeVoxels(n, true) });
    assert.ok(core.voxelPlace(vol.data), 'the voxels lie in a memory of their own');
    // As the viewer allocates them: a CT series of 64 slices of 512 x 512 in its own memory, a
    // small series in a plain array.
    assert.ok(core.voxelPlace(core.volumeVoxels([512, 512, 64])));
    assert.equal(core.voxelPlace(core.volumeVoxels([256, 256, 60])), null);
    const plain = makeVol(core, { si: 1, n, slope: 1, icpt: -1024, fill });
    const loading = makeVol(core, { si: 2, n, slope: 1, icpt: -1024, fill, data: core.volumeVoxels(n, true) });
    loading.done = false;
    const viewer = makeViewer(core, [vol, plain, loading]);
    const planes = core.planesFor(vol);
    const coronal = planes.std.find((plane) => plane.name === 'Coronal');
    const sagittal = planes.std.find((plane) => plane.name === 'Sagittal');
    const show = (vp, k) => {
      core.setIdx(viewer, vp, k, true);
      core.reslice(vp);
      core.colourSlice(viewer, vp);
    };
    // Plain grey windows of these take the fixed-point line, which colours in place.
    // Each window against a twin over the plain array, whose slices are copied.
    const pairs = [[null, 3, true], [coronal, 11, true], [sagittal, 20, false]].map(([plane, k, inPlace]) => {
      const vp = windowOn(core, viewer, vol, plane || undefined);
      const twin = windowOn(core, viewer, plain, plane || undefined);
      const name = plane ? plane.name : 'Axial';
      show(vp, k);
      assert.equal(core.heldInPlace(vp.bm), inPlace, `${name}: held where it lies`);
      show(twin, k);
      assert.deepEqual(Array.from(vp.bm.readVals()), Array.from(twin.bm.readVals()), `${name}: values`);
      assertColours(vp.bm.buf, vp, `${name}: pixels`);
      return { vp, twin, name };
    });
    assert.equal(pairs[1].vp.bm.h, n[2], 'the coronal slice walks the volume rows a slice apart');
    // Three windows of one volume share its pixel room: each is paid its pixels before the next.
    for (const { vp } of pairs) show(vp, 2);
    for (const { vp, name } of pairs) assertColours(vp.bm.buf, vp, `${name}: pixels after the others were coloured`);

    const [axial] = pairs;
    const windowChange = (ww, cmap = null) => {
      Object.assign(axial.vp, { ww, cmap });
      core.lut(axial.vp);
      core.colourSlice(viewer, axial.vp);
      assertColours(axial.vp.bm.buf, axial.vp, `width ${ww}${cmap ? ' with a colour map' : ''}`);
    };
    show(axial.vp, 4);
    windowChange(300);
    assert.ok(axial.vp.lutFixed);
    assert.equal(core.heldInPlace(axial.vp.bm), true, 'a window change colours it where it lies');
    windowChange(500, new Uint8Array(768).map((_, i) => (i * 37) & 255));
    assert.equal(core.heldInPlace(axial.vp.bm), false, 'a colour map takes a copy');
    windowChange(700);
    show(axial.twin, 4);
    assert.deepEqual(Array.from(axial.vp.bm.readVals()), Array.from(axial.twin.bm.readVals()), 'the copy holds the slice');

    const still = windowOn(core, viewer, loading);
    show(still, 1);
    assert.equal(core.heldInPlace(still.bm), false, 'a volume still loading is copied: its voxels may change');
    assertColours(still.bm.buf, still, 'a loading volume');

    // Let go, the volume's slices held in place are read into their bitmaps.
    show(axial.vp, 5);
    show(axial.twin, 5);
    assert.equal(core.heldInPlace(axial.vp.bm), true);
    vol.ctl.abort();
    assert.equal(core.heldInPlace(axial.vp.bm), false, 'nothing is held of a volume let go');
    vol.data.fill(0); // its memory may be anyone's now
    assert.deepEqual(Array.from(axial.vp.bm.readVals()), Array.from(axial.twin.bm.readVals()), 'a volume let go: values');
  });
});

test('a slice stored into a volume in its own memory is raised to its floor by the kernel, as by the script loop', async () => {
  await loadKernel();
  const n = [37, 29, 3]; // odd: a tail after the eight-wide steps
  const slice = n[0] * n[1];
  const Int16 = core.volumeVoxels(n).constructor; // the page's own, as its samples are
  let seed = 7;
  const samples = Int16.from({ length: slice }, (_, i) => {
    seed = (seed * 16807) % 2147483647;
    return [-32768, -1025, -1024, -1023, 32767][i] ?? (seed % 6000) - 3000;
  });
  const floorByKernel = core.floorByKernel;
  let raised = 0;
  core.floorByKernel = (...args) => {
    const done = floorByKernel(...args);
    raised += done;
    return done;
  };
  try {
    for (const floor of [-1024, 0, -32768, 32767]) {
      const recipe = { mode: 'shift', mono1: false, bits: 16, signed: true, shift: 0, floor };
      const own = core.volumeVoxels(n, true);
      const plain = new Int16(slice * n[2]);
      own.fill(5);
      plain.fill(5);
      core.mapValues(samples, recipe, 1, own, slice, slice);
      core.mapValues(samples, recipe, 1, plain, slice, slice);
      assert.deepEqual(Array.from(own), Array.from(plain), `floor ${floor}`);
    }
  } finally {
    core.floorByKernel = floorByKernel;
  }
  assert.equal(raised, 3, 'the kernel took each slice whose floor lies above the lowest value');
});

test('a kernel that brings its own memory is not used over a volume\'s', async () => {
  // A page answering every address with the plain kernel: slices are copied, and right.
  const fresh = loadCore();
  const realFetch = globalThis.fetch;
  const realWarn = console.warn;
  const warned = [];
  globalThis.fetch = () => fetchFromWeb('/wasm/colour.wasm');
  console.warn = (...args) => warned.push(args.join(' '));
  try {
    assert.equal(await fresh.loadColourKernel('/wasm/colour.wasm'), true);
  } finally {
    globalThis.fetch = realFetch;
    console.warn = realWarn;
  }
  assert.match(warned.join('\n'), /brings its own memory/);
  const n = [33, 21, 3];
  const vol = makeVol(fresh, { n, fill: (i, j, k) => i * 5 - j * 3 + k, data: fresh.volumeVoxels(n, true) });
  const viewer = makeViewer(fresh, [vol]);
  const vp = windowOn(fresh, viewer, vol);
  core.setIdx(viewer, vp, 1, true);
  fresh.reslice(vp);
  fresh.colourSlice(viewer, vp);
  assert.equal(fresh.heldInPlace(vp.bm), false);
  assertColours(vp.bm.buf, vp, 'a slice copied in');
});

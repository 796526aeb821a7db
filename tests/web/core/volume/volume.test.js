'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPage } = require('../../lib/page');
const { fileOf, python, tempDir, PYDICOM_DATA } = require('../helpers');
const { viewerStub, makeWindow, loaded, codecFetch, barePlan: bare } = require('../viewer-stub');
const gen = require('../../../../tools/dicomgen');

const page = loadPage(['js/core.js'], { fetch: codecFetch });
const core = page.PexaCore;
core.setCodecBase('/codecs/');
const { memoryBudget, chunkOrder, autoWindow, makeVolume, loadVolume, openCase } = core;

const TEST_FILES = path.join(PYDICOM_DATA, 'test_files');
const MR_SOP = '1.2.840.10008.5.1.4.1.1.4';

const quiet = async (fn) => {
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a);
  try { return [await fn(), warnings]; } finally { console.warn = warn; }
};


function viewerWith(plans, opts) {
  const viewer = viewerStub(core, opts);
  viewer.casePlans = new core.CasePlans(plans);
  return viewer;
}

// An axial MR series of `slices` images without a window: slice k holds `pixel(k, i)`.
function mrSeries(slices, rows, cols, pixel, over = {}) {
  const files = [];
  for (let k = 0; k < slices; k++) {
    const px = new Uint16Array(rows * cols);
    for (let i = 0; i < px.length; i++) px[i] = pixel(k, i);
    const els = [
      [0x00080016, 'UI', MR_SOP], [0x00080018, 'UI', '2.25.5' + k], [0x00080060, 'CS', 'MR'],
      [0x0008103e, 'LO', 'T1'], [0x0020000d, 'UI', '2.25.1'], [0x0020000e, 'UI', '2.25.2'], [0x00200011, 'IS', 1],
      [0x00200013, 'IS', k + 1], [0x00200032, 'DS', [0, 0, k]], [0x00200037, 'DS', [1, 0, 0, 0, 1, 0]],
      ...(over.comment ? [[0x00204000, 'LT', over.comment(k)]] : []),
      [0x00280002, 'US', 1], [0x00280004, 'CS', over.photometric || 'MONOCHROME2'],
      [0x00280010, 'US', rows], [0x00280011, 'US', cols], [0x00280030, 'DS', [1, 1]],
      [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280102, 'US', 15], [0x00280103, 'US', 0],
      [0x7fe00010, 'OW', px],
    ];
    files.push({ name: `MR/IM${String(k + 1).padStart(4, '0')}.dcm`, bytes: gen.writePart10(els) });
  }
  return files;
}

const blobs = (files) => files.map((f) => fileOf(f.bytes, path.basename(f.name)));

async function openFiles(files, opts) {
  const viewer = viewerStub(core, opts);
  await openCase(viewer, files);
  assert.ok(viewer.casePlans, JSON.stringify(viewer.card));
  return viewer;
}

test('the memory budget follows the device-memory hint, 4 GB when there is none', () => {
  const cases = [[undefined, 700000000], [null, 700000000], [0, 700000000], [0.5, 300000000], [2, 300000000],
    [4, 700000000], [6, 700000000], [8, 1600000000], [32, 1600000000]];
  for (const [hint, bytes] of cases) assert.equal(memoryBudget(hint), bytes, `hint ${hint}`);
  assert.equal(globalThis.navigator && globalThis.navigator.deviceMemory, undefined, 'Node gives no hint');
  assert.equal(memoryBudget(), 700000000);
});

test('the decoder a case needs is fetched while its headers are read, before any frame is decoded', async () => {
  const asked = [];
  const page = loadPage(['js/core.js'], { fetch: (url) => { asked.push(path.basename(url)); return codecFetch(url); } }).PexaCore;
  page.setCodecBase('/codecs/');
  const group = page.groupSeries;
  page.groupSeries = (...args) => { asked.push('(headers read)'); return group(...args); };
  const files = ['MR_small_jp2klossless.dcm', 'CT_small.dcm', 'JPEG2000.dcm'];
  const viewer = viewerStub(page);
  await page.openCase(viewer, files.map((name) => fileOf(fs.readFileSync(path.join(TEST_FILES, name)), name)));
  assert.ok(viewer.casePlans, JSON.stringify(viewer.card));
  assert.deepEqual(asked.slice(0, 3), ['openjpegwasm_decode.js', 'openjpegwasm_decode.wasm', '(headers read)']);
  assert.ok(!asked.some((name) => /charls|openjph|lossless/i.test(name)), asked.join(' '));
});

test('chunks load from the middle outwards', () => {
  const chunks = (slices, size) => Array.from({ length: Math.ceil(slices / size) }, (_, i) => ({ z: i * size, n: Math.min(size, slices - i * size) }));
  const cases = [
    [54, 6, [4, 3, 5, 2, 6, 1, 7, 0, 8]],
    [1, 32, [0]],
    [100, 32, [1, 2, 0, 3]],
  ];
  for (const [slices, size, want] of cases) {
    const list = chunks(slices, size);
    assert.deepEqual(chunkOrder(list, slices).map((c) => list.indexOf(c)), want, `${slices} in ${size}`);
  }
});

test('eviction lets go of hidden volumes, least recently used first, never shown or fused ones', () => {
  // Six series of 1000 bytes each; windows show A and B, and D is fused onto A's window.
  const [A, B, C, D, E, F] = [0, 1, 2, 3, 4, 5];
  const cases = [
    [5500, [A, B, C, D, E]],
    [4000, [A, B, C, D]],
    [1000, [A, B, C, D]],
    [6000, [A, B, C, D, E, F]],
  ];
  for (const [budget, kept] of cases) {
    const viewer = viewerWith([0, 1, 2, 3, 4, 5].map(() => bare([10, 10, 5])), { budget });
    for (const si of [E, F, D, A, B]) viewer.vols.set(si, makeVolume(viewer, si));
    const e = viewer.vols.get(E);
    viewer.vps = [makeWindow({ si: A, vol: viewer.vols.get(A), fuse: { si: D } }), makeWindow({ si: B, vol: viewer.vols.get(B) })];
    // E was made first but looked at last: F is now the least recently used.
    assert.equal(loadVolume(viewer, E), e);
    const c = loadVolume(viewer, C);
    assert.ok(c);
    assert.deepEqual([...viewer.vols.keys()].sort(), kept, `budget ${budget}`);
    for (const si of [E, F]) {
      if (kept.includes(si)) continue;
      assert.equal(viewer.progress.get(si), 0, `budget ${budget}: progress of ${si}`);
    }
    if (!kept.includes(E)) assert.equal(e.ctl.signal.aborted, true);
    assert.ok(!kept.includes(F) || kept.includes(E), 'F goes before E');
  }
});

test('a series too large for memory lets go of hidden volumes, then shows "Study too large"', () => {
  const viewer = viewerWith([bare([10, 10, 5]), bare([10, 10, 5]), bare([100000, 100000, 1000])]);
  viewer.vols.set(0, makeVolume(viewer, 0));
  viewer.vols.set(1, makeVolume(viewer, 1));
  viewer.vps = [makeWindow({ si: 0, vol: viewer.vols.get(0) })];
  assert.equal(loadVolume(viewer, 2), null);
  assert.deepEqual([...viewer.vols.keys()], [0], 'the hidden volume went, the shown one stayed');
  assert.deepEqual(viewer.cards(), [['Study too large',
    'This device does not have enough memory for this series. Close other windows, or try a desktop browser.']]);
  assert.throws(() => makeVolume(viewer, 2), RangeError);
});

test('a new volume carries its series\' geometry, rescale and pad until loaded', () => {
  const dir = [[0, 2, 0], [0, 0, -1], [3, 0, 0]];
  const viewer = viewerWith([
    bare([4, 3, 2], { modality: 'CT', pad: -5, window: null, dir, origin: [1, 2, 3], spacing: [0.5, 2, 3], slope: 2, intercept: -7, unit: 'HU' }),
    bare([2, 2, 2], { dir: undefined, origin: undefined, rgb: true, thickness: 1.5 }),
  ]);
  const v = makeVolume(viewer, 0);
  assert.deepEqual([v.n, v.stride, v.dir, v.origin, v.slope, v.icpt, v.unit, v.win, v.autoWin, v.ct, v.sync],
    [[4, 3, 2], [1, 4, 12], [[0, 1, 0], [0, 0, -1], [1, 0, 0]], [1, 2, 3], 2, -7, 'HU', [2000, 500], true, true, true]);
  assert.ok(v.data.every((x) => x === -5));
  // Centre voxel (1.5, 1, 0.5): 0.75 mm along y, 2 mm down z, 1.5 mm along x.
  assert.deepEqual(v.center, [1 + 1.5, 2 + 0.75, 3 - 2]);
  const c = makeVolume(viewer, 1);
  assert.deepEqual([c.dir, c.origin, c.rgb.length, c.thick, c.win, c.autoWin], [[[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0], 24, 1.5, [400, 40], false]);
});

test('in the program a new volume\'s memory, and its colour copy\'s, goes to the reader\'s prepare before the pad is stored, the first chunks first', () => {
  const chunks = [0, 1, 2, 3, 4].map((z) => ({ z, n: 1 }));
  // The voxels of one in a WebAssembly memory of its own, whose buffer the program's reader cannot take.
  const viewer = viewerWith([bare([4, 3, 5], { pad: -5, chunks }), bare([2, 2, 2], { rgb: true, chunks: [{ z: 0, n: 2 }] }),
    bare([256, 256, 256], { chunks: [{ z: 0, n: 128 }, { z: 128, n: 128 }] })]);
  const prepared = [];
  const recording = (array, spans) => prepared.push({ array, written: array.some((x) => x !== 0), spans: Array.from(spans) });
  for (const prepare of [recording, () => { throw new Error('no'); }]) {
    globalThis.__orvelFiles = { read() {}, prepare };
    try {
      const v = makeVolume(viewer, 0);
      const c = makeVolume(viewer, 1);
      const big = makeVolume(viewer, 2);
      assert.ok(v.data.every((x) => x === -5), 'padded all the same');
      assert.equal(c.rgb.length, 24);
      assert.ok(core.voxelPlace(big.data), 'the large one in a memory of its own');
      if (prepare === recording) {
        // The bytes of the slices nearest the middle first (4 x 3 voxels of 2 bytes a slice).
        assert.deepEqual(prepared.map((p) => [p.written, p.spans]), [
          [false, [24, 24, 48, 24, 0, 24, 72, 24, 96, 24]], [false, [0, 16]], [false, [0, 24]],
          [false, [0, 128 * 65536 * 2, 128 * 65536 * 2, 128 * 65536 * 2]],
        ]);
        assert.ok([v.data, c.data, c.rgb, big.data].every((a, i) => prepared[i].array === a), 'the arrays themselves');
      }
    } finally {
      delete globalThis.__orvelFiles;
    }
  }
});

test('an MR without a window gets the 1 % to 99.5 % window of its values, leaving a window the user set', async () => {
  // Half of each slice is background (0), the rest holds 1..1000 evenly.
  const viewer = await openFiles(blobs(mrSeries(3, 40, 50, (k, i) => (i % 2 ? 0 : 1 + ((i >> 1) % 1000)))));
  const vol = viewer.vps[0].vol;
  const userSet = makeWindow({ si: 0, vol, wlSet: true, ww: 77, wc: 7 });
  viewer.vps.push(userSet);
  assert.deepEqual(vol.win, [2000, 500]);
  await loaded(vol);
  // The background cut (2 % of the range) drops 0..20: 2940 values (three of each of 21..1000)
  // stay; 1 % of them is element 29 (value 30), 99.5 % element 2925 (value 996).
  assert.deepEqual(vol.win, [996 - 30, (996 + 30) / 2]);
  assert.equal(vol.autoWin, false);
  assert.deepEqual([viewer.vps[0].ww, viewer.vps[0].wc], vol.win);
  assert.deepEqual([userSet.ww, userSet.wc], [77, 7]);
  assert.deepEqual(viewer.named('lut').map((c) => c.args[0]), [viewer.vps[0]]);
  assert.equal(viewer.named('refreshWlFields').length, 1);
});

test('a blank run or one with too few non-background values leaves the auto window for the next chunk', () => {
  const viewer = viewerWith([bare([10, 10, 3], { window: null, slope: 2, intercept: 100 })]);
  const vol = makeVolume(viewer, 0);
  vol.data.fill(7, 0, 100);
  for (let i = 100; i < 200; i++) vol.data[i] = i < 149 ? 50 : 0;
  autoWindow(viewer, vol, 0, 100);
  autoWindow(viewer, vol, 100, 100);
  assert.equal(vol.autoWin, true);
  assert.deepEqual(vol.win, [2000, 500]);
  for (let i = 200; i < 300; i++) vol.data[i] = i - 200;
  autoWindow(viewer, vol, 200, 100);
  // 0..99, background up to 1.98: 98 values 2..99 stay; lo element 0, hi element 97;
  // real = stored x 2 + 100.
  assert.deepEqual(vol.win, [298 - 104, (298 + 104) / 2]);
  assert.equal(vol.autoWin, false);
});

test('one undecodable slice among 100 keeps the pad value and gives the series a note', async () => {
  const files = gen.makeCtSeries({ study: gen.makeStudy({ seed: 'volume-bad' }), rows: 16, cols: 16, slices: 100, richHeader: false });
  const bad = files[40];
  bad.bytes = bad.bytes.slice(0, bad.bytes.length - 100);
  const viewer = await openFiles(blobs(files));
  const vol = viewer.vps[0].vol;
  const [, warnings] = await quiet(() => loaded(vol));
  const plan = viewer.casePlans.plans[0];
  const k = plan.src.findIndex((s) => s.file.ent.name === 'IM0041.dcm');
  assert.equal(vol.error, null);
  assert.equal(vol.nLoaded, 100);
  assert.deepEqual(plan.meta.notes, ['1 image could not be decoded: IM0041.dcm is incomplete']);
  assert.ok(vol.data.subarray(k * 256, (k + 1) * 256).every((x) => x === plan.meta.pad));
  assert.ok(vol.data.subarray((k + 1) * 256, (k + 2) * 256).some((x) => x !== plan.meta.pad));
  assert.equal(warnings.length, 1);
  assert.equal(warnings[0][0], '[viewer] slice');
  assert.equal(viewer.progress.get(0), 1);
  assert.ok(viewer.named('refreshSeriesList').length >= 1);
});

test('a series whose every slice fails carries the error', async () => {
  const files = mrSeries(3, 8, 8, () => 1);
  const viewer = await openFiles(blobs(files));
  // The files vanish after the header pass: every slice read fails.
  core.dropVolumes(viewer);
  for (const p of viewer.casePlans.plans) for (const s of p.src) s.file.ent.read = async () => { throw new Error('gone'); };
  const [vol] = [loadVolume(viewer, 0)];
  await quiet(() => loaded(vol));
  assert.equal(vol.error, 'gone');
  assert.deepEqual(viewer.casePlans.plans[0].meta.notes, ['3 images could not be decoded: gone']);
});

test('a volume let go while files it read ahead are failing leaves no unhandled rejection', async () => {
  const viewer = await openFiles(blobs(mrSeries(12, 8, 8, () => 1)));
  core.dropVolumes(viewer);
  for (const p of viewer.casePlans.plans) {
    for (const s of p.src) s.file.ent.read = () => new Promise((_, reject) => setTimeout(() => reject(new Error('gone')), 5));
  }
  const unhandled = [];
  const onUnhandled = (err) => unhandled.push(err);
  process.on('unhandledRejection', onUnhandled);
  const warn = console.warn;
  let vol = null;
  // The first failed slice lets the volume go while the next files are still being read.
  console.warn = () => { if (vol) core.dropVolumes(viewer); };
  try {
    vol = loadVolume(viewer, 0);
    await new Promise((r) => setTimeout(r, 100));
  } finally {
    console.warn = warn;
    process.off('unhandledRejection', onUnhandled);
  }
  assert.equal(vol.done, false);
  assert.deepEqual(unhandled, []);
});

test('the first chunk asks for all its files at once, later chunks one slice ahead, and fills the same values', async () => {
  const viewer = await openFiles(blobs(mrSeries(12, 8, 8, (k, i) => k * 100 + i)));
  core.dropVolumes(viewer);
  const plan = viewer.casePlans.plans[0];
  plan.meta.chunks = [{ z: 0, n: 4 }, { z: 4, n: 4 }, { z: 8, n: 4 }];
  const asked = [];
  for (const s of plan.src) {
    const ent = s.file.ent;
    const read = ent.read.bind(ent);
    ent.read = (limit) => {
      asked.push(s);
      return new Promise((r) => setTimeout(r, 40)).then(() => read(limit));
    };
  }
  const vol = loadVolume(viewer, 0);
  await new Promise((r) => setTimeout(r, 10));
  const first = chunkOrder(plan.meta.chunks, 12)[0];
  const index = (s) => plan.src.indexOf(s);
  const inFirst = asked.map(index).filter((k) => k >= first.z && k < first.z + first.n);
  assert.deepEqual(inFirst.sort((a, b) => a - b), [4, 5, 6, 7], 'every file of the first chunk is being read');
  assert.equal(asked.length, 4 + 2 + 2, 'the other two tasks read one slice ahead');
  await loaded(vol);
  for (let k = 0; k < 12; k++) {
    const stored = vol.data.subarray(k * 64, (k + 1) * 64);
    const fromFile = Number(/IM0*(\d+)/.exec(plan.src[k].file.ent.name)[1]) - 1;
    assert.ok(stored.every((v, i) => v === fromFile * 100 + i - plan.recipe.shift), `slice ${k}`);
  }
});

test('a series the decode workers decode (a WebAssembly codec\'s or lossless JPEG) is loaded by as many tasks as the device has workers for, others by three', async (t) => {
  t.after(() => { delete page.navigator; });
  const cases = [
    ['1.2.840.10008.1.2.4.90', 8, 6], ['1.2.840.10008.1.2.4.90', 64, 6], ['1.2.840.10008.1.2.4.90', 4, 3],
    ['1.2.840.10008.1.2.4.70', 8, 6], ['1.2.840.10008.1.2.4.57', 4, 3], ['1.2.840.10008.1.2.1', 8, 3], ['1.2.840.10008.1.2.5', 8, 3],
  ];
  for (const [ts, cores, tasks] of cases) {
    page.navigator = { hardwareConcurrency: cores };
    const viewer = await openFiles(blobs(mrSeries(12, 8, 8, (k, i) => k * 100 + i)));
    core.dropVolumes(viewer);
    const plan = viewer.casePlans.plans[0];
    plan.meta.chunks = Array.from({ length: 6 }, (_, c) => ({ z: 2 * c, n: 2 }));
    let asked = 0;
    for (const s of plan.src) {
      s.file.ts = ts; // as the header pass found it; the bytes stay uncompressed
      const ent = s.file.ent;
      const read = ent.read.bind(ent);
      ent.read = (limit) => {
        asked++;
        return new Promise((r) => setTimeout(r, 40)).then(() => read(limit));
      };
    }
    const vol = loadVolume(viewer, 0);
    await new Promise((r) => setTimeout(r, 10));
    // The first chunk's two files, then each other task's chunk, current and one ahead.
    assert.equal(asked, 2 + 2 * (tasks - 1), `${ts} on ${cores} cores: ${tasks} tasks`);
    await loaded(vol);
    assert.ok(vol.data.subarray(11 * 64, 12 * 64).every((v, i) => v === 1100 + i - plan.recipe.shift));
  }
});

test('the slices the windows show are stored first and drawn before any other file is read; a series windowed from its values waits for its first chunk', async () => {
  for (const windowed of [true, false]) {
    const viewer = await openFiles(blobs(mrSeries(12, 8, 8, (k, i) => k * 100 + i)));
    core.dropVolumes(viewer);
    const plan = viewer.casePlans.plans[0];
    plan.meta.chunks = [{ z: 0, n: 4 }, { z: 4, n: 4 }, { z: 8, n: 4 }];
    plan.meta.window = windowed ? [400, 40] : null;
    const asked = [];
    for (const s of plan.src) {
      const ent = s.file.ent;
      const read = ent.read.bind(ent);
      ent.read = (limit) => { asked.push(plan.src.indexOf(s)); return read(limit); };
    }
    const frames = [];
    viewer.requestFrame = (fn) => frames.push(fn);
    viewer.shownSlices = () => [9, 10];
    const shown = [];
    const stored = (v) => [...v.loaded.keys()].filter((k) => v.loaded[k]);
    viewer.volumeChanged = (v) => shown.push({ stored: stored(v), asked: asked.slice() });
    const drawnAtOnce = [];
    viewer.drawPending = () => drawnAtOnce.push(stored(viewer.vols.get(0)));
    const vol = loadVolume(viewer, 0);
    for (const until = Date.now() + 5000; !shown.length && Date.now() < until;) await new Promise((r) => setTimeout(r, 2));
    if (windowed) {
      assert.deepEqual(shown[0], { stored: [9, 10], asked: [9, 10] }, 'the shown slices alone');
      assert.deepEqual(drawnAtOnce, [[9, 10]], 'drawn at once, not at the next animation frame');
      await new Promise((r) => setTimeout(r, 30));
      assert.deepEqual(asked, [9, 10], 'nothing else is read before their frame is drawn');
      while (frames.length) frames.shift()();
    } else {
      assert.ok(shown[0].stored.length >= 4, `the first redraw comes with a whole chunk (${shown[0].stored})`);
      assert.deepEqual(drawnAtOnce, [], 'at its animation frame');
    }
    const timer = setInterval(() => { while (frames.length) frames.shift()(); }, 5);
    try {
      await loaded(vol);
    } finally {
      clearInterval(timer);
    }
    assert.deepEqual(asked.slice().sort((a, b) => a - b), [...Array(12).keys()], 'each file read once');
    for (let k = 0; k < 12; k++) {
      const fromFile = Number(/IM0*(\d+)/.exec(plan.src[k].file.ent.name)[1]) - 1;
      assert.ok(vol.data.subarray(k * 64, (k + 1) * 64).every((v, i) => v === fromFile * 100 + i - plan.recipe.shift), `slice ${k}`);
    }
  }
});

// A file as the program hands it over: a view of its bytes that the program's reader
// writes into a buffer the page lends (`readInto`), else reads whole (`arrayBuffer`).
class HandedOver {
  constructor(bytes, name, log, start = 0, end = bytes.length) {
    Object.assign(this, { bytes, name, log, start, end, type: '' });
  }
  get size() { return this.end - this.start; }
  slice(from = 0, to = this.size) {
    return new HandedOver(this.bytes, this.name, this.log, this.start + from, this.start + Math.min(to, this.size));
  }
  readsInto() { return true; }
  readInto(buffer) {
    if (this.log.refuse) throw new Error('file cannot be read');
    this.log.into.push(buffer);
    if (this.log.sizes) this.log.sizes.push(this.size);
    new Uint8Array(buffer).set(this.bytes.subarray(this.start, this.end));
    return this.size;
  }
  async arrayBuffer() {
    if (this.size > 65536) this.log.whole++;
    return this.bytes.slice(this.start, this.end).buffer;
  }
}

test('handed-over files fill the volume through a few lent buffers read into again, the same values as from plain files', async () => {
  // Files of different sizes, as a compressed series has them (80 kB and up to 58 kB more).
  const series = mrSeries(40, 200, 200, (k, i) => (k * 37 + i) % 4096, { comment: (k) => 'x'.repeat(((k * 7) % 40) * 1500) });
  const volumeOf = async (files, log = {}) => {
    const viewer = await openFiles(files);
    core.dropVolumes(viewer);
    Object.assign(log, { into: [], whole: 0 });  // the reads of this volume alone
    viewer.casePlans.plans[0].meta.chunks = Array.from({ length: 10 }, (_, i) => ({ z: i * 4, n: 4 }));
    return Array.from((await loaded(loadVolume(viewer, 0))).data);
  };
  const plain = await volumeOf(blobs(series));
  for (const refuse of [false, true]) {
    const log = { refuse };
    const lent = await volumeOf(series.map((f) => new HandedOver(f.bytes, path.basename(f.name), log)), log);
    assert.deepEqual(lent, plain, refuse ? 'read whole' : 'read into lent buffers');
    if (refuse) {
      assert.equal(log.whole, 40, 'a refused read is made the usual way');
    } else {
      assert.equal(log.into.length, 40, 'every slice is read into a lent buffer');
      assert.equal(log.whole, 0);
      assert.ok(new Set(log.into).size <= 20, `${new Set(log.into).size} buffers for 40 reads`);
    }
  }
});

test('a file changed after the header pass is walked anew where its pixel data moved, and one cut short fails as before', async () => {
  const pixel = (k, i) => (k * 37 + i) % 4096;
  const series = mrSeries(12, 16, 16, pixel, { comment: (k) => (k === 5 ? 'a comment taken out later' : '') });
  const names = series.map((f) => path.basename(f.name));
  const log = { into: [], whole: 0 };
  const handed = series.map((f, k) => new HandedOver(f.bytes, names[k], log));
  const change = (k, bytes) => { handed[k].bytes = bytes; handed[k].end = bytes.length; };
  const volumeOf = async (after) => {
    const viewer = await openFiles(handed);
    await loaded(viewer.vps[0].vol);
    core.dropVolumes(viewer);
    after();
    viewer.casePlans.plans[0].meta.chunks = Array.from({ length: 3 }, (_, i) => ({ z: i * 4, n: 4 }));
    const [[vol], walks] = await countingWalks(() => quiet(() => loaded(loadVolume(viewer, 0))));
    const plan = viewer.casePlans.plans[0];
    return { values: Array.from(vol.data), walks, notes: plan.meta.notes, at: (name) => plan.src.findIndex((s) => s.file.ent.name === name) };
  };
  const before = await volumeOf(() => {});
  assert.equal(before.walks, 0, 'the header pass found every pixel data');
  // The same image without the comment: its pixel data now stands sooner in the file.
  const moved = await volumeOf(() => change(5, mrSeries(12, 16, 16, pixel)[5].bytes));
  assert.equal(moved.walks, 1, 'only the changed file is walked again');
  assert.deepEqual(moved.values, before.values);
  assert.deepEqual(moved.notes, []);
  const cut = await volumeOf(() => change(7, series[7].bytes.subarray(0, series[7].bytes.length - 100)));
  assert.deepEqual(cut.notes, ['1 image could not be decoded: ' + names[7] + ' is incomplete']);
  const k = cut.at(names[7]);
  assert.deepEqual(cut.values.slice(0, k * 256), before.values.slice(0, k * 256));
  assert.ok(cut.values.slice(k * 256, (k + 1) * 256).every((v) => v === cut.values[k * 256]), 'the cut slice keeps the pad value');
});

test('a palette colour series is walked whole, its colours looked up in the palette its files carry', async () => {
  // Red rises with the stored value, green falls, blue stays: 8-bit entries in 16-bit words.
  const red = Uint16Array.from({ length: 256 }, (_, v) => v << 8);
  const green = Uint16Array.from({ length: 256 }, (_, v) => (255 - v) << 8);
  const blue = new Uint16Array(256).fill(40 << 8);
  const files = [0, 1, 2].map((k) => ({
    name: `PAL/IM${k + 1}.dcm`,
    bytes: gen.writePart10([
      [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.7'], [0x00080018, 'UI', '2.25.7' + k], [0x00080060, 'CS', 'OT'],
      [0x0020000d, 'UI', '2.25.1'], [0x0020000e, 'UI', '2.25.3'], [0x00200013, 'IS', k + 1],
      [0x00200032, 'DS', [0, 0, k]], [0x00200037, 'DS', [1, 0, 0, 0, 1, 0]],
      [0x00280002, 'US', 1], [0x00280004, 'CS', 'PALETTE COLOR'], [0x00280010, 'US', 4], [0x00280011, 'US', 4],
      [0x00280100, 'US', 8], [0x00280101, 'US', 8], [0x00280102, 'US', 7], [0x00280103, 'US', 0],
      [0x00281101, 'US', [256, 0, 16]], [0x00281102, 'US', [256, 0, 16]], [0x00281103, 'US', [256, 0, 16]],
      [0x00281201, 'OW', red], [0x00281202, 'OW', green], [0x00281203, 'OW', blue],
      [0x7fe00010, 'OB', Uint8Array.from({ length: 16 }, (_, i) => 10 * k + i)],
    ]),
  }));
  const viewer = await openFiles(blobs(files));
  await loaded(viewer.vps[0].vol);
  core.dropVolumes(viewer);
  const [vol, walks] = await countingWalks(() => loaded(loadVolume(viewer, 0)));
  assert.equal(walks, 3, 'each file walked for its palette');
  assert.equal(vol.error, null);
  const plan = viewer.casePlans.plans[0];
  for (const [k, s] of plan.src.entries()) {
    const first = 10 * Number(s.file.ent.name.match(/\d+/)[0] - 1);
    assert.deepEqual([...vol.rgb.subarray(3 * 16 * k, 3 * 16 * k + 6)], [first, 255 - first, 40, first + 1, 254 - first, 40], s.file.ent.name);
  }
});

test('after the header pass, a series whose files differ by a few bytes fills its volume through a few buffers', async () => {
  // As a scanner's files are: the same image size, headers a few bytes apart (positions, numbers).
  const series = mrSeries(40, 200, 200, (k, i) => (k + i) % 4096, { comment: (k) => 'x'.repeat((k * 5) % 9) });
  const log = { into: [], sizes: [], whole: 0 };
  const viewer = await openFiles(series.map((f) => new HandedOver(f.bytes, path.basename(f.name), log)));
  core.dropVolumes(viewer);
  assert.ok(log.sizes.filter((n) => n === 65536).length >= 40, 'the header pass read every head into lent buffers');
  Object.assign(log, { into: [], sizes: [] });
  viewer.casePlans.plans[0].meta.chunks = Array.from({ length: 10 }, (_, i) => ({ z: i * 4, n: 4 }));
  await loaded(loadVolume(viewer, 0));
  assert.equal(log.into.length, 40);
  // The buffers the loader's tasks hold at once (a slice each and one read ahead), and a
  // few more while they change hands: never one per file.
  assert.ok(new Set(log.into).size <= 10, `${new Set(log.into).size} buffers for 40 reads`);
});

test('an opening leaves its milestones as performance marks, in order, cleared by the next one', async () => {
  const marks = () => performance.getEntriesByType('mark').filter((m) => m.name.startsWith('orvel:')).map((m) => m.name);
  const files = blobs(mrSeries(6, 8, 8, () => 1));
  for (let i = 0; i < 2; i++) {
    const viewer = await openFiles(files);
    await loaded(viewer.vps[0].vol);
    assert.deepEqual(marks(), ['orvel:open', 'orvel:entries', 'orvel:headers', 'orvel:list', 'orvel:views', 'orvel:first-chunk', 'orvel:volume']);
  }
});

test('the first image drawn at once is marked once it is drawn, before the rest of the volume is read', async () => {
  const marks = () => performance.getEntriesByType('mark').filter((m) => m.name.startsWith('orvel:')).map((m) => m.name);
  const viewer = await openFiles(blobs(mrSeries(8, 8, 8, (k, i) => k + i)));
  core.dropVolumes(viewer);
  const plan = viewer.casePlans.plans[0];
  plan.meta.window = [400, 40];
  const frames = [];
  viewer.requestFrame = (fn) => frames.push(fn);
  viewer.shownSlices = () => [4];
  const seen = [];
  viewer.drawPending = () => seen.push(['drawn', marks().includes('orvel:first-drawn')]);
  const vol = loadVolume(viewer, 0);
  for (const until = Date.now() + 5000; !marks().includes('orvel:first-drawn') && Date.now() < until;) await new Promise((r) => setTimeout(r, 2));
  assert.deepEqual(seen, [['drawn', false]], 'marked after the drawing, not before');
  assert.deepEqual(marks().slice(-2), ['orvel:first-chunk', 'orvel:first-drawn']);
  assert.equal(vol.nLoaded, 1, 'the rest waits for the frame');
  const timer = setInterval(() => { while (frames.length) frames.shift()(); }, 5);
  try {
    await loaded(vol);
  } finally {
    clearInterval(timer);
  }
  assert.deepEqual(marks().slice(-3), ['orvel:first-chunk', 'orvel:first-drawn', 'orvel:volume']);
});

test('a colour series that decodes to grey shows through its colour copy, capped at 255', async () => {
  const viewer = await openFiles(blobs(mrSeries(2, 4, 4, (k, i) => i * 40, { photometric: 'RGB' })));
  const vol = await loaded(viewer.vps[0].vol);
  const grey = Array.from({ length: 16 }, (_, i) => Math.min(255, i * 40));
  assert.deepEqual([...vol.rgb.subarray(0, 48)], grey.flatMap((v) => [v, v, v]));
  assert.deepEqual([...vol.data.subarray(0, 16)], grey);
});

test('an aborted volume stops loading and never finishes', async () => {
  const files = gen.makeCtSeries({ study: gen.makeStudy({ seed: 'volume-abort' }), rows: 64, cols: 64, slices: 120, richHeader: false });
  const viewer = await openFiles(blobs(files));
  core.dropVolumes(viewer);
  // Closed while it loads, when its first slices are shown (a fixed wait can outlast a fast load).
  let at = -1;
  viewer.volumeChanged = () => {
    if (at >= 0) return;
    at = vol.nLoaded;
    viewer.closeCase();
  };
  const vol = loadVolume(viewer, 0);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(vol.done, false);
  assert.ok(vol.nLoaded <= at + 3, `${vol.nLoaded} slices after abort at ${at}`);
  assert.ok(vol.nLoaded < 120);
  assert.equal(viewer.vols.size, 0);
});

test('the header pass reads handed-over files into lent buffers it gives back, and keeps no view of them', async () => {
  const series = mrSeries(40, 200, 200, (k, i) => (k * 37 + i) % 4096, { comment: (k) => 'x'.repeat(((k * 7) % 40) * 1500) });
  const headers = (viewer) => JSON.stringify(viewer.casePlans.plans.map((p) => p.src.map((s) => [s.file.ent.name, s.file.T])));
  const plain = await openFiles(blobs(series));
  core.dropVolumes(plain);
  const log = { into: [], sizes: [], whole: 0 };
  const viewer = await openFiles(series.map((f) => new HandedOver(f.bytes, path.basename(f.name), log)));
  core.dropVolumes(viewer);
  const heads = log.into.filter((b, i) => log.sizes[i] === 65536);
  assert.ok(heads.length >= 40, `${heads.length} heads read into lent buffers`);
  // At most the pool's eight kept buffers and one for each of the pass's six readers.
  assert.ok(new Set(heads).size <= 14, `${new Set(heads).size} buffers for ${heads.length} heads`);
  const before = headers(viewer);
  assert.equal(before, headers(plain).replaceAll('"MR/', '"'), 'the same headers as from plain files');
  for (const buffer of new Set(log.into)) new Uint8Array(buffer).fill(0x55);
  assert.equal(headers(viewer), before, 'nothing of the case changed with its read buffers');
});

// A series of n slices loaded one slice a chunk, each file taking 10 ms to read.
async function slowSeries(n) {
  const viewer = await openFiles(blobs(mrSeries(n, 8, 8, (k) => k)));
  core.dropVolumes(viewer);
  const plan = viewer.casePlans.plans[0];
  plan.meta.chunks = plan.src.map((_, z) => ({ z, n: 1 }));
  for (const s of plan.src) {
    const read = s.file.ent.read.bind(s.file.ent);
    s.file.ent.read = (limit) => new Promise((r) => setTimeout(r, 10)).then(() => read(limit));
  }
  return viewer;
}

test('a loading volume redraws on its first chunk, then at most every 100 ms, and once done; a let-go one never again', async () => {
  const viewer = await slowSeries(45);
  const shown = [];
  viewer.volumeChanged = (v) => shown.push({ at: performance.now(), done: v.done, progress: v.nLoaded / 45 });
  const setProgress = viewer.setListProgress.bind(viewer);
  viewer.setListProgress = (si, fraction) => { setProgress(si, fraction); if (shown.length) shown.at(-1).bar = fraction; };
  const start = performance.now();
  const vol = await loaded(loadVolume(viewer, 0));
  const most = Math.floor((performance.now() - start) / 95) + 2;
  assert.equal(shown[0].progress, 1 / 45, 'the first chunk shows at once');
  assert.ok(shown.length <= most, `${shown.length} redraws for 45 chunks, at most ${most}`);
  for (let i = 1; i < shown.length; i++) assert.ok(shown[i].done || shown[i].at - shown[i - 1].at >= 95, `redraw ${i}`);
  assert.deepEqual([shown.at(-1).done, viewer.progress.get(0), vol.nLoaded], [true, 1, 45]);

  core.dropVolumes(viewer);
  shown.length = 0;
  const later = loadVolume(viewer, 0);
  while (shown.length < 1) await new Promise((r) => setTimeout(r, 2));
  await new Promise((r) => setTimeout(r, 30));
  core.dropVolumes(viewer);
  viewer.setListProgress(0, 0);
  const count = shown.length;
  await new Promise((r) => setTimeout(r, 250));
  assert.deepEqual([shown.length, viewer.progress.get(0), later.done], [count, 0, false]);
});

test('a loading volume whose redraws are dear spaces them by four times what the last one took', async () => {
  const viewer = await slowSeries(60);
  const plan = viewer.casePlans.plans[0];
  // Animation frames as the page has them: the callbacks asked for meanwhile run together,
  // and a redraw takes 60 ms of the page's thread.
  let frame = null;
  viewer.requestFrame = (fn) => {
    if (!frame) {
      frame = [];
      setTimeout(() => { const run = frame; frame = null; for (const f of run) f(); }, 16);
    }
    frame.push(fn);
  };
  const shown = [];
  viewer.volumeChanged = (v) => {
    shown.push({ at: performance.now(), done: v.done });
    viewer.requestFrame(() => { for (const end = performance.now() + 60; performance.now() < end;); });
  };
  await loaded(loadVolume(viewer, 0));
  assert.ok(shown.length >= 2 && shown.at(-1).done);
  for (let i = 2; i < shown.length; i++) assert.ok(shown[i].done || shown[i].at - shown[i - 1].at >= 230, `redraw ${i}: ${shown[i].at - shown[i - 1].at} ms after the last`);
});

test('a first image drawn at once spaces the next redraw by what it took, as an animation frame\'s would', async () => {
  const viewer = await slowSeries(120);
  viewer.casePlans.plans[0].meta.window = [400, 40];
  viewer.shownSlices = () => [60];
  viewer.requestFrame = (fn) => setTimeout(fn, 16);
  viewer.drawPending = () => { for (const end = performance.now() + 60; performance.now() < end;); };
  const shown = [];
  viewer.volumeChanged = (v) => shown.push({ at: performance.now(), done: v.done });
  await loaded(loadVolume(viewer, 0));
  assert.ok(shown.length > 2 && shown.at(-1).done, `${shown.length} redraws`);
  assert.ok(shown[1].at - shown[0].at >= 230, `${shown[1].at - shown[0].at} ms after the first image`);
});

test('voxel and patient coordinates convert both ways and clamp into the volume', () => {
  const c = Math.SQRT1_2;
  const vol = { n: [10, 20, 5], sp: [0.5, 2, 3], origin: [10, -20, 5], dir: [[c, c, 0], [-c, c, 0], [0, 0, 1]] };
  const P = core.vox2mm(vol, [2.5, 4, 1]);
  assert.deepEqual(P.map((x) => +x.toFixed(9)), [+(10 + 1.25 * c - 8 * c).toFixed(9), +(-20 + 1.25 * c + 8 * c).toFixed(9), 8]);
  core.mm2vox(vol, P).forEach((x, i) => assert.ok(Math.abs(x - [2.5, 4, 1][i]) < 1e-12));
  const outside = core.vox2mm(vol, [-3, 25, 2.5]);
  core.mm2vox(vol, core.clampP(vol, outside)).forEach((x, i) => assert.ok(Math.abs(x - [0, 19, 2.5][i]) < 1e-12));
});

test('all-levels stack points map image by image to patient space and back', () => {
  const tilt = 0.2;
  const img = (z, t) => ({ o: [0, 0, z], U: [1, 0, 0], V: [0, Math.cos(t), Math.sin(t)], N: [0, -Math.sin(t), Math.cos(t)] });
  const vol = { n: [8, 8, 3], sp: [0.5, 0.5, 4], origin: [0, 0, 0], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    stack: [img(40, 0), img(30, tilt), img(20, -tilt)] };
  // Own-space (2, 3, 4.5): column 4, row 6, slice 1.125 -> image 1.
  const P = core.sToP(vol, [2, 3, 4.5]);
  assert.deepEqual(P.map((x) => +x.toFixed(9)), [2, +(3 * Math.cos(tilt)).toFixed(9), +(30 + 3 * Math.sin(tilt)).toFixed(9)]);
  assert.deepEqual(core.pToS(vol, P, 1).map((x) => +x.toFixed(9)), [2, 3, 4]);
  // Slices beyond the stack take its last image.
  assert.deepEqual(core.sToP(vol, [0, 0, 99]), [0, 0, 20]);
});

// Counts the walks of whole data sets (a file parsed from its first element) while `fn` runs.
async function countingWalks(fn) {
  const walk = core.ElementWalker.prototype.walk;
  let walks = 0;
  core.ElementWalker.prototype.walk = function (pos, end, ds, depth) {
    if (depth === 0) walks++;
    return walk.call(this, pos, end, ds, depth);
  };
  try {
    const value = await fn();
    return [value, walks];
  } finally {
    core.ElementWalker.prototype.walk = walk;
  }
}

// Every voxel against pydicom's modality LUT (apply_modality_lut) of the same pixel.
test('every loaded voxel equals the modality-LUT value pydicom computes, through the recipe, no file walked twice', async () => {
  const dir = tempDir('volume-real-');
  try {
    const study = gen.makeStudy({ seed: 'volume-real' });
    gen.writeFiles(path.join(dir, 'gen'), [
      ...gen.makeCtSeries({ study, rows: 32, cols: 32, slices: 300, thickness: 1, richHeader: false }),
      ...gen.makePetSeries({ study, rows: 32, cols: 32, slices: 12 }),
    ]);
    fs.cpSync(path.join(TEST_FILES, 'dicomdirtests'), path.join(dir, 'dicomdirtests'), { recursive: true });
    for (const name of ['CT_small.dcm', 'MR_small_RLE.dcm', 'MR_small_jp2klossless.dcm', 'MR_small_bigendian.dcm', 'SC_rgb_rle.dcm']) {
      fs.mkdirSync(path.join(dir, name + '.d'));
      fs.copyFileSync(path.join(TEST_FILES, name), path.join(dir, name + '.d', name));
    }
    const cases = fs.readdirSync(dir);
    for (const sub of cases) {
      const root = path.join(dir, sub);
      const paths = fs.readdirSync(root, { recursive: true }).map((f) => path.join(root, f))
        .filter((f) => fs.statSync(f).isFile() && !/DICOMDIR|README|TINY_ALPHA/.test(f));
      const ref = new Map(JSON.parse(python('pydicom-headers.py', ['--pixels', ...paths])).map((r) => [path.relative(root, r.path), r]));
      const files = await Promise.all(paths.map(async (f) => {
        const b = await fs.openAsBlob(f);
        Object.defineProperty(b, 'name', { value: path.basename(f) });
        Object.defineProperty(b, 'webkitRelativePath', { value: sub + '/' + path.relative(root, f) });
        return b;
      }));
      const viewer = await openFiles(files);
      let checked = 0;
      for (const [si, plan] of viewer.casePlans.plans.entries()) {
        // The header pass found each file's pixel data: reading the whole file walks none again.
        const [vol, walks] = await countingWalks(() => loaded(loadVolume(viewer, si)));
        assert.equal(vol.error, null, `${sub} ${plan.meta.label}`);
        assert.equal(walks, 0, `${sub} ${plan.meta.label}: files walked again`);
        const pixels = vol.n[0] * vol.n[1];
        const { slope, icpt } = plan.meta.raw;
        const scaled = plan.recipe.mode === 'scale';
        for (const [k, s] of plan.src.entries()) {
          const r = ref.get(s.file.ent.name);
          assert.ok(r && r.real.length === (vol.rgb ? 3 : 1) * pixels, `${sub}: ${s.file.ent.name}`);
          for (let i = 0; i < pixels; i++) {
            const ours = vol.data[k * pixels + i];
            if (vol.rgb) {
              const [R, G, B] = r.stored.slice(3 * i, 3 * i + 3);
              assert.deepEqual([...vol.rgb.subarray(3 * (k * pixels + i), 3 * (k * pixels + i) + 3)], [R, G, B]);
              assert.equal(ours, Math.round(0.299 * R + 0.587 * G + 0.114 * B));
              continue;
            }
            // MONOCHROME1 is stored inverted (stored s reads as vmin + vmax - s), so that the
            // volume always reads bright for high values; CT keeps nothing below air (-1024 HU).
            let want = r.real[i];
            if (plan.recipe.mono1) want = (plan.recipe.vmin + plan.recipe.vmax) * (r.T.slope ?? 1) + 2 * (r.T.intercept ?? 0) - want;
            if (plan.meta.modality === 'CT') want = Math.max(want, -1024);
            const got = ours * slope + icpt;
            const allowed = scaled ? slope / 2 + 1e-9 * Math.abs(want) : 1e-9 * Math.max(1, Math.abs(want));
            if (Math.abs(got - want) > allowed) {
              assert.fail(`${sub} ${plan.meta.label} slice ${k} (${s.file.ent.name}) pixel ${i}: ${got} != ${want}`);
            }
          }
          checked += pixels;
        }
      }
      assert.ok(checked > 0, sub);
      viewer.closeCase();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

'use strict';
// Reslicing and colouring speed on the page's main-thread code paths, run in Node with the
// canvas stand-in: median times of
//   (a) an axis-aligned 512 x 512 slice: reslice and colour
//   (b) a window/level change at 1024 x 1024: table rebuild and recolour only
//   (c) an oblique trilinear reslice of about 1024 x 1024
//   (d) 10 mm and 80 mm MIP slabs on a 0.5 mm 512 x 512 x 500 series (walked axial and coronal,
//       oblique turned about one volume axis, double oblique), and 80 mm MinIP and average;
//       on the sampled planes also the draft shown while the window moves
//   (e) the physical floor: a plain typed-array copy of the bitmap's bytes (w x h x 4)
// each also as a ratio to (e) at the same bitmap size; (a) and (b) with the script's colouring
// loop and again with the WebAssembly kernel the page loads. Then (a), (b) and (e) once more
// by one page script in three engines: Node, the viewer page in headless Chromium and in the
// real program (WebKitGTK), pixels put on a real canvas in the web views. Then bench/slab-gpu.js:
// the 80 mm slabs on the graphics processor in headless Chromium and in the real program
// (NO_GPU_BENCH=1 leaves it out). Printed, never asserted (ENGINES_ONLY=1 runs only the three
// engines). Starts its own Xvfb and session bus for the real program when there is no display.
const { spawnSync } = require('node:child_process');
const path = require('node:path');

if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_XVFB) {
  const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename],
    { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_XVFB: '1' } });
  process.exit(r.status === null ? 1 : r.status);
}

const { loadCore, makeViewer, windowOn, rotatePlane } = require('../tests/web/core/window-stub');
const { fetchFromWeb } = require('../tests/web/lib/page');

const core = loadCore();
const ROUNDS = Number(process.env.ROUNDS) || 25;

function median(times) {
  const s = times.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function timeIt(fn, rounds = ROUNDS) {
  fn(0);
  const times = [];
  for (let r = 1; r <= rounds; r++) {
    const t0 = process.hrtime.bigint();
    fn(r);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

// A CT-like volume: a body ellipse with a few structures and noise, stored as HU, finished as
// a loaded one is (its voxels where the viewer puts them).
function ctVolume(n, sp) {
  const [nx, ny, nz] = n;
  const data = core.volumeVoxels(n);
  let seed = 1;
  for (let k = 0, p = 0; k < nz; k++) {
    for (let j = 0; j < ny; j++) {
      const y = (j - ny / 2) * sp[1];
      for (let i = 0; i < nx; i++, p++) {
        const x = (i - nx / 2) * sp[0];
        const r = (x / 150) ** 2 + (y / 105) ** 2;
        seed = (seed * 16807) % 2147483647;
        const noise = (seed % 21) - 10;
        const bone = Math.hypot(x, y - 68) < 17 ? 700 : 0;
        const vessel = Math.hypot(x - 18, y - 42 + 10 * Math.sin(k / 40)) < 8 ? 300 : 0;
        data[p] = r > 1 ? -1000 : 40 + noise + bone + vessel;
      }
    }
  }
  const meta = {
    dims: n, spacing: sp, dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0], oriented: true, frame: 'f',
    slope: 1, intercept: 0, modality: 'CT', unit: 'HU', window: [400, 40], label: 'bench', calibrated: true,
  };
  const vol = new core.Volume(0, meta, data, null);
  vol.done = true;
  return vol;
}

// A canvas whose putImageData costs nothing: the bench times our code, not a stand-in's copy.
function benchCanvas() {
  const ctx = {
    createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(4 * w * h) }),
    putImageData() {},
  };
  return { getContext: () => ctx };
}

function benchViewer(vol) {
  const viewer = makeViewer(core, [vol]);
  viewer.makeCanvas = benchCanvas;
  return viewer;
}

function copyFloor(w, h) {
  const src = new Uint8Array(w * h * 4);
  const dst = new Uint8Array(w * h * 4);
  for (let i = 0; i < src.length; i++) src[i] = i & 255;
  return timeIt(() => dst.set(src), ROUNDS * 4);
}

function row(label, ms, floor) {
  console.log(`${label.padEnd(52)} ${ms.toFixed(3).padStart(9)} ms   ${(ms / floor).toFixed(1).padStart(7)} x copy`);
}

async function loadKernel() {
  globalThis.fetch = fetchFromWeb;
  return core.loadColourKernel('/wasm/colour.wasm');
}

// The colouring rows as one page script: `core` is the page's PexaCore; `makeCanvas` is
// undefined in a web view (real canvases).
const PAGE_BENCH = `async (core, rounds, makeCanvas) => {
  const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
  // Every case is timed once a round, the rounds one after another, so that a case and the
  // copy it is set against see the same state of the machine. A sample is one batch of runs
  // lasting about SAMPLE_MS: long enough that a coarse clock (WebKitGTK's) resolves it to a
  // few percent.
  const SAMPLE_MS = 30;
  // Worked out after a few runs (the first ones compile and fill caches), at least 8 a batch
  // so that the window cases go through their whole cycle of windows.
  const batchFor = (fn) => {
    for (let i = 0; i < 4; i++) fn(i);
    for (let batch = 8; ; batch *= 2) {
      const t0 = performance.now();
      for (let i = 0; i < batch; i++) fn(i);
      const ms = performance.now() - t0;
      if (ms >= SAMPLE_MS / 4) return Math.max(batch, Math.round(batch * SAMPLE_MS / ms));
      if (batch >= 1e5) return batch;
    }
  };
  const timeAll = (cases) => {
    const names = Object.keys(cases), times = {}, batches = {};
    for (const name of names) { batches[name] = batchFor(cases[name]); times[name] = []; }
    for (let r = 0; r < rounds; r++) {
      for (const name of names) {
        const fn = cases[name], batch = batches[name];
        const t0 = performance.now();
        for (let i = 0; i < batch; i++) fn(r * batch + i);
        times[name].push((performance.now() - t0) / batch);
      }
    }
    return Object.fromEntries(names.map((name) => [name, median(times[name])]));
  };
  const copier = (bytes) => {
    const from = new Uint8Array(bytes).fill(7), to = new Uint8Array(bytes);
    return () => to.set(from);
  };
  const volume = (n, sp) => {
    const [nx, ny, nz] = n;
    const data = core.volumeVoxels(n);
    for (let k = 0, p = 0; k < nz; k++) for (let j = 0; j < ny; j++) {
      const y = (j - ny / 2) * sp[1];
      for (let i = 0; i < nx; i++, p++) {
        const x = (i - nx / 2) * sp[0];
        const r = (x / 150) ** 2 + (y / 105) ** 2;
        const bone = Math.hypot(x, y - 68) < 17 ? 700 : 0;
        data[p] = r > 1 ? -1000 : 40 + ((i * 7 + j * 13 + k * 3) % 21) - 10 + bone;
      }
    }
    const vol = new core.Volume(0, { dims: n, spacing: sp, dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0], oriented: true,
      frame: 'f', slope: 1, intercept: 0, modality: 'CT', unit: 'HU', window: [400, 40], label: 'bench', calibrated: true }, data, null);
    vol.done = true;
    return vol;
  };
  const windowOn = (vol) => {
    const vp = { vol, plane: core.mkPlane(core.planesFor(vol).acq), cur: vol.center.slice(), ww: 400, wc: 40, inv: false, slab: null };
    core.computeExtent(vp, makeCanvas);
    core.lut(vp);
    return vp;
  };
  const sliceAt = (vp, k) => {
    const e = vp.ext, N = vp.plane.N, depth = e.nmin + (k % e.count) * e.step;
    for (let q = 0; q < 3; q++) vp.cur[q] = vp.vol.center[q] + N[q] * depth;
  };
  const viewer = { hooks: { paint: [] } };
  const kernel = await core.loadColourKernel('/wasm/colour.wasm');
  const axial = windowOn(volume([512, 512, 64], [0.5, 0.5, 0.5]));
  const wide = windowOn(volume([1024, 1024, 4], [0.35, 0.35, 1]));
  core.reslice(wide);
  // The bitmap's own image data: asking for it as a caller would (bm.img) would make its
  // pixels shared and every colouring after it copy them in.
  const [wideImage] = wide.bm.ownPixels();
  const windowAt = (i) => { wide.ww = 300 + (i % 200); wide.wc = 40 + (i % 50); core.lut(wide); };
  const times = timeAll({
    copy512: copier(512 * 512 * 4),
    copy1024: copier(1024 * 1024 * 4),
    axial: (i) => { sliceAt(axial, i); core.reslice(axial); core.colourSlice(viewer, axial); },
    reslice: (i) => { sliceAt(axial, i); core.reslice(axial); },
    window: (i) => { windowAt(i); core.colourSlice(viewer, wide); },
    table: windowAt,
    colour: () => {
      const bm = wide.bm, out = bm.ownPixels()[1];
      if (!core.colourStoredByKernel(bm, out, bm.w * bm.h, wide)) core.colourSlice(viewer, wide);
    },
    colourCopied: () => {
      const bm = wide.bm, out = bm.ownPixels()[1];
      if (!core.colourByKernel(bm.readVals(), out, bm.w * bm.h, wide, bm.whole)) core.colourSlice(viewer, wide);
    },
    put: () => wide.bm.ctx.putImageData(wideImage, 0, 0),
  });
  return { kernel, ...times };
}`;

async function inChromium() {
  const { startServer, launchBrowser } = require('../tests/pages/lib/browser');
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(server.url + '/');
    await page.waitForFunction(() => globalThis.PexaCore && globalThis.Pexa_x);
    return await page.evaluate(`(${PAGE_BENCH})(PexaCore, ${ROUNDS})`);
  } finally {
    await browser.close();
    server.stop();
  }
}

async function inWebKit() {
  const { TESTHOOKS, runScriptOnce } = require('../tests/app/lib/host');
  return runScriptOnce(TESTHOOKS, { script: `return await (${PAGE_BENCH})(PexaCore, ${ROUNDS});` });
}

async function engines() {
  console.log('one page script in three engines (kernel in use?); ratios to the copy in the same engine:');
  const runs = [['Node', () => (0, eval)(`(${PAGE_BENCH})`)(core, ROUNDS, benchCanvas)],
    ['headless Chromium', inChromium], ['real program (WebKitGTK)', inWebKit]];
  for (const [name, run] of runs) {
    let r;
    try {
      r = await run();
    } catch (err) {
      console.log(`  ${name}: not measured (${err.message})`);
      continue;
    }
    console.log(`  ${name} (kernel ${r.kernel ? 'in use' : 'not loaded'}): copy 512x512x4 ${r.copy512.toFixed(3)} ms, 1024x1024x4 ${r.copy1024.toFixed(3)} ms`);
    row('  (a) axial 512x512: reslice + colour', r.axial, r.copy512);
    row('      of which reslice only', r.reslice, r.copy512);
    row('  (b) window/level at 1024x1024: table + recolour', r.window, r.copy1024);
    row('      of which the table', r.table, r.copy1024);
    row('      of which colouring (kernel, or script)', r.colour, r.copy1024);
    row('      colouring with the values copied in again', r.colourCopied, r.copy1024);
    row('      of which putImageData', r.put, r.copy1024);
  }
}

async function main() {
  console.log(`render bench: Node ${process.version}, median of ${ROUNDS} rounds`);
  if (process.env.ENGINES_ONLY) {
    await loadKernel();
    return engines();
  }
  const floor512 = copyFloor(512, 512);
  const floor1024 = copyFloor(1024, 1024);
  console.log(`(e) typed-array copy of 512x512x4 bytes: ${floor512.toFixed(3)} ms; of 1024x1024x4: ${floor1024.toFixed(3)} ms`);

  // 512 x 512 x 500 at 0.5 mm: 262 MB of voxels.
  const vol = ctVolume([512, 512, 500], [0.5, 0.5, 0.5]);
  const viewer = benchViewer(vol);
  const axial = windowOn(core, viewer, vol);
  const sliceAt = (vp, k) => core.setIdx(viewer, vp, k, true);

  row('(a) axial 512x512: reslice + colour', timeIt((r) => {
    sliceAt(axial, 50 + (r % 300));
    core.reslice(axial);
    core.colourSlice(viewer, axial);
  }), floor512);
  row('    of which reslice only', timeIt((r) => { sliceAt(axial, 50 + (r % 300)); core.reslice(axial); }), floor512);

  // 1024 x 1024 x 8 for the window/level change.
  const big = ctVolume([1024, 1024, 8], [0.35, 0.35, 1]);
  big.si = 1;
  const bigViewer = benchViewer(big);
  const wide = windowOn(core, bigViewer, big);
  core.reslice(wide);
  const windowChange = () => row('(b) window/level at 1024x1024: table + recolour', timeIt((r) => {
    wide.ww = 300 + r; wide.wc = 40 + r;
    core.lut(wide);
    core.colourSlice(bigViewer, wide);
  }), floor1024);
  windowChange();

  if (await loadKernel()) {
    console.log('with the WebAssembly colouring kernel:');
    row('(a) axial 512x512: reslice + colour', timeIt((r) => {
      sliceAt(axial, 50 + (r % 300));
      core.reslice(axial);
      core.colourSlice(viewer, axial);
    }), floor512);
    windowChange();
  } else {
    console.log('the WebAssembly colouring kernel did not load (run make web)');
  }

  // Oblique: thin slices so the extent reaches the 1024-pixel cap.
  const thin = ctVolume([512, 512, 256], [0.7, 0.7, 0.35]);
  thin.si = 2;
  const thinViewer = benchViewer(thin);
  const oblique = windowOn(core, thinViewer, thin, rotatePlane(core, core.planesFor(thin).acq, [1, 0.6, 0.2], 35));
  const { w, h } = oblique.ext;
  const floorOblique = copyFloor(w, h);
  row(`(c) oblique trilinear ${w}x${h}: reslice`, timeIt((r) => {
    core.setIdx(thinViewer, oblique, Math.floor(oblique.ext.count / 2) + (r % 20), true);
    core.reslice(oblique);
  }, 11), floorOblique);

  const coronal = windowOn(core, viewer, vol, core.planesFor(vol).std[0]);
  const turned = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 0, 0], 30));
  const double = windowOn(core, viewer, vol, rotatePlane(core, core.planesFor(vol).acq, [1, 0.6, 0.2], 35));
  const sampled = (vp) => vp === turned || vp === double;
  const cases = [['axial 512x512', axial, floor512], ['coronal 512x500', coronal, copyFloor(512, 500)],
    [`oblique ${turned.ext.w}x${turned.ext.h}`, turned, copyFloor(turned.ext.w, turned.ext.h)],
    [`double oblique ${double.ext.w}x${double.ext.h}`, double, copyFloor(double.ext.w, double.ext.h)]];
  const slab = (mode, mm, name, vp, floor) => {
    vp.slab = new core.Slab(mode, mm);
    const mid = Math.floor(vp.ext.count / 2);
    row(`(d) ${mode === 'mip' ? 'MIP' : mode === 'minip' ? 'MinIP' : 'average'} ${mm} mm, ${name}: reslice`,
      timeIt((r) => { sliceAt(vp, mid + (r % 10)); core.reslice(vp); }, sampled(vp) ? 7 : ROUNDS), floor);
    vp.slab = null;
  };
  for (const mm of [10, 80]) for (const [name, vp, floor] of cases) slab('mip', mm, name, vp, floor);
  // What the window shows while it moves, when the script draws its slab: the slab's draft
  // (reslice and colour), as coarse as the full slab's cost here makes it.
  for (const [name, vp] of cases.filter(([, vp]) => sampled(vp))) {
    vp.slab = new core.Slab('mip', 80);
    const mid = Math.floor(vp.ext.count / 2);
    for (let r = 0; r < 3; r++) { sliceAt(vp, mid + r); core.resliceFull(vp); }
    const ms = timeIt((r) => { sliceAt(vp, mid + (r % 10)); core.showDraft(viewer, vp, 'bench' + r); }, 7);
    row(`    MIP 80 mm, ${name}: draft of ${vp.draft.ext.w}x${vp.draft.ext.h} shown while it moves`, ms, copyFloor(vp.ext.w, vp.ext.h));
    vp.slab = null;
    vp.draft = null;
  }
  for (const mode of ['minip', 'avg']) for (const [name, vp, floor] of cases.slice(2)) slab(mode, 80, name, vp, floor);

  await engines();
  // The same thick slabs on the graphics processor, in both web views (bench/slab-gpu.js).
  if (!process.env.NO_GPU_BENCH) {
    spawnSync(process.execPath, [path.join(__dirname, 'slab-gpu.js')], { stdio: 'inherit' });
  }
}

main().catch((err) => { console.error(err); process.exit(1); });

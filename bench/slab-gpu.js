'use strict';
// Thick slabs on the graphics processor beside the script reslicer, in headless Chromium
// (WebGL2 on SwiftShader) and in the real program (WebKitGTK; under Xvfb that is Mesa's
// llvmpipe): 80 mm MIP, MinIP and average slabs on an oblique and a double-oblique plane of
// a 0.5 mm 512 x 512 x 500 CT, in the same page run:
//   GPU   the graphics path: draw, read back 32-bit floats, NaN marks (texture already up)
//   JS    the script reslicer (the fallback)
//   auto  what the page does by itself: whichever of the two it timed as faster
//   copy  the floor: a plain typed-array copy of the bitmap's RGBA bytes (w x h x 4)
// and turning an 80 mm MIP slab on, the texture filled in one go (how it was first built)
// against filled in bands over the animation frames (what the page does): the longest gap
// between animation frames on the turning-on frame (a script slab either way) and while the
// texture fills (the freeze the bands remove), and how long until the GPU draws. Both web
// views here render WebGL in software on the CPU, so the GPU figures are a baseline for a
// real graphics card, not its speed. Medians; printed, never asserted. `node bench/slab-gpu.js [chromium|app]` runs one of the two;
// `node bench/render.js` starts it after its own rows.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const which = process.argv[2] || 'both';
const ROUNDS = Number(process.env.ROUNDS) || 5;

// Runs in the page with PexaCore loaded; answers the timings.
const BENCH = `
  const ROUNDS = ${ROUNDS};
  const core = globalThis.PexaCore;
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const time = (fn, rounds) => { fn(0); const t = []; for (let r = 1; r <= rounds; r++) { const t0 = performance.now(); fn(r); t.push(performance.now() - t0); } return median(t); };
  const n = [512, 512, 500], sp = [0.5, 0.5, 0.5];
  const data = new Int16Array(n[0] * n[1] * n[2]);
  let seed = 1;
  for (let k = 0, p = 0; k < n[2]; k++) for (let j = 0; j < n[1]; j++) {
    const y = (j - n[1] / 2) * sp[1];
    for (let i = 0; i < n[0]; i++, p++) {
      const x = (i - n[0] / 2) * sp[0];
      const r = (x / 150) ** 2 + (y / 105) ** 2;
      seed = (seed * 16807) % 2147483647;
      const bone = Math.hypot(x, y - 68) < 17 ? 700 : 0;
      const vessel = Math.hypot(x - 18, y - 42 + 10 * Math.sin(k / 40)) < 8 ? 300 : 0;
      data[p] = r > 1 ? -1000 : 40 + (seed % 21) - 10 + bone + vessel;
    }
  }
  const meta = { dims: n, spacing: sp, dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0], oriented: true, frame: 'f',
    slope: 1, intercept: 0, modality: 'CT', unit: 'HU', window: [400, 40], label: 'bench', calibrated: true };
  const vol = new core.Volume(0, meta, data, null);
  vol.done = true; vol.loaded.fill(1); vol.nLoaded = n[2];
  const viewer = {
    S: { meas: [] }, casePlans: null, vols: new Map([[0, vol]]), panes: [], hooks: { paint: [], moved: [] },
    createPane() { const c = document.createElement('canvas'); return new core.Pane({ hidden: true }, c, { max: 0, value: 0 }, c.getContext('2d')); },
    requestFrame() {}, shownWindows: () => [], drawWindow() {}, redraw() {}, windows: () => [], syncScroll() {},
  };
  const rotate = (v, axis, deg) => core.rotateVector(v, core.vec3.normalise(axis), deg * Math.PI / 180);
  const window = (axis, deg) => {
    const vp = core.newViewport(viewer);
    core.bindSeries(viewer, vp, 0, false);
    const p = core.mkPlane(core.planesFor(vol).acq);
    p.U = rotate(p.U, axis, deg); p.V = rotate(p.V, axis, deg); p.N = rotate(p.N, axis, deg); p.obl = true;
    vp.plane = p;
    core.computeExtent(vp);
    return vp;
  };
  const gpu = core.gpuSlab;
  const gl = (() => { const c = document.createElement('canvas').getContext('webgl2'); if (!c) return 'no WebGL2';
    const d = c.getExtension('WEBGL_debug_renderer_info'); return d ? c.getParameter(d.UNMASKED_RENDERER_WEBGL) : c.getParameter(c.RENDERER); })();
  const out = { renderer: gl, rows: [], fills: [] };
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  // Turns an 80 mm MIP on in an animation frame, as the render loop does, and follows the
  // frames until the GPU draws it: the gaps between frames, the first GPU frame's time.
  const turnOn = async (vp, uploadMs) => {
    gpu.release();
    gpu.enabled = true;
    gpu.uploadMs = uploadMs;
    vp.slab = new core.Slab('mip', 80);
    const mid = Math.floor(vp.ext.count / 2);
    for (let i = 0; i < 5; i++) await nextFrame();
    let prev = await nextFrame();
    const began = prev;
    core.setIdx(viewer, vp, mid, true);
    core.reslice(vp);
    const work = performance.now() - began;
    const gaps = [];
    while (!gpu.info().complete && gaps.length < 100000) {
      const t = await nextFrame();
      gaps.push(t - prev);
      prev = t;
    }
    const t0 = performance.now();
    const frames = gpu.info().frames;
    core.setIdx(viewer, vp, mid + 1, true);
    core.reslice(vp);
    const firstGpu = performance.now() - t0;
    gpu.uploadMs = 6;
    return { oneGo: uploadMs === Infinity, work, turnOn: gaps[0], fillGap: Math.max(0, ...gaps.slice(1)), frames: gaps.length, toGpu: t0 - began,
      firstGpu, onGpu: gpu.info().frames === frames + 1, state: gpu.info() };
  };
  const fillVp = window([1, 0, 0], 30);
  for (let r = 0; r < ROUNDS; r++) for (const uploadMs of [Infinity, 6]) out.fills.push(await turnOn(fillVp, uploadMs));
  out.state = out.fills[out.fills.length - 1].state;
  for (const [name, vp] of [['oblique', window([1, 0, 0], 30)], ['double oblique', window([1, 0.6, 0.2], 35)]]) {
    const { w, h } = vp.ext;
    const src = new Uint8Array(w * h * 4), dst = new Uint8Array(w * h * 4);
    for (let i = 0; i < src.length; i++) src[i] = i & 255;
    // 40 copies per timing: the web view's clock ticks in whole milliseconds.
    const copy = time(() => { for (let c = 0; c < 40; c++) dst.set(src); }, 5) / 40;
    const mid = Math.floor(vp.ext.count / 2);
    for (const mode of ['mip', 'minip', 'avg']) {
      vp.slab = new core.Slab(mode, 80);
      gpu.enabled = true;
      core.reslice(vp);
      await gpu.settle();
      const frames = gpu.info().frames;
      const onGpu = time((r) => { core.setIdx(viewer, vp, mid + (r % 10), true); core.reslice(vp); }, ROUNDS);
      const used = gpu.info().frames - frames === ROUNDS + 1;
      gpu.enabled = false;
      const script = time((r) => { core.setIdx(viewer, vp, mid + (r % 10), true); core.reslice(vp); }, 3);
      out.rows.push({ name: mode + ' 80 mm ' + name + ' ' + w + 'x' + h, vp, mode, gpu: used ? onGpu : null, script, copy });
    }
  }
  // What the page does by itself: the faster path once both are timed, and on a volume where
  // the script keeps winning, the script alone with the texture given back.
  gpu.enabled = 'auto';
  gpu.cost.gpu = gpu.cost.script = 0;
  for (const row of out.rows) {
    const vp = row.vp;
    vp.slab = new core.Slab(row.mode, 80);
    const mid = Math.floor(vp.ext.count / 2);
    for (let r = 0; r < 4; r++) { core.setIdx(viewer, vp, mid + r, true); core.reslice(vp); }
    row.auto = time((r) => { core.setIdx(viewer, vp, mid + (r % 10), true); core.reslice(vp); }, ROUNDS);
    delete row.vp;
  }
  out.scriptOnly = gpu.scriptOnly(vol);
  out.bytesAfterAuto = gpu.info().bytes;
  return out;`;

function report(engine, r) {
  console.log(`\n${engine}: renderer ${r.renderer}; ${(r.state.bytes / 1048576).toFixed(0)} MiB texture, state ${r.state.state}` +
    `${r.state.reason ? ': ' + r.state.reason : ''}`);
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const fillOf = (oneGo) => {
    const runs = r.fills.filter((f) => f.oneGo === oneGo);
    const pick = (key) => median(runs.map((f) => f[key]));
    return { work: pick('work'), turnOn: pick('turnOn'), fillGap: pick('fillGap'), frames: pick('frames'), toGpu: pick('toGpu'), firstGpu: pick('firstGpu'),
      onGpu: runs.every((f) => f.onGpu) };
  };
  console.log('  turning an 80 mm MIP on (oblique)   its slab ms  turn-on frame ms  longest fill gap ms  fill frames  until GPU ms  first GPU frame ms');
  const oneGo = fillOf(true), bands = fillOf(false);
  for (const [name, f] of [['texture filled in one go', oneGo], ['filled in bands, 6 ms a frame', bands]]) {
    console.log(`  ${name.padEnd(34)} ${f.work.toFixed(0).padStart(11)} ${f.turnOn.toFixed(0).padStart(16)} ${f.fillGap.toFixed(0).padStart(20)} ${String(f.frames).padStart(12)}` +
      ` ${f.toGpu.toFixed(0).padStart(13)} ${f.firstGpu.toFixed(0).padStart(19)}${f.onGpu ? '' : '  (not on the GPU)'}`);
  }
  // The fill's own stall: what the frame after the slab's adds to it, or the longest later gap.
  const fillStall = (f) => Math.max(f.turnOn - f.work, f.fillGap);
  const stall = (f) => Math.max(f.turnOn, f.fillGap);
  console.log(`  longest stall ${stall(bands).toFixed(0)} ms against ${stall(oneGo).toFixed(0)} ms in one go` +
    ` (${(stall(bands) / stall(oneGo)).toFixed(2)}x; the script slab alone takes ${bands.work.toFixed(0)} ms);` +
    ` the fill's own ${fillStall(bands).toFixed(0)} ms against ${fillStall(oneGo).toFixed(0)} ms` +
    ` (${(fillStall(bands) / fillStall(oneGo)).toFixed(3)}x); the GPU draws after ${(bands.toGpu / oneGo.toGpu).toFixed(1)}x the time`);
  console.log(`  auto: ${r.scriptOnly ? 'gave the GPU up on this volume (script faster), texture ' + (r.bytesAfterAuto / 1048576).toFixed(0) + ' MiB'
    : 'kept the GPU on this volume'}`);
  console.log('  slab                                       GPU ms    JS ms  auto ms   copy ms   GPU/copy  JS/copy  JS/GPU');
  for (const row of r.rows) {
    const g = row.gpu === null ? '     off' : row.gpu.toFixed(1).padStart(8);
    const ratio = (a, b) => (a === null ? '-' : (a / b).toFixed(0)).padStart(8);
    console.log(`  ${row.name.padEnd(40)} ${g} ${row.script.toFixed(1).padStart(8)} ${row.auto.toFixed(1).padStart(8)}` +
      ` ${row.copy.toFixed(3).padStart(9)} ${ratio(row.gpu, row.copy)} ${ratio(row.script, row.copy)} ${row.gpu === null ? '       -' : (row.script / row.gpu).toFixed(1).padStart(8)}`);
  }
}

async function inChromium() {
  const { startServer, launchBrowser } = require('../tests/pages/lib/browser');
  const { sourcesOf } = require('../tests/web/lib/page');
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await (await browser.newContext()).newPage();
    await page.route('**/__bench-blank', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>bench</title><body></body>' }));
    await page.goto(server.url + '/__bench-blank');
    for (const file of sourcesOf('js/core.js')) await page.addScriptTag({ content: fs.readFileSync(file, 'utf8') });
    report('headless Chromium', await page.evaluate(`(async () => { ${BENCH} })()`));
  } finally {
    await browser.close();
    server.stop();
  }
}

async function inApp() {
  if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_XVFB) {
    const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename, 'app'],
      { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_XVFB: '1' } });
    if (r.status) process.exitCode = r.status;
    return;
  }
  const { TESTHOOKS, runScriptOnce } = require('../tests/app/lib/host');
  report('the real program (WebKitGTK)', await runScriptOnce(TESTHOOKS, { script: BENCH, timeoutMs: 600000 }));
}

(async () => {
  if (!process.env.ORVEL_BENCH_XVFB) console.log(`GPU slab bench: median of ${ROUNDS} GPU frames, 3 script reslices, 5 x 40 copies`);
  if (which !== 'app') await inChromium();
  if (which !== 'chromium') await inApp();
})().catch((e) => { console.error(e.message); process.exitCode = 1; });

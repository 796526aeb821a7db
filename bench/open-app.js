'use strict';
// Opening a case where the radiologist meets it, against the engine alone, in one run
// on the same generated 512 x 512 x 500 CT as loose files:
//   - Node: the engine on the files (bench/open-case.js --measure), the reference;
//   - headless Chromium: the viewer page, the files given through its own picker;
//   - the real program (test build): the folder handed over on its command line.
// For each: time to the series list (the header pass: every file's head read and
// parsed, the series planned; the page's "orvel:list" mark), to the first image (the
// first chunk of the default series in its window) and to the full volume, from the
// moment the files reach the page (the picker's change event, the hand-over call), and
// the resident memory of all the processes once the volume is full (Node: its peak).
// Ratios against Node; the goals are first image within 2x, full volume within 1.5x,
// memory within 1.3x. Memory is also read with no case open (Node: before opening;
// Chromium: the page loaded; the program: a launch with nothing handed over), and what
// the case added above that baseline is set against what it added in Node: the web
// views' own processes take about 0.5 GB (program) and 1 GB (Chromium, counting pages
// shared between its processes once per process) before any case, more than Node's
// whole figure. Each figure is the median of --runs runs, the three taking turns.
//
//   node bench/open-app.js [--slices 500] [--size 512] [--settle 1500] [--runs 3]
// (--settle: milliseconds between the full volume and the memory reading; the script
// starts its own display and session bus when it has none)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const gen = require('../tools/dicomgen');
const { startServer, launchBrowser } = require('../tests/pages/lib/browser');
const { TESTHOOKS, startBus, userEnv, launch, tempDir } = require('../tests/app/lib/host');

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

const { treeRssMB } = require('./lib/tree-rss');

// In the page: from marks.start, waits for the default window's volume and
// records when its first chunk was stored (the loader's mark, the moment Node's
// figure is taken), when a first slice of it was seen (polled) and when its last
// arrived.
const MEASURE = () => `
  const SETTLE_MS = ${option('settle', 1500)};
  const marks = window.__marks;
  const until = async (ok, ms, what) => {
    for (const t0 = performance.now(); !ok(); await new Promise((r) => setTimeout(r, 2))) {
      if (performance.now() - t0 > ms) throw new Error('timed out waiting for ' + what + ': ' + document.getElementById('cardP').textContent);
    }
  };
  await until(() => marks.start !== undefined, 600000, 'the files');
  const vol = () => { const a = window.Pexa_host && window.Pexa_host.active(); return a && a.vol; };
  await until(() => vol() && vol().nLoaded > 0, 600000, 'the first image');
  marks.firstSlice = performance.now() - marks.start;
  await until(() => vol().done, 600000, 'the full volume');
  marks.loaded = performance.now() - marks.start;
  if (vol().error || vol().nLoaded !== vol().n[2]) throw new Error('the volume did not load: ' + vol().error);
  const at = (name) => { const m = performance.getEntriesByName(name, 'mark')[0]; return m ? m.startTime - marks.start : NaN; };
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  return { list: at('orvel:list'), firstChunk: at('orvel:first-chunk'), firstSlice: marks.firstSlice, loaded: marks.loaded, dims: vol().n };`;

function node(folder) {
  const out = execFileSync(process.execPath, ['--max-old-space-size=8192', path.join(__dirname, 'open-case.js'), '--measure', 'loose', folder],
    { encoding: 'utf8', timeout: 1200000, maxBuffer: 1 << 20 });
  const r = JSON.parse(out);
  return { list: r.list, firstChunk: r.firstChunk, firstSlice: NaN, loaded: r.loaded, memMB: r.peakMB, baseMB: r.baseMB };
}

async function chromium(files) {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    await page.goto(server.url + '/');
    await page.waitForTimeout(option('settle', 1500));
    // The browser's processes are children of this one, as is the test server.
    const browserMB = () => treeRssMB(process.pid, (name) => name.startsWith('orvel-test')) - process.memoryUsage().rss / 1048576;
    const baseMB = browserMB();
    await page.evaluate(() => {
      window.__marks = {};
      document.addEventListener('change', () => { window.__marks.start ??= performance.now(); }, true);
    });
    const chooser = page.waitForEvent('filechooser');
    await page.evaluate(() => window.Pexa_host.openPicker(false));
    const result = page.evaluate(`(async () => {${MEASURE()}})()`);
    await (await chooser).setFiles(files);
    const r = await result;
    return { ...r, memMB: browserMB(), baseMB };
  } finally {
    await browser.close();
    server.stop();
  }
}

// Resident memory of the program with no case open: a launch with nothing
// handed over, read once its page has loaded and settled.
async function programBaseline() {
  const bus = await startBus();
  const home = tempDir('bench-open-app-');
  const host = launch(TESTHOOKS, {
    cwd: home,
    env: userEnv(home, bus.address, { ORVEL_TEST_SCRIPT: `await new Promise((r) => setTimeout(r, ${option('settle', 1500)})); return 1;` }),
  });
  try {
    await host.waitFor('script-result', () => true, 120000);
    return treeRssMB(host.child.pid);
  } finally {
    await host.stop();
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

async function program(folder) {
  const baseMB = await programBaseline();
  const bus = await startBus();
  const home = tempDir('bench-open-app-');
  const early = `window.__marks = {};
  (() => { let fn; Object.defineProperty(window, 'OrvelMacOpen', { configurable: true, get: () => fn,
    set: (f) => { fn = (list) => { window.__marks.start ??= performance.now(); return f(list); }; } }); })();`;
  const host = launch(TESTHOOKS, {
    args: [folder], cwd: home,
    env: userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: early, ORVEL_TEST_SCRIPT: MEASURE() }),
  });
  try {
    const outcome = await Promise.race([
      host.waitFor('script-result', () => true, 1200000).then((value) => ({ value })),
      host.waitFor('script-error', () => true, 1200000).then((error) => ({ error })),
    ]);
    if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
    const byName = {};
    const memMB = treeRssMB(host.child.pid, () => false, byName);
    return { ...outcome.value, memMB, baseMB, byName };
  } finally {
    await host.stop();
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

async function main() {
  const slices = option('slices', 500);
  const size = option('size', 512);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-open-app-'));
  try {
    const folder = path.join(dir, 'case');
    const study = gen.makeStudy({ seed: 'bench-open-app' });
    gen.writeFiles(folder, gen.makeCtSeries({ study, rows: size, cols: size, slices, thickness: 1 }));
    const files = fs.readdirSync(folder, { recursive: true }).map((f) => path.join(folder, f)).filter((f) => fs.statSync(f).isFile());
    const runs = option('runs', 3);
    console.log(`${size} x ${size} x ${slices} CT, ${files.length} files, median of ${runs} run${runs === 1 ? '' : 's'}`);
    const all = [[], [], []];
    for (let i = 0; i < runs; i++) {
      all[0].push(node(folder));
      all[1].push(await chromium(files));
      all[2].push(await program(folder));
    }
    const median = (rs, key) => {
      const v = rs.map((r) => (key === 'aboveMB' ? r.memMB - r.baseMB : r[key])).sort((a, b) => a - b);
      return v.length % 2 ? v[v.length >> 1] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
    };
    const keys = ['list', 'firstChunk', 'firstSlice', 'loaded', 'memMB', 'baseMB', 'aboveMB'];
    const rows = ['Node (engine)', 'Chromium, picker', 'real program'].map((name, i) =>
      [name, Object.fromEntries(keys.map((k) => [k, median(all[i], k)]))]);
    const ref = rows[0][1];
    // First image: the first chunk stored. "slice seen" is when the page first saw a slice of
    // it by polling (what this script reported before the chunk's own mark was read).
    console.log('where              series list  first image  slice seen   full volume     memory   no case  case adds   '
      + 'ratios to Node (first, full, memory, case adds)');
    for (const [name, r] of rows) {
      const seen = Number.isNaN(r.firstSlice) ? '-'.padStart(8) + '   ' : r.firstSlice.toFixed(0).padStart(8) + ' ms';
      console.log(`${name.padEnd(18)} ${r.list.toFixed(0).padStart(8)} ms ${r.firstChunk.toFixed(0).padStart(8)} ms ${seen} ${r.loaded.toFixed(0).padStart(10)} ms `
        + `${r.memMB.toFixed(0).padStart(7)} MB ${r.baseMB.toFixed(0).padStart(6)} MB ${r.aboveMB.toFixed(0).padStart(7)} MB   `
        + `${(r.firstChunk / ref.firstChunk).toFixed(2)}  ${(r.loaded / ref.loaded).toFixed(2)}  ${(r.memMB / ref.memMB).toFixed(2)}  `
        + `${(r.aboveMB / ref.aboveMB).toFixed(2)}`);
    }
    const last = all[2][all[2].length - 1];
    const parts = Object.entries(last.byName).map(([name, mb]) => `${name} ${mb.toFixed(0)} MB`);
    console.log(`real program by process (last run): ${parts.join(', ')}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

require('./lib/with-display').withDisplay(main, __filename);

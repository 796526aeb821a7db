'use strict';
// Opening one CT as a user would, in this program and in two desktop viewers, in one run:
// the same 512 x 512 x N CT from tools/dicomgen as loose files, as a JPEG lossless copy
// (dcmcjpeg, SV1) and as a JPEG 2000 copy (gdcmconv --j2k), each handed to the program
// on its command line, and to aeskulap and AMIDE (Debian packages) the same way.
// For each: launch to first image and launch to every slice loaded, and the resident
// memory of the process tree once loaded. Every program's first image is timed on the
// screen the same way (bench/lib/screen.js: the first screen that already shows what the
// program shows once done, in the part of the screen its window changed). Every slice:
// the program reports its own moment (the page's full-volume mark, as a wall-clock time);
// the peers say nothing, so theirs is the last change of the screen (the run ends after
// --quiet ms without change). The screen is read from the run's own display's frame buffer,
// every few ms (screenshots, ~200 ms apart, where the run was given a display).
// Then ratios: the program against the fastest peer, JPEG 2000 against uncompressed,
// and memory against the volume plus the idle program. Beside them, the floor of the web
// engine itself (build/startup-floor: a window showing one static page), timed as the
// peers are: no program built on the engine shows anything before it.
//
//   node bench/open-peers.js [--slices 300] [--runs 3] [--quiet 3000] [--build DIR] [--against DIR] [--from DIR]
//   node bench/open-peers.js [--runs 3] [--against DIR] [--scripts] --timeline FOLDER...
// (--build: the build folder whose OrvelDicomViewer-testhooks to launch; --against: an earlier
// build's folder, launched in turn with it; --from: copies made before, in DIR/raw, DIR/jll and
// DIR/j2k; --timeline: where the time of a launch goes, below; starts its own display and
// session bus when it has none)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const { startBus, userEnv, launch, tempDir, BUILD } = require('../tests/app/lib/host');

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const SLICES = Number(option('slices', 300));
const RUNS = Number(option('runs', 3));
const QUIET_MS = Number(option('quiet', 3000));
const EXE = path.join(path.resolve(option('build', BUILD)), 'OrvelDicomViewer-testhooks');

const { treeRssMB } = require('./lib/tree-rss');

const { screenReader, sameScreen, keep, writeKept, firstLike } = require('./lib/screen');
let screen = null;

// Watches the screen from now on: every change is kept with its moment (ms from t0).
// quietFor() is the ms since the last change; stop() ends the watch and gives { first: the
// first change, image: the first screen like the last one (firstLike), last: the last
// change } (null when it had ended already).
// --frames DIR: each launch's kept screens are written there (LABEL-MS.ppm, the one taken
// for the first image marked), to see what was timed.
const FRAMES = option('frames', null);
let launches = 0;
function watchScreen(t0, name) {
  const label = `${String(++launches).padStart(3, '0')}-${name}`;
  screen ??= screenReader();
  let last = screen.grab();
  last = { ...last, data: Buffer.from(last.data) };
  const frames = [];
  let stopped = false;
  let lastChange = Date.now();
  const poll = () => {
    if (stopped) return;
    const now = screen.grab();
    if (!sameScreen(now, last)) {
      lastChange = Date.now();
      frames.push({ t: lastChange - t0, ...keep(now) });
      last.data.set(now.data);
    }
    setTimeout(poll, 10);
  };
  setTimeout(poll, 0);
  return {
    quietFor: () => Date.now() - lastChange,
    stop() {
      if (stopped) return null;
      stopped = true;
      const image = firstLike(frames);
      if (FRAMES) {
        fs.mkdirSync(FRAMES, { recursive: true });
        for (const f of frames) writeKept(path.join(FRAMES, `${label}-${f.t}${f === image ? '-image' : ''}.ppm`), f);
      }
      return { first: frames.length ? frames[0].t : NaN, image: image ? image.t : NaN, last: frames.length ? frames[frames.length - 1].t : NaN };
    },
  };
}

// Launches a peer with the files and watches the screen until it has not changed for
// QUIET_MS: launch to the first change, to its first image, to the last change, memory at the end.
async function peer(cmd, args, extraEnv = {}) {
  const t0 = Date.now();
  const watch = watchScreen(t0, path.basename(cmd));
  const child = spawn(cmd, args, { stdio: 'ignore', env: { ...process.env, NO_AT_BRIDGE: '1', ...extraEnv } });
  try {
    while (watch.quietFor() < QUIET_MS && Date.now() - t0 < 300000 && child.exitCode === null) {
      await new Promise((r) => setTimeout(r, 20));
    }
    const memMB = child.exitCode === null ? treeRssMB(child.pid) : NaN;
    const seen = watch.stop();
    return { window: seen.first, first: seen.image, loaded: seen.last, memMB };
  } finally {
    watch.stop();
    child.kill('SIGKILL');
    await new Promise((r) => (child.exitCode !== null || child.signalCode ? r() : child.once('exit', r)));
  }
}

// The program: its page reports, as wall-clock times, when the first chunk of the default
// series was stored and when the volume was full; memory once the volume is full.
const MEASURE = `
  const vol = () => { const a = window.Pexa_host && window.Pexa_host.active(); return a && a.vol; };
  for (const t0 = Date.now(); !(vol() && vol().done); await new Promise((r) => setTimeout(r, 5))) {
    if (Date.now() - t0 > 600000) throw new Error('timed out');
  }
  const loadedAt = Date.now();
  if (vol().error || vol().nLoaded !== vol().n[2]) throw new Error('the volume did not load: ' + vol().error);
  const m = performance.getEntriesByName('orvel:first-chunk', 'mark')[0];
  await new Promise((r) => setTimeout(r, 1000));
  return { firstAt: m ? performance.timeOrigin + m.startTime : NaN, loadedAt, slices: vol().n[2] };`;

// The desktop every program of the run meets: the run's session bus (where the first
// program to ask started the desktop portal, as a desktop has it running) and no
// accessibility bus, as the peers are launched. --private-bus: a new bus for each launch
// of this program (its start then includes the portal's, several hundred ms to seconds).
const PRIVATE_BUS = process.argv.includes('--private-bus');
async function desktop(home, extra) {
  const bus = PRIVATE_BUS ? await startBus() : { address: process.env.DBUS_SESSION_BUS_ADDRESS, stop() {} };
  return { bus, env: userEnv(home, bus.address, { NO_AT_BRIDGE: '1', ...extra }) };
}

async function program(args, exe = EXE) {
  const home = tempDir('bench-open-peers-');
  const { bus, env } = await desktop(home, { ORVEL_TEST_SCRIPT: args.length ? MEASURE : 'await new Promise((r) => setTimeout(r, 1500)); return {};' });
  const t0 = Date.now();
  const watch = args.length ? watchScreen(t0, path.basename(exe) + '-' + path.basename(args[0])) : null;
  const host = launch(exe, { args, cwd: home, env });
  try {
    const outcome = await Promise.race([
      host.waitFor('script-result', () => true, 600000).then((value) => ({ value })),
      host.waitFor('script-error', () => true, 600000).then((error) => ({ error })),
    ]);
    if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
    const memMB = treeRssMB(host.child.pid);
    const v = outcome.value;
    const seen = watch ? watch.stop() : {};
    return { window: seen.first, first: seen.image, firstChunk: v.firstAt - t0, loaded: v.loadedAt - t0, memMB };
  } finally {
    if (watch) watch.stop();
    await host.stop();
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

// --timeline FOLDER...: where the time of one launch goes, on one clock (ms from the spawn):
// the host's reports (command line taken, the page's ready command, files shared with
// the web process, the page loaded), the web process's appearance, and the page's own
// moments (navigation start, document start, DOMContentLoaded, load, the hand-over call
// and the opening's marks, the first frame drawn after the first chunk), and the screen's first
// change and first image, timed as the peers' are. Medians of --runs.
// --scripts: also when each of the page's scripts has run (its load event, which comes right
// after it ran: parse and run of a script lie between the previous one's moment and its own).
const SCRIPTS = process.argv.includes('--scripts');
const TIMELINE_EARLY = `(() => {
  if (window !== window.top) return;
  const t = window.__timeline = { navigation: performance.timeOrigin, document: Date.now() };
  if (${SCRIPTS}) {
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) {
        if (n.tagName === 'SCRIPT' && n.src) n.addEventListener('load', () => { t['script ' + new URL(n.src).pathname] = Date.now(); });
      }
    }).observe(document, { childList: true, subtree: true });
  }
  addEventListener('DOMContentLoaded', () => { t.dom = Date.now(); });
  addEventListener('load', () => { t.load = Date.now(); });
  // drawn: the animation frame after the one that first found the first-chunk mark, which
  // drew it (frames are looked at from the hand-over on; an observer's callback could wait
  // behind the loader's tasks).
  let marked = false;
  const look = () => {
    if (marked) { t.drawn = Date.now(); return; }
    marked = performance.getEntriesByName('orvel:first-chunk', 'mark').length > 0;
    requestAnimationFrame(look);
  };
  let fn;
  Object.defineProperty(window, 'OrvelMacOpen', { configurable: true, get: () => fn,
    set: (f) => { fn = (list) => { if (t.handOver === undefined) requestAnimationFrame(look); t.handOver ??= Date.now(); return f(list); }; } });
})();`;
const TIMELINE_MEASURE = `
  const vol = () => { const a = window.Pexa_host && window.Pexa_host.active(); return a && a.vol; };
  for (const t0 = Date.now(); !(vol() && vol().done && window.__timeline.drawn); await new Promise((r) => setTimeout(r, 5))) {
    if (Date.now() - t0 > 600000) throw new Error('timed out');
  }
  const t = { ...window.__timeline };
  for (const m of performance.getEntriesByType('mark')) if (m.name.startsWith('orvel:')) t[m.name.slice(6)] ??= performance.timeOrigin + m.startTime;
  return t;`;

function childPids(pid) {
  const out = [];
  try {
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
      const text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (text) out.push(...text.split(/\s+/).map(Number));
    }
  } catch (e) {
    // gone
  }
  return out;
}

// CPU time (user + system, ms) the program's processes have used so far, by process name
// ("cpu: WebKitWebProces", ...) and in all: a figure a busy machine does not stretch.
function treeCpuMs(root) {
  const tick = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const out = { 'cpu: all': 0 };
  const walk = (pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const f = stat.slice(close + 2).split(' ');
      const ms = (Number(f[11]) + Number(f[12])) * tick;
      out['cpu: ' + name] = (out['cpu: ' + name] || 0) + ms;
      out['cpu: all'] += ms;
    } catch (e) {
      return;  // gone
    }
    for (const c of childPids(pid)) walk(c);
  };
  walk(root);
  return out;
}

async function timelineOnce(folder, exe = EXE) {
  const home = tempDir('bench-open-peers-');
  const { bus, env } = await desktop(home, { ORVEL_TEST_EARLY_SCRIPT: TIMELINE_EARLY, ORVEL_TEST_SCRIPT: TIMELINE_MEASURE });
  const t0 = Date.now();
  const watch = watchScreen(t0, path.basename(exe) + '-' + path.basename(folder));
  const host = launch(exe, { args: [folder], cwd: home, env });
  const at = {};
  const seen = (name) => { at[name] ??= Date.now() - t0; };
  host.child.stderr.on('data', () => {
    for (const e of host.events) {
      if (e.kind === 'start-mark') at['host: ' + e.value.name] ??= e.value.at - t0;
      if (e.kind === 'pending-open') seen('host: command line taken');
      if (e.kind === 'request-arrived' && /"cmd":"ready"/.test(e.value.body)) seen('host: ready command');
      if (e.kind === 'request' && e.value.target === '/') seen('host: / answered');
      if (e.kind === 'files-shared') seen('host: files shared');
      if (e.kind === 'loaded' && e.value.label === 'main') seen('host: page loaded');
    }
  });
  const poll = setInterval(() => {
    for (const c of childPids(host.child.pid)) {
      try {
        const name = fs.readFileSync(`/proc/${c}/comm`, 'utf8').trim();
        if (/WebProces/.test(name)) seen('web process spawned');
        if (/NetworkPr/.test(name)) seen('network process spawned');
      } catch (e) {
        // gone
      }
    }
  }, 2);
  try {
    const outcome = await Promise.race([
      host.waitFor('script-result', () => true, 600000).then((value) => ({ value })),
      host.waitFor('script-error', () => true, 600000).then((error) => ({ error })),
    ]);
    if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
    for (const [k, v] of Object.entries(outcome.value)) if (v) at['page: ' + k] = v - t0;
    Object.assign(at, treeCpuMs(host.child.pid));
    await new Promise((r) => setTimeout(r, 300)); // the last frame reaches the screen
    const seen = watch.stop();
    at['screen: first change'] = seen.first;
    at['screen: first image'] = seen.image;
    return at;
  } finally {
    watch.stop();
    clearInterval(poll);
    await host.stop();
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

// --against DIR: launches of DIR's OrvelDicomViewer-testhooks (an earlier build) take turns
// with this build's, and both timelines are printed.
async function timeline(folders) {
  await program([]);  // the first launch on the run's bus starts its portal
  const against = option('against', null);
  const builds = [['this build', EXE]];
  if (against) builds.push(['--against', path.join(path.resolve(against), 'OrvelDicomViewer-testhooks')]);
  for (const folder of folders) {
    const runs = builds.map(() => []);
    for (let r = 0; r < RUNS; r++) for (let b = 0; b < builds.length; b++) runs[b].push(await timelineOnce(folder, builds[b][1]));
    for (let b = 0; b < builds.length; b++) {
      const names = [...new Set(runs[b].flatMap((x) => Object.keys(x)))];
      const rows = names.map((n) => [n, median(runs[b].map((x) => (x[n] === undefined ? NaN : x[n])))]).sort((x, y) => (x[0].startsWith('cpu') - y[0].startsWith('cpu')) || x[1] - y[1]);
      console.log(`${folder}, ${builds[b][0]}: median of ${RUNS} launch${RUNS === 1 ? '' : 'es'}, ms from the spawn (load ${os.loadavg()[0].toFixed(1)})`);
      for (const [n, v] of rows) console.log('  ' + v.toFixed(0).padStart(6) + '  ' + n + '   [' + runs[b].map((x) => (x[n] === undefined ? '-' : x[n].toFixed(0))).join(' ') + ']');
    }
  }
}

const median = (xs) => {
  const v = xs.filter((x) => !Number.isNaN(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  return v.length % 2 ? v[v.length >> 1] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const has = (cmd) => { try { execFileSync('which', [cmd], { stdio: 'ignore' }); return true; } catch (e) { return false; } };

// --only-program FOLDER...: the program alone on given folders (its figures as JSON lines).
async function programOnly(folders) {
  for (const folder of folders) console.log(JSON.stringify({ folder, ...(folder === '-' ? await program([]) : await program([folder])) }));
}

async function main() {
  const lines = process.argv.indexOf('--timeline');
  if (lines > 0) return timeline(process.argv.slice(lines + 1));
  const only = process.argv.indexOf('--only-program');
  if (only > 0) return programOnly(process.argv.slice(only + 1));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-open-peers-'));
  try {
    const from = option('from', null);
    const filesIn = (d) => fs.readdirSync(d, { recursive: true }).map((f) => path.join(d, f)).filter((f) => fs.statSync(f).isFile()).sort();
    let copies;
    if (from) {
      copies = { uncompressed: filesIn(path.join(from, 'raw')), 'JPEG lossless': filesIn(path.join(from, 'jll')), 'JPEG 2000': filesIn(path.join(from, 'j2k')) };
    } else {
      execFileSync(process.execPath, [path.join(__dirname, '../tools/dicomgen/cli.js'), 'ct', path.join(dir, 'raw'), '--slices', String(SLICES), '--rows', '512', '--cols', '512'], { stdio: 'ignore' });
      copies = { uncompressed: filesIn(path.join(dir, 'raw')), 'JPEG lossless': [], 'JPEG 2000': [] };
      for (const [name, cmd, opts] of [['JPEG lossless', 'dcmcjpeg', []], ['JPEG 2000', 'gdcmconv', ['--j2k']]]) {
        const to = path.join(dir, name.replace(/\W+/g, '_'));
        fs.mkdirSync(to);
        for (const f of copies.uncompressed) {
          const out = path.join(to, path.basename(f));
          execFileSync(cmd, [...opts, f, out], { stdio: 'ignore' });
          copies[name].push(out);
        }
      }
    }
    const programs = [['this program', (files) => program([path.dirname(files[0])])]];
    const against = option('against', null);
    if (against) {
      const exe = path.join(path.resolve(against), 'OrvelDicomViewer-testhooks');
      programs.push(['earlier build', (files) => program([path.dirname(files[0])], exe)]);
    }
    if (has('aeskulap')) programs.push(['aeskulap', (files) => peer('aeskulap', files)]);
    if (has('amide')) programs.push(['AMIDE', (files) => peer('amide', [files[0]])]);
    // The floor of any program built on this web engine: build/startup-floor, one window
    // with one static page from a custom scheme, timed by the screen as the peers are.
    // Without a GPU render node it paints as the program does there (src/platform/painting.cc).
    const FLOOR = path.join(path.dirname(EXE), 'startup-floor');
    const gpu = fs.existsSync('/dev/dri') && fs.readdirSync('/dev/dri').some((n) => n.startsWith('renderD'));
    const floorEnv = gpu ? {} : { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
    const floor = [];
    const idle = [];
    const results = {};
    // The programs take turns in a different order for each copy, and each starts a second
    // after the last one's processes ended: with one fixed order, the program's launch that
    // always came right after AMIDE's was seconds slower than launches of the same build alone.
    let turn = 0;
    for (let r = 0; r < RUNS; r++) {
      idle.push((await program([])).memMB);
      if (fs.existsSync(FLOOR)) {
        await new Promise((done) => setTimeout(done, 1000));
        floor.push(await peer(FLOOR, [], floorEnv));
      }
      for (const [copy, files] of Object.entries(copies)) {
        const order = programs.map((_, i) => programs[(i + turn) % programs.length]);
        turn++;
        for (const [name, run] of order) {
          await new Promise((done) => setTimeout(done, 1000));
          const key = name + '|' + copy;
          (results[key] ??= []).push(await run(files));
        }
      }
    }
    const volumeMB = (512 * 512 * 2 * SLICES) / 1048576;
    const idleMB = median(idle);
    console.log(`512 x 512 x ${SLICES} CT, median of ${RUNS}; screens read from ${screen ? screen.how : '-'}; every slice: the peers' last screen change;`
      + ` the volume ${volumeMB.toFixed(0)} MB, this program idle ${idleMB.toFixed(0)} MB`);
    console.log('copy'.padEnd(15) + 'program'.padEnd(14) + 'first change'.padStart(13) + 'first image'.padStart(12) + 'every slice'.padStart(13) + 'memory'.padStart(10));
    const fig = {};
    const ms = (x) => (x.toFixed(0) + ' ms');
    for (const copy of Object.keys(copies)) {
      for (const [name] of programs) {
        const rs = results[name + '|' + copy];
        const m = {};
        for (const k of ['window', 'first', 'firstChunk', 'loaded', 'memMB']) m[k] = median(rs.map((x) => (x[k] === undefined ? NaN : x[k])));
        fig[name + '|' + copy] = m;
        console.log(copy.padEnd(15) + name.padEnd(14) + ms(m.window).padStart(13) + ms(m.first).padStart(12)
          + ms(m.loaded).padStart(13) + (m.memMB.toFixed(0) + ' MB').padStart(10)
          + (Number.isNaN(m.firstChunk) ? '' : `   (page: first slices stored ${ms(m.firstChunk)})`));
      }
    }
    if (floor.length) {
      const f = { first: median(floor.map((x) => x.window)), loaded: median(floor.map((x) => x.loaded)) };
      console.log(`engine floor (build/startup-floor: one WebKitGTK window, one static page${gpu ? '' : ', painted on the CPU'}), timed as the peers:`
        + ` first change ${f.first.toFixed(0)} ms, page on screen ${f.loaded.toFixed(0)} ms`);
      for (const copy of ['uncompressed', 'JPEG lossless']) {
        const peers = programs.filter(([n]) => n !== 'this program' && n !== 'earlier build').map(([n]) => fig[n + '|' + copy]);
        const fastest = Math.min(...peers.map((m) => m.loaded));
        const firstImage = Math.min(...peers.map((m) => m.first));
        if (Number.isFinite(fastest)) {
          console.log(`  ${copy}: the fastest peer's every slice / the engine floor's static page ${(fastest / f.loaded).toFixed(2)},`
            + ` its first image / the floor's static page ${(firstImage / f.loaded).toFixed(2)}`);
        }
      }
    }
    console.log('ratios (goal):');
    const ours = programs.filter(([n]) => n === 'this program' || n === 'earlier build').map(([n]) => n);
    for (const copy of ['uncompressed', 'JPEG lossless']) {
      const peers = programs.filter(([n]) => !ours.includes(n)).map(([n]) => [n, fig[n + '|' + copy]]);
      for (const who of ours) {
        const us = fig[who + '|' + copy];
        const each = peers.map(([n, m]) => `${n} ${(us.loaded / m.loaded).toFixed(2)} / ${(us.first / m.first).toFixed(2)}`).join(', ');
        console.log(`  ${copy}, ${who}: every slice / first image against ${each} (goal <= 1 against the fastest)`);
      }
    }
    const u = fig['this program|uncompressed'];
    const j = fig['this program|JPEG 2000'];
    console.log(`  JPEG 2000 every slice / uncompressed ${(j.loaded / u.loaded).toFixed(2)} (<= 2)`);
    for (const copy of Object.keys(copies)) {
      console.log(`  ${copy} memory / (volume + idle program) ${(fig['this program|' + copy].memMB / (volumeMB + idleMB)).toFixed(2)} (<= 1.3)`);
    }
    console.log(`  JPEG 2000 memory above uncompressed ${(j.memMB - u.memMB).toFixed(0)} MB (<= 0)`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

require('./lib/with-display').withDisplay(main, __filename);

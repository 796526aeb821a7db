'use strict';
// Launch to start screen: the time from starting the viewer until its start
// screen has painted, beside the floor of the engine measured in the same run
// (build/startup-floor: one WebKitGTK window showing one static page from a
// custom scheme). Each launch gets a fresh home, as a new user's first start.
// Needs a display; without one it runs itself under Xvfb and a private bus.
//   node bench/startup.js [build] [launches]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.argv[2] || 'build');
const LAUNCHES = Number(process.argv[3] || 7);
const VIEWER = path.join(BUILD, 'OrvelDicomViewer-testhooks');
const FLOOR = path.join(BUILD, 'startup-floor');

if (!process.env.DISPLAY) {
  // The private bus starts desktop services that complain about the missing
  // desktop: their output is shown only when the run fails.
  const self = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24',
    process.execPath, __filename, ...process.argv.slice(2)], { stdio: ['ignore', 'inherit', 'pipe'] });
  if (self.status !== 0) process.stderr.write(self.stderr);
  process.exit(self.status ?? 1);
}

// The viewer's page reports its milestones on the console, which the web view
// writes to standard error; the floor's page reports "painted" the same way.
const MILESTONES = `(() => {
  if (window !== window.top) return;
  const at = (name) => console.log('orvel-startup ' + name + ' ' + (performance.timeOrigin + performance.now()).toFixed(1));
  at('document');
  addEventListener('DOMContentLoaded', () => at('dom'));
  addEventListener('load', () => { at('load'); requestAnimationFrame(() => requestAnimationFrame(() => at('painted'))); });
})();`;

function launchOnce(exe, extraEnv) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-home-'));
  // A runtime folder of its own too: a viewer the user has open must not take the launch over.
  const runtime = path.join(home, 'runtime');
  fs.mkdirSync(runtime, { mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: runtime, MESA_SHADER_CACHE_DISABLE: 'true', ...extraEnv };
  const start = Date.now();
  const child = spawn(exe, [], { cwd: home, env, stdio: ['pipe', 'ignore', 'pipe'] });
  const marks = {};
  let pending = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${exe} did not paint within 60 s`)); }, 60000);
    child.stderr.on('data', (chunk) => {
      const now = Date.now();
      pending += chunk;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        const page = /orvel-startup (\w+) ([\d.]+)/.exec(line);
        if (page && marks[page[1]] === undefined) marks[page[1]] = Number(page[2]) - start;
        const hook = /^test-hook request (.*)$/.exec(line);
        if (hook) {
          const r = JSON.parse(hook[1]);
          if (r.target === '/' && marks.request === undefined) marks.request = now - start;
          if (r.method === 'GET' && marks.painted === undefined) marks.lastAsset = now - start;
        }
        if (page && page[1] === 'painted') {
          clearTimeout(timer);
          child.on('exit', () => { fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); resolve(marks); });
          child.kill('SIGTERM');
        }
      }
    });
  });
}

// The viewer's own test (src/platform/painting.cc): without a GPU render node it paints on the CPU.
function hasGpuRenderNode() {
  try {
    return fs.readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
}

const median = (values) => {
  const sorted = values.filter((v) => v !== undefined).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

async function main() {
  for (const exe of [VIEWER, FLOOR]) if (!fs.existsSync(exe)) throw new Error(`${exe} is missing: run make host first`);
  // The viewer paints on the CPU and without compositing layers where there is
  // no GPU render node (src/platform/painting.cc); the floor is shown both with
  // the engine's own choice and with the viewer's, so that what the page itself
  // costs is seen.
  const cpuPainting = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
  const viewer = [], floor = [], floorCpu = [];
  await launchOnce(FLOOR, {});  // warm the disk cache for both
  await launchOnce(VIEWER, { ORVEL_TEST_EARLY_SCRIPT: MILESTONES });
  for (let i = 0; i < LAUNCHES; i++) {
    floor.push(await launchOnce(FLOOR, {}));
    floorCpu.push(await launchOnce(FLOOR, cpuPainting));
    viewer.push(await launchOnce(VIEWER, { ORVEL_TEST_EARLY_SCRIPT: MILESTONES }));
  }
  const row = (name, runs, key) => `  ${name.padEnd(42)} ${median(runs.map((r) => r[key])).toFixed(0).padStart(6)} ms`;
  console.log(`launch to start screen painted, median of ${LAUNCHES} launches each (fresh home every launch)`);
  console.log('floor (one static page from a custom scheme):');
  console.log(row('request for the page (web process up)', floor, 'request'));
  console.log(row('painted', floor, 'painted'));
  console.log(row('painted, on the CPU, no compositing', floorCpu, 'painted'));
  console.log('viewer:');
  console.log(row('request for the page (web process up)', viewer, 'request'));
  console.log(row('page scripts start (document start)', viewer, 'document'));
  console.log(row('scripts evaluated (DOMContentLoaded)', viewer, 'dom'));
  console.log(row('last asset answered', viewer, 'lastAsset'));
  console.log(row('load', viewer, 'load'));
  console.log(row('start screen painted', viewer, 'painted'));
  const painted = (runs) => median(runs.map((r) => r.painted));
  // Like with like: the goal is set against the floor painted the way the viewer paints on this machine.
  const cpu = !hasGpuRenderNode();
  const same = cpu ? floorCpu : floor;
  const other = cpu ? floor : floorCpu;
  console.log(`  ratio viewer / floor painted the viewer's way (${cpu ? 'on the CPU, no compositing: no GPU render node' : 'the engine\'s own choice: a GPU render node'}): ` +
    `${(painted(viewer) / painted(same)).toFixed(2)} (goal: 1.30 or less)`);
  console.log(`  ratio viewer / floor painted the other way (${cpu ? 'the engine\'s own choice' : 'on the CPU, no compositing'}): ` +
    `${(painted(viewer) / painted(other)).toFixed(2)} (not comparable)`);
}

main().catch((e) => { console.error(e); process.exit(1); });

'use strict';
// What a window drag and a slice scroll feel like in the real program: a 512x512x200 CT
// handed over on the command line, shown in the MPR layout (three windows at 1600x1000), the
// window width and level changed once every animation frame through the toolbar's fields
// (every window of the layout follows), then the axial window's slider moved one slice every
// frame, as a steady drag does. Reported: milliseconds per change shown, as the ratio to the
// frame interval with nothing changed in the same run (1.0: a change on screen every frame;
// 2.0: every other frame). Medians of --runs, each case run with the viewer's painting choice
// (src/platform/painting.cc; on a machine without a GPU render node, on the CPU and without
// compositing layers) and with the engine's own compositing. `--cpus 0,1` runs it all on those
// processors (taskset), as on a smaller machine. Starts its own Xvfb and session bus when
// there is no display.
//   node bench/window-drag.js [--runs 3] [--cpus 0,1]
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const CPUS = option('--cpus', null);

if (CPUS && !process.env.ORVEL_BENCH_PINNED) {
  const r = spawnSync('taskset', ['-c', CPUS, process.execPath, __filename, ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_PINNED: '1' } });
  process.exit(r.status === null ? 1 : r.status);
}
if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_XVFB) {
  const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename,
    ...process.argv.slice(2)], { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_XVFB: '1' } });
  process.exit(r.status === null ? 1 : r.status);
}

const gen = require('../tools/dicomgen');
const { TESTHOOKS, tempDir, runScriptOnce } = require('../tests/app/lib/host');

const RUNS = Number(option('--runs', 3));
const STEPS = 120;

const SCRIPT = `
  const until = async (ok) => { for (const t0 = Date.now(); !ok(); await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() - t0 > 120000) throw new Error('the case did not open'); } };
  await until(() => window.Pexa_x && Pexa_x.vps[0] && Pexa_x.vps[0].vol && Pexa_x.vps[0].vol.done);
  document.getElementById('bMpr').click();
  await new Promise((r) => setTimeout(r, 1500));
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  // One change a frame, as a steady drag delivers them: the time per change shown.
  const steady = async (n, change) => {
    await frame();
    const t0 = performance.now();
    for (let i = 0; i < n; i++) {
      change(i);
      await frame();
    }
    return (performance.now() - t0) / n;
  };
  const field = (id, value) => { const el = document.getElementById(id); el.value = String(value); el.dispatchEvent(new Event('input')); };
  const slider = document.querySelector('input[type=range]:not([hidden])');
  const first = Number(slider.value);
  return {
    idle: await steady(${STEPS} / 2, () => {}),
    window: await steady(${STEPS}, (i) => { field('ww', 300 + 3 * i); field('wc', 40 + i); }),
    scroll: await steady(${STEPS}, (i) => { slider.value = String(first + (i % 40) - 20); slider.dispatchEvent(new Event('input')); }),
  };`;

function once(folder, env) {
  return runScriptOnce(TESTHOOKS, { script: SCRIPT, args: [folder], env, timeoutMs: 180000 });
}

async function main() {
  const folder = tempDir('orvel-drag-case-');
  try {
    gen.writeFiles(path.join(folder, 'ct'), gen.makeCtSeries({ study: gen.makeStudy({ seed: 'bench-drag' }), rows: 512, cols: 512,
      slices: 200, thickness: 1 }));
    const choices = [["viewer's choice", {}], ["engine's compositing", { WEBKIT_DISABLE_COMPOSITING_MODE: '0' }]];
    const results = choices.map(() => []);
    for (let r = 0; r < RUNS; r++) {
      for (let c = 0; c < choices.length; c++) results[c].push(await once(folder, choices[c][1]));
    }
    const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
    console.log(`MPR layout, 512x512x200 CT, real program at 1600x1000${CPUS ? ` on processors ${CPUS}` : ''}: ms per change shown, ` +
      `one change a frame (${STEPS} changes), medians of ${RUNS} runs`);
    console.log('painting               frame interval    window drag        slice scroll');
    choices.forEach(([name], c) => {
      const idle = median(results[c].map((v) => v.idle));
      const cell = (key) => {
        const ms = median(results[c].map((v) => v[key]));
        return `${ms.toFixed(1).padStart(6)} ms ${(ms / idle).toFixed(2)} x`;
      };
      console.log(`${name.padEnd(22)} ${idle.toFixed(1).padStart(6)} ms          ${cell('window')}   ${cell('scroll')}`);
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

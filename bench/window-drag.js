'use strict';
// What a window drag and a slice scroll feel like in the real program: a 512x512x200 CT
// handed over on the command line, shown in the MPR layout (three windows at 1600x1000), the
// window width and level changed step by step through the toolbar's fields (every window of
// the layout follows) and the axial window's slider moved slice by slice. Each step is timed
// from the change to the animation frame after the one that drew it, as the ratio to the
// same two-frame wait with nothing changed in the same run (1.0: every step is on screen
// at the next frame; 2.0: the page manages every other frame). Medians of 60 steps, each
// case run with the viewer's painting choice (src/platform/painting.cc; on a machine without a
// GPU render node, on the CPU and without compositing layers) and with the engine's own
// compositing. Starts its own Xvfb and session bus when there is no display.
//   node bench/window-drag.js [--runs 3]
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_XVFB) {
  const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename,
    ...process.argv.slice(2)], { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_XVFB: '1' } });
  process.exit(r.status === null ? 1 : r.status);
}

const gen = require('../tools/dicomgen');
const { TESTHOOKS, tempDir, startBus, runScript } = require('../tests/app/lib/host');

const at = process.argv.indexOf('--runs');
const RUNS = at > 0 ? Number(process.argv[at + 1]) : 3;
const STEPS = 60;

const SCRIPT = `
  const until = async (ok) => { for (const t0 = Date.now(); !ok(); await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() - t0 > 120000) throw new Error('the case did not open'); } };
  await until(() => window.Pexa_x && Pexa_x.vps[0] && Pexa_x.vps[0].vol && Pexa_x.vps[0].vol.done);
  document.getElementById('bMpr').click();
  await new Promise((r) => setTimeout(r, 1500));
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
  // A step is timed to the frame after the one that drew it: that one shows it.
  const timed = async (step) => {
    const times = [];
    for (let i = 0; i < ${STEPS}; i++) {
      await frame();
      const t0 = performance.now();
      step(i);
      await frame();
      await frame();
      times.push(performance.now() - t0);
    }
    return median(times);
  };
  const field = (id, value) => { const el = document.getElementById(id); el.value = String(value); el.dispatchEvent(new Event('input')); };
  const slider = document.querySelector('input[type=range]:not([hidden])');
  const first = Number(slider.value);
  return {
    idle: await timed(() => {}),
    window: await timed((i) => { field('ww', 300 + 3 * i); field('wc', 40 + i); }),
    scroll: await timed((i) => { slider.value = String(first + (i % 40) - 20); slider.dispatchEvent(new Event('input')); }),
  };`;

async function once(folder, env) {
  const bus = await startBus();
  const home = tempDir('orvel-drag-');
  try {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: SCRIPT, args: [folder], env });
    await host.stop();
    return value;
  } finally {
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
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
    console.log(`MPR layout, 512x512x200 CT, real program at 1600x1000: ms from a step to the frame that shows it, medians of ${STEPS} steps, then of ${RUNS} runs`);
    console.log('painting               nothing changed   window drag        slice scroll');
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

'use strict';
// JPEG lossless decoding where the viewer runs it, in the program's web view, beside
// Debian's dcmdjpeg on the same frames, in one run. A 512 x 512 CT of --frames frames
// (pydicom) is compressed with dcmcjpeg as open-peers' copy is (its default: lossless,
// first-order prediction) and handed to the program; once its volume is full the page
// decodes every frame again (decodeFrame into a reused array, as the loader does: in a
// decode worker, one frame at a time), --rounds times: per frame the best round, then the median frame. The page has no CPU
// clock, so that is wall time measured frame by frame (a frame the machine preempted
// loses to its other rounds). dcmdjpeg's figure is user CPU per frame: (N frames - 1
// frame) / (N - 1), the best of --rounds runs, start-up and output left out.
//
//   node bench/decode-in-app.js [--frames 32] [--rounds 3] [--build DIR]
// (starts its own display and session bus when it has none)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { runScriptOnce, BUILD } = require('../tests/app/lib/host');
const { makeCt, userCpuMs } = require('./lib/decode-fixture');

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const FRAMES = Number(option('frames', 32));
const ROUNDS = Number(option('rounds', 3));
const EXE = path.join(path.resolve(option('build', BUILD)), 'OrvelDicomViewer-testhooks');

// In the page, once the volume is full: every frame decoded again, ROUNDS times.
const MEASURE = `
  const vol = () => { const a = window.Pexa_host && window.Pexa_host.active(); return a && a.vol; };
  for (const t0 = Date.now(); !(vol() && vol().done); await new Promise((r) => setTimeout(r, 5))) {
    if (Date.now() - t0 > 600000) throw new Error('timed out');
  }
  if (vol().error) throw new Error(vol().error);
  const core = PexaCore;
  const plan = core.viewer.casePlans.plans[vol().si];
  const file = plan.src[0].file;
  const parsed = await core.readEntry(file.ent, false);
  const source = { ds: parsed.ds, pixel: parsed.pixel, T: file.T };
  let scratch = null;
  const into = (n) => (scratch && scratch.length >= n ? scratch : (scratch = new Uint8Array(n + (n & 1))));
  const best = plan.src.map(() => Infinity);
  for (let r = 0; r < ${ROUNDS}; r++) {
    for (let k = 0; k < plan.src.length; k++) {
      const t = performance.now();
      await core.decodeFrame(source, plan.src[k].frame, into);
      best[k] = Math.min(best[k], performance.now() - t);
    }
  }
  best.sort((a, b) => a - b);
  return { frames: best.length, perFrame: best[best.length >> 1] };`;

// The program opened on the file, the measure run in its page, and its result.
const inApp = (file) => runScriptOnce(EXE, { script: MEASURE, args: [file], timeoutMs: 600000 });

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-decode-in-app-'));
  try {
    const plain = path.join(dir, 'ct.dcm');
    const one = path.join(dir, 'one.dcm');
    makeCt(plain, FRAMES);
    makeCt(one, 1);
    const jll = path.join(dir, 'jll.dcm');
    const jllOne = path.join(dir, 'jll-one.dcm');
    execFileSync('dcmcjpeg', [plain, jll]);
    execFileSync('dcmcjpeg', [one, jllOne]);
    const out = path.join(dir, 'out.dcm');
    const dcmtk = (userCpuMs('dcmdjpeg', [jll, out], ROUNDS) - userCpuMs('dcmdjpeg', [jllOne, out], ROUNDS)) / (FRAMES - 1);
    const app = await inApp(jll);
    if (app.frames !== FRAMES) throw new Error(`the program saw ${app.frames} frames`);
    console.log(`JPEG lossless (dcmcjpeg's default), 512 x 512, ${FRAMES} frames; load ${os.loadavg()[0].toFixed(1)}`);
    console.log(`  dcmdjpeg, user CPU per frame           ${dcmtk.toFixed(2)} ms`);
    console.log(`  the program's web view, per frame      ${app.perFrame.toFixed(2)} ms (wall, best of ${ROUNDS} rounds, median frame)`);
    console.log(`  ratio ${(app.perFrame / dcmtk).toFixed(2)} (goal 1.2 or less)`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

require('./lib/with-display').withDisplay(main, __filename);

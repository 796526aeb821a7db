'use strict';
// The 3D view's speed in the real program (WebKitGTK; under Xvfb that is Mesa's software
// GL, so these are a baseline, not a target): for a 256^3 volume and a 512 x 512 x 300 CT,
//   (a) the upload: reduction, range, statistics, half floats and the texture, beside
//       (r1) a plain copy of the volume's bytes in the same page;
//   (b) full-quality and interactive frames at 512 x 512 and 1024 x 768 in each mode,
//       beside (r2) clearing the frame and reading all its pixels back (the web view's
//       clock has a resolution of 1 ms, so r2 is the mean of 20);
//   (c) for the 512 x 512 x 300 CT at 1024 x 768, bone surface, soft-tissue volume and
//       MIP as the view draws them: the frame while turning (16 turns, one an animation
//       frame; the median and the longest of the last 10, once the view has measured
//       itself, and how often a turned frame came, the page's compositing included),
//       and after letting go the full frame drawn in pieces: the longest time the
//       page did not answer (gaps in a chain of zero-delay timers), its longest piece, and
//       the time from letting go to the full frame shown; beside (r3) the same full frame
//       drawn at once, which holds the page for all of it, and the MIP's drag frame;
//       then what putting a changed canvas on screen costs the page (animation frames
//       in which the canvas is only cleared, beside frames that leave it untouched).
// Medians of a few frames; printed, never asserted. Starts its own Xvfb and session bus
// when there is no display. `--build DIR` (repeatable) measures the program built in DIR
// in place of ./build, each in turn: two builds side by side in one run.
const { spawnSync } = require('node:child_process');

if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_XVFB) {
  const r = spawnSync('dbus-run-session', ['--', 'xvfb-run', '-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename, ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_XVFB: '1' } });
  process.exit(r.status === null ? 1 : r.status);
}

const path = require('node:path');
const { TESTHOOKS, runScriptOnce } = require('../tests/app/lib/host');

const FRAMES = Number(process.env.FRAMES) || 3;
// LIVE_ONLY=1: only (c), on the 512 x 512 x 300 CT.
const LIVE_ONLY = !!process.env.LIVE_ONLY;

// Runs in the viewer page. Every frame ends with a one-pixel read back, so the time
// includes the graphics work, not only handing it over.
const SCRIPT = `
  const FRAMES = ${FRAMES};
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  function volume(n, sp) {
    const [nx, ny, nz] = n;
    const data = new Int16Array(nx * ny * nz);
    for (let k = 0, p = 0; k < nz; k++) for (let j = 0; j < ny; j++) {
      const y = (j - ny / 2) * sp[1];
      for (let i = 0; i < nx; i++, p++) {
        const x = (i - nx / 2) * sp[0];
        const r = (x / 150) ** 2 + (y / 105) ** 2;
        const bone = Math.hypot(x, y - 68) < 17 ? 700 : 0;
        const vessel = Math.hypot(x - 18, y - 42 + 10 * Math.sin(k / 40)) < 8 ? 300 : 0;
        data[p] = (r > 1 ? -1000 : 40 + ((i * 7 + j * 13 + k * 3) % 21) - 10 + bone + vessel) + 1024;
      }
    }
    return { si: 0, n, sp, dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], data, slope: 1, icpt: -1024, ct: true,
      oriented: true, stack: null, rgb: null, nLoaded: nz, label: 'bench', loaded: new Uint8Array(nz).fill(1) };
  }
  const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r()));
  // The longest gap between zero-delay timers until the returned function is called.
  function watchGaps() {
    let last = performance.now(), worst = 0, on = true;
    const tick = () => { const t = performance.now(); worst = Math.max(worst, t - last); last = t; if (on) setTimeout(tick, 0); };
    setTimeout(tick, 0);
    return () => { on = false; return Math.max(worst, performance.now() - last); };
  }
  async function fullFrameAfter(start, before) {
    const stop = watchGaps();
    while (Orvel3D._view.frameStats().full === before) await new Promise((r) => setTimeout(r, 5));
    const gap = stop();
    return { gapMs: gap, toFullMs: performance.now() - start, s: Orvel3D._view.frameStats() };
  }
  async function live(root, view, st) {
    const W = 1024, H = 768;
    Object.assign(root.style, { position: 'fixed', left: '0', top: '0', right: 'auto', bottom: 'auto', width: W + 'px' });
    Object.assign(view.style, { flex: 'none', height: H + 'px' });
    const lib = Orvel3D.lib, set = Orvel3D._view.settings;
    const rows = [];
    for (const id of ['bone', 'soft', 'mip']) {
      const preset = st.presets.find((p) => p.id === id);
      if (!preset) continue;
      const menu = root.querySelector('select');
      let before = Orvel3D._view.frameStats().full;
      menu.selectedIndex = st.presets.indexOf(preset);
      menu.dispatchEvent(new Event('change'));
      const first = await fullFrameAfter(performance.now(), before);
      const t = performance.now();
      Orvel3D._view.render(false);
      Orvel3D._view.current() && root.querySelector('canvas.v3canvas').getContext('webgl2').readPixels(0, 0, 1, 1, 0x1908, 0x1401, new Uint8Array(4));
      const onceMs = performance.now() - t;
      const drag = [], gaps = [];
      let tFrame = performance.now();
      for (let i = 0; i < 16; i++) {
        set.R = lib.turn(set.R, 6, 2);
        Orvel3D._view.draw(true);
        await nextFrame();
        drag.push(Orvel3D._view.frameStats().fastMs);
        gaps.push(-tFrame + (tFrame = performance.now()));
      }
      const q = Orvel3D._view.frameStats();
      before = q.full;
      const after = await fullFrameAfter(performance.now(), before);
      const tail = drag.slice(-10);
      rows.push({ id, first: drag[0], dragMs: median(tail), dragMax: Math.max(...tail), everyMs: median(gaps.slice(-10)), scale: q.fastScale, step: q.fastStep,
        gapMs: after.gapMs, pieceMs: after.s.longestPieceMs, pieces: after.s.pieces, toFullMs: after.toFullMs, fullMs: after.s.fullMs, onceMs, firstGapMs: first.gapMs });
    }
    return rows;
  }
  // What putting a changed canvas on screen costs the page: animation frames in which the
  // canvas is only cleared, beside frames that leave it untouched (median interval and the
  // longest gap between zero-delay timers).
  async function present(canvas) {
    const gl = canvas.getContext('webgl2');
    const one = new Uint8Array(4);
    const out = {};
    for (const touch of [false, true, false, true]) {
      const stop = watchGaps();
      const gaps = [];
      let t = performance.now();
      for (let i = 0; i < 24; i++) {
        if (touch) {
          gl.bindFramebuffer(gl.FRAMEBUFFER, null);
          gl.clear(gl.COLOR_BUFFER_BIT);
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
        }
        await nextFrame();
        gaps.push(-t + (t = performance.now()));
      }
      const key = touch ? 'cleared' : 'untouched';
      const held = stop();
      out[key] = { frameMs: median(gaps.slice(4)), heldMs: Math.max(held, out[key] ? out[key].heldMs : 0) };
    }
    return { W: canvas.width, H: canvas.height, ...out };
  }
  const out = { renderer: '', volumes: [] };
  const LIVE_ONLY = ${LIVE_ONLY};
  for (const [n, sp] of [[[256, 256, 256], [1.2, 1.2, 1.2]], [[512, 512, 300], [0.7, 0.7, 1]]].slice(LIVE_ONLY ? 1 : 0)) {
    const vol = volume(n, sp);
    const copyTimes = [];
    for (let i = 0; i < 3; i++) { const t = performance.now(); new Int16Array(vol.data); copyTimes.push(performance.now() - t); }
    const t0 = performance.now();
    await Orvel3D.open({ vol, ww: 400, wc: 40 });
    const upload = performance.now() - t0;
    const st = Orvel3D._view.current();
    if (!st || !st.ready) return { error: document.querySelector('#v3d .v3msg').textContent };
    const root = document.getElementById('v3d');
    const view = root.querySelector('.v3view');
    const canvas = root.querySelector('canvas.v3canvas');
    const gl = canvas.getContext('webgl2');
    const dbg = gl.getExtension('WEBGL_debug_renderer_info');
    out.renderer = dbg ? gl.getParameter(dbg.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    const one = new Uint8Array(4);
    const sync = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
    const rec = { n: n.join('x'), grid: st.m.join('x'), uploadMs: upload, copyMs: median(copyTimes), frames: [] };
    for (const [W, H] of LIVE_ONLY ? [] : [[512, 512], [1024, 768]]) {
      Object.assign(root.style, { position: 'fixed', left: '0', top: '0', right: 'auto', bottom: 'auto', width: W + 'px' });
      Object.assign(view.style, { flex: 'none', height: H + 'px' });
      Orvel3D._view.render(false);
      sync();
      const all = new Uint8Array(canvas.width * canvas.height * 4);
      const t1 = performance.now();
      for (let i = 0; i < 20; i++) {
        gl.clearColor(0, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, all);
      }
      const emptyMs = (performance.now() - t1) / 20;
      for (const preset of st.presets.filter((p) => ['bone', 'vbone', 'mip', 'xray'].includes(p.id))) {
        const menu = root.querySelector('select');
        menu.selectedIndex = st.presets.indexOf(preset);
        menu.dispatchEvent(new Event('change'));
        await new Promise((r) => setTimeout(r, 250));
        const times = { full: [], fast: [] };
        for (const fast of [false, true]) {
          for (let i = 0; i < FRAMES; i++) {
            const t = performance.now();
            Orvel3D._view.render(fast);
            sync();
            times[fast ? 'fast' : 'full'].push(performance.now() - t);
          }
        }
        rec.frames.push({ size: W + 'x' + H, preset: preset.id, fullMs: median(times.full), fastMs: median(times.fast), emptyMs });
      }
    }
    if (n[2] === 300) {
      rec.live = await live(root, view, st);
      while (Orvel3D._view.drawing()) await new Promise((r) => setTimeout(r, 20));
      rec.present = await present(canvas);
    }
    Orvel3D.close();
    out.volumes.push(rec);
  }
  return out;`;

const args = process.argv.slice(2);
const builds = args.flatMap((a, i) => (a === '--build' && args[i + 1] ? [path.resolve(args[i + 1])] : []));

(async () => {
  for (const dir of builds.length ? builds : [null]) {
    const r = await runScriptOnce(dir ? path.join(dir, path.basename(TESTHOOKS)) : TESTHOOKS, { script: SCRIPT, timeoutMs: 600000 });
    if (r.error) throw new Error(r.error);
    print(r, dir);
  }
})().catch((e) => { console.error(e.message); process.exitCode = 1; });

function print(r, dir) {
  console.log(`\n3D view in WebKitGTK on ${r.renderer} (${FRAMES} frames each, medians)${dir ? ', built in ' + dir : ''}`);
  for (const v of r.volumes) {
    console.log(`\nvolume ${v.n} -> grid ${v.grid}: upload ${v.uploadMs.toFixed(0)} ms` +
      ` (r1 byte copy ${v.copyMs.toFixed(1)} ms, ratio ${(v.uploadMs / v.copyMs).toFixed(1)})`);
    console.log('  size       preset  full ms  interactive ms  (r2 clear+read ms; full/r2, interactive/r2)');
    for (const f of v.frames) {
      console.log(`  ${f.size.padEnd(10)} ${f.preset.padEnd(7)} ${f.fullMs.toFixed(1).padStart(7)}  ${f.fastMs.toFixed(1).padStart(14)}` +
        `  (${f.emptyMs.toFixed(2)}; ${(f.fullMs / f.emptyMs).toFixed(0)}, ${(f.fastMs / f.emptyMs).toFixed(0)})`);
    }
    if (!v.live) continue;
    const mip = v.live.find((x) => x.id === 'mip');
    console.log('\n  as the view draws them at 1024x768 (goals: page answers within 50 ms, drag frame under 100 ms)');
    console.log('  preset  drag ms (first, median, max; scale, step; one every)   page held ms (longest piece, pieces)   to full ms (drawing)   r3 at once ms   drag/r3(MIP drag)');
    for (const x of v.live) {
      console.log(`  ${x.id.padEnd(7)} ${x.first.toFixed(0).padStart(5)} ${x.dragMs.toFixed(0).padStart(5)} ${x.dragMax.toFixed(0).padStart(5)}` +
        ` (${x.scale.toFixed(2)}, ${x.step.toFixed(2)}; ${x.everyMs.toFixed(0)})        ${x.gapMs.toFixed(0).padStart(5)} (${x.pieceMs.toFixed(0)}, ${x.pieces})` +
        `              ${x.toFullMs.toFixed(0).padStart(6)} (${x.fullMs.toFixed(0)})        ${x.onceMs.toFixed(0).padStart(6)}` +
        `          ${mip ? (x.dragMs / mip.dragMs).toFixed(1) : '-'}`);
    }
    const p = v.present;
    if (p) {
      console.log(`  a changed canvas put on screen (${p.W}x${p.H}): animation frame ${p.cleared.frameMs.toFixed(0)} ms (untouched ${p.untouched.frameMs.toFixed(0)}),` +
        ` page held up to ${p.cleared.heldMs.toFixed(0)} ms (untouched ${p.untouched.heldMs.toFixed(0)})`);
    }
  }
}

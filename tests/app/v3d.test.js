'use strict';
// The 3D view in the real program (WebKitGTK on Mesa's software GL under Xvfb): a
// sphere volume opens and its iso-surface shows a disc of the sphere's radius in view
// A; a web view that refuses WebGL2 gets the sentence that says so, and no 3D window.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { TESTHOOKS, tempDir, startBus, runScript } = require('./lib/host');

// Runs in the viewer page: a 64^3 CT-like volume with a ball of radius 20 voxels
// (1 mm), opened in 3D; answers the disc's radius along the middle row and column.
const SCRIPT = `
  const N = 64, R = 20, c = (N - 1) / 2;
  const data = new Int16Array(N * N * N);
  for (let k = 0, v = 0; k < N; k++) for (let j = 0; j < N; j++) for (let i = 0; i < N; i++, v++) {
    const d = Math.hypot(i - c, j - c, k - c);
    data[v] = (d <= R - 0.5 ? 500 : d >= R + 0.5 ? -1000 : 500 - 1500 * (d - R + 0.5)) + 1024;
  }
  const vol = { si: 0, n: [N, N, N], sp: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], data, slope: 1, icpt: -1024,
    ct: true, oriented: true, stack: null, rgb: null, nLoaded: N, label: 'Sphere', loaded: new Uint8Array(N).fill(1) };
  await Orvel3D.open({ vol, ww: 400, wc: 0, stage: document.getElementById('stage') });
  const st = Orvel3D._view.current();
  if (!st || !st.ready) return { error: document.querySelector('#v3d .v3msg').textContent };
  Object.assign(Orvel3D._view.settings, { iso: -250 });
  const frame = Orvel3D._view.render(false);
  const canvas = document.querySelector('#v3d canvas.v3canvas');
  const gl = canvas.getContext('webgl2');
  const px = new Uint8Array(frame.W * frame.H * 4);
  gl.readPixels(0, 0, frame.W, frame.H, gl.RGBA, gl.UNSIGNED_BYTE, px);
  const lit = (x, y) => px[((frame.H - 1 - y) * frame.W + x) * 4] > 0;
  const span = (count, at) => { let a = -1, b = -1; for (let i = 0; i < count; i++) if (at(i)) { if (a < 0) a = i; b = i; } return (b - a + 1) / 2; };
  const cx = Math.floor(frame.W / 2), cy = Math.floor(frame.H / 2);
  const scale = Math.min(frame.W, frame.H) / (2 * Math.sqrt(3) * N / 2);
  return {
    W: frame.W, H: frame.H, want: R * scale,
    row: span(frame.W, (x) => lit(x, cy)), col: span(frame.H, (y) => lit(cx, y)),
    letters: ['left', 'right', 'top', 'bottom'].map((e) => document.querySelector('#v3d .v3' + e[0]).textContent).join(''),
    button: document.querySelector('#b3d span').textContent,
    wc0: st.wc0,
  };`;

test('the real program ray casts a sphere into a disc of its radius', { timeout: 120000 }, async () => {
  const bus = await startBus();
  const home = tempDir('orvel-home-');
  try {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: SCRIPT });
    await host.stop();
    assert.equal(value.error, undefined, value.error);
    assert.ok(value.W > 100 && value.H > 100, `canvas ${value.W} x ${value.H}`);
    assert.ok(Math.abs(value.row - value.want) <= 1, `horizontal radius ${value.row} vs ${value.want}`);
    assert.ok(Math.abs(value.col - value.want) <= 1, `vertical radius ${value.col} vs ${value.want}`);
    assert.equal(value.letters, 'RLSI');
    assert.equal(value.button, 'Close 3D');
    assert.equal(value.wc0, 0);
  } finally {
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

const REFUSED = `
  const real = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : real.call(this, kind, ...rest); };
  const alerts = [];
  window.alert = (text) => alerts.push(text);
  const vol = { n: [8, 8, 8], sp: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], data: new Int16Array(512), slope: 1, icpt: 0,
    oriented: true, nLoaded: 8, label: 'x' };
  await Orvel3D.open({ vol });
  return { alerts, window: !!document.getElementById('v3d'), open: Orvel3D.isOpen() };`;

test('a web view without WebGL2 is told so and keeps no 3D window', { timeout: 60000 }, async () => {
  const bus = await startBus();
  const home = tempDir('orvel-home-');
  try {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script: REFUSED });
    await host.stop();
    assert.deepEqual(value, { alerts: ['This computer’s browser has no WebGL2, which 3D needs.'], window: false, open: false });
  } finally {
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

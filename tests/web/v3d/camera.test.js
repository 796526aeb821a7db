'use strict';
// The camera: views, letters, turning, zoom limits, the frame matrices and the
// projection of voxels onto the screen.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { lib } = loadPage(['js/v3d.js']).Orvel3D;

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('orientation letters follow the camera', () => {
  assert.deepEqual(lib.edgeLetters(lib.viewRows('A')), { right: 'L', left: 'R', top: 'S', bottom: 'I' });
  assert.deepEqual(lib.edgeLetters(lib.viewRows('S')), { right: 'R', left: 'L', top: 'A', bottom: 'P' });
  // A quarter turn about the screen's up axis, in drags of 10 px.
  let R = lib.viewRows('A');
  const steps = Math.round(Math.PI / 2 / 0.01 / 10);
  for (let i = 0; i < steps; i++) R = lib.turn(R, 10, 0);
  assert.match(lib.edgeLetters(R).right, /^[AP]$/);
  assert.equal(lib.edgeLetters(R).top, 'S');
  const s = Math.SQRT1_2;
  assert.equal(lib.directionLabel([s, -s, 0]), 'LA', 'a 45 degree direction shows two letters');
  assert.equal(lib.directionLabel([0.9, 0.3, 0.3]), 'L');
});

test('turning keeps the rotation orthonormal and zoom stays within 0.2 and 20', () => {
  let R = lib.viewRows('L');
  for (let i = 0; i < 500; i++) R = lib.turn(R, 7, -3);
  for (let a = 0; a < 3; a++) for (let b = 0; b < 3; b++) {
    const d = R[a][0] * R[b][0] + R[a][1] * R[b][1] + R[a][2] * R[b][2];
    assert.ok(near(d, a === b ? 1 : 0, 1e-9));
  }
  assert.equal(lib.dragZoom(1, -1e6), 20);
  assert.equal(lib.dragZoom(1, 1e6), 0.2);
  assert.equal(lib.wheelZoom(1, 1e5, 0), 0.2);
  assert.equal(lib.wheelZoom(1, -1e3, 1), 20);
});

test('camera-to-texture sends the camera origin to the volume centre and the viewer side to anterior', () => {
  const vol = { n: [100, 80, 40], sp: [0.5, 0.5, 2], dir: [[1, 0, 0], [0, 1, 0], [0, 0, -1]] };
  const set = { ...lib.initialSettings(), R: lib.viewRows('A') };
  const g = lib.frameGeometry(vol, set, 400, 200);
  const M = lib.volumeBox(vol).M;
  const I = lib.mul3(M, lib.inverse(M));
  for (let a = 0; a < 3; a++) for (let b = 0; b < 3; b++) assert.ok(near(I[a][b], a === b ? 1 : 0));
  const tex = (c) => [0, 1, 2].map((r) => g.camToTex[r][0] * c[0] + g.camToTex[r][1] * c[1] + g.camToTex[r][2] * c[2] + 0.5);
  assert.deepEqual(tex([0, 0, 0]), [0.5, 0.5, 0.5]);
  // Towards the viewer in view A is anterior: the row axis runs posterior, so its texture coordinate drops.
  assert.ok(tex([0, 0, 10])[1] < 0.5);
  // Up is superior; this volume's slices run inferior, so the slice coordinate drops.
  assert.ok(tex([0, 10, 0])[2] < 0.5);
  assert.ok(near(g.half[0], 2 * g.half[1]), 'a wide picture shows more width');
  assert.ok(near(g.depth, 1.02 * g.radius));
});

test('the projector puts voxels where the ray caster shows them, head at the top even with reversed slices', () => {
  const vol = { n: [64, 64, 32], sp: [1, 1, 2], dir: [[1, 0, 0], [0, 1, 0], [0, 0, -1]] };
  const set = { ...lib.initialSettings(), R: lib.viewRows('A') };
  const W = 300, H = 200;
  const P = lib.projector(vol, vol.n, set, W, H);
  const at = (i, j, k) => [P.b[0] + i * P.d[0][0] + j * P.d[1][0] + k * P.d[2][0], P.b[1] + i * P.d[0][1] + j * P.d[1][1] + k * P.d[2][1]];
  // The middle of the grid (between voxels 31 and 32) is the picture's centre.
  const mid = at(31.5, 31.5, 15.5);
  assert.ok(near(mid[0], W / 2, 1e-9) && near(mid[1], H / 2, 1e-9));
  // Slice 0 is the most superior here: it must be at the top (smaller Y).
  assert.ok(at(0, 0, 0)[1] < at(0, 0, 31)[1]);
  // Patient's left (higher column) on the screen's right.
  assert.ok(at(63, 0, 0)[0] > at(0, 0, 0)[0]);
  // The same point with a camera pan follows the pan.
  const panned = lib.projector(vol, vol.n, { ...set, pan: [10, 0] }, W, H);
  const scale = W / (2 * lib.halfExtent(lib.volumeBox(vol).radius, 1, W, H)[0]);
  assert.ok(near(panned.b[0], P.b[0] - 10 * scale, 1e-9));
});

'use strict';
// The PET add-on's heavy loops on synthetic volumes, median times of
//   (a) automatic finding on a 200 x 200 x 300 PET (every voxel visited once, 40 hot foci)
//   (b) a lesion grown to the 400,000-voxel cap (a large uniform region on a 1 mm grid)
//   (c) fusion of a 1024 x 1024 window (trilinear, every pixel inside the PET and above min)
//   (d) the rotating MIP build (block maxima and 36 projected frames) of the same PET
// each beside the floor measured in the same run: one pass over the same voxels (or pixels)
// summing them. Printed, never asserted.
const { loadPage } = require('../tests/web/lib/page');
const { volume, sphere, fill } = require('../tests/web/pet/phantom');

const P = loadPage(['js/pet.js']).PexaPet;
const ROUNDS = Number(process.env.ROUNDS) || 5;

function median(times) {
  const s = times.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function timeIt(fn, rounds = ROUNDS) {
  fn();
  const times = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

function floorPass(arr) {
  return timeIt(() => {
    let s = 0;
    for (let i = 0; i < arr.length; i++) s += arr[i];
    return s;
  });
}

function report(name, ms, floor) {
  console.log(name.padEnd(46) + ms.toFixed(1).padStart(9) + ' ms   ' + (ms / floor).toFixed(1).padStart(6) + ' x floor (' + floor.toFixed(1) + ' ms)');
}

const big = fill(volume({ n: [200, 200, 300], sp: [4, 4, 4] }), 1);
let seed = 7;
for (let f = 0; f < 40; f++) {
  seed = (seed * 16807) % 2147483647;
  const x = (seed % 600) - 300, y = ((seed >> 8) % 600) - 300, z = ((seed >> 16) % 1000) - 500;
  sphere(big, [x, y, z], 8 + (f % 4) * 4, 4 + (f % 7));
}
const bigFloor = floorPass(big.data);
report('(a) automatic finding, 200x200x300', timeIt(() => P.autoLesions(big, 2.5, { thr: '41', fixed: 2.5 }, [], null)), bigFloor);

const capVol = sphere(fill(volume({ n: [160, 160, 160], sp: [1, 1, 1] }), 0.5), [0, 0, 0], 70, 5);
const grown = P.measureLesion(capVol, [0, 0, 0], { thr: 'fixed', fixed: 2.5 });
if (!grown.lesion || !grown.lesion.capped) throw new Error('the region did not reach the cap');
report('(b) lesion grown to the 400,000-voxel cap', timeIt(() => P.measureLesion(capVol, [0, 0, 0], { thr: 'fixed', fixed: 2.5 })), floorPass(capVol.data.subarray(0, P.VOXEL_CAP)));

const W = 1024;
const bm = { w: W, h: W, buf: new Uint32Array(W * W).fill(0xff404040) };
const fuse = { si: 0, min: 0.5, max: 6, op: 0.55, cmap: 'hot' };
const ext = { umin: -390, vmin: -390, su: 780 / W, sv: 780 / W };
report('(c) fusion of a 1024x1024 window', timeIt(() => P.paintFusion(bm, big, fuse, [0, 0, 0], [1, 0, 0], [0, 1, 0], ext, P.CMAPS.hot.m)), floorPass(bm.buf));

report('(d) rotating MIP build, 36 frames', timeIt(() => {
  const blocks = P.blockMaxima(big);
  const geo = P.mipGeometry(big, blocks);
  for (let a = 0; a < 36; a++) P.projectFrame(blocks, geo, a, 36);
}), bigFloor);

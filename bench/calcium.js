'use strict';
// Calcium scoring cost per click and per frame, median times of
//   (a) a typical plaque (about 1,000 voxels on 0.5 mm voxels) grown and scored from a click
//   (b) the worst click: a solid block that fills the 200,000-voxel cap
//   (c) (b) again with ten earlier calcifications of the series holding 20,000 voxels each
//   (d) the pink tint over a 1024 x 1024 slice bitmap with 5 % calcium
// each beside the physical floor: a plain typed-array pass over the same number of voxels or
// pixels. Printed, never asserted.
const { loadPage } = require('../tests/web/lib/page');

const g = loadPage(['js/core.js', 'js/tools.js', 'js/calcium.js']);
const C = g.PexaCalcium;
const ROUNDS = Number(process.env.ROUNDS) || 15;

function median(times) {
  const s = times.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function timeIt(fn) {
  for (let w = 0; w < 5; w++) fn(); // past the compiler's warm-up
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

function volume(n, sp) {
  const data = new Int16Array(n[0] * n[1] * n[2]).fill(40 + 1024);
  return {
    n, sp, data, slope: 1, icpt: -1024, ct: true, oriented: true, calibrated: true, thick: sp[2], stack: null,
    dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0],
  };
}

function fill(vol, [i0, i1], [j0, j1], [k0, k1], hu) {
  const [nx, ny] = vol.n;
  for (let k = k0; k < k1; k++) for (let j = j0; j < j1; j++) for (let i = i0; i < i1; i++) vol.data[k * nx * ny + j * nx + i] = hu + 1024;
}

// The floor: one pass over count Int16 values with a comparison, as the growth's test is.
function floorPass(count) {
  const a = new Int16Array(count).fill(500);
  return () => {
    let s = 0;
    for (let i = 0; i < count; i++) if (a[i] >= 1154) s++;
    return s;
  };
}

function row(name, ms, floorMs) {
  console.log(name.padEnd(58) + ms.toFixed(3).padStart(9) + ' ms' + ('  x' + (ms / floorMs).toFixed(1)).padStart(10) + ' the floor');
}

const vol = volume([200, 200, 120], [0.5, 0.5, 0.5]);
fill(vol, [20, 30], [20, 30], [20, 30], 600);
const typical = C.findLesion(vol, [12.5, 12.5, 12.5], null).lesion.vox.length;
row(`(a) typical plaque, ${typical} voxels`, timeIt(() => C.findLesion(vol, [12.5, 12.5, 12.5], null)), timeIt(floorPass(typical)));

fill(vol, [40, 160], [40, 160], [10, 110], 800);
const P = [50, 50, 30];
const worst = C.findLesion(vol, P, null).lesion.vox.length;
row(`(b) capped region, ${worst} voxels`, timeIt(() => C.findLesion(vol, P, null)), timeIt(floorPass(worst)));

const earlier = [];
for (let t = 0; t < 10; t++) {
  const vox = new Uint32Array(20000);
  for (let i = 0; i < vox.length; i++) vox[i] = 4000000 + t * 20000 + i;
  earlier.push({ si: 0, vox, cut: '' });
}
row('(c) capped region beside 10 x 20,000 counted voxels', timeIt(() => C.findLesion(vol, P, C.countedVoxels(earlier, 0))), timeIt(floorPass(worst + 200000)));

const W = 1024;
const bm = { w: W, h: W, rgb: null, vals: new Float32Array(W * W), img: { data: new Uint8ClampedArray(W * W * 4) } };
for (let i = 0; i < bm.vals.length; i++) bm.vals[i] = i % 20 === 0 ? 1500 : 1000;
const px = W * W;
row('(d) tint of a 1024 x 1024 bitmap', timeIt(() => C.tint(bm, 1154)), timeIt(floorPass(px)));

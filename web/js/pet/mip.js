// The rotating MIP: the PET reduced to block maxima of at most about 140 per side and
// projected from 36 angles around the patient's long axis. Each frame keeps, per pixel, the
// projected maximum (stored value; -Infinity where nothing projects) and the voxel it came
// from, so a click on a hot spot leads to that voxel.
(function (pet) {
  'use strict';

  const FRAMES = 36;
  const MAX_BLOCKS = 140;

  /** The block-maxima grid of a volume: { f, nb, val, src, count }. */
  function blockMaxima(vol) {
    const n = vol.n;
    const f = n.map((s) => Math.max(1, Math.ceil(s / MAX_BLOCKS)));
    const nb = n.map((s, a) => Math.ceil(s / f[a]));
    const count = nb[0] * nb[1] * nb[2];
    const val = new Float32Array(count).fill(-Infinity);
    const src = new Int32Array(count).fill(-1);
    const data = vol.data;
    const [nx, ny, nz] = n;
    for (let k = 0; k < nz; k++) {
      const bk = ((k / f[2]) | 0) * nb[0] * nb[1];
      for (let j = 0; j < ny; j++) {
        const bj = bk + ((j / f[1]) | 0) * nb[0];
        const row = (k * ny + j) * nx;
        for (let i = 0; i < nx; i++) {
          const b = bj + ((i / f[0]) | 0);
          const v = data[row + i];
          if (v > val[b]) {
            val[b] = v;
            src[b] = row + i;
          }
        }
      }
    }
    return { f, nb, val, src, count };
  }

  /** The picture geometry of the blocks: block x, y (from the volume centre) and z, and sizes. */
  function mipGeometry(vol, blocks) {
    const { f, nb } = blocks;
    const step = [0, 1, 2].map((a) => vol.dir[a].map((c) => c * vol.sp[a] * f[a]));
    const o = vol.origin;
    const c = vol.center || [0, 1, 2].map((k) => o[k] + [0, 1, 2].reduce((s, a) => s + vol.dir[a][k] * vol.sp[a] * (vol.n[a] - 1) / 2, 0));
    let zlo = Infinity, zhi = -Infinity, R = 0;
    for (let q = 0; q < 8; q++) {
      const ix = [(q & 1) ? nb[0] : 0, (q & 2) ? nb[1] : 0, (q & 4) ? nb[2] : 0];
      const p = [0, 1, 2].map((k) => o[k] + ix[0] * step[0][k] + ix[1] * step[1][k] + ix[2] * step[2][k]);
      zlo = Math.min(zlo, p[2]);
      zhi = Math.max(zhi, p[2]);
      R = Math.max(R, Math.hypot(p[0] - c[0], p[1] - c[1]));
    }
    const pw = 1.05 * Math.max(vol.sp[0] * f[0], vol.sp[1] * f[1]);
    const sz = Math.abs(step[2][2]) || pw;
    const ph = 0.999 * Math.max(pw, sz);
    const W = Math.ceil(2 * R / pw) + 2;
    const H = Math.ceil((zhi - zlo) / ph) + 2;
    const bx = new Float32Array(blocks.count), by = new Float32Array(blocks.count), bz = new Float32Array(blocks.count);
    const half = f.map((v) => (v - 1) / 2);
    let b = 0;
    for (let k = 0; k < nb[2]; k++) {
      for (let j = 0; j < nb[1]; j++) {
        for (let i = 0; i < nb[0]; i++, b++) {
          const a0 = i + half[0] / f[0], a1 = j + half[1] / f[1], a2 = k + half[2] / f[2];
          bx[b] = o[0] + a0 * step[0][0] + a1 * step[1][0] + a2 * step[2][0] - c[0];
          by[b] = o[1] + a0 * step[0][1] + a1 * step[1][1] + a2 * step[2][1] - c[1];
          bz[b] = o[2] + a0 * step[0][2] + a1 * step[1][2] + a2 * step[2][2];
        }
      }
    }
    return { W, H, pw, ph, R, zmax: zhi, bx, by, bz };
  }

  /** Frame a of the MIP: { val (Float32Array), src (Int32Array), angle }. */
  function projectFrame(blocks, geo, a, frames) {
    const n = frames || FRAMES;
    const theta = 2 * Math.PI * a / n;
    const cos = Math.cos(theta), sin = Math.sin(theta);
    const { W, H, pw, ph, R, zmax, bx, by, bz } = geo;
    const val = new Float32Array(W * H).fill(-Infinity);
    const src = new Int32Array(W * H).fill(-1);
    const bv = blocks.val, bs = blocks.src;
    for (let b = 0; b < blocks.count; b++) {
      const v = bv[b];
      if (v === -Infinity) continue;
      const col = Math.round((bx[b] * cos - by[b] * sin + R) / pw);
      const row = Math.round((zmax - bz[b]) / ph);
      if (col < 0 || col >= W || row < 0 || row >= H) continue;
      const p = row * W + col;
      if (v > val[p]) {
        val[p] = v;
        src[p] = bs[b];
      }
    }
    return { val, src, angle: theta };
  }

  /**
   * Colours a frame into 32-bit pixels: grey inverted (black hot spots on white) without a map,
   * else the map's colours. low and high are stored values.
   */
  function mipPixels(frame, out, low, high, map) {
    const scale = 255 / Math.max(1e-6, high - low);
    const val = frame.val;
    for (let p = 0; p < val.length; p++) {
      const v = val[p];
      let g = v === -Infinity ? 0 : (v - low) * scale;
      g = g < 0 ? 0 : g > 255 ? 255 : g | 0;
      if (map) out[p] = (0xff000000 | (map[3 * g + 2] << 16) | (map[3 * g + 1] << 8) | map[3 * g]) >>> 0;
      else {
        const q = 255 - g;
        out[p] = (0xff000000 | (q << 16) | (q << 8) | q) >>> 0;
      }
    }
    return out;
  }

  /** The pixel near (col, row) within `reach` with the highest value and a source voxel, or -1. */
  function hottestPixel(frame, W, H, col, row, reach) {
    let best = -1, bestVal = -Infinity;
    for (let r = Math.max(0, row - reach); r <= Math.min(H - 1, row + reach); r++) {
      for (let c = Math.max(0, col - reach); c <= Math.min(W - 1, col + reach); c++) {
        const p = r * W + c;
        if (frame.src[p] >= 0 && frame.val[p] > bestVal) {
          bestVal = frame.val[p];
          best = p;
        }
      }
    }
    return best;
  }

  /** The frame index after a sideways drag of dx px from frame `start` (6 px a frame, back to the right). */
  function dragAngle(start, dx, frames) {
    const n = frames || FRAMES;
    return (((start - Math.round(dx / 6)) % n) + n) % n;
  }

  Object.assign(pet, { MIP_FRAMES: FRAMES, blockMaxima, mipGeometry, projectFrame, mipPixels, hottestPixel, dragAngle });
})(globalThis.PexaPet ??= {});

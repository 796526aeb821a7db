// Fusion of a PET onto another window, and the choice of a case's PET and of its CT.
//
// A fused pixel maps to a PET voxel by the window plane's sample grid: the voxel coordinate of
// pixel (0, 0) once, then one addition per axis per pixel. Only series that carry the same
// frame of reference UID share patient coordinates; series without one are never assumed to.
(function (pet) {
  'use strict';

  const NEW_FUSION = { op: 0.55, suvMin: 0.5, suvMax: 6, cmap: 'hot' };
  const MIN_SLICES = 5;
  const NOT_SAME_FRAME = 'These series do not share a frame of reference, so the PET cannot be laid on this window';
  // Labels of PET series that are not attenuation corrected, or are projections.
  const UNCORRECTED = /NAC|NON.?AC|UNCORR|NOAC|MIP/i;

  /** True when a frame of reference is a real UID from the files (not the study stand-in). */
  function realFrame(frame) {
    return typeof frame === 'string' && frame !== '' && !frame.startsWith('study:');
  }

  /** True when two series (or volumes) lie in one frame of reference from their files. */
  function sameFrame(a, b) {
    return !!a && !!b && realFrame(a.frame) && a.frame === b.frame;
  }

  /** Index of the case's PET series, or -1: body-weight factor, corrected, then most slices. */
  function findPet(series) {
    let best = -1;
    let bestScore = -1;
    (series || []).forEach((s, i) => {
      if (!s || !s.pet || !(s.dims && s.dims[2] >= MIN_SLICES)) return;
      const score = (s.pet.bw != null ? 1e6 : 0) + (UNCORRECTED.test(s.label || '') ? 0 : 1e5) + s.dims[2];
      if (score > bestScore) {
        best = i;
        bestScore = score;
      }
    });
    return best;
  }

  /** Index of the CT that goes with PET series `pi` (or the best CT when pi is -1), or -1. */
  function findCt(series, pi) {
    const p = pi >= 0 && series ? series[pi] : null;
    let best = -1;
    let bestScore = -1;
    (series || []).forEach((s, i) => {
      if (!s || s.modality !== 'CT' || !(s.dims && s.dims[2] >= MIN_SLICES) || s.oriented === false) return;
      let score = Math.min(s.dims[2], 90000);
      if (p && sameFrame(s, p)) score += 1e6;
      if (p && s.study === p.study) score += 1e5;
      if (score > bestScore) {
        best = i;
        bestScore = score;
      }
    });
    return best;
  }

  /** The `Fusion` a new fusion of series si starts with, given its volume. */
  function newFusion(si, vol) {
    const suv = vol.unit === 'SUV';
    const lo = vol.win[1] - vol.win[0] / 2;
    const hi = vol.win[1] + vol.win[0] / 2;
    return {
      si, op: NEW_FUSION.op, cmap: NEW_FUSION.cmap,
      min: suv ? NEW_FUSION.suvMin : lo,
      max: suv ? NEW_FUSION.suvMax : hi,
    };
  }

  /**
   * Lays the PET volume over the coloured bitmap `bm` ({ buf: Uint32Array, w, h }) of a plane
   * with unit vectors U, V whose sample grid starts at P0 + U(umin + su/2) + V(vmin + sv/2).
   * Pixels outside the PET or at or below `fuse.min` keep their image. Returns the number of
   * pixels tinted.
   */
  function paintFusion(bm, vol, fuse, P0, U, V, ext, map) {
    const [nx, ny, nz] = vol.n;
    const data = vol.data;
    const sx = 1, sy = nx, sz = nx * ny;
    const slope = vol.slope, icpt = vol.icpt;
    const lo = fuse.min;
    const range = Math.max(1e-6, fuse.max - fuse.min);
    const op = fuse.op;
    const o = vol.origin;
    const d0 = vol.dir[0], d1 = vol.dir[1], d2 = vol.dir[2];
    const px = P0[0] + U[0] * (ext.umin + ext.su / 2) + V[0] * (ext.vmin + ext.sv / 2) - o[0];
    const py = P0[1] + U[1] * (ext.umin + ext.su / 2) + V[1] * (ext.vmin + ext.sv / 2) - o[1];
    const pz = P0[2] + U[2] * (ext.umin + ext.su / 2) + V[2] * (ext.vmin + ext.sv / 2) - o[2];
    const sp = vol.sp;
    // Voxel coordinate of pixel (0, 0) and its steps per column and per row.
    const a0 = (px * d0[0] + py * d0[1] + pz * d0[2]) / sp[0];
    const b0 = (px * d1[0] + py * d1[1] + pz * d1[2]) / sp[1];
    const c0 = (px * d2[0] + py * d2[1] + pz * d2[2]) / sp[2];
    const aU = (U[0] * d0[0] + U[1] * d0[1] + U[2] * d0[2]) * ext.su / sp[0];
    const bU = (U[0] * d1[0] + U[1] * d1[1] + U[2] * d1[2]) * ext.su / sp[1];
    const cU = (U[0] * d2[0] + U[1] * d2[1] + U[2] * d2[2]) * ext.su / sp[2];
    const aV = (V[0] * d0[0] + V[1] * d0[1] + V[2] * d0[2]) * ext.sv / sp[0];
    const bV = (V[0] * d1[0] + V[1] * d1[1] + V[2] * d1[2]) * ext.sv / sp[1];
    const cV = (V[0] * d2[0] + V[1] * d2[1] + V[2] * d2[2]) * ext.sv / sp[2];
    const buf = bm.buf;
    const w = bm.w, h = bm.h;
    const xmax = nx - 0.5, ymax = ny - 0.5, zmax = nz - 0.5;
    let tinted = 0;
    for (let r = 0; r < h; r++) {
      let a = a0 + aV * r, b = b0 + bV * r, c = c0 + cV * r;
      let p = r * w;
      for (let q = 0; q < w; q++, p++, a += aU, b += bU, c += cU) {
        if (a < -0.5 || b < -0.5 || c < -0.5 || a > xmax || b > ymax || c > zmax) continue;
        const fa = a < 0 ? 0 : a > nx - 1 ? nx - 1 : a;
        const fb = b < 0 ? 0 : b > ny - 1 ? ny - 1 : b;
        const fc = c < 0 ? 0 : c > nz - 1 ? nz - 1 : c;
        const i0 = fa | 0, j0 = fb | 0, k0 = fc | 0;
        const tx = fa - i0, ty = fb - j0, tz = fc - k0;
        const ox = i0 < nx - 1 ? sx : 0, oy = j0 < ny - 1 ? sy : 0, oz = k0 < nz - 1 ? sz : 0;
        const base = i0 + j0 * sy + k0 * sz;
        const v00 = data[base] + (data[base + ox] - data[base]) * tx;
        const v10 = data[base + oy] + (data[base + oy + ox] - data[base + oy]) * tx;
        const v01 = data[base + oz] + (data[base + oz + ox] - data[base + oz]) * tx;
        const v11 = data[base + oz + oy] + (data[base + oz + oy + ox] - data[base + oz + oy]) * tx;
        const v0 = v00 + (v10 - v00) * ty;
        const v1 = v01 + (v11 - v01) * ty;
        const value = (v0 + (v1 - v0) * tz) * slope + icpt;
        let t = (value - lo) / range;
        if (t <= 0) continue;
        if (t > 1) t = 1;
        const alpha = t < 0.25 ? op * 4 * t : op;
        const m = 3 * Math.floor(t * 255);
        const pix = buf[p];
        const keep = 1 - alpha;
        const red = ((pix & 0xff) * keep + map[m] * alpha) | 0;
        const green = (((pix >>> 8) & 0xff) * keep + map[m + 1] * alpha) | 0;
        const blue = (((pix >>> 16) & 0xff) * keep + map[m + 2] * alpha) | 0;
        buf[p] = (0xff000000 | (blue << 16) | (green << 8) | red) >>> 0;
        tinted++;
      }
    }
    return tinted;
  }

  Object.assign(pet, { NEW_FUSION, NOT_SAME_FRAME, realFrame, sameFrame, findPet, findCt, newFusion, paintFusion });
})(globalThis.PexaPet ??= {});

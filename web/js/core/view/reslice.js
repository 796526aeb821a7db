// The reslicer: fills a window's slice bitmap with the stored values of its current slice,
// or of the MIP, MinIP or average slab around it. A plane along the volume's axes is walked
// with integer strides and shows the exact stored values; any other plane is sampled
// trilinearly (colour volumes: nearest voxel), NaN where a pixel lies outside the volume.
(function (core) {
  'use strict';

  const MIP = 1;
  const MINIP = 2;
  const AVG = 3;
  const SLAB_MODES = { mip: MIP, minip: MINIP, avg: AVG };

  // Scratch arrays reused from frame to frame (one page thread, one reslice at a time).
  let rowScratch = new Float32Array(1024);
  let rgbRowScratch = new Uint8Array(3 * 1024);
  let wholeScratch = new Int16Array(0);

  function rowBuffer(w) {
    if (rowScratch.length < w) rowScratch = new Float32Array(w);
    return rowScratch;
  }

  function rgbRowBuffer(w) {
    if (rgbRowScratch.length < 3 * w) rgbRowScratch = new Uint8Array(3 * w);
    return rgbRowScratch;
  }

  function wholeBuffer(n) {
    if (wholeScratch.length < n) wholeScratch = new Int16Array(n);
    return wholeScratch;
  }

  /** The slab mode number of a window (0 for none): never on colour volumes. */
  function slabModeOf(vp) {
    const slab = vp.slab;
    if (!slab || (vp.vol && vp.vol.rgb)) return 0;
    return SLAB_MODES[slab.mode] || 0;
  }

  /** The slices [lo, hi] a window's slab covers around slice C0 (lo = hi = C0 without a slab). */
  function slabRange(vp, C0) {
    const mode = slabModeOf(vp);
    if (!mode) return [C0, C0];
    const ext = vp.ext;
    const half = Math.max(0, Math.round(vp.slab.mm / 2 / ext.step)) || 0;
    return [Math.max(0, C0 - half), Math.min(ext.count - 1, C0 + half)];
  }

  // ---- The axis walk: integer strides, exact stored values. ----

  // First element and steps of the walk's slice k (`step` is along screen x, `rowStep` down).
  function walkPlane(vol, walk, k) {
    const n = vol.n, st = vol.stride;
    const slice = walk.sc > 0 ? k : n[walk.c] - 1 - k;
    let first = slice * st[walk.c];
    if (walk.sa < 0) first += (n[walk.a] - 1) * st[walk.a];
    if (walk.sb < 0) first += (n[walk.b] - 1) * st[walk.b];
    return { first, step: walk.sa * st[walk.a], rowStep: walk.sb * st[walk.b] };
  }

  function copyPlane(data, at, out, w, h) {
    const { first, step, rowStep } = at;
    if (step === 1) {
      for (let j = 0, p = first, o = 0; j < h; j++, p += rowStep, o += w) out.set(data.subarray(p, p + w), o);
      return;
    }
    for (let j = 0, o = 0; j < h; j++) {
      let p = first + j * rowStep;
      for (const end = o + w; o < end; o++, p += step) out[o] = data[p];
    }
  }

  // One row of a slab fold: out[o..o+w) against the voxels from p on, `step` apart.
  function maxRow(data, p, step, out, o, w) {
    for (const end = o + w; o < end; o++, p += step) {
      const v = data[p];
      if (v > out[o]) out[o] = v;
    }
  }

  function minRow(data, p, step, out, o, w) {
    for (const end = o + w; o < end; o++, p += step) {
      const v = data[p];
      if (v < out[o]) out[o] = v;
    }
  }

  function addRow(data, p, step, out, o, w) {
    for (const end = o + w; o < end; o++, p += step) out[o] += data[p];
  }

  // Folds slices lo + 1..hi into `out`, one slice after the other.
  function foldWalk(vol, walk, lo, hi, out, w, h, fold) {
    const data = vol.data;
    for (let k = lo + 1; k <= hi; k++) {
      const { first, step, rowStep } = walkPlane(vol, walk, k);
      for (let j = 0, o = 0, p = first; j < h; j++, o += w, p += rowStep) fold(data, p, step, out, o, w);
    }
  }

  function copyRgbPlane(rgb, at, out, w, h) {
    const { first, step, rowStep } = at;
    for (let j = 0, o = 0; j < h; j++) {
      let p = first + j * rowStep;
      for (const end = o + 3 * w; o < end; o += 3, p += step) {
        const s = 3 * p;
        out[o] = rgb[s]; out[o + 1] = rgb[s + 1]; out[o + 2] = rgb[s + 2];
      }
    }
  }

  function resliceWalk(vp, lo, hi, mode) {
    const vol = vp.vol, bm = vp.bm, walk = vp.plane.fast;
    const w = bm.w, h = bm.h, pixels = w * h;
    // Whole stored values of a grey slice may stay 16-bit in the colouring kernel, coloured from
    // there; their floats are made only when something reads them.
    const deferrable = !bm.rgb && !bm.valsShared;
    bm.whole = true;
    if (mode === MIP || mode === MINIP) {
      // Whole stored values compared in a 16-bit scratch: half the memory traffic of floats.
      const acc = wholeBuffer(pixels);
      copyPlane(vol.data, walkPlane(vol, walk, lo), acc, w, h);
      foldWalk(vol, walk, lo, hi, acc, w, h, mode === MIP ? maxRow : minRow);
      if (!deferrable || !core.storeByKernel(acc, 0, 1, w, w, h, bm)) bm.writeVals().set(acc.subarray(0, pixels));
      return;
    }
    const at = walkPlane(vol, walk, lo);
    const single = mode !== AVG || hi === lo;
    // A finished volume's slice may be coloured where it lies, until the volume is let go.
    const until = vol.done ? vol.ctl.signal : null;
    if (single && deferrable && core.storeByKernel(vol.data, at.first, at.step, at.rowStep, w, h, bm, until)) return;
    const vals = bm.writeVals();
    // The kernel keeps the values it made for the colouring that follows, unless they are averaged on.
    const kept = single ? bm.valsToken : 0;
    if (at.step !== 1 || !core.valuesByKernel(vol.data, at.first, at.rowStep, vals, w, h, kept)) copyPlane(vol.data, at, vals, w, h);
    if (bm.rgb) copyRgbPlane(vol.rgb, walkPlane(vol, walk, lo), bm.rgb, w, h);
    if (single) return;
    foldWalk(vol, walk, lo, hi, vals, w, h, addRow);
    const inverse = 1 / (hi - lo + 1);
    for (let i = 0; i < pixels; i++) vals[i] *= inverse;
    bm.whole = false;
  }

  // ---- Off-axis planes: each pixel sampled in voxel coordinates. ----

  // Voxel position of the first pixel's centre on the shown slice, and the voxel steps of
  // one pixel right (du), one row down (dv) and one slab slice (dn).
  function samplingGrid(vp) {
    const vol = vp.vol, ext = vp.ext, plane = vp.plane;
    const depth = core.sliceDepth(vp);
    const u0 = ext.umin + ext.su / 2, v0 = ext.vmin + ext.sv / 2;
    const c = vol.center, U = plane.U, V = plane.V, N = plane.N;
    const P = [0, 1, 2].map((q) => c[q] + N[q] * depth + U[q] * u0 + V[q] * v0);
    const at = core.mm2vox(vol, P);
    const axis = (W, size) => [0, 1, 2].map((k) => (W[0] * vol.dir[k][0] + W[1] * vol.dir[k][1] + W[2] * vol.dir[k][2]) * size / vol.sp[k]);
    return { at, du: axis(U, ext.su), dv: axis(V, ext.sv), dn: axis(N, ext.step) };
  }

  // A sampled slab is built one bitmap line (row or column) at a time: on each slab slice the
  // line's pixels lie on a straight line through the volume, so its stretch inside the volume
  // is worked out once, and the pixels clear of the border half-voxel are sampled by a loop
  // with no bounds checks or clamps.
  //
  // How the result relates to sampling every slab slice on its own (trilinear, border clamp,
  // NaN outside, then NaN-skipping max / min / mean, as scipy's map_coordinates of order 1
  // with numpy's nanmax / nanmin / nanmean do):
  // - The points are the same: pixel (i, j) of slab slice s at at + i*du + j*dv + s*dn voxels,
  //   summed as (at + j*dv + s*dn) + i*du along rows or (at + i*du + s*dn) + j*dv along
  //   columns, so only double rounding (about 1e-13 voxel) moves them; a step component that
  //   moves less than ALIGNED_DRIFT over a whole line is taken as zero.
  // - Inside or outside is the same [-0.5, n - 0.5] test on each sample; only a sample within
  //   that rounding of a face of the volume can fall on the other side.
  // - The value is the same trilinear interpolation. Across the voxel axes it is the same
  //   arithmetic; along one (foldAlongAxis) the seven linear steps come in another order,
  //   which again moves it by double rounding only.
  // - MIP and MinIP keep the largest or smallest double, the average sums doubles and
  //   divides by the number of samples inside; the bitmap stores the result as a 32-bit
  //   float. A pixel no sample reached is NaN.

  // The span [spanFirst, spanLast] of pixel indices, narrowed by clipSpan (an empty span has
  // spanFirst > spanLast). Module state rather than a returned pair: no allocation per line.
  let spanFirst = 0;
  let spanLast = -1;

  // Narrows the span to the pixels i whose coordinate c + i*d lies in [min, max] (or
  // [min, max) when `open`). The coordinate is monotonic in i, so the answer is one interval;
  // it is solved for, then settled by testing its ends with the sampling loop's own expression.
  function clipSpan(c, d, min, max, open) {
    let first = spanFirst, last = spanLast;
    if (first > last) return;
    if (d === 0) {
      if (!(c >= min && (open ? c < max : c <= max))) spanLast = first - 1;
      return;
    }
    const t0 = (min - c) / d, t1 = (max - c) / d;
    const from = d > 0 ? t0 : t1, to = d > 0 ? t1 : t0;
    if (from - 1 > first) first = Math.ceil(from) - 1;
    if (to + 1 < last) last = Math.floor(to) + 1;
    for (; first <= last; first++) {
      const x = c + first * d;
      if (x >= min && (open ? x < max : x <= max)) break;
    }
    for (; last >= first; last--) {
      const x = c + last * d;
      if (x >= min && (open ? x < max : x <= max)) break;
    }
    spanFirst = first;
    spanLast = last;
  }

  // Sets the span to the pixels of a line (x0 + i*dx, ...) that lie inside the volume
  // ([-0.5, n - 0.5] on each axis) or, with `inner`, where all eight trilinear neighbours exist
  // without clamping ([0, n - 1) on each axis).
  function lineSpan(n, x0, y0, z0, dx, dy, dz, w, inner) {
    spanFirst = 0;
    spanLast = w - 1;
    const lowest = inner ? 0 : -0.5;
    const over = inner ? 1 : 0.5;
    clipSpan(x0, dx, lowest, n[0] - over, inner);
    clipSpan(y0, dy, lowest, n[1] - over, inner);
    clipSpan(z0, dz, lowest, n[2] - over, inner);
  }

  // One trilinear sample in the border half-voxel: the position is clamped to [0, n - 1] and a
  // neighbour beyond the last index of an axis is the voxel on that index.
  function sampleClamped(vol, x, y, z) {
    const data = vol.data;
    const lastX = vol.n[0] - 1, lastY = vol.n[1] - 1, lastZ = vol.n[2] - 1;
    const sy = vol.stride[1], sz = vol.stride[2];
    if (x < 0) x = 0; else if (x > lastX) x = lastX;
    if (y < 0) y = 0; else if (y > lastY) y = lastY;
    if (z < 0) z = 0; else if (z > lastZ) z = lastZ;
    const ix = x | 0, iy = y | 0, iz = z | 0;
    const fx = x - ix, fy = y - iy, fz = z - iz;
    const ox = ix < lastX ? 1 : 0;
    const oy = iy < lastY ? sy : 0;
    const oz = iz < lastZ ? sz : 0;
    const p = ix + iy * sy + iz * sz;
    const a = data[p], b = data[p + ox], c = data[p + oy], d = data[p + oy + ox];
    const e = data[p + oz], f = data[p + oz + ox], g = data[p + oz + oy], k = data[p + oz + oy + ox];
    const ab = a + (b - a) * fx, cd = c + (d - c) * fx;
    const ef = e + (f - e) * fx, gk = g + (k - g) * fx;
    const near = ab + (cd - ab) * fy, far = ef + (gk - ef) * fy;
    return near + (far - near) * fz;
  }

  // Folds the samples of pixels first..last of one line into the row accumulator `acc`
  // (and the row's counts from `cntAt` on, for the average), all of them inside the volume.
  function foldBorder(vol, x0, y0, z0, dx, dy, dz, first, last, acc, cnt, mode) {
    for (let i = first; i <= last; i++) {
      const v = sampleClamped(vol, x0 + i * dx, y0 + i * dy, z0 + i * dz);
      if (mode === MINIP) { if (v < acc[i]) acc[i] = v; }
      else if (mode === AVG) { acc[i] += v; cnt[i]++; }
      else if (v > acc[i]) acc[i] = v;
    }
  }

  // The same for pixels whose eight neighbours all exist: no clamps, no bounds tests.
  function foldCore(vol, x0, y0, z0, dx, dy, dz, first, last, acc, cnt, mode) {
    const data = vol.data;
    const sy = vol.stride[1], sz = vol.stride[2];
    const syx = sy + 1, szx = sz + 1, szy = sz + sy, szyx = sz + sy + 1;
    for (let i = first; i <= last; i++) {
      const x = x0 + i * dx, y = y0 + i * dy, z = z0 + i * dz;
      const ix = x | 0, iy = y | 0, iz = z | 0;
      const fx = x - ix, fy = y - iy, fz = z - iz;
      const p = ix + iy * sy + iz * sz;
      const a = data[p], b = data[p + 1], c = data[p + sy], d = data[p + syx];
      const e = data[p + sz], f = data[p + szx], g = data[p + szy], k = data[p + szyx];
      const ab = a + (b - a) * fx, cd = c + (d - c) * fx;
      const ef = e + (f - e) * fx, gk = g + (k - g) * fx;
      const near = ab + (cd - ab) * fy, far = ef + (gk - ef) * fy;
      const v = near + (far - near) * fz;
      if (mode === MINIP) { if (v < acc[i]) acc[i] = v; }
      else if (mode === AVG) { acc[i] += v; cnt[i]++; }
      else if (v > acc[i]) acc[i] = v;
    }
  }

  // A line along voxel axis `axis` (the other two coordinates fixed): the two fixed axes'
  // bilinear value is worked out once per voxel the line passes, into `column`, and each
  // sample is then one interpolation between two neighbouring entries. Same point, same
  // trilinear value; only the order of the seven linear steps differs (last along the line
  // instead of first), which moves results by double rounding only.
  function foldAlongAxis(vol, axis, x0, y0, z0, step, first, last, acc, cnt, mode) {
    const data = vol.data, st = vol.stride;
    const at = axis === 0 ? x0 : axis === 1 ? y0 : z0;
    // The fixed axes, in volume order: r (the nearer lerp) and q.
    const r = axis === 0 ? 1 : 0, q = axis === 2 ? 1 : 2;
    const pr = r === 0 ? x0 : y0, pq = q === 1 ? y0 : z0;
    const ir = pr | 0, iq = pq | 0;
    const fr = pr - ir, fq = pq - iq;
    const sr = st[r], sq = st[q], sa = st[axis];
    const base = ir * sr + iq * sq;
    if (step === 1 || step === -1) {
      foldAlongUnitSteps(data, base, sr, sq, fr, fq, sa, at, step, first, last, acc, cnt, mode);
      return;
    }
    const a0 = at + first * step, a1 = at + last * step;
    const cFirst = (a0 < a1 ? a0 : a1) | 0;
    const cLast = ((a0 < a1 ? a1 : a0) | 0) + 1;
    const column = columnBuffer(vol.n[axis]);
    for (let c = cFirst, p = base + cFirst * sa; c <= cLast; c++, p += sa) {
      const a = data[p], b = data[p + sr], e = data[p + sq], f = data[p + sq + sr];
      const near = a + (b - a) * fr, far = e + (f - e) * fr;
      column[c] = near + (far - near) * fq;
    }
    for (let i = first; i <= last; i++) {
      const x = at + i * step;
      const ix = x | 0;
      const lower = column[ix];
      const v = lower + (column[ix + 1] - lower) * (x - ix);
      if (mode === MINIP) { if (v < acc[i]) acc[i] = v; }
      else if (mode === AVG) { acc[i] += v; cnt[i]++; }
      else if (v > acc[i]) acc[i] = v;
    }
  }

  // foldAlongAxis for a line that moves one voxel a pixel (pixel size equal to the spacing
  // along the axis): every sample sits at the same fraction between two voxels, so each
  // voxel's bilinear value is made once, in the loop, and shared by the two pixels beside it.
  function foldAlongUnitSteps(data, base, sr, sq, fr, fq, sa, at, step, first, last, acc, cnt, mode) {
    const x = at + first * step;
    const ix = x | 0;
    const f = x - ix;
    // Walking up, the voxel just made is the upper one; walking down, the lower one.
    const next = step * sa;
    let p = base + (step > 0 ? ix : ix + 1) * sa;
    let a = data[p], b = data[p + sr], e = data[p + sq], g = data[p + sq + sr];
    let near = a + (b - a) * fr, far = e + (g - e) * fr;
    let held = near + (far - near) * fq;
    for (let i = first; i <= last; i++) {
      p += next;
      a = data[p]; b = data[p + sr]; e = data[p + sq]; g = data[p + sq + sr];
      near = a + (b - a) * fr; far = e + (g - e) * fr;
      const made = near + (far - near) * fq;
      const v = step > 0 ? held + (made - held) * f : made + (held - made) * f;
      held = made;
      if (mode === MINIP) { if (v < acc[i]) acc[i] = v; }
      else if (mode === AVG) { acc[i] += v; cnt[i]++; }
      else if (v > acc[i]) acc[i] = v;
    }
  }

  // Samples one line of pixels (one bitmap row or column on one slab slice) and folds it into
  // `acc`. `axis` is the voxel axis the line runs along, or -1 when it runs across them.
  function foldLine(vol, x0, y0, z0, dx, dy, dz, w, acc, cnt, mode, axis) {
    const n = vol.n;
    lineSpan(n, x0, y0, z0, dx, dy, dz, w, false);
    const first = spanFirst, last = spanLast;
    if (first > last) return;
    lineSpan(n, x0, y0, z0, dx, dy, dz, w, true);
    const coreFirst = spanFirst, coreLast = spanLast;
    if (coreFirst > coreLast) {
      foldBorder(vol, x0, y0, z0, dx, dy, dz, first, last, acc, cnt, mode);
      return;
    }
    // The core lies inside the whole stretch, so what is left is a band at either end.
    foldBorder(vol, x0, y0, z0, dx, dy, dz, first, coreFirst - 1, acc, cnt, mode);
    if (axis >= 0) foldAlongAxis(vol, axis, x0, y0, z0, axis === 0 ? dx : axis === 1 ? dy : dz, coreFirst, coreLast, acc, cnt, mode);
    else foldCore(vol, x0, y0, z0, dx, dy, dz, coreFirst, coreLast, acc, cnt, mode);
    foldBorder(vol, x0, y0, z0, dx, dy, dz, coreLast + 1, last, acc, cnt, mode);
  }

  let accScratch = new Float64Array(1024);
  let lineCountScratch = new Uint16Array(1024);
  let columnScratch = new Float64Array(1024);

  function accBuffer(w) {
    if (accScratch.length < w) accScratch = new Float64Array(w);
    return accScratch;
  }

  function lineCountBuffer(w) {
    if (lineCountScratch.length < w) lineCountScratch = new Uint16Array(w);
    return lineCountScratch;
  }

  function columnBuffer(n) {
    if (columnScratch.length < n + 1) columnScratch = new Float64Array(n + 1);
    return columnScratch;
  }

  // Nearest-voxel samples of one row of a colour volume: the value and its three bytes.
  function sampleRowNearest(vol, x0, y0, z0, dx, dy, dz, row, rgbRow, w) {
    const data = vol.data, rgb = vol.rgb;
    const nx = vol.n[0], ny = vol.n[1], nz = vol.n[2];
    const edgeX = nx - 0.5, edgeY = ny - 0.5, edgeZ = nz - 0.5;
    const sy = vol.stride[1], sz = vol.stride[2];
    for (let i = 0, o = 0; i < w; i++, o += 3) {
      const x = x0 + i * dx, y = y0 + i * dy, z = z0 + i * dz;
      if (!(x >= -0.5 && x <= edgeX && y >= -0.5 && y <= edgeY && z >= -0.5 && z <= edgeZ)) {
        row[i] = NaN;
        continue;
      }
      const ix = x <= 0 ? 0 : x >= nx - 1 ? nx - 1 : Math.round(x);
      const iy = y <= 0 ? 0 : y >= ny - 1 ? ny - 1 : Math.round(y);
      const iz = z <= 0 ? 0 : z >= nz - 1 ? nz - 1 : Math.round(z);
      const p = ix + iy * sy + iz * sz;
      row[i] = data[p];
      rgbRow[o] = rgb[3 * p]; rgbRow[o + 1] = rgb[3 * p + 1]; rgbRow[o + 2] = rgb[3 * p + 2];
    }
  }

  function resliceNearest(vp) {
    const vol = vp.vol, bm = vp.bm;
    const w = bm.w, h = bm.h;
    const { at, du, dv } = samplingGrid(vp);
    const row = rowBuffer(w);
    const rgbRow = rgbRowBuffer(w);
    const vals = bm.writeVals();
    for (let j = 0, o = 0; j < h; j++, o += w) {
      sampleRowNearest(vol, at[0] + j * dv[0], at[1] + j * dv[1], at[2] + j * dv[2], du[0], du[1], du[2], row, rgbRow, w);
      vals.set(row.subarray(0, w), o);
      bm.rgb.set(rgbRow.subarray(0, 3 * w), 3 * o);
    }
    bm.whole = false;
  }

  // Moves shorter than this (in voxels) over a whole line count as none, so that a line that
  // runs along a voxel axis up to rounding is sampled as one: its samples then sit at most
  // this far from their exact points, which moves a value by at most 1e-9 of the largest
  // step between neighbouring voxels (under 7e-5 of a stored unit, about the bitmap's 32-bit
  // rounding of a value near 1000).
  const ALIGNED_DRIFT = 1e-9;

  // The voxel axis a step runs along (its other components snapped to 0 when they move less
  // than ALIGNED_DRIFT over `length` steps), or -1.
  function snapToAxis(step, length) {
    let axis = -1;
    for (let k = 0; k < 3; k++) {
      if (Math.abs(step[k]) * length < ALIGNED_DRIFT) step[k] = 0;
      else axis = axis === -1 ? k : -2;
    }
    return axis < 0 ? -1 : axis;
  }

  // A slab (or a single slice, folded as a one-slice MIP) on an off-axis plane. The bitmap is
  // walked in lines (rows, or columns when only the columns run along a voxel axis); each
  // line gathers all its slab slices in an accumulator before the next line starts, so the
  // voxels under it stay in cache from one slab slice to the next. A pixel no sample reached
  // keeps the accumulator's start (or a zero count) and becomes NaN.
  function resliceSampled(vp, lo, hi, mode, C0) {
    if (vp.bm.rgb) { resliceNearest(vp); return; }
    const vol = vp.vol, bm = vp.bm;
    const w = bm.w, h = bm.h;
    const vals = bm.writeVals();
    const { at, du, dv, dn } = samplingGrid(vp);
    const alongRow = snapToAxis(du, w);
    const alongColumn = alongRow < 0 ? snapToAxis(dv, h) : -1;
    const byRows = alongRow >= 0 || alongColumn < 0;
    const length = byRows ? w : h, lines = byRows ? h : w;
    const along = byRows ? du : dv, across = byRows ? dv : du;
    const pixelStep = byRows ? 1 : w, lineStep = byRows ? w : 1;
    const axis = byRows ? alongRow : alongColumn;
    const fold = mode || MIP;
    const start = fold === MIP ? -Infinity : fold === MINIP ? Infinity : 0;
    const acc = accBuffer(length);
    const cnt = lineCountBuffer(length);
    let counts = null;
    if (fold === AVG) {
      if (!bm.cnt || bm.cnt.length !== w * h) bm.cnt = new Uint16Array(w * h);
      counts = bm.cnt;
    }
    const dx = along[0], dy = along[1], dz = along[2];
    const sFirst = lo - C0, sLast = hi - C0;
    for (let m = 0; m < lines; m++) {
      acc.fill(start, 0, length);
      if (counts) cnt.fill(0, 0, length);
      for (let s = sFirst; s <= sLast; s++) {
        const x0 = at[0] + m * across[0] + s * dn[0];
        const y0 = at[1] + m * across[1] + s * dn[1];
        const z0 = at[2] + m * across[2] + s * dn[2];
        foldLine(vol, x0, y0, z0, dx, dy, dz, length, acc, cnt, fold, axis);
      }
      const o = m * lineStep;
      if (counts) {
        for (let t = 0, p = o; t < length; t++, p += pixelStep) {
          counts[p] = cnt[t];
          vals[p] = cnt[t] ? acc[t] / cnt[t] : NaN;
        }
      } else {
        for (let t = 0, p = o; t < length; t++, p += pixelStep) vals[p] = acc[t] === start ? NaN : acc[t];
      }
    }
    bm.whole = false;
  }

  /** Fills the window's bitmap (`vals`, and `rgb` for colour volumes) for its current slice and slab. */
  function reslice(vp) {
    const C0 = core.sliceIdx(vp);
    const mode = slabModeOf(vp);
    const [lo, hi] = slabRange(vp, C0);
    if (vp.plane.fast) { resliceWalk(vp, lo, hi, mode); return; }
    // A thick slab on an off-axis plane goes to the graphics processor when it can take it.
    if (hi > lo && core.thickSlab) core.thickSlab(vp, samplingGrid(vp), lo, hi, vp.slab.mode, C0, () => resliceSampled(vp, lo, hi, mode, C0));
    else resliceSampled(vp, lo, hi, mode, C0);
  }

  /** Fills the bitmap of a window's draft (slab-draft.js) by sampling, whatever its plane. */
  function resliceSampledOnly(vp) {
    const C0 = core.sliceIdx(vp);
    const [lo, hi] = slabRange(vp, C0);
    resliceSampled(vp, lo, hi, slabModeOf(vp), C0);
  }

  Object.assign(core, { reslice, resliceSampledOnly, slabRange, slabModeOf, samplingGrid });
})(globalThis.PexaCore ??= {});

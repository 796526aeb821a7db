// Measures on a PET volume: reference spheres, a lesion grown from a click, and automatic
// finding of every focus above a threshold. Volumes hold stored values (real = stored x slope
// + intercept); every loop compares stored values and converts only the results.
(function (pet) {
  'use strict';

  const SEARCH_MM = 15;         // the hottest voxel is looked for within this of the click
  const GROW_MM = 75;           // a region grows at most this far from its maximum, per axis
  const VOXEL_CAP = 400000;
  const PEAK_MM = 6.2;          // radius of a 1 ml sphere
  const PEAK_CANDIDATES = 40;
  const AUTO_MIN_ML = 0.3;
  const AUTO_MAX_ML = 300;      // bigger components are organs: brain, bladder, heart
  const AUTO_KEEP = 30;
  const AUTO_SAME_MM = 5;

  // Why a click made no lesion; the sentences the user sees.
  const FAULTS = {
    none: 'No uptake above the threshold here',
    box: 'Not a lesion: the region fills its whole search box — raise the threshold or click on a focus',
  };

  const real = (vol, s) => s * vol.slope + vol.icpt;
  const stored = (vol, v) => (v - vol.icpt) / vol.slope;

  function toVoxel(vol, P) {
    const o = vol.origin, d = vol.dir;
    const x = P[0] - o[0], y = P[1] - o[1], z = P[2] - o[2];
    return [0, 1, 2].map((k) => (x * d[k][0] + y * d[k][1] + z * d[k][2]) / vol.sp[k]);
  }

  function toPoint(vol, i, j, k) {
    const o = vol.origin, d = vol.dir, sp = vol.sp;
    const a = i * sp[0], b = j * sp[1], c = k * sp[2];
    return [0, 1, 2].map((n) => o[n] + a * d[0][n] + b * d[1][n] + c * d[2][n]);
  }

  /** Statistics of the real values within radius mm of P: { n, mean, sd, max }. */
  function sphere(vol, P, radius) {
    const c = toVoxel(vol, P);
    return sphereAt(vol, c, radius);
  }

  function sphereAt(vol, c, radius) {
    const [nx, ny, nz] = vol.n;
    const sp = vol.sp;
    const lo = [], hi = [];
    for (let a = 0; a < 3; a++) {
      const r = Math.ceil(radius / sp[a]);
      const m = Math.round(c[a]);
      lo.push(Math.max(0, m - r));
      hi.push(Math.min(vol.n[a] - 1, m + r));
    }
    const data = vol.data;
    const r2 = radius * radius;
    let n = 0, sum = 0, sum2 = 0, top = -Infinity;
    for (let k = lo[2]; k <= hi[2]; k++) {
      const dz = (k - c[2]) * sp[2];
      for (let j = lo[1]; j <= hi[1]; j++) {
        const dy = (j - c[1]) * sp[1];
        const dyz = dy * dy + dz * dz;
        if (dyz > r2) continue;
        const row = (k * ny + j) * nx;
        for (let i = lo[0]; i <= hi[0]; i++) {
          const dx = (i - c[0]) * sp[0];
          if (dx * dx + dyz > r2) continue;
          const v = data[row + i] * vol.slope + vol.icpt;
          n++;
          sum += v;
          sum2 += v * v;
          if (v > top) top = v;
        }
      }
    }
    void nz;
    const mean = n ? sum / n : 0;
    const sd = n ? Math.sqrt(Math.max(0, sum2 / n - mean * mean)) : 0;
    return { n, mean, sd, max: top };
  }

  // The hottest voxel within SEARCH_MM of the rounded click, first in storage order on a tie.
  function hottestNear(vol, c) {
    const [nx, ny, nz] = vol.n;
    const sp = vol.sp;
    const m = c.map(Math.round);
    const r = sp.map((s) => Math.ceil(SEARCH_MM / s));
    let best = -1, bestVal = -Infinity;
    for (let k = Math.max(0, m[2] - r[2]); k <= Math.min(nz - 1, m[2] + r[2]); k++) {
      const dz = (k - m[2]) * sp[2];
      for (let j = Math.max(0, m[1] - r[1]); j <= Math.min(ny - 1, m[1] + r[1]); j++) {
        const dy = (j - m[1]) * sp[1];
        for (let i = Math.max(0, m[0] - r[0]); i <= Math.min(nx - 1, m[0] + r[0]); i++) {
          const dx = (i - m[0]) * sp[0];
          if (dx * dx + dy * dy + dz * dz > SEARCH_MM * SEARCH_MM) continue;
          const idx = (k * ny + j) * nx + i;
          if (vol.data[idx] > bestVal) {
            bestVal = vol.data[idx];
            best = idx;
          }
        }
      }
    }
    return best;
  }

  // The threshold of a region in real values.
  function regionThreshold(opts, max) {
    return opts.thr === 'fixed' ? opts.fixed : max * Number(opts.thr) / 100;
  }

  /**
   * Grows the region of voxels at or above tStored, 6-connected, from voxel `seed`, within
   * GROW_MM of it per axis. Returns { list (Int32Array of indices), count, capped, hottest,
   * box, lo, hi }: hottest is the region's hottest voxel (the first in slice, row, column
   * order on a tie); box says the region is not focal: it reached a face of its search box
   * that lies inside the volume (so it carries on beyond the box), or every face of a box the
   * volume's own edges cut.
   */
  function grow(vol, seed, tStored) {
    const [nx, ny, nz] = vol.n;
    const data = vol.data;
    const si = seed % nx, sj = Math.floor(seed / nx) % ny, sk = Math.floor(seed / (nx * ny));
    const r = vol.sp.map((s) => Math.ceil(GROW_MM / s));
    const bx0 = Math.max(0, si - r[0]), bx1 = Math.min(nx - 1, si + r[0]);
    const by0 = Math.max(0, sj - r[1]), by1 = Math.min(ny - 1, sj + r[1]);
    const bz0 = Math.max(0, sk - r[2]), bz1 = Math.min(nz - 1, sk + r[2]);
    const bw = bx1 - bx0 + 1, bh = by1 - by0 + 1, bd = bz1 - bz0 + 1;
    const taken = new Uint8Array(bw * bh * bd);
    const list = new Int32Array(VOXEL_CAP);
    let count = 0, capped = false, hottest = seed;
    let lo0 = si, lo1 = sj, lo2 = sk, hi0 = si, hi1 = sj, hi2 = sk;
    // The region list doubles as the depth-first stack: `stack` holds indices still to expand.
    let stack = new Int32Array(1024);
    let top = 0;
    taken[(sk - bz0) * bw * bh + (sj - by0) * bw + (si - bx0)] = 1;
    stack[top++] = seed;
    list[count++] = seed;
    outer:
    while (top > 0) {
      const idx = stack[--top];
      const i = idx % nx, j = Math.floor(idx / nx) % ny, k = Math.floor(idx / (nx * ny));
      for (let n = 0; n < 6; n++) {
        let a = i, b = j, c = k;
        if (n === 0) a--; else if (n === 1) a++; else if (n === 2) b--; else if (n === 3) b++; else if (n === 4) c--; else c++;
        if (a < bx0 || a > bx1 || b < by0 || b > by1 || c < bz0 || c > bz1) continue;
        const t = (c - bz0) * bw * bh + (b - by0) * bw + (a - bx0);
        if (taken[t]) continue;
        const v = c * nx * ny + b * nx + a;
        if (data[v] < tStored) continue;
        taken[t] = 1;
        if (data[v] > data[hottest] || (data[v] === data[hottest] && v < hottest)) hottest = v;
        list[count++] = v;
        if (a < lo0) lo0 = a; if (a > hi0) hi0 = a;
        if (b < lo1) lo1 = b; if (b > hi1) hi1 = b;
        if (c < lo2) lo2 = c; if (c > hi2) hi2 = c;
        if (count >= VOXEL_CAP) {
          capped = true;
          break outer;
        }
        if (top === stack.length) {
          const bigger = new Int32Array(stack.length * 2);
          bigger.set(stack);
          stack = bigger;
        }
        stack[top++] = v;
      }
    }
    const leaves = (lo0 === bx0 && si - r[0] > 0) || (hi0 === bx1 && si + r[0] < nx - 1)
      || (lo1 === by0 && sj - r[1] > 0) || (hi1 === by1 && sj + r[1] < ny - 1)
      || (lo2 === bz0 && sk - r[2] > 0) || (hi2 === bz1 && sk + r[2] < nz - 1);
    const fills = !capped && lo0 === bx0 && hi0 === bx1 && lo1 === by0 && hi1 === by1 && lo2 === bz0 && hi2 === bz1;
    return { list: list.subarray(0, count), count, capped, hottest, box: leaves || fills, lo: [lo0, lo1, lo2], hi: [hi0, hi1, hi2] };
  }

  // The highest 1 ml sphere mean centred on one of the region's 40 hottest voxels. Where the
  // 40th value is shared by more voxels than are needed (a plateau, as in a uniform sphere),
  // the tied voxels nearest their own centroid are taken (then storage order), so a plateau's
  // peak is measured at its middle rather than wherever the region happened to start.
  function peakCandidates(vol, list) {
    const data = vol.data;
    const counts = new Uint32Array(65536);
    for (let n = 0; n < list.length; n++) counts[data[list[n]] + 32768]++;
    let v40 = -32768;
    for (let c = 65535, seen = 0; c >= 0; c--) {
      seen += counts[c];
      if (seen >= PEAK_CANDIDATES) {
        v40 = c - 32768;
        break;
      }
    }
    const above = [];
    const ties = [];
    for (let n = 0; n < list.length; n++) {
      const v = data[list[n]];
      if (v > v40) above.push(list[n]);
      else if (v === v40) ties.push(list[n]);
    }
    const need = PEAK_CANDIDATES - above.length;
    if (ties.length <= need) return above.concat(ties);
    const [nx, ny] = vol.n;
    const ijk = (idx) => [idx % nx, Math.floor(idx / nx) % ny, Math.floor(idx / (nx * ny))];
    const mid = [0, 0, 0];
    for (const idx of ties) {
      const c = ijk(idx);
      for (let a = 0; a < 3; a++) mid[a] += c[a] / ties.length;
    }
    const d2 = (idx) => {
      const c = ijk(idx);
      let s = 0;
      for (let a = 0; a < 3; a++) s += ((c[a] - mid[a]) * vol.sp[a]) ** 2;
      return s;
    };
    const ranked = ties.map((idx) => ({ idx, d: d2(idx) })).sort((a, b) => a.d - b.d || a.idx - b.idx);
    return above.concat(ranked.slice(0, need).map((t) => t.idx));
  }

  function peakOf(vol, list) {
    const [nx, ny] = vol.n;
    let peak = -Infinity;
    for (const idx of peakCandidates(vol, list)) {
      const c = [idx % nx, Math.floor(idx / nx) % ny, Math.floor(idx / (nx * ny))];
      const s = sphereAt(vol, c, PEAK_MM);
      if (s.n && s.mean > peak) peak = s.mean;
    }
    return peak;
  }

  /**
   * The lesion at patient point P: { lesion, region } with its measures and its voxels, or
   * { fault } naming why there is none ("none" or "box"; FAULTS has the sentences).
   *   opts: { thr: "41" | "50" | "fixed", fixed: real value }
   * A region that holds a voxel hotter than the maximum it grew from is grown again from its
   * hottest voxel, with the threshold that follows from it, until it holds nothing hotter: a
   * large lesion clicked away from its hottest part is measured from that part. The maximum
   * rises with every growth, so this ends.
   */
  function measureLesion(vol, P, opts) {
    const c = toVoxel(vol, P);
    let seed = hottestNear(vol, c);
    if (seed < 0) return { fault: 'none' };
    let max = real(vol, vol.data[seed]);
    let thr = regionThreshold(opts, max);
    // A relative threshold of nothing is nothing: no uptake, no lesion.
    if (!(max > 0) || !(max >= thr)) return { fault: 'none' };
    let region;
    for (;;) {
      region = grow(vol, seed, stored(vol, thr));
      if (region.box) return { fault: 'box' };
      if (vol.data[region.hottest] <= vol.data[seed]) break;
      seed = region.hottest;
      max = real(vol, vol.data[seed]);
      thr = regionThreshold(opts, max);
    }
    const [nx, ny] = vol.n;
    let sum = 0;
    for (let n = 0; n < region.count; n++) sum += vol.data[region.list[n]];
    const mean = real(vol, sum / region.count);
    const voxelMl = vol.sp[0] * vol.sp[1] * vol.sp[2] / 1000;
    const mtv = region.count * voxelMl;
    const extent = [0, 1, 2].map((a) => (region.hi[a] - region.lo[a] + 1) * vol.sp[a]);
    const mid = [0, 1, 2].map((a) => (region.lo[a] + region.hi[a]) / 2);
    return {
      lesion: {
        Pmax: toPoint(vol, seed % nx, Math.floor(seed / nx) % ny, Math.floor(seed / (nx * ny))),
        max, mean, peak: peakOf(vol, region.list), mtv, tlg: mtv * mean, thr, nvox: region.count,
        extent, center: toPoint(vol, mid[0], mid[1], mid[2]), radius: Math.max(...extent) / 2,
        capped: region.capped,
      },
      region: region.list,
    };
  }

  /**
   * Components of voxels at or above tStored (6-connected) between AUTO_MIN_ML and AUTO_MAX_ML,
   * hottest first: [{ idx (hottest voxel), value (stored), count }].
   */
  function findComponents(vol, tStored) {
    const [nx, ny, nz] = vol.n;
    const total = nx * ny * nz;
    const data = vol.data;
    const seen = new Uint8Array(total);
    const voxelMl = vol.sp[0] * vol.sp[1] * vol.sp[2] / 1000;
    const plane = nx * ny;
    let stack = new Int32Array(65536);
    const found = [];
    for (let s = 0; s < total; s++) {
      if (seen[s] || data[s] < tStored) continue;
      seen[s] = 1;
      let top = 0, count = 0, hot = s, hotVal = data[s];
      stack[top++] = s;
      while (top > 0) {
        const v = stack[--top];
        count++;
        const dv = data[v];
        if (dv > hotVal) {
          hotVal = dv;
          hot = v;
        }
        const i = v % nx, j = ((v - i) / nx) % ny, k = (v - i - j * nx) / plane;
        if (top + 6 > stack.length) {
          const bigger = new Int32Array(stack.length * 2);
          bigger.set(stack);
          stack = bigger;
        }
        let u;
        if (i > 0 && !seen[u = v - 1] && data[u] >= tStored) { seen[u] = 1; stack[top++] = u; }
        if (i < nx - 1 && !seen[u = v + 1] && data[u] >= tStored) { seen[u] = 1; stack[top++] = u; }
        if (j > 0 && !seen[u = v - nx] && data[u] >= tStored) { seen[u] = 1; stack[top++] = u; }
        if (j < ny - 1 && !seen[u = v + nx] && data[u] >= tStored) { seen[u] = 1; stack[top++] = u; }
        if (k > 0 && !seen[u = v - plane] && data[u] >= tStored) { seen[u] = 1; stack[top++] = u; }
        if (k < nz - 1 && !seen[u = v + plane] && data[u] >= tStored) { seen[u] = 1; stack[top++] = u; }
      }
      const ml = count * voxelMl;
      if (ml >= AUTO_MIN_ML - 1e-9 && ml <= AUTO_MAX_ML + 1e-9) found.push({ idx: hot, value: hotVal, count });
    }
    return found.sort((a, b) => b.value - a.value);
  }

  /**
   * Lesions found automatically: the first AUTO_KEEP components measured from their hottest
   * voxel. One is skipped when it is a lesion already kept: its maximum lies within
   * AUTO_SAME_MM of a kept lesion's, or inside a kept lesion's region, or its region overlaps
   * one (a flat-topped lesion clicked by hand and found again settles on another voxel of the
   * same top). `keep` holds the hand-placed lesions of this volume; `accept`(lesion) may
   * refuse a measured lesion (the PERCIST peak rule).
   */
  function autoLesions(vol, tReal, opts, keep, accept) {
    const comps = findComponents(vol, stored(vol, tReal));
    const [nx, ny] = vol.n;
    const kept = keep.slice();
    const added = [];
    const taken = new Uint8Array(vol.data.length);
    for (const l of keep) markRegion(vol, l, taken);
    for (const comp of comps.slice(0, AUTO_KEEP)) {
      const i = comp.idx % nx, j = Math.floor(comp.idx / nx) % ny, k = Math.floor(comp.idx / (nx * ny));
      const click = toPoint(vol, i, j, k);
      const got = measureLesion(vol, click, opts);
      if (!got.lesion) continue;
      if (kept.some((l) => l.Pmax && dist(l.Pmax, got.lesion.Pmax) <= AUTO_SAME_MM)) continue;
      if (got.region.some((v) => taken[v] === 1)) continue;
      if (accept && !accept(got.lesion)) continue;
      const lesion = Object.assign({ click }, got.lesion);
      kept.push(lesion);
      added.push(lesion);
      for (const v of got.region) taken[v] = 1;
    }
    return added;
  }

  // Marks the voxels of a kept lesion's region: grown again from its maximum with its own
  // threshold, which gives the region it was measured on. A lesion whose maximum lies outside
  // the volume marks nothing.
  function markRegion(vol, l, taken) {
    if (!l.Pmax || !(l.thr > -Infinity)) return;
    const c = toVoxel(vol, l.Pmax).map(Math.round);
    if (c.some((v, a) => !(v >= 0 && v < vol.n[a]))) return;
    const seed = (c[2] * vol.n[1] + c[1]) * vol.n[0] + c[0];
    for (const v of grow(vol, seed, stored(vol, l.thr)).list) taken[v] = 1;
  }

  const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

  Object.assign(pet, {
    FAULTS, VOXEL_CAP, PEAK_MM, SEARCH_MM,
    sphere, measureLesion, findComponents, autoLesions, toVoxel, toPoint, realValue: real, storedValue: stored,
  });
})(globalThis.PexaPet ??= {});

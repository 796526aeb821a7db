// Cutting the uploaded volume: scissors outlines cut straight through along the view
// they were drawn in, and the CT table removed by keeping only the body. Both write
// the mask (one byte per uploaded voxel: 255 shown, 0 cut away) and pause for the
// page every 32 slices; each resumption asks `alive()` and stops when it says no.
(function (lib) {
  'use strict';

  const SLICES_PER_PAUSE = 32;
  const ANALYSIS_VOXELS = 6000000;
  const BODY_HU = -300;
  const NAME_LIMIT = 60;

  function pause() {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  /** Applies a scissors operation {keep, P, bits} to the mask of grid `m`; false when stopped. */
  async function applyPoly(mask, m, op, alive) {
    const [mx, my, mz] = m;
    const { W, H, b, d } = op.P;
    const bits = op.bits, keep = op.keep;
    const d0x = d[0][0], d0y = d[0][1];
    let v = 0;
    for (let k = 0; k < mz; k++) {
      for (let j = 0; j < my; j++) {
        let X = b[0] + j * d[1][0] + k * d[2][0];
        let Y = b[1] + j * d[1][1] + k * d[2][1];
        for (let i = 0; i < mx; i++, v++, X += d0x, Y += d0y) {
          const inside = X >= 0 && Y >= 0 && X < W && Y < H && bits[Math.floor(Y) * W + Math.floor(X)] === 1;
          if (inside !== keep) mask[v] = 0;
        }
      }
      if ((k + 1) % SLICES_PER_PAUSE === 0) {
        await pause();
        if (!alive()) return false;
      }
    }
    return true;
  }

  // Analysis factors: halve the axis with the largest reduced size until the grid is small enough.
  function analysisFactors(n) {
    const c = [1, 1, 1];
    const size = () => [0, 1, 2].map((a) => Math.ceil(n[a] / c[a]));
    for (;;) {
      const s = size();
      if (s[0] * s[1] * s[2] <= ANALYSIS_VOXELS) return { c, s };
      let a = 0;
      if (s[1] > s[a]) a = 1;
      if (s[2] > s[a]) a = 2;
      c[a] *= 2;
    }
  }

  // Breadth-first flood of 6-connected `fg` voxels from `seed`, marking `mark` with `label`; returns the size.
  function flood3(fg, mark, label, seed, X, Y, Z, queue) {
    const XY = X * Y;
    let head = 0, tail = 0;
    queue[tail++] = seed;
    mark[seed] = label;
    while (head < tail) {
      const v = queue[head++];
      const i = v % X, j = Math.floor(v / X) % Y, k = Math.floor(v / XY);
      if (i > 0 && fg[v - 1] && mark[v - 1] !== label) { mark[v - 1] = label; queue[tail++] = v - 1; }
      if (i < X - 1 && fg[v + 1] && mark[v + 1] !== label) { mark[v + 1] = label; queue[tail++] = v + 1; }
      if (j > 0 && fg[v - X] && mark[v - X] !== label) { mark[v - X] = label; queue[tail++] = v - X; }
      if (j < Y - 1 && fg[v + X] && mark[v + X] !== label) { mark[v + X] = label; queue[tail++] = v + X; }
      if (k > 0 && fg[v - XY] && mark[v - XY] !== label) { mark[v - XY] = label; queue[tail++] = v - XY; }
      if (k < Z - 1 && fg[v + XY] && mark[v + XY] !== label) { mark[v + XY] = label; queue[tail++] = v + XY; }
    }
    return tail;
  }

  // Within each slice, non-body pixels the border cannot reach (air the body encloses) join the body.
  function fillEnclosed(body, X, Y, Z, queue) {
    const outside = new Uint8Array(X * Y);
    for (let k = 0; k < Z; k++) {
      const base = k * X * Y;
      outside.fill(0);
      let head = 0, tail = 0;
      const seed = (p) => { if (!outside[p] && !body[base + p]) { outside[p] = 1; queue[tail++] = p; } };
      for (let i = 0; i < X; i++) { seed(i); seed((Y - 1) * X + i); }
      for (let j = 0; j < Y; j++) { seed(j * X); seed(j * X + X - 1); }
      while (head < tail) {
        const p = queue[head++];
        const i = p % X, j = (p - i) / X;
        if (i > 0) seed(p - 1);
        if (i < X - 1) seed(p + 1);
        if (j > 0) seed(p - X);
        if (j < Y - 1) seed(p + X);
      }
      for (let p = 0; p < X * Y; p++) if (!outside[p]) body[base + p] = 1;
    }
  }

  /**
   * The body of a CT (largest 6-connected part above -300 HU, enclosed air filled per
   * slice, one voxel of margin) on a coarse grid: {cf, X, Y, keep, found}.
   */
  function bodyMask(vol) {
    const { c, s } = analysisFactors(vol.n);
    const [X, Y, Z] = s;
    const [nx, ny] = vol.n;
    const total = X * Y * Z;
    const threshold = (BODY_HU - vol.icpt) / vol.slope;
    const fg = new Uint8Array(total);
    for (let k = 0, v = 0; k < Z; k++) {
      for (let j = 0; j < Y; j++) {
        const row = (k * c[2] * ny + j * c[1]) * nx;
        for (let i = 0; i < X; i++, v++) fg[v] = vol.data[row + i * c[0]] > threshold ? 1 : 0;
      }
    }
    const label = new Uint8Array(total);
    const queue = new Int32Array(total);
    let best = -1, bestSize = 0;
    for (let v = 0; v < total; v++) {
      if (!fg[v] || label[v]) continue;
      const size = flood3(fg, label, 1, v, X, Y, Z, queue);
      if (size > bestSize) { bestSize = size; best = v; }
    }
    const body = new Uint8Array(total);
    if (best >= 0) flood3(fg, body, 1, best, X, Y, Z, queue);
    fillEnclosed(body, X, Y, Z, queue);
    const keep = new Uint8Array(total);
    let found = false;
    const XY = X * Y;
    for (let v = 0; v < total; v++) {
      if (body[v]) { keep[v] = 1; found = true; continue; }
      const i = v % X, j = Math.floor(v / X) % Y, k = Math.floor(v / XY);
      if ((i > 0 && body[v - 1]) || (i < X - 1 && body[v + 1]) || (j > 0 && body[v - X]) ||
          (j < Y - 1 && body[v + X]) || (k > 0 && body[v - XY]) || (k < Z - 1 && body[v + XY])) keep[v] = 1;
    }
    return { cf: c, X, Y, Z, keep, found };
  }

  /** Cuts away every uploaded voxel outside the kept body; false when stopped. */
  async function applyTable(mask, m, f, body, alive) {
    if (!body.found) return true;
    const [mx, my, mz] = m;
    const { cf, X, Y, Z, keep } = body;
    const col = new Int32Array(mx);
    for (let i = 0; i < mx; i++) col[i] = Math.min(X - 1, Math.floor(i * f[0] / cf[0]));
    let v = 0;
    for (let k = 0; k < mz; k++) {
      const kk = Math.min(Z - 1, Math.floor(k * f[2] / cf[2]));
      for (let j = 0; j < my; j++) {
        const row = (kk * Y + Math.min(Y - 1, Math.floor(j * f[1] / cf[1]))) * X;
        for (let i = 0; i < mx; i++, v++) if (!keep[row + col[i]]) mask[v] = 0;
      }
      if ((k + 1) % SLICES_PER_PAUSE === 0) {
        await pause();
        if (!alive()) return false;
      }
    }
    return true;
  }

  /** The file name of a saved picture for a series label. */
  function pictureName(label) {
    const base = String(label || '3D').replace(/[^\p{L}\p{N}_\-. ]+/gu, '_').slice(0, NAME_LIMIT);
    return base + ' 3D.png';
  }

  Object.assign(lib, { applyPoly, bodyMask, applyTable, pictureName, analysisFactors });
})((globalThis.Orvel3D ??= {}).lib ??= {});

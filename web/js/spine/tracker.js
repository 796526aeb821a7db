// The automatic tracker: from one clicked vertebral body on a sagittal (or coronal) image it
// follows the column up or down, placing the next bodies at the expected spacing.
//
// Everything here works on the window's current slice bitmap (no volume access), in mm on
// the image: x = column × su, y = row × sv. Each candidate body is scored on how much it
// looks like the previous one (normalised cross-correlation of smoothed and gradient
// patches) and how well a body-sized box stands out from the bands above and below it (the
// discs), less a penalty for straying from the expected position and turning.
(function (spine) {
  'use strict';

  // Vertebral spacing per region letter: [minimum, maximum, typical] in mm.
  const RANGE = { C: [12, 24, 17], T: [17, 34, 25], L: [25, 46, 36], S: [25, 46, 36] };
  const OTHER_RANGE = [14, 46, 30];
  const MAX_LEVELS = 26;
  const MIN_SCORE = 0.2;
  const PERIOD_STEP = 0.5;
  const PERIOD_MIN_CORR = 0.08;
  const CAUDAL_MIN = 0.3;
  const NCC_MIN_CELLS = 0.7;
  const DEG = Math.PI / 180;

  const rangeOf = (name) => RANGE[name[0]] || OTHER_RANGE;

  // ---- The image model ----

  // Separable moving mean (rows, then columns); at the borders only samples inside count.
  function boxBlur(src, w, h, hx, hy) {
    const tmp = new Float32Array(w * h);
    const out = new Float32Array(w * h);
    const pre = new Float64Array(Math.max(w, h) + 1);
    for (let r = 0; r < h; r++) {
      const o = r * w;
      for (let c = 0; c < w; c++) pre[c + 1] = pre[c] + src[o + c];
      for (let c = 0; c < w; c++) {
        const lo = c - hx < 0 ? 0 : c - hx;
        const hi = c + hx > w - 1 ? w - 1 : c + hx;
        tmp[o + c] = (pre[hi + 1] - pre[lo]) / (hi - lo + 1);
      }
    }
    for (let c = 0; c < w; c++) {
      for (let r = 0; r < h; r++) pre[r + 1] = pre[r] + tmp[r * w + c];
      for (let r = 0; r < h; r++) {
        const lo = r - hy < 0 ? 0 : r - hy;
        const hi = r + hy > h - 1 ? h - 1 : r + hy;
        out[r * w + c] = (pre[hi + 1] - pre[lo]) / (hi - lo + 1);
      }
    }
    return out;
  }

  function gradientOf(s, w, h, su, sv) {
    const g = new Float32Array(w * h);
    for (let r = 1; r < h - 1; r++) {
      for (let c = 1; c < w - 1; c++) {
        const i = r * w + c;
        const gx = (s[i + 1] - s[i - 1]) / su;
        const gy = (s[i + w] - s[i - w]) / sv;
        g[i] = Math.sqrt(gx * gx + gy * gy);
      }
    }
    return g;
  }

  // One slice as the tracker sees it. `vals` are stored values; NaN (outside the volume)
  // becomes the smallest value present. `origin` is the patient point of the bitmap's corner
  // (plane point + U umin + V vmin).
  class TrackImage {
    constructor(vals, w, h, su, sv, U, V, origin) {
      let min = Infinity;
      for (let i = 0; i < vals.length; i++) if (vals[i] < min) min = vals[i];
      if (min === Infinity) min = 0;
      const v = new Float32Array(w * h);
      for (let i = 0; i < v.length; i++) v[i] = vals[i] === vals[i] ? vals[i] : min;
      this.vals = v;
      this.w = w;
      this.h = h;
      this.su = su;
      this.sv = sv;
      this.U = U.slice();
      this.V = V.slice();
      this.origin = origin.slice();
      this._smooth = null;
      this._grad = null;
    }

    get smooth() {
      if (!this._smooth) {
        const hx = Math.max(1, Math.round(0.9 / this.su));
        const hy = Math.max(1, Math.round(0.9 / this.sv));
        this._smooth = boxBlur(this.vals, this.w, this.h, hx, hy);
      }
      return this._smooth;
    }

    get grad() {
      if (!this._grad) this._grad = gradientOf(this.smooth, this.w, this.h, this.su, this.sv);
      return this._grad;
    }

    /** Patient point of pixel (column c, row r). */
    toP(c, r) {
      const u = (c + 0.5) * this.su, v = (r + 0.5) * this.sv;
      const o = this.origin, U = this.U, V = this.V;
      return [o[0] + U[0] * u + V[0] * v, o[1] + U[1] * u + V[1] * v, o[2] + U[2] * u + V[2] * v];
    }

    /** Pixel [column, row] of a patient point (projected on the image). */
    toCR(P) {
      const d = [P[0] - this.origin[0], P[1] - this.origin[1], P[2] - this.origin[2]];
      const U = this.U, V = this.V;
      return [(d[0] * U[0] + d[1] * U[1] + d[2] * U[2]) / this.su - 0.5, (d[0] * V[0] + d[1] * V[1] + d[2] * V[2]) / this.sv - 0.5];
    }

    /** Whether the direction across the column d (on the image) runs mostly left to right in the patient. */
    leftRight(d) {
      return Math.abs(-d.y * this.U[0] + d.x * this.V[0]) > 0.7;
    }

    /** Unit direction towards the feet on the image, or null when the image barely shows it (an axial). */
    caudal() {
      const x = -this.U[2], y = -this.V[2];
      const len = Math.hypot(x, y);
      return len < CAUDAL_MIN ? null : { x: x / len, y: y / len };
    }
  }

  /** Bilinear sample of arr at (x, y) mm; NaN outside the image. */
  function samp(img, arr, x, y) {
    const c = x / img.su, r = y / img.sv;
    const w = img.w, h = img.h;
    if (!(c >= 0 && r >= 0 && c <= w - 1 && r <= h - 1)) return NaN;
    const c0 = c | 0, r0 = r | 0;
    const fc = c - c0, fr = r - r0;
    const i = r0 * w + c0;
    const dc = c0 < w - 1 ? 1 : 0;
    const dr = r0 < h - 1 ? w : 0;
    const a = arr[i], b = arr[i + dc], e = arr[i + dr], f = arr[i + dr + dc];
    return a + (b - a) * fc + (e - a) * fr + (a - b - e + f) * fc * fr;
  }

  // ---- Period ----

  /** The vertebral spacing (mm) along d through (x, y), from the autocorrelation of a profile. */
  function estPeriod(img, x, y, d, letter) {
    const got = periodOf(img, x, y, d, letter);
    return got.corr > PERIOD_MIN_CORR ? got.period : (RANGE[letter] || OTHER_RANGE)[2];
  }

  // The best lag of the autocorrelation within the letter's range: { period (mm), corr }.
  function periodOf(img, x, y, d, letter) {
    const [lo, hi] = RANGE[letter] || OTHER_RANGE;
    const s = img.smooth;
    const half = 2.4 * hi;
    const n = Math.round(2 * half / PERIOD_STEP) + 1;
    const nx = -d.y, ny = d.x;
    const prof = new Float64Array(n);
    const has = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
      const t = -half + i * PERIOD_STEP;
      const px = x + d.x * t, py = y + d.y * t;
      let sum = 0, cnt = 0;
      for (let k = 0; k < 9; k++) {
        const o = -6 + 1.5 * k;
        const v = samp(img, s, px + nx * o, py + ny * o);
        if (v === v) { sum += v; cnt++; }
      }
      if (cnt) { prof[i] = sum / cnt; has[i] = 1; }
    }
    // Detrend against the local mean of the present samples.
    const win = Math.round(0.7 * hi / PERIOD_STEP);
    const ps = new Float64Array(n + 1), pc = new Float64Array(n + 1);
    for (let i = 0; i < n; i++) { ps[i + 1] = ps[i] + (has[i] ? prof[i] : 0); pc[i + 1] = pc[i] + has[i]; }
    const det = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      if (!has[i]) continue;
      const a = Math.max(0, i - win), b = Math.min(n - 1, i + win);
      det[i] = prof[i] - (ps[b + 1] - ps[a]) / (pc[b + 1] - pc[a]);
    }
    let best = -Infinity, bestLag = 0;
    const lag0 = Math.round(lo / PERIOD_STEP), lag1 = Math.round(hi / PERIOD_STEP);
    for (let lag = lag0; lag <= lag1; lag++) {
      let ab = 0, aa = 0, bb = 0, pairs = 0;
      for (let i = 0; i + lag < n; i++) {
        if (!has[i] || !has[i + lag]) continue;
        const a = det[i], b = det[i + lag];
        ab += a * b; aa += a * a; bb += b * b; pairs++;
      }
      if (pairs < n / 4) continue;
      const den = Math.sqrt(aa * bb) || 1;
      const corr = ab / den;
      if (corr > best) { best = corr; bestLag = lag; }
    }
    return { period: bestLag * PERIOD_STEP, corr: best };
  }

  // ---- Patches, correlation, contrast ----

  class Patch {
    constructor(rows, cols) {
      this.rows = rows;
      this.cols = cols;
      this.v = new Float64Array(rows * cols);
    }
  }

  function patchSize(P, h) {
    return [Math.round(P / h) + 1, Math.round(1.2 * P / h) + 1];
  }

  /** Samples arr on a grid along d (rows) and across (columns) around (cx, cy) into buf. */
  function patch(img, arr, cx, cy, d, P, h, buf) {
    const [rows, cols] = patchSize(P, h);
    const out = buf && buf.rows === rows && buf.cols === cols ? buf : new Patch(rows, cols);
    const v = out.v;
    const nx = -d.y, ny = d.x;
    const t0 = -P / 2, s0 = -0.6 * P;
    let k = 0;
    for (let i = 0; i < rows; i++) {
      const t = t0 + i * h;
      const bx = cx + d.x * t, by = cy + d.y * t;
      for (let j = 0; j < cols; j++) {
        const s = s0 + j * h;
        v[k++] = samp(img, arr, bx + nx * s, by + ny * s);
      }
    }
    return out;
  }

  /** Normalised cross-correlation over the cells both patches have; -1 when under 70 % qualify. */
  function ncc(a, b) {
    const va = a.v, vb = b.v, n = va.length;
    if (vb.length !== n) return -1;
    let cnt = 0, sa = 0, sb = 0;
    for (let i = 0; i < n; i++) {
      const x = va[i], y = vb[i];
      if (x === x && y === y) { cnt++; sa += x; sb += y; }
    }
    if (cnt < NCC_MIN_CELLS * n) return -1;
    const ma = sa / cnt, mb = sb / cnt;
    let ab = 0, aa = 0, bb = 0;
    for (let i = 0; i < n; i++) {
      const x = va[i], y = vb[i];
      if (x === x && y === y) {
        const p = x - ma, q = y - mb;
        ab += p * q; aa += p * p; bb += q * q;
      }
    }
    const den = Math.sqrt(aa * bb) || 1;
    return ab / den;
  }

  /** How a box of height hb and width w stands out from the bands of height bt above and below it; -1 when any is empty. */
  function boxC(img, cx, cy, d, hb, w, bt) {
    const s = img.smooth;
    const nx = -d.y, ny = d.x;
    let inS = 0, inN = 0, upS = 0, upN = 0, dnS = 0, dnN = 0;
    for (let o = -w / 2; o <= w / 2 + 1e-9; o += 1.2) {
      const bx = cx + nx * o, by = cy + ny * o;
      for (let t = -hb / 2 + 1; t <= hb / 2 - 1 + 1e-9; t += 1.2) {
        const v = samp(img, s, bx + d.x * t, by + d.y * t);
        if (v === v) { inS += v; inN++; }
      }
      for (let t = hb / 2 + 0.6; t <= hb / 2 + bt + 1e-9; t += 1) {
        const v = samp(img, s, bx + d.x * t, by + d.y * t);
        if (v === v) { dnS += v; dnN++; }
        const u = samp(img, s, bx - d.x * t, by - d.y * t);
        if (u === u) { upS += u; upN++; }
      }
    }
    if (!inN || !upN || !dnN) return -1;
    const m = inS / inN;
    return Math.min(Math.abs(m - upS / upN), Math.abs(m - dnS / dnN));
  }

  const BOX_HEIGHTS = [0.64, 0.70, 0.76, 0.82];

  /** Moves (x, y) along d to where a body-sized box stands out best, within ±l P. */
  function refine(img, x, y, d, P, l) {
    const w = 0.55 * P, bt = Math.max(2.5, 0.16 * P);
    let best = -1, bestT = 0;
    for (const f of BOX_HEIGHTS) {
      const hb = f * P;
      for (let t = -l * P; t <= l * P + 1e-9; t += 0.6) {
        const c = boxC(img, x + d.x * t, y + d.y * t, d, hb, w, bt);
        if (c > best) { best = c; bestT = t; }
      }
    }
    if (best > 0) { x += d.x * bestT; y += d.y * bestT; }
    if (l > 0.1) return refine(img, x, y, d, P, 0.08);
    return { x, y };
  }

  function rotate(d, deg) {
    const a = deg * DEG, c = Math.cos(a), s = Math.sin(a);
    return { x: d.x * c - d.y * s, y: d.x * s + d.y * c };
  }

  function spread(img, cx, cy, d, P) {
    const s = img.smooth;
    const nx = -d.y, ny = d.x;
    let sum = 0, sq = 0, n = 0;
    for (let t = -P; t <= P + 1e-9; t += 2) {
      for (let o = -0.6 * P; o <= 0.6 * P + 1e-9; o += 2) {
        const v = samp(img, s, cx + d.x * t + nx * o, cy + d.y * t + ny * o);
        if (v === v) { sum += v; sq += v * v; n++; }
      }
    }
    if (!n) return 1;
    const mean = sum / n;
    return Math.max(Math.sqrt(1e-6), Math.sqrt(Math.max(0, sq / n - mean * mean)));
  }

  // Blends the patch at the new centre (0.6) with the one at the previous centre (0.4).
  function blend(a, b) {
    const out = new Patch(a.rows, a.cols);
    for (let i = 0; i < out.v.length; i++) {
      const x = a.v[i], y = b.v[i];
      out.v[i] = x === x ? (y === y ? 0.6 * x + 0.4 * y : x) : y;
    }
    return out;
  }

  const AXIS_BODY = 1.1;     // the axis's body against the body below it
  const ATLAS_STEP = 1.3;    // from the axis's body to the atlas's arch, in periods

  /**
   * The centre of the body beyond the disc that follows `cur` along d: the disc is the thin
   * band from 0.3 to 0.8 periods on (between the directions d0 and bd) that stands out most
   * from both its sides; the body's centre lies along `bd` from the disc, `scale` times as
   * far as `cur` lies before it.
   */
  function beyondDisc(img, cur, d0, bd, P, scale) {
    // The disc lies on the way from the one direction to the other.
    const ml = Math.hypot(d0.x + bd.x, d0.y + bd.y) || 1;
    const d = { x: (d0.x + bd.x) / ml, y: (d0.y + bd.y) / ml };
    const hb = Math.max(2.6, 0.25 * P), w = 0.5 * P, bt = Math.max(2.5, 0.2 * P);
    let best = -1, bestT = 0.5 * P;
    for (let t = 0.3 * P; t <= 0.8 * P + 1e-9; t += 0.5) {
      const c = boxC(img, cur.x + d.x * t, cur.y + d.y * t, d, hb, w, bt);
      if (c > best) { best = c; bestT = t; }
    }
    const disc = { x: cur.x + d.x * bestT, y: cur.y + d.y * bestT };
    if (scale === AXIS_BODY) {
      // Centred across too, between the body's front and back walls, as the neck curves:
      // the two strongest edges of the profile across it that lie a body's depth apart.
      const at = { x: disc.x + bd.x * bestT * scale, y: disc.y + bd.y * bestT * scale };
      const mid = acrossWalls(img, at, bd, P, 0.6, 1.2, 0.8);
      return mid || at;
    }
    return { x: disc.x + bd.x * bestT * scale, y: disc.y + bd.y * bestT * scale };
  }

  // The middle between the front and back walls (or the sides) of the body at `at`
  // (direction d along the column), or null: on a profile across the column (each sample the
  // mean along ±0.2 P, reaching `reach` periods either side) the strongest edge, and the
  // strongest one lo to hi periods from it.
  function acrossWalls(img, at, d, P, lo, hi, reach) {
    const s = img.smooth;
    const n = { x: -d.y, y: d.x };
    const half = reach * P, stepMm = 0.5;
    const count = Math.round(2 * half / stepMm) + 1;
    const prof = new Float64Array(count);
    for (let i = 0; i < count; i++) {
      const o = -half + i * stepMm;
      let sum = 0, k = 0;
      for (let t = -0.2 * P; t <= 0.2 * P + 1e-9; t += 1) {
        const v = samp(img, s, at.x + n.x * o + d.x * t, at.y + n.y * o + d.y * t);
        if (v === v) { sum += v; k++; }
      }
      if (!k) return null;
      prof[i] = sum / k;
    }
    const edge = new Float64Array(count);
    for (let i = 1; i < count - 1; i++) edge[i] = Math.abs(prof[i + 1] - prof[i - 1]);
    let e1 = 1;
    for (let i = 1; i < count - 1; i++) if (edge[i] > edge[e1]) e1 = i;
    let e2 = -1;
    for (let i = 1; i < count - 1; i++) {
      const gap = Math.abs(i - e1) * stepMm;
      if (gap >= lo * P && gap <= hi * P && (e2 < 0 || edge[i] > edge[e2])) e2 = i;
    }
    if (e2 < 0 || !(edge[e2] > 0)) return null;
    const o = -half + (e1 + e2) / 2 * stepMm;
    return { x: at.x + n.x * o, y: at.y + n.y * o };
  }

  const NECK_STEP = 1.25;    // T1's spacing against C7's
  const SEED_TURN = 60;      // the column at the seed may lean this far from head-to-feet

  // The column's own direction at the seed on a coronal, nearest d: where a scoliosis leans
  // the column, head-to-feet runs across the bodies. The direction along which the profile
  // through the point repeats best (the strongest autocorrelation within the region's
  // spacing), the smallest turn on a tie; d itself unless a turn repeats clearly better.
  // (A sagittal's curves are gentle at any body; the tracker turns with them as it goes.)
  function columnAt(img, x, y, d, letter) {
    let best = periodOf(img, x, y, d, letter).corr, bestD = d;
    const straight = best;
    for (let a = 3; a <= SEED_TURN; a += 3) {
      for (const sgn of [-1, 1]) {
        const r = rotate(d, sgn * a);
        const c = periodOf(img, x, y, r, letter).corr;
        if (c > best + 1e-9) { best = c; bestD = r; }
      }
    }
    return best > straight + 0.1 ? bestD : d;
  }

  /**
   * Follows the column from the clicked pixel (column, row) of the seed vertebra, one step
   * (+1 down, -1 up) at a time. Returns {levels: [{name, c, r, score}], seed: {c, r}}; an
   * empty result when the seed is not in the sequence; null when the image shows no
   * head-to-feet direction (an axial).
   */
  function track(img, col, row, seedName, step, seq) {
    const i0 = seq.indexOf(seedName);
    if (i0 < 0) return { levels: [], seed: null };
    const caudal = img.caudal();
    if (!caudal) return null;
    let d = step < 0 ? { x: -caudal.x, y: -caudal.y } : caudal;
    const su = img.su, sv = img.sv;
    const S = img.smooth, G = img.grad;
    if (img.leftRight(d)) d = columnAt(img, col * su, row * sv, d, seedName[0]);
    let P = estPeriod(img, col * su, row * sv, d, seedName[0]);
    let cur = refine(img, col * su, row * sv, d, P, 0.22);
    const seed = { c: cur.x / su, r: cur.y / sv };
    const h = Math.max(0.9, Math.min(su, sv), P / 34);
    let tS = patch(img, S, cur.x, cur.y, d, P, h, null);
    let tG = patch(img, G, cur.x, cur.y, d, P, h, null);
    let bufS = null, bufG = null;
    const levels = [];
    for (let i = i0 + step; i >= 0 && i < seq.length && levels.length < MAX_LEVELS; i += step) {
      const name = seq[i];
      // From the chest into the neck the bodies shrink at once (T1's spacing is about a
      // quarter more than C7's), faster than the running period follows: it follows by that
      // ratio, and the step across is the mean of the two. (Going down, the search reaches
      // the larger steps and the period grows with them; from the chest to the lumbar spine
      // the bodies grow level by level.)
      let stepLen = P;
      const from = seq[i - step][0], to = name[0];
      if (from === 'T' && to === 'C') {
        const r = RANGE[to];
        const nP = Math.min(r[1], Math.max(r[0], P / NECK_STEP));
        stepLen = (P + nP) / 2;
        P = nP;
        tS = patch(img, S, cur.x, cur.y, d, P, h, null);
        tG = patch(img, G, cur.x, cur.y, d, P, h, null);
      }
      const px = cur.x + d.x * stepLen, py = cur.y + d.y * stepLen;
      const turn = name === 'S1' ? 33 : 15;
      const sd = spread(img, px, py, d, P);
      const bw = 0.55 * P, bt = Math.max(2.5, 0.16 * P), bh = 0.74 * P;
      const tMax = 0.32 * P, sMax = 0.28 * P;
      let best = -9, bx = 0, by = 0, bd = d, bt0 = 0, bs0 = 0, ba = 0, scored = false;
      const score = (t, s, a) => {
        const dd = a ? rotate(d, a) : d;
        const cx = px + d.x * t - d.y * s, cy = py + d.y * t + d.x * s;
        bufS = patch(img, S, cx, cy, dd, P, h, bufS);
        const cs = ncc(bufS, tS);
        if (cs === -1) return;
        bufG = patch(img, G, cx, cy, dd, P, h, bufG);
        const cg = ncc(bufG, tG);
        if (cg === -1) return;
        const contrast = boxC(img, cx, cy, dd, bh, bw, bt) / sd;
        const v = 0.5 * (0.35 * cs + 0.65 * cg) + 0.5 * Math.min(1.2, contrast)
          - 0.18 * ((t / tMax) * (t / tMax) + (s / sMax) * (s / sMax)) - 0.002 * Math.abs(a);
        scored = true;
        if (v > best) { best = v; bx = cx; by = cy; bd = dd; bt0 = t; bs0 = s; ba = a; }
      };
      const g = Math.max(1.2, P / 22);
      for (let a = -turn; a <= turn + 1e-9; a += 3) {
        for (let t = -tMax; t <= tMax + 1e-9; t += g) {
          for (let s = -sMax; s <= sMax + 1e-9; s += g) score(t, s, a);
        }
      }
      if (scored) {
        const ca = ba, ct = bt0, cs = bs0;
        for (let a = ca - 2; a <= ca + 2 + 1e-9; a += 1) {
          for (let t = ct - g; t <= ct + g + 1e-9; t += g / 3) {
            for (let s = cs - g; s <= cs + g + 1e-9; s += g / 3) score(t, s, a);
          }
        }
      }
      if (!scored || (best < MIN_SCORE && name !== 'S1')) break;
      // The axis and the sacrum are not bodies like the others: the axis rises into its dens
      // with no disc above it and the first sacral body runs on into the sacrum, so a box
      // that stands out above and below fits their disc better than the body. They are
      // placed from the disc they share with the last body instead, as far beyond it as
      // that body's centre lies before it.
      const anchored = (name === 'C2' && step < 0) || (name === 'S1' && step > 0);
      let at = anchored ? beyondDisc(img, cur, d, name === 'C2' ? d : bd, P, name === 'C2' ? AXIS_BODY : 1) : refine(img, bx, by, bd, P, 0.3);
      // A body seen from the front is the same on both sides: on a coronal it is centred
      // between its sides, so the labels do not creep sideways round a curve. (Seen from the
      // side it is not: the canal and the arch lie behind it.)
      if (img.leftRight(bd)) {
        const mid = acrossWalls(img, at, bd, P, 0.9, 1.9, 1.35);
        // No body's sides within half a period: the match is poor here; the rest is left
        // unlabelled rather than labelled wrong.
        if (!mid || Math.hypot(mid.x - at.x, mid.y - at.y) > 0.5 * P) break;
        at = mid;
      }
      // A step much longer or shorter than a vertebra has passed a body or stopped on a disc.
      const stepped = Math.hypot(at.x - cur.x, at.y - cur.y);
      if (stepped > 1.5 * stepLen || stepped < 0.55 * stepLen) break;
      levels.push({ name, c: at.x / su, r: at.y / sv, score: Math.round(best * 100) / 100 });
      if (name === 'C2' && step < 0 && i > 0 && seq[i - 1] === 'C1') {
        // The atlas has no body: its label goes level with its anterior arch, about the
        // middle of the dens, above the axis's body.
        const c1 = { x: at.x + d.x * ATLAS_STEP * P, y: at.y + d.y * ATLAS_STEP * P };
        if (samp(img, S, c1.x, c1.y) === samp(img, S, c1.x, c1.y)) levels.push({ name: 'C1', c: c1.x / su, r: c1.y / sv, score: Math.round(best * 100) / 100 });
        break;
      }
      if (name === 'S1' || name === 'C1') break;
      const mx = at.x - cur.x, my = at.y - cur.y;
      const dist = Math.hypot(mx, my);
      let nd = { x: bd.x + (dist ? mx / dist : 0), y: bd.y + (dist ? my / dist : 0) };
      const nl = Math.hypot(nd.x, nd.y) || 1;
      nd = { x: nd.x / nl, y: nd.y / nl };
      const r = RANGE[name[0]];
      const hiCap = r ? 1.1 * r[1] : 60, loCap = r ? 0.9 * r[0] : 10;
      const nP = Math.min(hiCap, Math.max(loCap, 0.6 * P + 0.4 * dist));
      const prev = cur;
      cur = at;
      d = nd;
      P = nP;
      tS = blend(patch(img, S, cur.x, cur.y, d, P, h, null), patch(img, S, prev.x, prev.y, d, P, h, null));
      tG = blend(patch(img, G, cur.x, cur.y, d, P, h, null), patch(img, G, prev.x, prev.y, d, P, h, null));
    }
    return { levels, seed };
  }

  Object.assign(spine, { RANGE, MAX_LEVELS, rangeOf, TrackImage, samp, estPeriod, patch, ncc, boxC, refine, track });
})(globalThis.PexaSpine ??= {});

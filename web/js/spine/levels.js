// Uses of the labels: the level of an image plane ("L4", "L4-5"), the Cobb angle between two
// end-plate lines, and the level measures along a sagittal (disc height, canal AP diameter,
// vertebral body height loss) with their table for the report.
//
// Pure: points are patient points [x, y, z] in mm; measuring takes `valueAt(P)` (the real
// value at the nearest voxel, null outside the volume).
(function (spine) {
  'use strict';

  const SIDE_OF_LEVEL = 0.3; // a plane within 30 % of a body's way to the next is that body's level
  const NEAR_LEVEL_MM = 15;
  const SAMPLE_MM = 0.25;
  const MIN_PAIR_MM = 8;
  const BODY_END = 0.18;
  const DISC_MIDDLE = [0.4, 0.6];
  const DISC_THRESHOLD = 0.4;
  const JOIN_GAP_MM = 1;
  const CANAL_PROFILE_MM = 70;
  const CANAL_MM = [3, 30];
  const LOSS_FLAG = 20; // per cent: a body this much lower than its neighbours may be fractured
  const MIN_LINE_MM = 1e-3;

  const CANAL_NOTE = 'canal not measurable here (needs a T2 sagittal through the canal)';
  const CELL = 'border:1px solid #999;padding:2px 6px';

  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const addm = (a, b, s) => [a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s];
  const len = (a) => Math.sqrt(dot(a, a));
  const norm = (a) => { const l = len(a); return l ? [a[0] / l, a[1] / l, a[2] / l] : [0, 0, 0]; };

  /**
   * The level of the plane through P0 with normal N, from the sorted labels: a body, the disc
   * between two neighbouring bodies the plane passes between, or the nearest body within
   * 15 mm; null without labels or when none is near.
   */
  function levelAt(sorted, seq, P0, N) {
    if (!sorted.length) return null;
    const ds = sorted.map((l) => dot(sub(l.P, P0), N));
    for (let i = 1; i < sorted.length; i++) {
      const a = sorted[i - 1], b = sorted[i];
      if (seq.indexOf(b.name) !== seq.indexOf(a.name) + 1) continue;
      const da = ds[i - 1], db = ds[i];
      if (da * db > 0) continue;
      const t = da / ((da - db) || 1);
      if (t < SIDE_OF_LEVEL) return a.name;
      if (t > 1 - SIDE_OF_LEVEL) return b.name;
      return spine.discName(a.name, b.name);
    }
    let best = -1;
    for (let i = 0; i < ds.length; i++) if (best < 0 || Math.abs(ds[i]) < Math.abs(ds[best])) best = i;
    return Math.abs(ds[best]) <= NEAR_LEVEL_MM ? sorted[best].name : null;
  }

  /**
   * The Cobb angle (degrees, 0 to 180) between two lines [P1, P2] and [P3, P4]: each line is
   * taken pointing to the same side of the column (the axis through the two lines'
   * midpoints), so the angle reads the same whichever way each line was drawn and a curve
   * past 90° is not folded back. Null when a line has no length.
   */
  function cobbAngle(pts) {
    if (!pts || pts.length < 4) return null;
    let a = sub(pts[1], pts[0]), b = sub(pts[3], pts[2]);
    if (len(a) < MIN_LINE_MM || len(b) < MIN_LINE_MM) return null;
    a = norm(a);
    b = norm(b);
    const axis = sub(addm(pts[2], sub(pts[3], pts[2]), 0.5), addm(pts[0], sub(pts[1], pts[0]), 0.5));
    if (len(axis) >= MIN_LINE_MM) {
      // Across the column: the longer of the two lines' parts square to the axis.
      const ax = norm(axis);
      const pa = sub(a, ax.map((v) => v * dot(a, ax)));
      const pb = sub(b, ax.map((v) => v * dot(b, ax)));
      const across = len(pa) >= len(pb) ? pa : pb;
      if (dot(a, across) < 0) a = a.map((v) => -v);
      if (dot(b, across) < 0) b = b.map((v) => -v);
    }
    const c = Math.max(-1, Math.min(1, dot(a, b)));
    return Math.acos(c) * 180 / Math.PI;
  }

  /** True when the line from A to B is long enough to measure along. */
  const hasLength = (A, B) => len(sub(B, A)) >= MIN_LINE_MM;

  function median(values) {
    const v = values.filter((x) => x != null && Number.isFinite(x)).sort((p, q) => p - q);
    return v.length ? v[Math.floor(v.length / 2)] : undefined;
  }

  function profile(valueAt, A, d, n) {
    const out = new Array(n);
    for (let i = 0; i < n; i++) {
      const v = valueAt(addm(A, d, i * SAMPLE_MM));
      out[i] = v == null || !Number.isFinite(v) ? null : v;
    }
    return out;
  }

  // Runs of the disc mask, runs closer than 1 mm joined; the one nearest the middle.
  function discRun(prof, body, sign, mx) {
    const n = prof.length;
    const runs = [];
    let start = -1;
    for (let i = 0; i <= n; i++) {
      const on = i < n && prof[i] != null && (prof[i] - body) * sign > DISC_THRESHOLD * mx;
      if (on && start < 0) start = i;
      if (!on && start >= 0) { runs.push([start, i - 1]); start = -1; }
    }
    const joined = [];
    for (const r of runs) {
      const last = joined[joined.length - 1];
      if (last && (r[0] - last[1] - 1) * SAMPLE_MM < JOIN_GAP_MM) last[1] = r[1];
      else joined.push(r.slice());
    }
    const mid = (n - 1) / 2;
    let best = null;
    for (const r of joined) if (!best || Math.abs((r[0] + r[1]) / 2 - mid) < Math.abs((best[0] + best[1]) / 2 - mid)) best = r;
    return best;
  }

  // The canal's AP diameter behind the disc centre: the bright (T2) fluid between the disc
  // and the posterior elements, as [start, end] samples, or null.
  function canalRun(prof) {
    let lo = Infinity, hi = -Infinity;
    for (const v of prof) if (v != null) { if (v < lo) lo = v; if (v > hi) hi = v; }
    if (lo === Infinity) return null;
    const thr = lo + 0.5 * (hi - lo);
    let s1 = -1, s2 = -1, s3 = -1;
    for (let i = 0; i < prof.length; i++) {
      const v = prof[i];
      if (v == null) continue;
      if (s1 < 0) { if (v < thr) s1 = i; } else if (s2 < 0) { if (v >= thr) s2 = i; } else if (v < thr) { s3 = i; break; }
    }
    if (s3 < 0) return null;
    const mm = (s3 - s2) * SAMPLE_MM;
    return mm > CANAL_MM[0] && mm < CANAL_MM[1] ? [s2, s3] : null;
  }

  /**
   * Measures every pair of neighbouring labelled bodies on the plane (P0, N): a row per pair
   * with the disc height, the canal AP diameter and, for the body above the disc, its height
   * loss against its neighbours.
   */
  function measureRows(sorted, seq, P0, N, valueAt) {
    const rows = [];
    const lowerHalf = new Map(), upperHalf = new Map();
    const onPlane = (P) => addm(P, N, -dot(sub(P, P0), N));
    for (let i = 1; i < sorted.length; i++) {
      const a = sorted[i - 1], b = sorted[i];
      if (seq.indexOf(b.name) !== seq.indexOf(a.name) + 1) continue;
      // The atlas has no body and no disc below it: nothing to measure between C1 and C2,
      // and the axis's height is never set against it.
      if (a.name === 'C1') continue;
      const A = onPlane(a.P), B = onPlane(b.P);
      const L = len(sub(B, A));
      if (L < MIN_PAIR_MM) continue;
      const d = norm(sub(B, A));
      const n = Math.max(2, Math.round(L / SAMPLE_MM));
      const prof = profile(valueAt, A, d, n);
      const endA = Math.round(BODY_END * n), endB = Math.round((1 - BODY_END) * n);
      const body = median(prof.filter((v, k) => k < endA || k >= endB));
      const middle = median(prof.slice(Math.round(DISC_MIDDLE[0] * n), Math.round(DISC_MIDDLE[1] * n)));
      const row = { name: spine.discName(a.name, b.name), disc: null, canal: null, note: '', A, d, h0: null, h1: null, Pd: null, p: null, c0: null, c1: null };
      rows.push(row);
      if (body === undefined) continue;
      const diff = middle === undefined ? 0 : middle - body;
      const sign = diff < 0 ? -1 : 1;
      let mx = 0;
      for (const v of prof) if (v != null && (v - body) * sign > mx) mx = (v - body) * sign;
      const run = mx > 0 ? discRun(prof, body, sign, mx) : null;
      if (!run) continue;
      row.disc = (run[1] - run[0] + 1) * SAMPLE_MM;
      row.Pd = addm(A, d, (run[0] + run[1]) / 2 * SAMPLE_MM);
      row.h0 = run[0] * SAMPLE_MM;
      row.h1 = (run[1] + 1) * SAMPLE_MM;
      let p = [0, 1, 0];
      p = norm(sub(p, N.map((v) => v * dot(p, N))));
      p = norm(sub(p, d.map((v) => v * dot(p, d))));
      row.p = p;
      // The canal is found as a bright band, which it is where its fluid is bright (T2), as
      // the disc is. Where the disc is darker than the bodies (T1, CT) the fluid is dark too,
      // and the bright band behind the disc is bone: no canal is given there.
      const canal = sign > 0 && len(p) ? canalRun(profile(valueAt, row.Pd, p, Math.round(CANAL_PROFILE_MM / SAMPLE_MM))) : null;
      if (canal) {
        row.c0 = canal[0] * SAMPLE_MM;
        row.c1 = canal[1] * SAMPLE_MM;
        row.canal = row.c1 - row.c0;
      } else {
        row.note = CANAL_NOTE;
      }
      lowerHalf.set(a.name, row.h0);
      upperHalf.set(b.name, L - row.h1);
    }
    const height = new Map();
    for (const [name, lower] of lowerHalf) if (upperHalf.has(name)) height.set(name, lower + upperHalf.get(name));
    for (const row of rows) {
      const name = row.name.split('-')[0];
      const h = height.get(name);
      if (h === undefined) continue;
      const i = seq.indexOf(name);
      const refs = [seq[i - 1], seq[i + 1]].filter((m) => m && height.has(m)).map((m) => height.get(m));
      if (!refs.length) continue;
      const ref = refs.reduce((s, v) => s + v, 0) / refs.length;
      row.body = h;
      row.bodyName = name;
      row.loss = Math.max(0, 100 * (ref - h) / ref);
    }
    return rows;
  }

  /** The result sentence of a measurement. */
  function measuredText(count) {
    return count ? count + (count > 1 ? ' levels' : ' level') + ' measured' : 'Nothing measured';
  }

  const mm1 = (v) => (v == null ? '–' : v.toFixed(1));

  /** The measures as report HTML and plain text (tab-separated cells). */
  function levelsReport(measures, esc) {
    const rows = measures.rows;
    const heading = ' (measured on ' + measures.series + ')';
    const head = ['Level', 'Disc height (mm)', 'Canal AP (mm)', 'Findings'];
    const cells = rows.map((r) => [r.name, mm1(r.disc), mm1(r.canal), '']);
    const flagged = rows.filter((r) => r.loss != null && r.loss >= LOSS_FLAG);
    const loss = flagged.length
      ? 'Vertebral body height loss: ' + flagged.map((r) => r.bodyName + ' ' + r.loss.toFixed(0) + ' %').join(', ') + '.'
      : '';
    let html = '<p><b>Spine levels</b>' + esc(heading) + '</p>'
      + '<table style="border-collapse:collapse"><tr>'
      + head.map((h) => '<th style="' + CELL + '"><b>' + esc(h) + '</b></th>').join('') + '</tr>'
      + cells.map((c) => '<tr>' + c.map((v) => '<td style="' + CELL + '">' + esc(v) + '</td>').join('') + '</tr>').join('')
      + '</table>';
    if (loss) html += '<p>' + esc(loss) + '</p>';
    const text = ['Spine levels' + heading, head.join('\t'), ...cells.map((c) => c.join('\t'))].concat(loss ? [loss] : []).join('\n');
    return { html, text };
  }

  Object.assign(spine, {
    LOSS_FLAG, CANAL_NOTE, levelAt, cobbAngle, hasLength, median, canalRun, discRun, measureRows, measuredText, levelsReport,
  });
})(globalThis.PexaSpine ??= {});

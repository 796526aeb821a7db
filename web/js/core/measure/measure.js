// Measurements and annotations as data: the record, where an item shows, the lengths,
// angles and ROI statistics, the label texts, and deleting. Pure apart from the `viewer`
// object the few state-changing functions take: viewer.S (`meas`, `sel`, `pend`),
// viewer.activeVp() and viewer.redraw().
//
// makeMeasurement(viewer, vp, type, pts, text) makes an item on a window, adds it and selects
// it: the gestures make items through it, and so can tests and scripts, without a pointer.
//
// Points are in the window's own space: patient millimetres, except on all-levels stacks,
// whose windows work in the stack's own pile (in-plane distances there are millimetres too).
(function (core) {
  'use strict';

  const TYPES = ['length', 'angle', 'roi', 'probe', 'arrow', 'text', 'pen'];
  const ANNOTATION_TYPES = new Set(['arrow', 'text', 'pen']);
  const SAME_PLANE_COS = 0.9999; // |normal . normal| from which an item's plane is the window's
  const SLICE_SLACK_MM = 1e-6;
  const CM2_FROM_MM2 = 100; // areas from 1 cm² on read in cm²
  const OUTSIDE = '\u2013'; // en dash: a probe outside the volume

  const { dot, sub, dist } = core.vec3;

  // Ids count up from 1 for the page's life, across cases.
  let lastId = 0;

  // One measurement or annotation, kept in the state's `meas` list.
  class Measurement {
    constructor(type, si, N, pts, text) {
      if (!TYPES.includes(type)) throw new Error('unknown measurement type ' + type);
      this.id = ++lastId;
      this.type = type;
      this.si = si;
      this.N = N.slice();
      this.pts = pts.map((p) => p.slice());
      this.text = text || '';
      this.stat = null;
    }
  }

  // Statistics of the pixels inside a ROI's ellipse (real values; area in mm² of the drawn ellipse).
  class RoiStats {
    constructor(n, mean, sd, min, max, area) {
      this.n = n;
      this.mean = mean;
      this.sd = sd;
      this.min = min;
      this.max = max;
      this.area = area;
    }
  }

  const isAnnotation = (m) => ANNOTATION_TYPES.has(m.type);

  /** True when the item belongs to the window's series and lies on its plane and shown slice. */
  function measVisible(vp, m) {
    if (!vp || !vp.vol || !vp.plane || !vp.ext || !m || m.si !== vp.si || !m.pts.length) return false;
    const N = vp.plane.N;
    if (!(Math.abs(dot(m.N, N)) >= SAME_PLANE_COS)) return false;
    const off = Math.abs(dot(sub(m.pts[0], core.planePoint(vp)), N));
    return off <= vp.ext.step / 2 + SLICE_SLACK_MM;
  }

  /** The distance between a length's two points (mm; px on uncalibrated images). */
  function lengthOf(m) {
    return dist(m.pts[0], m.pts[1]);
  }

  /** The angle at point 1 in degrees; 0 when an arm has no length. */
  function angleOf(m) {
    const [p0, p1, p2] = m.pts;
    if (!p2) return 0;
    const a = sub(p0, p1);
    const b = sub(p2, p1);
    const la = Math.hypot(a[0], a[1], a[2]);
    const lb = Math.hypot(b[0], b[1], b[2]);
    if (!(la > 0 && lb > 0)) return 0;
    const c = dot(a, b) / (la * lb);
    return Math.acos(c < -1 ? -1 : c > 1 ? 1 : c) * 180 / Math.PI;
  }

  /** The ROI's ellipse in the window's plane: centre (uc, vc) and half axes (a, b), mm from the volume centre. */
  function roiEllipse(vp, m) {
    const { U, V } = vp.plane;
    const c = vp.vol.center;
    const ra = sub(m.pts[0], c);
    const rb = sub(m.pts[1], c);
    const ua = dot(ra, U), va = dot(ra, V), ub = dot(rb, U), vb = dot(rb, V);
    return { uc: (ua + ub) / 2, vc: (va + vb) / 2, a: Math.abs(ua - ub) / 2, b: Math.abs(va - vb) / 2 };
  }

  /** RoiStats of the window's slice bitmap (the slab's values when a slab is on) inside the ROI's ellipse. */
  function roiStats(vp, m) {
    const { uc, vc, a, b } = roiEllipse(vp, m);
    const area = Math.PI * a * b;
    const bm = vp.bm;
    const ext = vp.ext;
    let n = 0, sum = 0, sumSq = 0, min = Infinity, max = -Infinity;
    if (a > 0 && b > 0 && bm && ext) {
      const vol = vp.vol;
      const slope = vol.slope, icpt = vol.icpt;
      const w = bm.w, h = bm.h, vals = bm.readVals();
      const su = ext.su, sv = ext.sv, umin = ext.umin, vmin = ext.vmin;
      const col0 = Math.max(0, Math.floor((uc - a - umin) / su));
      const col1 = Math.min(w - 1, Math.ceil((uc + a - umin) / su));
      const row0 = Math.max(0, Math.floor((vc - b - vmin) / sv));
      const row1 = Math.min(h - 1, Math.ceil((vc + b - vmin) / sv));
      for (let row = row0; row <= row1; row++) {
        const dv = (vmin + (row + 0.5) * sv - vc) / b;
        const dv2 = dv * dv;
        if (dv2 > 1) continue;
        for (let col = col0, p = row * w + col0; col <= col1; col++, p++) {
          const du = (umin + (col + 0.5) * su - uc) / a;
          if (du * du + dv2 > 1) continue;
          const v = vals[p];
          if (v !== v) continue;
          const x = v * slope + icpt;
          n++;
          sum += x;
          sumSq += x * x;
          if (x < min) min = x;
          if (x > max) max = x;
        }
      }
    }
    if (!n) return new RoiStats(0, 0, 0, 0, 0, area);
    const mean = sum / n;
    return new RoiStats(n, mean, Math.sqrt(Math.max(0, sumSq / n - mean * mean)), min, max, area);
  }

  // The bitmap and slice a ROI's cached statistics were taken from: a window with another
  // slab, slice or bitmap than the one the cache came from computes them again.
  const statSource = new WeakMap();

  /** The ROI's statistics for this window, from its cache when it was taken from the same slice bitmap. */
  function cachedRoiStats(vp, m) {
    const src = statSource.get(m);
    if (m.stat && src && src.bm === vp.bm && src.key === vp.sKey) return m.stat;
    m.stat = roiStats(vp, m);
    statSource.set(m, { bm: vp.bm, key: vp.sKey });
    return m.stat;
  }

  /** The label lines of ROI statistics for a volume (empty when no pixel lies inside). */
  function roiLines(vol, s) {
    if (!s || !s.n) return [];
    const fmt = core.fmt;
    let area;
    if (!vol.calibrated) area = s.n + ' px';
    else if (s.area >= CM2_FROM_MM2) area = 'Area ' + fmt(s.area / CM2_FROM_MM2, 2) + ' cm\u00b2';
    else area = 'Area ' + fmt(s.area, 1) + ' mm\u00b2';
    if (vol.unit === 'SUV') {
      return ['SUVmax ' + fmt(s.max, 2) + '  mean ' + fmt(s.mean, 2), 'SD ' + fmt(s.sd, 2) + '  Min ' + fmt(s.min, 2), area];
    }
    return [
      'Mean ' + fmt(s.mean, 1) + (vol.unit ? ' ' + vol.unit : '') + '  SD ' + fmt(s.sd, 1),
      'Min ' + fmt(s.min, 0) + '  Max ' + fmt(s.max, 0),
      area,
    ];
  }

  /** The label lines of an item as the window shows it (annotations have none here). */
  function measText(vp, m) {
    const vol = vp.vol;
    switch (m.type) {
      case 'length':
        return [core.fmt(lengthOf(m), 1) + (vol.calibrated ? ' mm' : ' px')];
      case 'angle':
        return m.pts.length < 3 ? [] : [core.fmt(angleOf(m), 1) + '\u00b0'];
      case 'probe': {
        const v = core.valueAt(vol, m.pts[0]);
        return [v == null ? OUTSIDE : core.unitText(vol, v)];
      }
      case 'roi':
        return roiLines(vol, cachedRoiStats(vp, m));
      default:
        return [];
    }
  }

  /** Makes an item on the window's series and plane, adds it to the list and selects it. */
  function makeMeasurement(viewer, vp, type, pts, text) {
    const m = new Measurement(type, vp.si, vp.plane.N, pts, text);
    viewer.S.meas.push(m);
    viewer.S.sel = m.id;
    return m;
  }

  /** Takes an item out of the list; unselects it and stops it waiting. */
  function removeMeasurement(viewer, m) {
    const S = viewer.S;
    const i = S.meas.indexOf(m);
    if (i >= 0) S.meas.splice(i, 1);
    if (S.sel === m.id) S.sel = null;
    if (S.pend === m) S.pend = null;
  }

  /** Removes an angle still waiting for its third point. */
  function dropPendingAngle(viewer) {
    const pend = viewer.S.pend;
    if (!pend) return;
    removeMeasurement(viewer, pend);
    viewer.S.pend = null;
  }

  /** Deletes the selected item, else every item of the active window's series; then redraws. */
  function deleteMeasurements(viewer) {
    const S = viewer.S;
    const selected = S.sel != null ? S.meas.find((m) => m.id === S.sel) : null;
    if (selected) {
      removeMeasurement(viewer, selected);
    } else {
      const vp = viewer.activeVp();
      if (vp && vp.si >= 0) {
        for (const m of S.meas.filter((x) => x.si === vp.si)) removeMeasurement(viewer, m);
      }
    }
    // An angle that was waiting and survived the deletion would be left with one arm.
    dropPendingAngle(viewer);
    S.sel = null;
    viewer.redraw();
  }

  Object.assign(core, {
    Measurement, RoiStats, MEASUREMENT_TYPES: TYPES, isAnnotation, measVisible, lengthOf, angleOf, roiEllipse,
    roiStats, cachedRoiStats, roiLines, measText, makeMeasurement, removeMeasurement, dropPendingAngle,
    deleteMeasurements,
  });
})(globalThis.PexaCore ??= {});

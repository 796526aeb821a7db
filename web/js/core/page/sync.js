// Linked windows: Sync (parallel windows of one frame of reference scroll together) and
// Locate (every linked window jumps to a point, switching to the part of a split series
// that holds it), with the Locate mark.
//
// Functions take the page object `viewer` (see views.js); windows whose cursor moves get
// the `moved` hooks when their slice changed.
(function (core) {
  'use strict';

  const PARALLEL_COS = 0.95; // Sync moves windows whose normal is at least this close to the scrolled one's
  const SAME_DIRECTION_COS = 0.9; // a sibling part of a series must run within this of the window's slices
  const PART_SUFFIX = / \(\d+\)$/;

  const { dot, sub, normalise: norm } = core.vec3;

  function callMoved(viewer, vp) {
    core.zxCall(viewer.hooks && viewer.hooks.moved, vp);
  }

  // Puts the window's cursor at P (in place) and tells the add-ons when its slice changed.
  function moveCursor(viewer, vp, P) {
    const before = core.sliceIdx(vp);
    core.copyInto(vp.cur, P);
    if (core.sliceIdx(vp) !== before) callMoved(viewer, vp);
  }

  /**
   * Where Sync puts the other windows when vp shows its slice: [window, cursor] for every
   * window that is not a stack, is linked with vp and runs parallel to it.
   */
  function syncTargets(vp, windows) {
    if (!vp.vol || vp.vol.stack) return [];
    const P = core.planePoint(vp);
    const N = vp.plane.N;
    const out = [];
    for (const o of windows) {
      if (o === vp || !o.vol || o.vol.stack || !core.isLinked(vp, o)) continue;
      const No = o.plane.N;
      if (Math.abs(dot(No, N)) < PARALLEL_COS) continue;
      const d = dot(sub(P, o.cur), No);
      out.push([o, core.clampP(o.vol, [o.cur[0] + No[0] * d, o.cur[1] + No[1] * d, o.cur[2] + No[2] * d])]);
    }
    return out;
  }

  /** Sync after a slice change of vp: only in the grid with Sync on. */
  function syncScroll(viewer, vp) {
    const S = viewer.S;
    if (S.mode !== 'grid' || !S.sync || !vp || !vp.vol) return;
    for (const [o, P] of syncTargets(vp, viewer.grid)) moveCursor(viewer, o, P);
    viewer.redraw();
  }

  /** True when series si holds the patient point P (a little beyond its first and last slice). */
  function seriesCovers(series, P) {
    if (!series || !series.oriented || series.stack) return false;
    const o = series.origin;
    const d = sub(P, o);
    const n = series.dims;
    for (let k = 0; k < 3; k++) {
      const v = dot(d, norm(series.dir[k])) / series.spacing[k];
      const lo = k < 2 ? -0.5 : -1;
      const hi = k < 2 ? n[k] - 0.5 : n[k];
      if (!(v >= lo && v <= hi)) return false;
    }
    return true;
  }

  function baseLabel(label) {
    return String(label || '').replace(PART_SUFFIX, '');
  }

  /** The first other part of series si's split series that holds P, or -1. */
  function coveringSibling(list, si, P) {
    const own = list[si];
    if (!own || seriesCovers(own, P)) return -1;
    const N = norm(own.dir[2]);
    for (let i = 0; i < list.length; i++) {
      const s = list[i];
      if (i === si || s.frame !== own.frame || baseLabel(s.label) !== baseLabel(own.label)) continue;
      if (s.number !== own.number || !s.dir) continue;
      if (!(Math.abs(dot(norm(s.dir[2]), N)) > SAME_DIRECTION_COS)) continue;
      if (seriesCovers(s, P)) return i;
    }
    return -1;
  }

  /** Switches the window to the sibling part of its series that holds P, keeping its zoom, pan and window. */
  function swapToCoveringSeries(viewer, vp, P) {
    const meta = viewer.S.meta;
    if (!meta) return false;
    const si = coveringSibling(meta.series, vp.si, P);
    if (si < 0) return false;
    const kept = { zoom: vp.zoom, pan: vp.pan.slice(), ww: vp.ww, wc: vp.wc, wlSet: vp.wlSet, inv: vp.inv };
    if (viewer.bind(vp, si, true) === false) return false;
    Object.assign(vp, kept);
    viewer.lut(vp);
    core.refreshSeriesList(viewer);
    return true;
  }

  /** Locate at P (a point of vp's own space): the shared cursor in MPR, else every linked grid window. */
  function locate(viewer, vp, P) {
    const S = viewer.S;
    if (!vp || !vp.vol) return;
    if (S.mode === 'mpr') {
      const before = viewer.mpr.map((w) => core.sliceIdx(w));
      core.copyInto(vp.cur, core.clampP(vp.vol, P));
      viewer.mpr.forEach((w, i) => { if (core.sliceIdx(w) !== before[i]) callMoved(viewer, w); });
      viewer.redraw();
      return;
    }
    const Pp = core.viewPlane(vp).fromL(P);
    const vol = vp.vol;
    S.mark = vol.sync || vol.stack ? { P: Pp, frame: vol.frame } : null;
    for (const w of viewer.grid) {
      if (w === vp) {
        moveCursor(viewer, w, core.clampP(vol, P));
        continue;
      }
      if (!core.isLinked(vp, w)) continue;
      if (w.vol.stack) {
        const before = core.sliceIdx(w);
        core.stackGo(w, Pp);
        if (core.sliceIdx(w) !== before) callMoved(viewer, w);
        continue;
      }
      swapToCoveringSeries(viewer, w, Pp);
      moveCursor(viewer, w, core.clampP(w.vol, Pp));
    }
    viewer.redraw();
  }

  Object.assign(core, { syncTargets, syncScroll, seriesCovers, coveringSibling, swapToCoveringSeries, locate });
})(globalThis.PexaCore ??= {});

// ViewSpec records: a window's view kept as data (series, plane, cursor, zoom, pan in
// mm, window, slab, colour map, fusion, slice), turned back into an off-screen window at
// any size and drawn with the same pipeline as the screen; and waiting until a series is
// fully loaded.
//
// The page is reached through the `viewer` object:
//   viewer.vols, viewer.casePlans, viewer.S.seq    the volume cache, the open case, its opening count
//   viewer.windows()                               every existing window (what eviction protects)
//   viewer.budget                                  optional: bytes allowed instead of memoryBudget()
//   viewer.drawWindow(vp)                          draws a window on its pane's canvas
//   viewer.hooks.paint                             the `paint` hooks (fusion, tints)
//   viewer.makeCanvas(w, h)                        optional: canvases (else the document's, else OffscreenCanvas)
//   viewer.doc                                     optional: the document
// plus what loading a volume needs (volume.js).
(function (core) {
  'use strict';

  const DEFAULT_SIZE = 512;
  const DEFAULT_TEXT_SIZE = 420; // CSS pixels given to the shorter side unless the options say
  const MIN_SCALE = 0.25;
  const POLL_MS = 60;
  const READY_TIMEOUT_MS = 180000;
  const NO_MEMORY = 'Not enough memory for this series.';
  const TOO_SLOW = 'The series took too long to load.';
  const CASE_CLOSED = 'The case was closed.';

  function copyPlane(plane) {
    return {
      name: plane.name, U: plane.U.slice(), V: plane.V.slice(), N: plane.N.slice(), acq: !!plane.acq, obl: !!plane.obl,
    };
  }

  const copySlab = (slab) => (slab ? new core.Slab(slab.mode, slab.mm) : null);
  const copyFusion = (fuse) => (fuse ? Object.assign({}, fuse) : null);

  /** The window's ViewSpec, or null when it shows no volume. */
  function snapSpec(vp) {
    if (!vp || !vp.vol || !vp.plane || !vp.ext) return null;
    const ppm = vp.pane ? core.geom(vp).ppm : 0;
    const panMm = ppm > 0 ? [vp.pan[0] / ppm, vp.pan[1] / ppm] : [0, 0];
    return {
      si: vp.si,
      plane: copyPlane(vp.plane),
      cur: vp.cur.slice(),
      zoom: vp.zoom,
      panMm,
      ww: vp.ww,
      wc: vp.wc,
      inv: !!vp.inv,
      slab: copySlab(vp.slab),
      cmap: vp.cmap || null, // the ramp itself is shared; it never changes in place
      cmapName: vp.cmapName || '',
      fuse: copyFusion(vp.fuse),
      idx: core.sliceIdx(vp),
      count: vp.ext.count,
    };
  }

  function newCanvas(viewer, w, h) {
    let canvas;
    if (typeof viewer.makeCanvas === 'function') canvas = viewer.makeCanvas(w, h);
    else if (viewer.doc) canvas = viewer.doc.createElement('canvas');
    else canvas = new globalThis.OffscreenCanvas(w, h);
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

  // An off-screen pane: the canvas, placeholders for the element and slider, and the logical
  // size and device ratio the drawing uses.
  function offscreenPane(viewer, W, H, scale) {
    const canvas = newCanvas(viewer, Math.round(W), Math.round(H));
    const ctx = canvas.getContext('2d', { alpha: false });
    const pane = new core.Pane({ hidden: false }, canvas, { hidden: false, max: '0', value: '0' }, ctx);
    pane.W = W / scale;
    pane.H = H / scale;
    pane.dpr = scale;
    return pane;
  }

  /** An off-screen window for the ViewSpec at W x H device pixels (not drawn); null when its volume cannot be had. */
  function specVp(viewer, spec, W, H, opt) {
    if (!spec) return null;
    W = W > 0 ? W : DEFAULT_SIZE;
    H = H > 0 ? H : DEFAULT_SIZE;
    const options = opt || {};
    const vol = core.loadVolume(viewer, spec.si);
    if (!vol) return null;
    const scale = Math.max(MIN_SCALE, Math.min(W, H) / (options.text > 0 ? options.text : DEFAULT_TEXT_SIZE));
    const pane = offscreenPane(viewer, W, H, scale);
    const vp = new core.Viewport(pane);
    pane.vp = vp;
    vp.si = spec.si;
    vp.vol = vol;
    vp.film = true;
    vp.filmOpt = options;
    vp.plane = core.mkPlane(spec.plane || core.planesFor(vol).acq);
    vp.cur = spec.cur ? spec.cur.slice() : vol.center.slice();
    vp.zoom = spec.zoom || 1;
    vp.pan = [0, 0];
    vp.ww = spec.ww != null ? spec.ww : vol.win[0];
    vp.wc = spec.wc != null ? spec.wc : vol.win[1];
    vp.inv = !!spec.inv;
    vp.wlSet = true;
    vp.slab = copySlab(spec.slab);
    vp.cmap = spec.cmap || null;
    vp.cmapName = spec.cmapName || '';
    vp.fuse = copyFusion(spec.fuse);
    const ext = core.computeExtent(vp, viewer.makeCanvas);
    // A spec taken at another slice count shows the slice through its cursor instead.
    if (spec.idx != null && (spec.count == null || spec.count === ext.count)) core.setIdx({}, vp, spec.idx, true);
    if (spec.panMm) {
      const ppm = core.geom(vp).ppm;
      vp.pan = [spec.panMm[0] * ppm, spec.panMm[1] * ppm];
    }
    core.lut(vp);
    return vp;
  }

  /** A new canvas of W x H device pixels with the ViewSpec's view drawn, or null when its volume cannot be had. */
  function renderSpec(viewer, spec, W, H, opt) {
    const vp = specVp(viewer, spec, W, H, opt);
    if (!vp) return null;
    core.updateWindow(viewer, vp);
    viewer.drawWindow(vp);
    return vp.pane.canvas;
  }

  // ---- Waiting for a series ----

  // Per page: the waits still pending, so that one wait never lets go of another's volume.
  const pendingWaits = new WeakMap();

  function waitsOf(viewer) {
    let set = pendingWaits.get(viewer);
    if (!set) pendingWaits.set(viewer, set = new Set());
    return set;
  }

  function budgetOf(viewer) {
    return viewer.budget > 0 ? viewer.budget : core.memoryBudget();
  }

  function planBytes(viewer, si) {
    const meta = viewer.casePlans.plans[si].meta;
    const voxels = meta.dims[0] * meta.dims[1] * meta.dims[2];
    return 2 * voxels + (meta.rgb ? 3 * voxels : 0);
  }

  // Loads series si again for a wait. Two waits on hidden series that do not fit the budget
  // together would let go of each other's volume on every poll until both time out, so the
  // volumes other waits hold are kept: when the series does not fit beside them and the shown
  // ones, the wait fails now. Returns the volume, or null.
  function reloadForWait(viewer, si, wait) {
    if (!viewer.casePlans || !viewer.casePlans.plans[si]) return null;
    const held = new Map();
    for (const other of waitsOf(viewer)) {
      if (other === wait || other.si === si) continue;
      const vol = viewer.vols.get(other.si);
      if (vol && !vol.ctl.signal.aborted) held.set(other.si, vol);
    }
    if (held.size) {
      const keep = core.protectedSeries(viewer);
      for (const s of held.keys()) keep.add(s);
      keep.delete(si);
      let need = planBytes(viewer, si);
      for (const vol of viewer.vols.values()) if (keep.has(vol.si)) need += core.volumeBytes(vol);
      if (need > budgetOf(viewer)) return null;
      // Eviction goes least recently used first and stops once the budget holds, which the
      // sum above guarantees before it reaches a held volume, as long as those come last.
      let latest = 0;
      for (const vol of viewer.vols.values()) latest = Math.max(latest, vol.used);
      for (const vol of held.values()) vol.used = latest += 0.001;
    }
    return core.loadVolume(viewer, si);
  }

  /** Promise of series si's fully loaded Volume; loads it again when it was let go. */
  function seriesReady(viewer, si) {
    return new Promise((resolve, reject) => {
      const waits = waitsOf(viewer);
      const seq = viewer.S.seq;
      const start = Date.now();
      const wait = { si };
      const settle = (fn, value) => {
        waits.delete(wait);
        fn(value);
      };
      const check = () => {
        if (viewer.S.seq !== seq) {
          settle(reject, new Error(CASE_CLOSED));
          return;
        }
        let vol = viewer.vols.get(si);
        if (!vol || vol.ctl.signal.aborted) {
          vol = reloadForWait(viewer, si, wait);
          if (!vol) {
            settle(reject, new Error(NO_MEMORY));
            return;
          }
        }
        if (vol.done) {
          if (vol.error) settle(reject, new Error(vol.error));
          else settle(resolve, vol);
          return;
        }
        if (Date.now() - start >= READY_TIMEOUT_MS) {
          settle(reject, new Error(TOO_SLOW));
          return;
        }
        setTimeout(check, POLL_MS);
      };
      waits.add(wait);
      check();
    });
  }

  Object.assign(core, {
    snapSpec, specVp, renderSpec, seriesReady, READY_NO_MEMORY: NO_MEMORY, READY_TOO_SLOW: TOO_SLOW,
  });
})(globalThis.PexaCore ??= {});

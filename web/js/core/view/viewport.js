// Image windows: the pooled panes they are drawn in, the window record, and putting a
// series into a window (its volume, plane, cursor, window and tables).
//
// The page is reached through the `viewer` object (volume.js lists what loading needs):
//   viewer.panes           the pane pool (an array; panes are reused, never destroyed)
//   viewer.createPane()    a new Pane with its element, canvas, slider and context, placed in
//                          the stage before the anchor bar and wired for pointer input
//   viewer.hidePane(pane)  optional: hide a released pane's element
//   viewer.makeCanvas(w, h) optional: the canvas of a slice bitmap (see planes.js)
//   viewer.S.meas          the case's measurements (`si`, `stat`)
//   viewer.casePlans       the open case's {plans}: measurements of other series are dropped
(function (core) {
  'use strict';

  const TABLE_SIZE = 65536;

  // One window area of the stage. Off-screen panes add W, H (CSS pixels) and dpr.
  class Pane {
    constructor(el, canvas, slider, ctx) {
      this.el = el;
      this.canvas = canvas;
      this.slider = slider;
      this.ctx = ctx;
      this.vp = null;
    }
  }

  // One image window, with the initial values of a new window.
  class Viewport {
    constructor(pane = null) {
      this.pane = pane;
      this.si = -1;
      this.vol = null;
      this.plane = null;
      this.cur = [0, 0, 0];
      this.zoom = 1;
      this.pan = [0, 0];
      this.ww = 400;
      this.wc = 40;
      this.inv = false;
      this.wlSet = false;
      this.lut = new Uint32Array(TABLE_SIZE);
      this.lut8 = new Uint8Array(256);
      this.lutBuild = 0;
      this.lutLine = null; // the plain grey window behind `lut`, null under a colour map
      this.lutFixed = null; // the same over whole stored values in fixed point, when one fits
      this.ext = null;
      this.bm = null;
      this.sKey = '';
      this.needColor = true;
      this.slab = null;
    }
  }

  /** A new window on a free pane: the first pooled pane without a window, else a new one. */
  function newViewport(viewer) {
    let pane = viewer.panes.find((p) => !p.vp);
    if (!pane) {
      pane = viewer.createPane();
      viewer.panes.push(pane);
    }
    const vp = new Viewport(pane);
    pane.vp = vp;
    return vp;
  }

  /** Frees the window's pane: the pane forgets the window and is hidden; the window's pane is null. */
  function releasePane(viewer, vp) {
    const pane = vp.pane;
    if (!pane) return;
    if (pane.vp === vp) pane.vp = null;
    if (viewer.hidePane) viewer.hidePane(pane);
    vp.pane = null;
  }

  // The previous cursor as a patient point, when the new volume may keep it.
  function positionToKeep(prev, prevCur, vol) {
    if (!prev || !(prev.sync || prev.stack) || prev.frame !== vol.frame) return null;
    return prev.stack ? core.sToP(prev, prevCur) : prevCur.slice();
  }

  // Measurements belong to their series, not to its volume: a volume let go
  // under the memory budget takes none with it, and they show again once it is
  // loaded again. Only those of series not in the open case go (the list keeps
  // its identity).
  function dropOrphanMeasurements(viewer) {
    const meas = viewer.S && viewer.S.meas;
    if (!meas) return;
    const plans = (viewer.casePlans && viewer.casePlans.plans) || [];
    let kept = 0;
    for (const m of meas) if (plans[m.si]) meas[kept++] = m;
    meas.length = kept;
  }

  /** Puts series si into the window, keeping the patient position when asked and linked; false when its volume cannot be had. */
  function bindSeries(viewer, vp, si, keepPosition) {
    const vol = core.loadVolume(viewer, si);
    if (!vol) return false;
    const prev = vp.vol;
    const prevCur = vp.cur;
    vp.si = si;
    vp.vol = vol;
    vp.plane = core.mkPlane(core.planesFor(vol).acq);
    const keep = keepPosition ? positionToKeep(prev, prevCur, vol) : null;
    if (keep && vol.sync) {
      vp.cur = core.clampP(vol, keep);
    } else {
      vp.cur = vol.center.slice();
      if (keep && vol.stack) core.stackGo(vp, keep);
    }
    vp.zoom = 1;
    vp.pan = [0, 0];
    vp.ww = vol.win[0];
    vp.wc = vol.win[1];
    vp.inv = vol.modality === 'PT'; // PET reads black on white
    vp.cmap = null;
    vp.fuse = null;
    vp.wlSet = false;
    core.computeExtent(vp, viewer.makeCanvas);
    core.lut(vp);
    dropOrphanMeasurements(viewer);
    return true;
  }

  Object.assign(core, { Pane, Viewport, newViewport, releasePane, bindSeries });
})(globalThis.PexaCore ??= {});

// The render loop: redraw requests collapse into one animation frame; in it each shown
// window reslices only when its redraw key (slice, plane version, volume version, slab)
// changed (meanwhile a thick slab too slow to follow the pointer shows a draft:
// slab-draft.js), recolours only when its tables or slice changed, and is drawn.
//
// The page is reached through the `viewer` object:
//   viewer.requestFrame(fn)   schedule fn for the next animation frame (requestAnimationFrame)
//   viewer.shownWindows()     the shown windows (Pexa_x.vps)
//   viewer.paneVisible(pane)  optional: false for a pane that is hidden (default: shown)
//   viewer.drawWindow(vp)     draw one window on its pane's canvas
//   viewer.hooks.paint        the `paint` hook list (lut.js)
//   viewer.makeCanvas(w, h)   optional: slice bitmap canvases (planes.js)
//   viewer.S.meas             the case's measurements (their `stat` caches)
(function (core) {
  'use strict';

  // Per viewer: whether an animation frame is already asked for.
  const pendingFrames = new WeakMap();

  /** The redraw key of a window: slice index, plane and volume versions, and the slab. */
  function redrawKey(vp) {
    const vol = vp.vol;
    let key = core.sliceIdx(vp) + '|' + vp.plane.ver + '|' + (vol ? vol.ver || 0 : 0) + '|';
    if (core.slabModeOf(vp)) key += vp.slab.mode + vp.slab.mm;
    return key;
  }

  // Brings one window's bitmap up to date: reslice when its key changed, colour when needed.
  // In the `live` loop a thick slab too slow to follow the pointer shows a draft meanwhile.
  function update(viewer, vp, live) {
    if (!vp.ext || !vp.bm) core.computeExtent(vp, viewer.makeCanvas);
    const key = redrawKey(vp);
    if (key !== vp.sKey) {
      if (live && core.showDraft(viewer, vp, key)) return;
      core.resliceFull(vp);
      vp.sKey = key;
      vp.needColor = true;
    }
    if (vp.needColor) core.colourSlice(viewer, vp);
  }

  function paneShown(viewer, vp) {
    if (!vp.pane) return false;
    return viewer.paneVisible ? viewer.paneVisible(vp.pane) !== false : true;
  }

  // A window whose volume is loading and has stored no slice yet is not drawn until its
  // volume's `blankUntil` (performance.now() time) has passed: until then its pane is only
  // blanked. The first chunk (or the end of loading) redraws it at once. Drawing it would
  // show nothing but black and the loading text, and that first draw (40-70 ms in Chromium,
  // canvases and text set up for the first time) came between the file reads and the first
  // image.
  function waitsForFirstChunk(vol, t) {
    return vol.blankUntil > t && vol.nLoaded === 0 && !vol.done && !vol.error;
  }

  function blankPane(pane) {
    const { canvas, ctx } = pane;
    if (!ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  }

  // Per viewer: the timer of a redraw for windows waiting for their first chunk.
  const waitTimers = new WeakMap();

  function redrawAfter(viewer, ms) {
    if (waitTimers.has(viewer)) return;
    waitTimers.set(viewer, setTimeout(() => {
      waitTimers.delete(viewer);
      redraw(viewer);
    }, Math.max(0, Math.ceil(ms))));
  }

  function frame(viewer) {
    pendingFrames.delete(viewer);
    const shown = viewer.shownWindows();
    const t = globalThis.performance.now();
    const live = !core.frameAfterRest(viewer);
    for (const vp of shown) {
      if (!vp || !vp.vol || !paneShown(viewer, vp)) continue;
      if (waitsForFirstChunk(vp.vol, t)) {
        blankPane(vp.pane);
        redrawAfter(viewer, vp.vol.blankUntil - t);
        continue;
      }
      update(viewer, vp, live);
      viewer.drawWindow(vp);
    }
    // A slab texture whose series left the screen is given back.
    if (core.gpuSlab) core.gpuSlab.keepFor(shown);
  }

  /** Schedules one redraw of the shown windows; calls before the frame runs add nothing. */
  function redraw(viewer) {
    if (pendingFrames.get(viewer)) return;
    pendingFrames.set(viewer, true);
    viewer.requestFrame(() => frame(viewer));
  }

  /** Brings one window up to date and draws it at once, shown or not. */
  function drawNow(viewer, vp) {
    if (!vp.vol) return;
    update(viewer, vp);
    viewer.drawWindow(vp);
  }

  /** A volume's voxels changed: its version rises, its ROI statistics go, and its windows redraw. */
  function volumeChanged(viewer, vol) {
    vol.ver = (vol.ver || 0) + 1;
    const meas = viewer.S && viewer.S.meas;
    if (meas) for (const m of meas) if (m.si === vol.si) m.stat = null;
    if (viewer.shownWindows().some((vp) => vp && vp.vol === vol)) redraw(viewer);
  }

  Object.assign(core, { redrawKey, redraw, drawNow, volumeChanged, updateWindow: update });
})(globalThis.PexaCore ??= {});

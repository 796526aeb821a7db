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
//   viewer.drawTopLine(vp)    optional: draw only its top line (the loading percentage) again
//   viewer.hooks.paint        the `paint` hook list (lut.js)
//   viewer.makeCanvas(w, h)   optional: slice bitmap canvases (planes.js)
//   viewer.S.meas             the case's measurements (their `stat` caches)
//
// It also tells the volume loader which slices the shown windows need first (`shownSlices`).
(function (core) {
  'use strict';

  // Per viewer: the animation frame already asked for, as {full, vols}: `full` when anything
  // but a loading volume's new chunk asked for it, else the loading volumes that did.
  const pendingFrames = new WeakMap();

  // The volume's part of a window's redraw key. While the volume loads, a window along its
  // stored slices (an acquired-plane slice or slab) shows only the slices under it: its
  // picture changes when one of them is stored, or with the volume's other changes, not with
  // a chunk elsewhere. Every other window changes with each chunk.
  function volumePart(vp) {
    const vol = vp.vol;
    if (!vol) return 0;
    const ver = vol.ver || 0;
    const under = vol.done || !vol.loaded ? null : slicesUnder(vp);
    if (!under) return ver;
    let stored = 0;
    for (let z = under[0]; z <= under[1]; z++) if (vol.loaded[z]) stored++;
    return 'fill' + (ver - (vol.fills || 0)) + ':' + stored;
  }

  // The volume's slices [first, last] a window along them (an acquired-plane slice or slab)
  // shows; null for a window across them.
  function slicesUnder(vp) {
    const walk = vp.plane && vp.plane.fast;
    if (!vp.vol || !walk || walk.c !== 2 || !vp.ext) return null;
    const [lo, hi] = core.slabRange(vp, core.sliceIdx(vp));
    const nz = vp.vol.n[2];
    const first = Math.max(0, walk.sc > 0 ? lo : nz - 1 - hi);
    const last = Math.min(nz - 1, walk.sc > 0 ? hi : nz - 1 - lo);
    return first <= last ? [first, last] : null;
  }

  /**
   * The slices of `vol` its shown windows show now, in order, for the loader to store before
   * any other; none when a shown window lies across its slices (it changes with every chunk).
   */
  function shownSlices(viewer, vol) {
    const out = new Set();
    for (const vp of viewer.shownWindows()) {
      if (!vp || vp.vol !== vol || !paneShown(viewer, vp)) continue;
      const under = slicesUnder(vp);
      if (!under) return [];
      for (let z = under[0]; z <= under[1]; z++) out.add(z);
    }
    return [...out].sort((a, b) => a - b);
  }

  /** The redraw key of a window: slice index, plane and volume versions, and the slab. */
  function redrawKey(vp) {
    const vol = vp.vol;
    let key = core.sliceIdx(vp) + '|' + vp.plane.ver + '|' + volumePart(vp) + '|';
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
      vp.sVol = vp.vol;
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

  // In a frame only new chunks asked for: whether this window's picture stays as it is (its
  // key and colours unchanged), so that only its loading percentage is drawn again.
  function pictureKept(vp) {
    if (!vp.ext || !vp.bm || vp.needColor || vp.sVol !== vp.vol) return false;
    return redrawKey(vp) === vp.sKey;
  }

  function frame(viewer, asked) {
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
      if (!asked.full) {
        if (!asked.vols.has(vp.vol)) continue;
        if (pictureKept(vp)) {
          if (viewer.drawTopLine) viewer.drawTopLine(vp);
          else viewer.drawWindow(vp);
          continue;
        }
      }
      update(viewer, vp, live);
      viewer.drawWindow(vp);
    }
    // A slab texture whose series left the screen is given back.
    if (core.gpuSlab) core.gpuSlab.keepFor(shown);
  }

  function askFrame(viewer) {
    let asked = pendingFrames.get(viewer);
    if (!asked) {
      asked = { full: false, vols: new Set() };
      pendingFrames.set(viewer, asked);
      viewer.requestFrame(() => { if (pendingFrames.get(viewer) === asked) frame(viewer, asked); });
    }
    return asked;
  }

  /** Schedules one redraw of the shown windows; calls before the frame runs add nothing. */
  function redraw(viewer) {
    askFrame(viewer).full = true;
  }

  /**
   * Draws the frame already asked for now, not at the next animation frame, which then draws
   * nothing more: for a first image, whose animation frame can come tens of milliseconds later.
   */
  function drawPending(viewer) {
    const asked = pendingFrames.get(viewer);
    if (asked) frame(viewer, asked);
  }

  /** Brings one window up to date and draws it at once, shown or not. */
  function drawNow(viewer, vp) {
    if (!vp.vol) return;
    update(viewer, vp);
    viewer.drawWindow(vp);
  }

  /**
   * A volume's voxels changed (a chunk stored, or the whole load done): its version rises, its
   * ROI statistics go, and its windows redraw. While it loads, a window whose picture the chunk
   * cannot change draws only its loading percentage again; once it is done, every window is
   * drawn whole.
   */
  function volumeChanged(viewer, vol) {
    vol.ver = (vol.ver || 0) + 1;
    const loading = !vol.done && !vol.error;
    if (loading) vol.fills = (vol.fills || 0) + 1;
    const meas = viewer.S && viewer.S.meas;
    if (meas) for (const m of meas) if (m.si === vol.si) m.stat = null;
    if (!viewer.shownWindows().some((vp) => vp && vp.vol === vol)) return;
    const asked = askFrame(viewer);
    if (loading) asked.vols.add(vol);
    else asked.full = true;
  }

  Object.assign(core, { redrawKey, redraw, drawNow, drawPending, volumeChanged, shownSlices, updateWindow: update });
})(globalThis.PexaCore ??= {});

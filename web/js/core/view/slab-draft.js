// Drafts of thick slabs that cannot follow the pointer.
//
// With no graphics processor to draw it (or one slower than the script), a thick slab on an
// off-axis plane costs the script a few hundred milliseconds a frame: rotating or scrolling it
// would stutter. While such a window keeps changing, the render loop shows a draft instead: the
// same slab sampled on a grid `coarse` times coarser over the same extent, on a bitmap of its
// own, drawn scaled up over the window. Once the window has rested for REST_MS, the next frame
// draws the full slice, with exactly the pixels it would have had without drafts.
//
// The window's own bitmap keeps the last full slice (and `sKey` its key) while a draft is
// shown, so measurements, value readouts and add-ons that read it never see draft values.
// Only the live render loop drafts; views drawn off screen (films, pictures) are always full.
(function (core) {
  'use strict';

  // Page time one window's draft should take, and the rest before the full slice is drawn.
  const DRAFT_MS = 25;
  const REST_MS = 160;
  const MAX_COARSE = 8;

  // Milliseconds per million samples of the full thick slabs drawn last and of the last
  // drafts (running averages; 0 until one was timed). No slab is drafted before a full one
  // was timed: what a slab costs here is learnt, not guessed.
  const slabCost = { full: 0, draft: 0 };

  // Per viewer: { at, timer } of the rest being waited for; viewers whose next frame is
  // the full one after a rest.
  const rests = new WeakMap();
  const rested = new WeakSet();

  const now = () => globalThis.performance.now();
  const average = (old, value) => (old ? (old + value) / 2 : value);

  /** The slab slices [lo, hi] of an off-axis window with a thick slab, else null. */
  function thickRange(vp) {
    // A slab on a plane of the voxel grid is folded from whole slices, far faster than
    // sampling: it needs no draft, and sampling one would cost more than folding it.
    if (!core.slabModeOf(vp) || vp.plane.fast) return null;
    const range = core.slabRange(vp, core.sliceIdx(vp));
    return range[1] > range[0] ? range : null;
  }

  const millions = (w, h, range) => w * h * (range[1] - range[0] + 1) / 1e6;

  /** Reslices the window's own bitmap, timing off-axis thick slabs; its draft is no longer shown. */
  function resliceFull(vp) {
    const range = thickRange(vp);
    const began = now();
    core.reslice(vp);
    if (range) slabCost.full = average(slabCost.full, (now() - began) / millions(vp.bm.w, vp.bm.h, range));
    if (vp.draft) vp.draft.shown = false;
  }

  /** How many times coarser a draft must be to take about DRAFT_MS (at least 2). */
  function coarseness(ms) {
    return Math.min(MAX_COARSE, Math.max(2, Math.ceil(Math.sqrt(ms / DRAFT_MS))));
  }

  // The window as its draft sees it: its own extent and bitmap over the window's fields.
  function draftFor(viewer, vp, coarse) {
    const ext = vp.ext, bm = vp.bm;
    const w = Math.max(1, Math.ceil(bm.w / coarse)), h = Math.max(1, Math.ceil(bm.h / coarse));
    const old = vp.draft;
    if (old && old.ext.w === w && old.ext.h === h && old.of === ext) return old;
    const draftExt = new core.Extent(w, h, (ext.umax - ext.umin) / w, (ext.vmax - ext.vmin) / h,
      ext.umin, ext.vmin, ext.nmin, ext.step, ext.count);
    const draftBm = old && old.bm.w === w && old.bm.h === h ? old.bm : new core.SliceBitmap(w, h, false, viewer.makeCanvas);
    const view = Object.create(vp, { ext: { value: draftExt }, bm: { value: draftBm }, needColor: { value: true, writable: true } });
    return { of: ext, ext: draftExt, bm: draftBm, vp: view, key: '', shown: false };
  }

  // The full slices are drawn in the first frame after the viewer's windows rested.
  function waitForRest(viewer) {
    let rest = rests.get(viewer);
    if (!rest) rests.set(viewer, (rest = { at: 0, timer: 0 }));
    rest.at = now();
    if (rest.timer) return;
    const check = () => {
      const left = rest.at + REST_MS - now();
      if (left > 0) {
        rest.timer = setTimeout(check, Math.ceil(left));
        return;
      }
      rests.delete(viewer);
      rested.add(viewer);
      core.redraw(viewer);
    };
    rest.timer = setTimeout(check, REST_MS);
  }

  /**
   * In the live render loop, a window whose slice changed to `key`: shows a draft of its
   * thick slab when the full slice would take longer than a draft may. Answers whether the
   * draft is what the window shows.
   */
  function showDraft(viewer, vp, key) {
    if (!slabDraft.enabled || !slabCost.full) return false;
    const range = thickRange(vp);
    if (!range) return false;
    const fullMs = slabCost.full * millions(vp.bm.w, vp.bm.h, range);
    if (fullMs <= DRAFT_MS) return false;
    let draft = vp.draft;
    if (!draft || !draft.shown || draft.key !== key) {
      draft = vp.draft = draftFor(viewer, vp, coarseness((slabCost.draft || slabCost.full) * millions(vp.bm.w, vp.bm.h, range)));
      const began = now();
      core.resliceSampledOnly(draft.vp);
      slabCost.draft = average(slabCost.draft, (now() - began) / millions(draft.ext.w, draft.ext.h, range));
      draft.key = key;
      draft.shown = true;
      draft.vp.needColor = true;
      waitForRest(viewer);
    }
    // The window's own bitmap is resliced after the rest, and coloured then.
    if (vp.needColor || draft.vp.needColor) {
      core.colourSlice(viewer, draft.vp);
      vp.needColor = false;
    }
    return true;
  }

  /** Called as a frame begins: whether it is the full frame after a rest (and it is then taken). */
  function frameAfterRest(viewer) {
    return rested.delete(viewer);
  }

  /** The bitmap a window shows: its draft's while one is shown. */
  function shownBitmap(vp) {
    const draft = vp.draft;
    return draft && draft.shown ? draft.bm : vp.bm;
  }

  // `enabled`: false draws every slab whole, however long it takes.
  const slabDraft = { enabled: true, cost: slabCost, DRAFT_MS, REST_MS };
  core.slabDraft = slabDraft;
  Object.assign(core, { resliceFull, showDraft, frameAfterRest, shownBitmap });
})(globalThis.PexaCore ??= {});

// The viewer page object and its start: the state, the window lists, the seams every stage
// reaches the page through, the two programming interfaces (`Pexa_x` for the add-ons,
// `Pexa_host` for the bridge, the PACS window and the Export dialog) and the boot check.
// The engine script's last statement starts it, and only on the viewer page itself.
(function (core) {
  'use strict';

  const TOO_OLD_TITLE = 'Browser too old';
  const TOO_OLD_TEXT = 'This viewer needs a current version of Chrome, Edge, Safari or Firefox.';
  const PICTURE_TYPE = 'image/png';
  const PICTURE_QUALITY = 0.92;
  const COLOUR_KERNEL = '/wasm/colour.wasm';

  function settings(win) {
    const cfg = win.Pexa;
    return cfg && typeof cfg === 'object' ? cfg : {};
  }

  // The add-ons' three-vector functions: the core's own, under the names the add-ons use.
  const { add, sub, mul, dot, cross, len, normalise } = core.vec3;
  core.vec ??= { add, sub, mul, dot, cross, len, norm: normalise };
  core.clamp ??= (x, lo, hi) => (x < lo ? lo : x > hi ? hi : x);

  // A pane of the stage: a block holding the canvas and the slice slider, placed before the
  // anchor bar and wired for input.
  function makePane(viewer) {
    const doc = viewer.doc;
    const el = doc.createElement('div');
    el.className = 'pane';
    const canvas = doc.createElement('canvas');
    const slider = doc.createElement('input');
    slider.type = 'range';
    slider.min = '0';
    slider.max = '0';
    slider.value = '0';
    slider.step = '1';
    slider.setAttribute('aria-label', 'Slice');
    el.appendChild(canvas);
    el.appendChild(slider);
    viewer.stage.insertBefore(el, viewer.bar);
    const pane = new core.Pane(el, canvas, slider, canvas.getContext('2d', { alpha: false }));
    viewer.wirePane(pane);
    return pane;
  }

  /** The page object: state, window lists and every seam the stages call. */
  function createViewer(win) {
    const doc = win.document;
    const hooks = core.makeHooks();
    const viewer = {
      win, doc, hooks,
      S: new core.ViewerState(),
      cfg: settings(win),
      casePlans: null,
      vols: new Map(),
      grid: [],
      mpr: [],
      panes: [],
      stage: doc.getElementById('stage'),
      bar: doc.getElementById('bar'),

      vps() { return this.S.mode === 'mpr' ? this.mpr : this.grid; },
      shownWindows() { return this.vps(); },
      requestFrame(fn) { win.requestAnimationFrame(fn); },
      paneVisible(pane) { return !pane.el.hidden; },
      mprVps() { return this.mpr; },
      gridVps() { return this.grid; },
      activeVp() { return this.vps()[this.S.act] || null; },
      windows() { return this.grid.concat(this.mpr); },
      createPane() { return makePane(this); },
      hidePane(pane) { pane.el.hidden = true; },

      // case opener and loader
      closeCase() { core.closeCase(this); },
      say(title, text, button) { core.say(this, title, text, button); },
      showStartScreen(on) { core.showStartScreen(this, on); },
      showCaseTitle() { core.showCaseTitle(this); },
      buildSeriesList() { core.buildSeriesList(this); },
      showSideList(on) { core.showSideList(this, on); },
      windowWidth() { return win.innerWidth; },
      resetViews() { core.resetViews(this); },
      opened(meta) { core.zxCall(hooks.opened, meta); },
      openPicker(dir) { core.openPicker(this, dir); },
      openCase(files) { return core.openCase(this, files); },
      lut(vp) { core.lut(vp); },
      refreshWlFields() { core.refreshWlFields(this); },
      volumeChanged(vol) { core.volumeChanged(this, vol); },
      shownSlices(vol) { return core.shownSlices(this, vol); },
      setListProgress(si, f) { core.setListProgress(this, si, f); },
      refreshSeriesList() { core.refreshSeriesList(this); },

      // windows
      newWindow() { return core.newViewport(this); },
      releaseWindow(vp) { core.releasePane(this, vp); },
      bind(vp, si, keep) { core.bindSeries(this, vp, si, keep); },
      wirePane(pane) { core.wirePane(this, pane); },
      drawWindow(vp) { core.drawWindow(this, vp); },
      drawTopLine(vp) { core.drawTopLine(this, vp); },
      redraw() { core.redraw(this); },
      drawPending() { core.drawPending(this); },
      redrawSoon(ms) {
        if (this.soon) return;
        this.soon = win.setTimeout(() => { this.soon = 0; this.redraw(); }, ms);
      },
      setActive(i) { core.setActive(this, i); },
      show(si) { core.show(this, si); },
      step(vp, d) { core.step(this, vp, d); },
      setIdx(vp, i, quiet) { core.setIdx(this, vp, i, quiet); },
      resetView() { core.resetView(this); },
      toggleSync() {
        this.S.sync = !this.S.sync;
        if (this.S.sync && typeof this.syncScroll === 'function' && this.activeVp()) this.syncScroll(this.activeVp());
        core.toolbar(this);
        this.redraw();
      },
      // MPR, planes, the layout menu and measurements belong to stages of their own; until
      // they attach, these controls do nothing.
      setMpr(on) { if (typeof this.setMprImpl === 'function') this.setMprImpl(on); },
      nextPlane() { if (typeof this.nextPlaneImpl === 'function') this.nextPlaneImpl(); },
      layoutMenu() { if (typeof this.layoutMenuImpl === 'function') this.layoutMenuImpl(); },
      deleteMeasurement() { if (typeof this.deleteMeasurementImpl === 'function') this.deleteMeasurementImpl(); },
    };
    return viewer;
  }

  function live(obj, name, get) {
    Object.defineProperty(obj, name, { get, enumerable: true, configurable: true });
  }

  // The header of every source image of series si, in slice order: a split frame's or a stack
  // image's own header, else its file's.
  function headersOf(viewer, si) {
    const plan = viewer.casePlans && viewer.casePlans.plans[si];
    return plan ? plan.src.map((s) => s.T || s.file.T) : [];
  }

  /** The extension interface: the hook registry with the engine's members added. */
  function extensionInterface(viewer) {
    const x = viewer.hooks;
    const doc = viewer.doc;
    Object.assign(x, {
      S: viewer.S,
      cfg: viewer.cfg,
      vols: viewer.vols,
      header: (si) => headersOf(viewer, si)[0] || null,
      headers: (si) => headersOf(viewer, si),
      load: (si) => core.loadVolume(viewer, si),
      ready: (si) => core.seriesReady(viewer, si),
      setActive: (i) => viewer.setActive(i),
      show: (si) => viewer.show(si),
      showIn: (vp, si) => core.showIn(viewer, vp, si),
      setLayout: (rows, cols) => core.setLayout(viewer, rows, cols),
      setMpr: (on) => viewer.setMpr(on),
      geom: (vp) => core.geom(vp),
      p2s: (vp, g, P) => core.p2s(vp, g, P),
      s2p: (vp, g, sx, sy) => core.s2p(vp, g, sx, sy),
      sliceIdx: (vp) => core.sliceIdx(vp),
      setIdx: (vp, i, quiet) => viewer.setIdx(vp, i, quiet),
      step: (vp, d) => viewer.step(vp, d),
      planePoint: (vp) => core.planePoint(vp),
      viewPlane: (vp) => core.viewPlane(vp),
      locate: (vp, P) => { if (typeof viewer.locate === 'function') viewer.locate(vp, P); },
      valueAt: (vol, P) => core.valueAt(vol, P),
      mm2vox: (vol, P) => core.mm2vox(vol, P),
      vox2mm: (vol, ijk) => core.vox2mm(vol, ijk),
      clampP: (vol, P) => core.clampP(vol, P),
      planesFor: (vol) => core.planesFor(vol),
      mkPlane: (plane) => core.mkPlane(plane),
      setPlane: (vp, plane) => {
        vp.plane = core.mkPlane(plane);
        vp.zoom = 1;
        vp.pan = [0, 0];
        core.computeExtent(vp);
        core.toolbar(viewer);
        viewer.redraw();
      },
      refLine: (src, target, g) => core.refLine(src, target, g),
      lut: (vp) => core.lut(vp),
      redraw: () => viewer.redraw(),
      drawNow: (vp) => core.drawNow(viewer, vp),
      setTool: (name) => core.setTool(viewer, name),
      toolbar: () => core.toolbar(viewer),
      say: (title, text, button) => viewer.say(title, text, button),
      applyWL: (ww, wc) => core.applyWL(viewer, ww, wc),
      text: (ctx, s, tx, ty, colour, align) => core.text(ctx, s, tx, ty, colour, align),
      fmt: (v, dp) => core.fmt(v, dp),
      unitText: (vol, v) => core.unitText(vol, v),
      planeColour: (plane) => core.planeColour(plane),
      snap: (vp) => core.snapSpec(vp),
      render: (spec, W, H, opt) => core.renderSpec(viewer, spec, W, H, opt),
      specVp: (spec, W, H, opt) => core.specVp(viewer, spec, W, H, opt),
      vec: core.vec,
      clamp: core.clamp,
      el: (tag, className, text) => core.newElement(doc, tag, className, text),
      $: (selector, root) => (root || doc).querySelector(selector),
      openMore: (files) => core.openMore(viewer, files),
      // The film window replaces this when it loads; until then it is never open.
      filmIsOpen: () => false,
    });
    live(x, 'vps', () => viewer.vps());
    live(x, 'vp', () => viewer.activeVp() || undefined);
    live(x, 'gridVps', () => viewer.grid);
    live(x, 'mprVps', () => viewer.mpr);
    live(x, 'meta', () => viewer.S.meta);
    live(x, 'files', () => viewer.S.files || []);
    live(x, 'fonts', () => core.fonts);
    return x;
  }

  /** The active window's ExportInfo, or null without a case, plans or volume. */
  function exportInfo(viewer) {
    const meta = viewer.S.meta;
    const vp = viewer.activeVp();
    if (!meta || !viewer.casePlans || !vp || !vp.vol) return null;
    const plane = vp.plane;
    const walk = plane.fast;
    const acq = !!(plane.acq && walk && walk.c === 2);
    const count = vp.ext.count;
    const forward = !walk || walk.sc > 0;
    return {
      patient: meta.patient,
      study: meta.study,
      si: vp.si,
      idx: core.sliceIdx(vp),
      count,
      acq,
      plane: plane.name,
      srcOf: (q) => (!acq ? -1 : forward ? q : count - 1 - q),
      series: viewer.casePlans.plans.map((p, i) => ({
        i,
        label: p.meta.label,
        number: p.meta.number,
        modality: p.meta.modality,
        n: p.src.length,
        stack: !!p.meta.stack,
        patient: p.src.length ? patientOf(p.src[0]) : null,
      })),
    };
  }

  // Whose image a source is: its file's patient name and ID, as the case tells patients apart.
  function patientOf(src) {
    const T = src.file.T;
    return { name: T.patName || '', id: T.patID || '' };
  }

  function sources(viewer, si) {
    const plan = viewer.casePlans && viewer.casePlans.plans[si];
    if (!plan) return [];
    return plan.src.map((s) => ({
      patient: patientOf(s),
      id: s.file.id,
      read: (limit) => s.file.ent.read(limit),
    }));
  }

  function encode(canvas, type, quality) {
    return new Promise((resolve, reject) => {
      if (typeof canvas.toBlob === 'function') {
        canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('The picture could not be made.'))), type, quality);
      } else if (typeof canvas.convertToBlob === 'function') {
        canvas.convertToBlob({ type, quality }).then(resolve, reject);
      } else {
        reject(new Error('The picture could not be made.'));
      }
    });
  }

  /** A picture of the active window at slice idx; the window's state comes back afterwards. */
  async function picture(viewer, idx, type, quality, clean) {
    const vp = viewer.activeVp();
    if (!vp || !vp.vol) return null;
    const S = viewer.S;
    const saved = { idx: core.sliceIdx(vp), overlays: S.overlays, hover: S.hover, laser: S.laser };
    try {
      if (idx != null && idx !== saved.idx) viewer.setIdx(vp, idx, true);
      if (clean) S.overlays = false;
      S.hover = null;
      S.laser = null;
      core.drawNow(viewer, vp);
      return await encode(vp.pane.canvas, type || PICTURE_TYPE, quality == null ? PICTURE_QUALITY : quality);
    } finally {
      S.overlays = saved.overlays;
      S.hover = saved.hover;
      S.laser = saved.laser;
      if (core.sliceIdx(vp) !== saved.idx) viewer.setIdx(vp, saved.idx, true);
      core.drawNow(viewer, vp);
    }
  }

  /** The host interface. */
  function hostInterface(viewer) {
    return {
      active() {
        const vp = viewer.activeVp();
        return vp && vp.vol ? { vol: vp.vol, ww: vp.ww, wc: vp.wc } : null;
      },
      redraw: () => viewer.redraw(),
      exportInfo: () => exportInfo(viewer),
      sources: (si) => sources(viewer, si),
      picture: (idx, type, quality, clean) => picture(viewer, idx, type, quality, clean),
      open: (files) => viewer.openCase(files),
      openPicker: (dir) => viewer.openPicker(dir),
      say: (title, text, button) => viewer.say(title, text, button),
    };
  }

  function debugHandle(viewer) {
    const d = {
      S: viewer.S,
      vols: viewer.vols,
      setActive: (i) => viewer.setActive(i),
      crossRef: (src, target, g) => core.refLine(src, target, g),
      measVisible: (...a) => (typeof core.measVisible === 'function' ? core.measVisible(...a) : undefined),
      planesFor: (vol) => core.planesFor(vol),
      applyWL: (ww, wc) => core.applyWL(viewer, ww, wc),
      geom: (vp) => core.geom(vp),
      p2s: (vp, g, P) => core.p2s(vp, g, P),
      s2p: (vp, g, sx, sy) => core.s2p(vp, g, sx, sy),
      sliceIdx: (vp) => core.sliceIdx(vp),
      setIdx: (vp, i, quiet) => viewer.setIdx(vp, i, quiet),
      locate: (vp, P) => viewer.hooks.locate(vp, P),
      setLayout: (rows, cols) => core.setLayout(viewer, rows, cols),
      showSeries: (si) => viewer.show(si),
      setMpr: (on) => viewer.setMpr(on),
      rotateOthers: (...a) => (typeof viewer.rotateOthers === 'function' ? viewer.rotateOthers(...a) : undefined),
      planePoint: (vp) => core.planePoint(vp),
      valueAt: (vol, P) => core.valueAt(vol, P),
      measText: (...a) => (typeof core.measText === 'function' ? core.measText(...a) : undefined),
      invalidate: () => viewer.redraw(),
      mm2vox: (vol, P) => core.mm2vox(vol, P),
      vox2mm: (vol, ijk) => core.vox2mm(vol, ijk),
    };
    live(d, 'vps', () => viewer.vps());
    live(d, 'vp', () => viewer.activeVp());
    live(d, 'V', () => { const vp = viewer.activeVp(); return vp && vp.vol ? vp.vol : null; });
    live(d, 'gridVps', () => viewer.grid);
    live(d, 'mprVps', () => viewer.mpr);
    return d;
  }

  /** True when the web view can stream raw deflate and decode pictures into bitmaps. */
  function browserCapable(win) {
    return typeof win.DecompressionStream === 'function' && typeof win.createImageBitmap === 'function';
  }

  // Keys of the page shell itself (the help sheet); the viewer's key map is its own stage.
  function helpKeys(viewer, ev) {
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    if (!core.helpOpen(viewer)) {
      const t = ev.target;
      const typing = t && (t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || (t.tagName === 'INPUT' && t.type !== 'range'));
      if (ev.key === '?' && !typing) {
        core.showHelp(viewer, true);
        ev.preventDefault();
      }
      return;
    }
    if (ev.key === 'Escape' || ev.key === '?') core.showHelp(viewer, false);
    ev.preventDefault();
    ev.stopImmediatePropagation();
  }

  /** Builds the page object, publishes the interfaces, wires the page and runs the boot check. */
  function boot(win) {
    const viewer = createViewer(win);
    const cfg = viewer.cfg;
    core.setCodecBase(typeof cfg.codecs === 'string' ? cfg.codecs : '');
    core.loadColourKernel(COLOUR_KERNEL);
    win.Pexa_x = extensionInterface(viewer);
    win.Pexa_host = hostInterface(viewer);
    if (cfg.debug) win.__dv = debugHandle(viewer);

    core.wireShell(viewer);
    core.wirePickers(viewer);
    core.wireToolbar(viewer);
    core.wireViews(viewer);
    core.buildPresetList(viewer);
    win.addEventListener('keydown', (ev) => helpKeys(viewer, ev), true);
    if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(() => viewer.redraw()).observe(viewer.stage);
    win.addEventListener('resize', () => {
      if (viewer.S.meta) core.layoutPanes(viewer);
      viewer.redraw();
    });

    const app = viewer.doc.getElementById('app');
    if (!browserCapable(win)) {
      app.hidden = false;
      viewer.doc.getElementById('drop').hidden = true;
      viewer.say(TOO_OLD_TITLE, TOO_OLD_TEXT);
      return viewer;
    }
    app.hidden = false;
    viewer.say(null);
    core.showStartScreen(viewer, true);
    core.showNoCase(viewer);
    return viewer;
  }

  Object.assign(core, { createViewer, boot, exportInfo, browserCapable });

  // The engine script's last statement: start the viewer when this is the viewer page.
  if (globalThis.document && globalThis.document.getElementById('app') && !core.viewer) {
    core.viewer = boot(globalThis);
  }
})(globalThis.PexaCore ??= {});

'use strict';
// A viewer page without a browser for the layout, MPR, Sync, Locate and input stages: the
// page object those stages take, with real windows, volumes and series records, and a
// document of inert elements that only remembers classes, styles and values.
const { loadPage } = require('../lib/page');
const { makeCanvas } = require('./canvas-stub');

const IDENTITY = [[1, 0, 0], [0, 1, 0], [0, 0, 1]];

function loadCore() {
  return loadPage(['js/core.js']).PexaCore;
}

class FakeElement {
  constructor(id = '', tag = 'div') {
    this.id = id;
    this.tagName = tag.toUpperCase();
    this.hidden = false;
    this.disabled = false;
    this.value = '';
    this.textContent = '';
    this.children = [];
    this.options = [];
    this.dataset = {};
    this.blurred = 0;
    this.clicks = 0;
    const classes = new Set();
    this.classList = {
      add: (...c) => c.forEach((x) => classes.add(x)),
      remove: (...c) => c.forEach((x) => classes.delete(x)),
      toggle: (c, on) => { const want = on === undefined ? !classes.has(c) : !!on; if (want) classes.add(c); else classes.delete(c); return want; },
      contains: (c) => classes.has(c),
    };
    const props = new Map();
    this.style = {
      setProperty: (k, v) => props.set(k, v),
      removeProperty: (k) => props.delete(k),
      getPropertyValue: (k) => props.get(k) || '',
    };
  }
  appendChild(c) { this.children.push(c); if (this.tagName === 'SELECT') this.options.push(c); return c; }
  insertBefore(c) { return c; }
  querySelectorAll() { return []; }
  querySelector() { return null; }
  contains(x) { return x === this; }
  addEventListener() {}
  getBoundingClientRect() { return { left: 0, top: 0, right: 0, bottom: 0 }; }
  blur() { this.blurred++; }
  click() { this.clicks++; }
  remove() {}
}

function fakeDocument() {
  const byId = new Map();
  return {
    activeElement: null,
    getElementById(id) {
      if (!byId.has(id)) byId.set(id, new FakeElement(id, id === 'preset' || id.startsWith('slab') ? 'select' : 'div'));
      return byId.get(id);
    },
    createElement: (tag) => new FakeElement('', tag),
    querySelectorAll: () => [],
    addEventListener() {},
  };
}

/**
 * The series record of a volume of n = [columns, rows, slices] with spacing sp, directions
 * dir and origin; o.frame, o.label, o.number, o.modality, o.oriented as the case model has them.
 */
function seriesMeta(o = {}) {
  return {
    label: o.label || 'Series', modality: o.modality || 'CT', number: o.number ?? 1,
    dims: o.n || [16, 16, 16], spacing: o.sp || [1, 1, 1], thickness: o.thick ?? null,
    dir: o.dir || IDENTITY, origin: o.origin || [0, 0, 0], oriented: o.oriented ?? true, calibrated: true,
    slope: 1, intercept: 0, unit: o.modality === 'PT' ? 'SUV' : 'HU', window: o.window || [400, 40],
    frame: o.frame ?? 'frame-1', notes: [], stack: null, rgb: false,
  };
}

/** A viewer over the given series records, each with a loaded volume; windows come from core. */
function makeStage(core, metas, { width = 1200, height = 800 } = {}) {
  const doc = fakeDocument();
  const vols = new Map();
  metas.forEach((meta, si) => {
    const n = meta.dims;
    const vol = new core.Volume(si, meta, new Int16Array(n[0] * n[1] * n[2]), null);
    vol.done = true;
    vol.loaded.fill(1);
    vol.nLoaded = n[2];
    vols.set(si, vol);
  });
  const S = new core.ViewerState();
  S.meta = { series: metas, default_series: 0, patient: {}, study: {} };
  const viewer = {
    win: { innerWidth: width, innerHeight: height },
    doc, S, vols,
    hooks: core.makeHooks(),
    casePlans: { plans: metas.map((meta) => ({ meta, src: [] })) },
    grid: [], mpr: [], panes: [],
    budget: 1e12,
    stage: new FakeElement('stage'), bar: new FakeElement('bar'),
    redraws: 0,
    makeCanvas,
    vps() { return S.mode === 'mpr' ? this.mpr : this.grid; },
    activeVp() { return this.vps()[S.act] || null; },
    mprVps() { return this.mpr; },
    windows() { return this.grid.concat(this.mpr); },
    createPane() {
      const canvas = makeCanvas(400, 400);
      canvas.style = {};
      canvas.getBoundingClientRect = () => ({ left: 0, top: 0, right: 400, bottom: 400 });
      canvas.setPointerCapture = () => {};
      return new core.Pane(new FakeElement('', 'div'), canvas, new FakeElement('', 'input'), canvas.getContext('2d'));
    },
    hidePane(pane) { pane.el.hidden = true; },
    newWindow() { return core.newViewport(this); },
    releaseWindow(vp) { core.releasePane(this, vp); },
    bind(vp, si, keep) { return core.bindSeries(this, vp, si, keep); },
    lut(vp) { core.lut(vp); },
    redraw() { this.redraws++; },
    say() {},
    setListProgress() {},
    refreshSeriesList() {},
    refreshWlFields() {},
    openPicker(dir) { this.picked = dir; },
  };
  Object.assign(viewer, {
    enterMpr: (si) => core.enterMpr(viewer, si),
    leaveMpr: () => core.leaveMpr(viewer),
    syncScroll: (vp) => core.syncScroll(viewer, vp),
  });
  return viewer;
}

/** Puts grid windows showing the given series on the stage (layout 1 x n) and lays them out. */
function showGrid(core, viewer, series) {
  for (const si of series) {
    const vp = viewer.newWindow();
    viewer.grid.push(vp);
    viewer.bind(vp, si, false);
  }
  viewer.S.layout = [1, series.length];
  core.layoutPanes(viewer);
  return viewer.grid;
}

module.exports = { loadCore, makeStage, seriesMeta, showGrid, fakeDocument, FakeElement, IDENTITY };

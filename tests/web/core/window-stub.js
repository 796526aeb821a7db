'use strict';
// In-memory volumes and a stand-in page for the planes, reslicing and rendering stages:
// the `viewer` object those stages take (panes, canvases, hooks, animation frames and the
// window drawing), recording what reached the page.
const { loadPage } = require('../lib/page');
const { makeCanvas } = require('./canvas-stub');

const IDENTITY = [[1, 0, 0], [0, 1, 0], [0, 0, 1]];

function loadCore() {
  return loadPage(['js/core.js']).PexaCore;
}

// A loaded Volume of n = [columns, rows, slices]; fill(i, j, k) gives each stored value.
function makeVol(core, o = {}) {
  const n = o.n || [4, 3, 2];
  const meta = {
    dims: n, spacing: o.sp || [1, 1, 1], dir: o.dir || IDENTITY, origin: o.origin || [0, 0, 0],
    oriented: o.oriented ?? true, frame: o.frame ?? 'frame-1', slope: o.slope ?? 1, intercept: o.icpt ?? 0,
    modality: o.modality || 'CT', unit: o.unit ?? '', window: o.window || [400, 40], label: 'S',
    thickness: o.thick ?? null, calibrated: true, stack: o.stack || null,
  };
  const voxels = n[0] * n[1] * n[2];
  const data = o.data || new Int16Array(voxels);
  const rgb = o.rgb ? new Uint8Array(3 * voxels) : null;
  if (o.fill) {
    for (let k = 0, p = 0; k < n[2]; k++) {
      for (let j = 0; j < n[1]; j++) for (let i = 0; i < n[0]; i++, p++) data[p] = o.fill(i, j, k);
    }
  }
  if (o.rgb) for (let p = 0; p < voxels; p++) o.rgb(p, rgb);
  const vol = new core.Volume(o.si ?? 0, meta, data, rgb);
  vol.done = true;
  vol.loaded.fill(1);
  vol.nLoaded = n[2];
  return vol;
}

// The page as the rendering stages see it. `frames` holds the animation-frame callbacks not
// yet run; runFrame() runs them. `drawn` lists every window drawn.
function makeViewer(core, vols = []) {
  const viewer = {
    S: { meas: [] },
    casePlans: null,
    vols: new Map(vols.map((v) => [v.si, v])),
    panes: [],
    hooks: { paint: [], moved: [] },
    frames: [],
    drawn: [],
    shown: [],
    hidden: new Set(),
    synced: [],
    makeCanvas,
    createPane() {
      const canvas = makeCanvas(512, 512);
      return new core.Pane({ hidden: false }, canvas, { max: 0, value: 0 }, canvas.getContext('2d'));
    },
    hidePane(pane) { pane.el.hidden = true; },
    requestFrame(fn) { this.frames.push(fn); },
    runFrame() { const fns = this.frames.splice(0); for (const fn of fns) fn(); return fns.length; },
    shownWindows() { return this.shown; },
    paneVisible(pane) { return !this.hidden.has(pane); },
    drawWindow(vp) { this.drawn.push(vp); },
    redraw() { core.redraw(this); },
    syncScroll(vp) { this.synced.push(vp); },
    windows() { return this.shown; },
    say() {},
    lut(vp) { core.lut(vp); },
    refreshWlFields() {},
    volumeChanged(vol) { core.volumeChanged(this, vol); },
    setListProgress() {},
    refreshSeriesList() {},
  };
  return viewer;
}

// A shown window on `vol` with the given plane (default: the acquired plane), bound as the page binds.
function windowOn(core, viewer, vol, plane) {
  if (!viewer.vols.has(vol.si)) viewer.vols.set(vol.si, vol);
  const vp = core.newViewport(viewer);
  core.bindSeries(viewer, vp, vol.si, false);
  if (plane) {
    vp.plane = core.mkPlane(plane);
    core.computeExtent(vp, viewer.makeCanvas);
  }
  viewer.shown.push(vp);
  return vp;
}

// Rodrigues rotation of v about the unit axis k by `deg` degrees.
function rotate(v, k, deg) {
  const t = deg * Math.PI / 180, c = Math.cos(t), s = Math.sin(t);
  const d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const x = [k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]];
  return [0, 1, 2].map((q) => v[q] * c + x[q] * s + k[q] * d * (1 - c));
}

// A copy of the plane with U, V and N turned about `axis` (normalised) by `deg` degrees.
function rotatePlane(core, plane, axis, deg) {
  const len = Math.hypot(...axis);
  const k = axis.map((a) => a / len);
  const p = core.mkPlane(plane);
  p.U = rotate(p.U, k, deg);
  p.V = rotate(p.V, k, deg);
  p.N = rotate(p.N, k, deg);
  p.obl = true;
  return p;
}

// A grid window on `vol` that core.drawWindow can draw: the viewer state and hooks the
// drawing reads, no selection, overlays and reference lines on.
function drawableWindow(core, vol) {
  const viewer = makeViewer(core, [vol]);
  Object.assign(viewer.S, { sel: null, pend: null, overlays: true, mode: 'grid', lines: true, mark: null, hover: null });
  viewer.hooks.draw = [];
  viewer.mprVps = () => [];
  viewer.activeVp = () => null;
  return { viewer, vp: windowOn(core, viewer, vol) };
}

module.exports = { loadCore, makeVol, makeViewer, windowOn, drawableWindow, rotate, rotatePlane, IDENTITY };

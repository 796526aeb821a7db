'use strict';
// A stand-in for the viewer page, implementing what the case opener and the volume
// loader call on it (the `viewer` object of open.js and volume.js) the way the page
// does, and recording those calls so tests can see what reached the page.
const fs = require('node:fs');
const path = require('node:path');
const { WEB } = require('../lib/page');

// A window as the page keeps it: the fields the loader reads and writes.
function makeWindow(over = {}) {
  return { si: -1, vol: null, ww: 400, wc: 40, wlSet: false, fuse: null, ...over };
}

function viewerStub(core, { width = 1400, budget } = {}) {
  const calls = [];
  const record = (name, ...args) => calls.push({ name, args, at: performance.now() });
  const viewer = {
    S: { seq: 0, meta: null },
    casePlans: null,
    vols: new Map(),
    vps: [],
    calls,
    budget,
    card: null,
    progress: new Map(),
    closeCase() {
      record('closeCase');
      this.S.seq++;
      core.dropVolumes(this);
      this.vps = [];
      this.casePlans = null;
      this.S.meta = null;
    },
    say(title, text, button) {
      record('say', title, text, button && button.text);
      this.card = title ? { title, text, button } : null;
    },
    showStartScreen(on) { record('showStartScreen', on); },
    showCaseTitle() { record('showCaseTitle'); },
    buildSeriesList() { record('buildSeriesList'); },
    showSideList(on) { record('showSideList', on); },
    windowWidth() { return width; },
    // Shows a series in a window the way the page binds one: its volume, at its window.
    show(vp, si) {
      vp.si = si;
      vp.vol = core.loadVolume(this, si);
      if (vp.vol) [vp.ww, vp.wc] = vp.vol.win;
      return vp.vol;
    },
    resetViews() {
      record('resetViews');
      this.vps = [makeWindow()];
      this.show(this.vps[0], this.S.meta.default_series);
      this.say(null);
    },
    opened(meta) { record('opened', meta); },
    openPicker(dir) { record('openPicker', dir); },
    windows() { return this.vps; },
    lut(vp) { record('lut', vp); },
    refreshWlFields() { record('refreshWlFields'); },
    volumeChanged(vol) { vol.ver++; },
    setListProgress(si, fraction) { this.progress.set(si, fraction); },
    refreshSeriesList() { record('refreshSeriesList'); },
    named(name) { return calls.filter((c) => c.name === name); },
    cards() { return this.named('say').filter((c) => c.args[0]).map((c) => c.args.slice(0, 2)); },
  };
  return viewer;
}

// Resolves when the volume's loader has finished (or rejects after `ms`).
async function loaded(vol, ms = 60000) {
  const until = Date.now() + ms;
  while (!vol.done) {
    if (Date.now() > until) throw new Error('volume did not finish loading');
    await new Promise((r) => setTimeout(r, 2));
  }
  return vol;
}

// The page fetches decoders from its codec folder; here they come from the built web/codecs.
async function codecFetch(url) {
  const file = path.join(WEB, new URL(url, 'orvelapp://localhost/').pathname);
  if (!fs.existsSync(file)) throw new Error(`${file} is missing: run node tools/build-web.mjs`);
  const data = fs.readFileSync(file);
  return {
    ok: true, status: 200,
    text: async () => data.toString('utf8'),
    arrayBuffer: async () => data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength),
  };
}

// A series plan with no files behind it: it loads at once; enough for making,
// waiting for and evicting volumes.
function barePlan(dims, over = {}) {
  return {
    meta: {
      label: 'S', modality: 'MR', dims, spacing: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
      origin: [0, 0, 0], oriented: true, calibrated: true, slope: 1, intercept: 0, pad: 0, window: [400, 40],
      rgb: false, chunks: [], notes: [], frame: 'f', stack: null, ...over,
    },
    src: [], recipe: null,
  };
}

module.exports = { viewerStub, makeWindow, loaded, codecFetch, barePlan };

'use strict';
// Thick slabs on the graphics processor in headless Chromium (WebGL2 on SwiftShader): the
// same values and pixels as the script reslicer for MIP, MinIP and average on an oblique and
// a double-oblique plane; and every way the graphics path can fail gives the script's image.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { pageSession } = require('../lib/browser');
const { sourcesOf } = require('../../web/lib/page');
const { slabsInPage, checkSlabs } = require('./slab-compare');

const session = pageSession();

async function openCorePage() {
  const page = await session.open('/');
  await page.route('**/__slab-blank', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>slabs</title><body></body>' }));
  await page.goto(session.url + '/__slab-blank');
  for (const file of sourcesOf('js/core.js')) await page.addScriptTag({ content: fs.readFileSync(file, 'utf8') });
  return page;
}

test('GPU slabs equal the script reslicer on oblique and double-oblique planes', { timeout: 180000 }, async () => {
  const page = await openCorePage();
  const result = await page.evaluate(slabsInPage);
  assert.deepEqual(page.errors, []);
  assert.equal(result.info.state, 'ready', result.info.reason);
  assert.equal(result.info.bytes, 2 * 44 * 38 * 40, 'one 16-bit texel per voxel');
  checkSlabs(assert, result);
});

test('path choice, texture lifetime, and the script image for a loading volume, a texture in use and a lost context', { timeout: 120000 }, async () => {
  const page = await openCorePage();
  const outcome = await page.evaluate(async (compareSource) => {
    const core = globalThis.PexaCore;
    // eslint-disable-next-line no-new-func
    const slabs = new Function(`return (${compareSource})`)();
    await slabs();
    const gpu = core.gpuSlab;
    const n = [20, 20, 20];
    const data = new Int16Array(8000);
    for (let p = 0; p < data.length; p++) data[p] = (p * 37) % 2001 - 1000;
    const meta = { dims: n, spacing: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0], oriented: true, frame: 'f',
      slope: 1, intercept: 0, modality: 'CT', window: [400, 40], label: 'x' };
    const vol = new core.Volume(3, meta, data, null);
    const viewer = {
      S: { meas: [] }, casePlans: null, vols: new Map([[3, vol]]), panes: [], hooks: { paint: [], moved: [] },
      createPane() { const c = document.createElement('canvas'); return new core.Pane({ hidden: true }, c, { max: 0, value: 0 }, c.getContext('2d')); },
      requestFrame() {}, shownWindows: () => [], drawWindow() {}, redraw() {}, windows: () => [], syncScroll() {},
    };
    const vp = core.newViewport(viewer);
    core.bindSeries(viewer, vp, 3, false);
    const p = core.mkPlane(core.planesFor(vol).acq);
    const c = Math.cos(0.5), s = Math.sin(0.5);
    p.V = [0, c, s]; p.N = [0, -s, c]; p.obl = true;
    vp.plane = p;
    core.computeExtent(vp);
    vp.slab = new core.Slab('mip', 8);
    core.setIdx(viewer, vp, 10, true);
    const slice = (gpuOn) => { gpu.enabled = gpuOn; core.reslice(vp); return Array.from(vp.bm.vals, (v) => (Number.isNaN(v) ? null : v)); };
    const reference = slice(false);
    const steps = {};
    const frames = () => gpu.info().frames;

    let before = frames();
    steps.loading = { same: JSON.stringify(slice(true)) === JSON.stringify(reference), gpu: frames() > before };
    vol.done = true;
    before = frames();
    steps.held = { same: JSON.stringify(slice(true)) === JSON.stringify(reference), gpu: frames() > before, si: gpu.info().si };
    gpu.release();
    before = frames();
    const onGpu = slice(true);
    steps.loaded = { gpu: frames() > before, si: gpu.info().si, close: onGpu.every((v, i) => (v === null) === (reference[i] === null)) };
    // Left to choose, the faster path draws, and the slower one every 16th slab.
    const gpuFramesOf16 = (gpuCost, scriptCost) => {
      gpu.enabled = 'auto';
      Object.assign(gpu.cost, { gpu: gpuCost, script: scriptCost });
      const first = frames();
      for (let i = 0; i < 16; i++) core.reslice(vp);
      return frames() - first;
    };
    steps.auto = [gpuFramesOf16(1e6, 1e-6), gpuFramesOf16(1e-6, 1e6)];
    const kept = () => gpu.info().bytes > 0;
    steps.offScreen = [kept()];
    gpu.keepFor([]);
    steps.offScreen.push(kept());
    await new Promise((r) => setTimeout(r, 2100));
    gpu.keepFor([vp]);
    steps.offScreen.push(kept());
    gpu.keepFor([]);
    steps.offScreen.push(kept());
    slice(true);
    vol.ctl.abort();
    steps.letGo = { bytes: gpu.info().bytes, si: gpu.info().si };

    slice(true);
    gpu.context().getExtension('WEBGL_lose_context').loseContext();
    before = frames();
    steps.lost = { same: JSON.stringify(slice(true)) === JSON.stringify(reference), gpu: frames() > before };
    await new Promise((r) => setTimeout(r, 100));
    steps.lost.state = gpu.info().state;
    steps.lost.sameAfter = JSON.stringify(slice(true)) === JSON.stringify(reference);
    return steps;
  }, slabsInPage.toString());
  assert.deepEqual(page.errors.filter((e) => !/WebGL|GL_/.test(e)), []);
  assert.deepEqual(outcome.loading, { same: true, gpu: false }, 'a volume still loading is resliced by script');
  assert.deepEqual(outcome.held, { same: true, gpu: false, si: 0 }, 'the texture another volume just used is not taken');
  assert.deepEqual(outcome.loaded, { gpu: true, si: 3, close: true });
  assert.deepEqual(outcome.auto, [1, 15], 'the slower path draws one slab in 16');
  assert.deepEqual(outcome.offScreen, [true, true, true, false], 'kept while shown or just used, then given back');
  assert.deepEqual(outcome.letGo, { bytes: 0, si: null }, 'letting the volume go frees its texture');
  assert.deepEqual(outcome.lost, { same: true, gpu: false, state: 'lost', sameAfter: true }, 'a lost context gives the script image');
});

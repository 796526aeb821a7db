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

test('filling over frames, path choice, giving up, texture lifetime, and the script image whenever the GPU cannot draw', { timeout: 120000 }, async () => {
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
    const obliqueWindow = (si) => {
      const vp = core.newViewport(viewer);
      core.bindSeries(viewer, vp, si, false);
      const p = core.mkPlane(core.planesFor(vp.vol).acq);
      const c = Math.cos(0.5), s = Math.sin(0.5);
      p.V = [0, c, s]; p.N = [0, -s, c]; p.obl = true;
      vp.plane = p;
      core.computeExtent(vp);
      vp.slab = new core.Slab('mip', 8);
      core.setIdx(viewer, vp, 10, true);
      return vp;
    };
    const vp = obliqueWindow(3);
    const sliceOf = (win, gpuOn) => { gpu.enabled = gpuOn; core.reslice(win); return Array.from(win.bm.vals, (v) => (Number.isNaN(v) ? null : v)); };
    const slice = (gpuOn) => sliceOf(vp, gpuOn);
    const sameAs = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    const close = (a, b) => a.every((v, i) => (v === null ? b[i] === null : Math.abs(v - b[i]) < 0.01));
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    let reference = slice(false);
    const steps = {};
    const frames = () => gpu.info().frames;

    let before = frames();
    steps.loading = { same: sameAs(slice(true), reference), gpu: frames() > before };
    vol.done = true;
    before = frames();
    steps.held = { same: sameAs(slice(true), reference), gpu: frames() > before, si: gpu.info().si };
    gpu.release();

    // Turning the slab on starts the fill; every frame until the texture is whole is the script's.
    const during = [];
    for (let f = 0; f < 300 && !gpu.info().complete; f++) {
      before = frames();
      const got = slice(true);
      during.push({ same: sameAs(got, reference), gpu: frames() > before, filled: gpu.info().filled });
      await nextFrame();
    }
    // The GPU writes the values as the reslicer does: a new token, and a window that nobody
    // else took the values of keeps colouring from the values the kernel holds.
    const fresh = obliqueWindow(3);
    gpu.enabled = true;
    const tokenBefore = fresh.bm.valsToken;
    before = frames();
    core.reslice(fresh);
    const ownValues = frames() > before && fresh.bm.valsToken !== tokenBefore && !fresh.bm.valsShared;
    before = frames();
    const onGpu = slice(true);
    steps.fill = {
      scriptFrames: during.length > 2 && during.every((d) => d.same && !d.gpu),
      partlyFilled: during.some((d) => d.filled > 0 && d.filled < 1),
      gpuAfter: frames() > before, si: gpu.info().si, close: close(onGpu, reference), ownValues,
    };

    // Voxels that change while the texture fills: the fill starts over and the GPU shows the new ones.
    gpu.release();
    slice(true);
    await nextFrame();
    await nextFrame();
    const partly = gpu.info().filled;
    for (let p = 0; p < data.length; p++) data[p] = 1000 - data[p];
    vol.ver++;
    const changed = slice(false);
    slice(true);
    const whole = await gpu.settle();
    before = frames();
    const redrawn = slice(true);
    steps.changed = { partly: partly > 0 && partly < 1, whole, gpu: frames() > before, close: close(redrawn, changed) };
    for (let p = 0; p < data.length; p++) data[p] = 1000 - data[p];
    vol.ver++;
    reference = slice(false);
    slice(true);
    await gpu.settle();

    // Left to choose, the faster path draws, and the slower one every 16th slab.
    const gpuFramesOf16 = (gpuCost, scriptCost) => {
      gpu.enabled = 'auto';
      Object.assign(gpu.cost, { gpu: gpuCost, script: scriptCost });
      const first = frames();
      for (let i = 0; i < 16; i++) core.reslice(vp);
      return frames() - first;
    };
    steps.auto = [gpuFramesOf16(1e6, 1e-6), gpuFramesOf16(1e-6, 1e6)];

    // The script keeps winning on this volume: after a few probes its texture goes and no
    // probe or fill comes back for it; another volume tries again.
    const losing = (slabs) => {
      gpu.enabled = 'auto';
      const first = frames();
      for (let i = 0; i < slabs; i++) { Object.assign(gpu.cost, { gpu: 1e6, script: 1e-6 }); core.reslice(vp); }
      return frames() - first;
    };
    const probes = losing(80);
    steps.giveUp = { probes, scriptOnly: gpu.scriptOnly(vol), bytes: gpu.info().bytes, later: losing(48), bytesLater: gpu.info().bytes };
    const vol2 = new core.Volume(4, meta, data.slice(), null);
    vol2.done = true;
    viewer.vols.set(4, vol2);
    const vp2 = obliqueWindow(4);
    gpu.enabled = 'auto';
    Object.assign(gpu.cost, { gpu: 1e-6, script: 1e6 });
    core.reslice(vp2);
    const filling = gpu.info().si;
    await gpu.settle();
    before = frames();
    Object.assign(gpu.cost, { gpu: 1e-6, script: 1e6 });
    core.reslice(vp2);
    steps.nextVolume = { filling, gpu: frames() > before, scriptOnly: gpu.scriptOnly(vol2) };

    const kept = () => gpu.info().bytes > 0;
    steps.offScreen = [kept()];
    gpu.keepFor([]);
    steps.offScreen.push(kept());
    await new Promise((r) => setTimeout(r, 2100));
    gpu.keepFor([vp2]);
    steps.offScreen.push(kept());
    gpu.keepFor([]);
    steps.offScreen.push(kept());

    // Letting the volume go in the middle of its fill ends the fill and frees the texture.
    sliceOf(vp2, true);
    await nextFrame();
    const settling = gpu.settle();
    vol2.ctl.abort();
    steps.letGo = { bytes: gpu.info().bytes, si: gpu.info().si, whole: await settling };
    for (let f = 0; f < 5; f++) await nextFrame();
    steps.letGo.after = gpu.info().bytes;

    slice(true);
    gpu.context().getExtension('WEBGL_lose_context').loseContext();
    before = frames();
    steps.lost = { same: sameAs(slice(true), reference), gpu: frames() > before };
    await new Promise((r) => setTimeout(r, 100));
    steps.lost.state = gpu.info().state;
    steps.lost.sameAfter = sameAs(slice(true), reference);
    return steps;
  }, slabsInPage.toString());
  assert.deepEqual(page.errors.filter((e) => !/WebGL|GL_/.test(e)), []);
  assert.deepEqual(outcome.loading, { same: true, gpu: false }, 'a volume still loading is resliced by script');
  assert.deepEqual(outcome.held, { same: true, gpu: false, si: 0 }, 'the texture another volume just used is not taken');
  assert.deepEqual(outcome.fill, { scriptFrames: true, partlyFilled: true, gpuAfter: true, si: 3, close: true, ownValues: true },
    'the script draws while the texture fills over several frames, the GPU once it is whole');
  assert.deepEqual(outcome.changed, { partly: true, whole: true, gpu: true, close: true }, 'voxels changed in the middle of a fill are uploaded anew');
  assert.deepEqual(outcome.auto, [1, 15], 'the slower path draws one slab in 16');
  assert.ok(outcome.giveUp.probes >= 1 && outcome.giveUp.probes <= 4, `a few probes before giving up (${outcome.giveUp.probes})`);
  assert.deepEqual({ ...outcome.giveUp, probes: 0 }, { probes: 0, scriptOnly: true, bytes: 0, later: 0, bytesLater: 0 },
    'a volume on which the script keeps winning frees its texture and stays with the script');
  assert.deepEqual(outcome.nextVolume, { filling: 4, gpu: true, scriptOnly: false }, 'a later volume tries the GPU again');
  assert.deepEqual(outcome.offScreen, [true, true, true, false], 'kept while shown or just used, then given back');
  assert.deepEqual(outcome.letGo, { bytes: 0, si: null, whole: false, after: 0 }, 'letting the volume go ends its fill and frees its texture');
  assert.deepEqual(outcome.lost, { same: true, gpu: false, state: 'lost', sameAfter: true }, 'a lost context gives the script image');
});

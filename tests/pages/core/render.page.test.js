'use strict';
// The canvas path where only the web view can show it: slice bitmaps on real off-screen
// canvases, the pixel byte order of the lookup tables, NaN outside an oblique slice, one
// animation frame per batch of redraws, and the bitmap drawn scaled onto a pane's canvas.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { pageSession } = require('../lib/browser');
const { sourcesOf } = require('../../web/lib/page');

const session = pageSession();

// A blank document of the served origin, with the engine's stages loaded as the page loads them.
async function openCorePage() {
  const page = await session.open('/');
  await page.route('**/__render-blank', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>render</title><body></body>' }));
  await page.goto(session.url + '/__render-blank');
  for (const file of sourcesOf('js/core.js')) await page.addScriptTag({ content: fs.readFileSync(file, 'utf8') });
  return page;
}

test('slices are coloured on real canvases, batched into one frame and drawn onto the pane', { timeout: 120000 }, async () => {
  const page = await openCorePage();
  const result = await page.evaluate(async () => {
    const core = globalThis.PexaCore;
    // 64 x 64 x 8: stored value = column * 4 (0..252), so width 256 at 127.5 shows it unchanged.
    const n = [64, 64, 8];
    const data = new Int16Array(n[0] * n[1] * n[2]);
    for (let p = 0; p < data.length; p++) data[p] = (p % 64) * 4;
    const meta = { dims: n, spacing: [1, 1, 1], dir: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], origin: [0, 0, 0], oriented: true,
      frame: 'f', slope: 1, intercept: 0, modality: 'MR', window: [256, 127.5], label: 'page' };
    const vol = new core.Volume(0, meta, data, null);
    vol.done = true;
    const drawn = [];
    const viewer = {
      S: { meas: [] }, casePlans: null, vols: new Map([[0, vol]]), panes: [], hooks: { paint: [], moved: [] },
      createPane() {
        const el = document.createElement('div');
        const canvas = document.createElement('canvas');
        canvas.style.cssText = 'width:128px;height:128px;display:block';
        el.appendChild(canvas);
        document.body.appendChild(el);
        return new core.Pane(el, canvas, document.createElement('input'), canvas.getContext('2d', { alpha: false }));
      },
      requestFrame: (fn) => requestAnimationFrame(fn),
      shownWindows: () => shown,
      redraw() { core.redraw(viewer); },
      drawWindow(vp) {
        drawn.push(vp);
        const g = core.geom(vp);
        const { canvas, ctx } = vp.pane;
        canvas.width = g.W; canvas.height = g.H;
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, g.W, g.H);
        ctx.imageSmoothingEnabled = true;
        const e = vp.ext;
        ctx.drawImage(vp.bm.off, g.cx + (e.umin - g.um) * g.ppm, g.cy + (e.vmin - g.vm) * g.ppm,
          (e.umax - e.umin) * g.ppm, (e.vmax - e.vmin) * g.ppm);
      },
    };
    const shown = [];
    const windowOf = (plane) => {
      const vp = core.newViewport(viewer);
      core.bindSeries(viewer, vp, 0, false);
      if (plane) { vp.plane = plane; core.computeExtent(vp); }
      shown.push(vp);
      return vp;
    };
    const flat = windowOf();
    const set = core.planesFor(vol);
    const turn = core.mkPlane(set.acq);
    const t = Math.PI / 4;
    turn.V = [0, Math.cos(t), Math.sin(t)];
    turn.N = [0, -Math.sin(t), Math.cos(t)];
    turn.obl = true;
    const tilted = windowOf(turn);
    const coloured = windowOf();
    const ramp = new Uint8Array(768);
    for (let l = 0; l < 256; l++) { ramp[3 * l] = 200; ramp[3 * l + 1] = l; ramp[3 * l + 2] = 10; }
    coloured.cmap = ramp;
    core.lut(coloured);

    for (let i = 0; i < 5; i++) viewer.redraw();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const framesDrawn = drawn.length;

    const readBitmap = (vp) => vp.bm.ctx.getImageData(0, 0, vp.bm.w, vp.bm.h).data;
    const flatPixels = readBitmap(flat);
    const tiltedPixels = readBitmap(tilted);
    const colourPixels = readBitmap(coloured);
    const pane = flat.pane.ctx.getImageData(0, 0, 128, 128).data;
    const at = (px, w, x, y) => Array.from(px.subarray(4 * (y * w + x), 4 * (y * w + x) + 4));
    const nanAt = tilted.bm.vals.findIndex((v) => Number.isNaN(v));
    return {
      framesDrawn,
      offscreen: flat.bm.off.constructor.name,
      flat: [at(flatPixels, 64, 0, 5), at(flatPixels, 64, 10, 5), at(flatPixels, 64, 63, 40)],
      tiltedSize: [tilted.bm.w, tilted.bm.h],
      nan: nanAt >= 0 ? Array.from(tiltedPixels.subarray(4 * nanAt, 4 * nanAt + 4)) : null,
      tiltedValue: [tilted.bm.vals[Math.floor(tilted.bm.h / 2) * tilted.bm.w + 20], at(tiltedPixels, tilted.bm.w, 20, Math.floor(tilted.bm.h / 2))],
      colour: at(colourPixels, 64, 10, 5),
      // Pane pixel (41, 64) is bitmap column 20 (2 px per mm): grey 80; its neighbours differ by 2 levels at most.
      pane: at(pane, 128, 41, 64),
    };
  });
  assert.deepEqual(page.errors, []);
  assert.equal(result.framesDrawn, 3, 'five redraws, one frame, each window drawn once');
  assert.equal(result.offscreen, 'OffscreenCanvas');
  assert.deepEqual(result.flat, [[0, 0, 0, 255], [40, 40, 40, 255], [252, 252, 252, 255]]);
  const t = Math.PI / 4;
  assert.deepEqual(result.tiltedSize, [64, Math.ceil(63 * Math.cos(t) + 7 * Math.sin(t) + 1)], 'the corners projected at 1 mm pixels');
  assert.deepEqual(result.nan, [0, 0, 0, 255], 'outside the volume is opaque black');
  assert.equal(result.tiltedValue[0], 80);
  assert.deepEqual(result.tiltedValue[1], [80, 80, 80, 255]);
  assert.deepEqual(result.colour, [200, 40, 10, 255], 'red, green and blue land in their own bytes');
  assert.ok(Math.abs(result.pane[0] - 80) <= 2 && result.pane[0] === result.pane[1] && result.pane[3] === 255, `pane ${result.pane}`);
});

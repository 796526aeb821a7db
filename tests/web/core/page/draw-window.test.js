'use strict';
// The window drawing's own texts, on panes of the sizes the layouts make.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCore, makeVol, drawableWindow } = require('../window-stub');

const core = loadCore();

test('a load error wraps onto lines that stay inside a narrow pane and keep every word', () => {
  const vol = makeVol(core, { n: [64, 64, 1] });
  const { viewer, vp } = drawableWindow(core, vol);
  vol.error = core.JPEG_12BIT_REFUSED;
  vp.pane.dpr = 1;
  const calls = vp.pane.canvas.calls;
  for (const [W, H, lines] of [[1200, 800, 1], [289, 400, 3]]) {
    Object.assign(vp.pane.canvas, { clientWidth: W, clientHeight: H });
    calls.length = 0;
    core.drawWindow(viewer, vp);
    // The canvas stub measures 7 px per character.
    const drawn = calls.filter((k) => k.op === 'fillText' && k.style.fill === '#ff7b72');
    assert.equal(drawn.length, lines, `${W} px`);
    assert.equal(drawn.map((k) => k.args[0]).join(' '), vol.error, `${W} px`);
    for (const { args: [s, x] } of drawn) assert.ok(x - 3.5 * s.length >= 0 && x + 3.5 * s.length <= W, `${W} px: ${s}`);
    const ys = drawn.map((k) => k.args[2]);
    assert.ok(Math.abs((ys[0] + ys[ys.length - 1]) / 2 - H / 2) < 1e-9, 'the lines are centred on the pane');
  }
});

test('the top line is drawn again inside a clip over it alone, or the window whole when its canvas changed size', () => {
  const vol = makeVol(core, { n: [64, 64, 10] });
  vol.done = false;
  vol.nLoaded = 4;
  const { viewer, vp } = drawableWindow(core, vol);
  vp.pane.dpr = 2;
  const canvas = vp.pane.canvas;
  Object.assign(canvas, { clientWidth: 300, clientHeight: 200 });
  core.drawWindow(viewer, vp);
  assert.deepEqual([canvas.width, canvas.height], [600, 400]);
  canvas.calls.length = 0;
  core.drawTopLine(viewer, vp);
  const ops = canvas.calls.map((k) => k.op);
  const clip = ops.indexOf('clip');
  assert.deepEqual(canvas.calls.find((k) => k.op === 'rect').args, [0, 0, 600, 48], 'the first line and its descent, in canvas pixels');
  assert.ok(clip > 0 && clip < ops.indexOf('fillRect') && ops.lastIndexOf('restore') === ops.length - 1, 'everything drawn lies in the clip');
  assert.ok(canvas.calls.some((k) => k.op === 'fillText' && k.args[0] === 'Loading 40%'));

  canvas.clientWidth = 320;
  canvas.calls.length = 0;
  core.drawTopLine(viewer, vp);
  assert.ok(!canvas.calls.some((k) => k.op === 'clip'), 'a resized canvas was cleared: drawn whole');
  assert.equal(canvas.width, 640);
});

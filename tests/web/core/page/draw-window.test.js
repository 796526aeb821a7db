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

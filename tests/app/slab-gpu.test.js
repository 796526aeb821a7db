'use strict';
// Thick slabs on the graphics processor in the real program (WebKitGTK on Mesa's software
// GL under Xvfb): the same values and coloured pixels as the script reslicer for MIP, MinIP
// and average on an oblique and a double-oblique plane (tolerances in slab-compare.js).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { TESTHOOKS, tempDir, startBus, runScript } = require('./lib/host');
const { slabsInPage, checkSlabs } = require('../pages/core/slab-compare');

test('the real program draws GPU slabs equal to the script reslicer', { timeout: 180000 }, async () => {
  const bus = await startBus();
  const home = tempDir('orvel-home-');
  try {
    const script = `const slabs = (${slabsInPage.toString()}); return await slabs();`;
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
    await host.stop();
    assert.equal(value.info.state, 'ready', value.info.reason);
    checkSlabs(assert, value);
  } finally {
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

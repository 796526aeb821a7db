'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('./lib/browser');

const session = pageSession();

test('the viewer page loads through the router without errors', async () => {
  const page = await session.open('/');
  assert.equal(await page.title(), 'Orvel DICOM Viewer');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('assets come with the types the page needs', async () => {
  const page = await session.open('/');
  const types = await page.evaluate(async () => {
    const out = {};
    for (const p of ['/codecs/openjphjs.wasm', '/assets/jszip.min.js', '/no/such/page']) {
      const r = await fetch(p);
      out[p] = [r.status, r.headers.get('content-type')];
    }
    return out;
  });
  assert.deepEqual(types['/codecs/openjphjs.wasm'], [200, 'application/wasm']);
  assert.equal(types['/assets/jszip.min.js'][0], 200);
  assert.match(types['/assets/jszip.min.js'][1], /^text\/javascript/);
  assert.equal(types['/no/such/page'][0], 200, 'unknown paths fall back to the viewer page');
  await page.context().close();
});

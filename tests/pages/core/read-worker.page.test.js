'use strict';
// Large reads lent by the page's read worker: the bytes are those the page
// would read itself, buffers given back are detached on the page and read
// into again without mixing files, and whatever the worker cannot read comes
// from the page with the page's own result or error.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');

const session = pageSession();

test('large reads are lent by the worker with the bytes the page would read', async () => {
  const page = await session.open('/');
  const result = await page.evaluate(async () => {
    const core = globalThis.PexaCore;
    const file = (n, seed) => new Blob([Uint8Array.from({ length: n }, (_, i) => (i * 7 + seed) & 255)]);
    const plain = async (blob, start, end) => new Uint8Array(await blob.slice(start, end).arrayBuffer());
    const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
    const rows = [];
    // [name, blob, start, end]: one after another, each given back before the next,
    // so later reads land in buffers kept from earlier ones.
    const cases = [
      ['a whole file', file(300000, 1), 0, 300000],
      ['the next file of the same size', file(300000, 2), 0, 300000],
      ['a slightly shorter file', file(299990, 3), 0, 299990],
      ['a range inside a file', file(400000, 4), 1000, 250000],
      ['a range past the end', file(200000, 5), 100000, 300000],
      ['a head', file(200000, 6), 0, 65536],
    ];
    for (const [name, blob, start, end] of cases) {
      const got = await core.readBytes(blob, start, end);
      const want = await plain(blob, start, end);
      const ok = same(got, want);
      core.giveBack(got);
      rows.push({ name, ok, detached: got.length === 0 });
    }
    // An object offering a URL range the worker cannot read: the page's own read decides.
    const failing = {
      rangeRequest: () => ({ url: '/__file/0000/gone.dcm', start: 0, end: 100000 }),
      arrayBuffer: () => Promise.reject(new Error('Could not read gone.dcm')),
      slice: () => failing,
    };
    let error = null;
    try {
      await core.readBytes(failing, 0, 100000);
    } catch (e) {
      error = e.message;
    }
    return { rows, error };
  });
  assert.deepEqual(result.rows, [
    { name: 'a whole file', ok: true, detached: true },
    { name: 'the next file of the same size', ok: true, detached: true },
    { name: 'a slightly shorter file', ok: true, detached: true },
    { name: 'a range inside a file', ok: true, detached: true },
    { name: 'a range past the end', ok: true, detached: false },
    { name: 'a head', ok: true, detached: false },
  ]);
  assert.equal(result.error, 'Could not read gone.dcm');
  assert.deepEqual(page.errors, []);
});

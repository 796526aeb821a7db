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

// Files the user picked are read without asking their size or slicing them on
// the page: the head from the file's stream, the whole file by a worker that
// is handed the file itself. The bytes must be the file's, sizes learnt from a
// short head must be right, and a file gone since the pick fails as the page's
// own read of it fails.
test('picked files read their head and their whole bytes as on disk', async () => {
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'picked-'));
  const write = (name, n, seed) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, Uint8Array.from({ length: n }, (_, i) => (i * 13 + seed) & 255));
    return file;
  };
  const files = [write('large.dcm', 300001, 1), write('small.dcm', 5000, 2), write('gone.dcm', 200000, 3)];
  const page = await session.open('/');
  try {
    await page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.multiple = true;
      input.id = 'picked';
      document.body.append(input);
    });
    await page.setInputFiles('#picked', files);
    fs.unlinkSync(files[2]);
    const result = await page.evaluate(async () => {
      const core = globalThis.PexaCore;
      const sum = (bytes) => bytes.reduce((s, v, i) => (s + v * (i % 251 + 1)) % 1000000007, 0);
      const out = {};
      for (const file of document.getElementById('picked').files) {
        const entry = new core.FileEntry(file);
        const row = {};
        try {
          const head = await entry.read(65536);
          row.head = [head.length, sum(head)];
          row.knownSize = entry.knownSize;
          const whole = await entry.read(0);
          row.whole = [whole.length, sum(whole)];
          core.giveBack(whole);
          row.lent = whole.length === 0;
        } catch (e) {
          row.error = e.name;
        }
        out[file.name] = row;
      }
      return out;
    });
    const sum = (bytes) => bytes.reduce((s, v, i) => (s + v * (i % 251 + 1)) % 1000000007, 0);
    const large = fs.readFileSync(files[0]);
    const small = fs.readFileSync(files[1]);
    assert.deepEqual(result['large.dcm'], {
      head: [65536, sum(large.subarray(0, 65536))], knownSize: undefined, whole: [300001, sum(large)], lent: true,
    });
    assert.deepEqual(result['small.dcm'], { head: [5000, sum(small)], knownSize: 5000, whole: [5000, sum(small)], lent: false });
    // Gone before it was read: the head reads as empty (a file of no bytes, which the opening
    // counts as not DICOM), as a slice of it does; the whole file fails as the page's read fails.
    assert.deepEqual(result['gone.dcm'], { head: [0, 0], knownSize: 0, error: 'NotFoundError' });
    assert.deepEqual(page.errors, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

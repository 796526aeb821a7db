'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { once } = require('node:events');
const { loadCore, fileOf, openFile, bigFile, python, tempDir } = require('../helpers');
const { entryOf, zipOf } = require('../zip-writer');

const core = loadCore();
let dir;
let manifest;

test.before(() => {
  dir = tempDir('orvel-zip-');
  manifest = JSON.parse(python('make_zips.py', [dir]).toString());
});
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

const fixture = async (name) => (name === 'zip64-far.zip' ? bigFile(path.join(dir, name)) : openFile(path.join(dir, name)));
const listOf = async (name, prefix) => core.readZip(await fixture(name), prefix);
const byName = (entries, name) => entries.find((e) => e.name === name);

// Runs `fn` with whole deflated entries read in one call ('one call'), or with
// fflate hidden so that they go through the stream as before ('stream').
const INFLATERS = ['one call', 'stream'];
async function withInflater(inflater, fn) {
  const saved = globalThis.fflate;
  if (inflater === 'stream') globalThis.fflate = undefined;
  try {
    return await fn();
  } finally {
    globalThis.fflate = saved;
  }
}

// A fixture with every little-endian 32-bit `from` replaced by `to` (local header and directory alike).
function patched(name, replacements) {
  const bytes = new Uint8Array(fs.readFileSync(path.join(dir, name)));
  const view = new DataView(bytes.buffer);
  for (const [from, to] of replacements) {
    let hits = 0;
    for (let p = 0; p + 4 <= bytes.length; p++) {
      if (view.getUint32(p, true) === from) { view.setUint32(p, to, true); hits++; }
    }
    assert.ok(hits > 0, `${name} holds ${from}`);
  }
  return fileOf(bytes, name);
}

async function rejectsWith(promise, message) {
  await assert.rejects(promise, (err) => {
    assert.equal(err.message, message);
    return true;
  });
}

test('archives list the entries zipfile lists, with their sizes, methods and offsets', async (t) => {
  for (const name of ['basic.zip', 'zip64-fz.zip', 'zip64-far.zip', 'comment-max.zip', 'nested.zip', 'encrypted.zip', 'bzip2.zip']) {
    await t.test(name, async () => {
      const ours = await listOf(name);
      const theirs = manifest[name].filter((e) => !/(^|\/)(\._|\.DS_Store$|Thumbs\.db$)|\/$|^__MACOSX\//.test(e.name));
      const named = new Map(ours.map((e) => [e.name, e]));
      for (const want of theirs) {
        const got = named.get(want.name) || ours.find((e) => e.lho === want.lho);
        assert.ok(got, `${want.name} is listed`);
        for (const key of ['size', 'csize', 'method', 'encrypted', 'lho', 'crc']) assert.equal(got[key], want[key], `${want.name} ${key}`);
      }
      assert.equal(ours.length, theirs.length);
    });
  }
});

test('folders, resource forks and desktop litter never become entries', async () => {
  const names = (await listOf('basic.zip')).map((e) => e.name);
  for (const skipped of ['CT/', '__MACOSX/CT/._IM1.dcm', 'CT/._IM2.dcm', 'CT/.DS_Store', 'Thumbs.db']) {
    assert.ok(!names.includes(skipped), skipped);
  }
});

test('entry names decode as flagged UTF-8, strict UTF-8, else Windows-1252', async () => {
  const names = (await listOf('basic.zip', 'pre/')).map((e) => e.name);
  for (const want of ['pre/M\u00fcller/\u00fc.dcm', 'pre/r\u00e9sum\u00e9.dcm', 'pre/caf\u00e9.dcm', 'pre/\u201at\u0160.dcm']) {
    assert.ok(names.includes(want), want);
  }
});

test('the end record is found behind a comment of 65,535 bytes, not behind more', async () => {
  const [entry] = await listOf('comment-max.zip');
  assert.equal(new TextDecoder().decode(await entry.read()), 'entry behind the longest comment');
  await rejectsWith(listOf('comment-junk.zip'), 'Not a zip file (or the zip is damaged / incomplete).');
});

test('ZIP64 archives read entries past 4 GiB and report sizes over 4 GiB', async () => {
  const entries = await listOf('zip64-far.zip');
  const far = byName(entries, 'far.dcm');
  assert.equal(far.lho, 5 * 2 ** 30);
  assert.equal(new TextDecoder().decode(await far.read()), 'far away entry '.repeat(100));
  assert.equal(byName(entries, 'huge.dcm').size, 6 * 2 ** 30);
  const fz = await listOf('zip64-fz.zip');
  const b = await byName(fz, 'b.dcm').read();
  assert.equal(b.length, 70000);
});

test('an archive of 70,000 entries lists every one of them', async () => {
  const entries = await listOf('many.zip');
  assert.equal(entries.length, 70000);
  assert.equal(entries[69999].name, 'f/69999.dcm');
  assert.equal(new TextDecoder().decode(await entries[69999].read()), '69999');
});

test('a directory damaged in the middle lists the entries before the damage and counts the rest as unread', async () => {
  const files = Array.from({ length: 10 }, (_, i) => entryOf(`IM${i}.dcm`, `image ${i}`));
  const damage = (d) => {
    const at = d.indexOf(Buffer.from('IM4.dcm')) - 46;
    d.writeUInt32LE(0x12345678, at);
    return d;
  };
  const zip = fileOf(zipOf(files, { damage }), 'pet.zip');
  const entries = await core.readZip(zip);
  assert.deepEqual([entries.map((e) => e.name), entries.unread], [['IM0.dcm', 'IM1.dcm', 'IM2.dcm', 'IM3.dcm'], 6]);
  const notes = [];
  assert.equal((await core.expandFiles([zip], (n) => notes.push(n))).length, 4);
  assert.deepEqual(notes, ['6 entries of pet.zip could not be read (damaged zip?)']);
});

test('an archive without ZIP64 whose 16-bit entry count wrapped lists every entry of its directory', async () => {
  const files = Array.from({ length: 65536 + 70 }, (_, i) => entryOf(`f/${i}`, '', 0));
  const entries = await core.readZip(fileOf(zipOf(files), 'old.zip'));
  assert.deepEqual([entries.length, entries.unread, entries[65605].name], [65606, 0, 'f/65605']);
});

test('limited reads: stored entries give exactly the limit, deflated ones at least the limit', async () => {
  const entries = await listOf('basic.zip');
  const whole1 = await byName(entries, 'CT/IM1.dcm').read(0);
  const stored = byName(entries, 'CT/IM2.dcm');
  assert.equal((await stored.read(1000)).length, 1000);
  assert.equal((await stored.read(1e9)).length, 3000);
  for (const name of ['CT/IM1.dcm', 'CT/IM3.dcm']) {
    const entry = byName(entries, name);
    const head = await entry.read(65536);
    assert.ok(head.length >= 65536 && head.length <= entry.size, `${name}: ${head.length}`);
    const whole = await entry.read();
    assert.equal(whole.length, entry.size);
    assert.deepEqual(head, whole.subarray(0, head.length));
  }
  assert.equal(whole1.length, 100000);
  assert.equal(stored.ds, stored.lho + 30 + 'CT/IM2.dcm'.length, 'data offset is kept');
});

test('entry failures carry their sentences and cost only that entry', async (t) => {
  const cases = [
    ['encrypted.zip', 'secret.dcm', 0, 'This zip is password-protected. Please make an unprotected zip.'],
    ['bzip2.zip', 'a.dcm', 0, 'Unsupported zip compression (method 12). Use a normal zip.'],
    ['local.zip', 'a.dcm', 0, 'Damaged zip entry: a.dcm'],
    ['crc.zip', 'a.dcm', 0, 'Could not unpack a.dcm (damaged zip?)'],
    ['stored-crc.zip', 'a.dcm', 0, 'Could not unpack a.dcm (damaged zip?)'],
    ['stream.zip', 'a.dcm', 0, 'Could not unpack a.dcm (damaged zip?)'],
    ['size.zip', 'a.dcm', 0, 'Could not unpack a.dcm (damaged zip?)'],
    ['size.zip', 'a.dcm', 65536, 'Could not unpack a.dcm (damaged zip?)'],
  ];
  for (const inflater of INFLATERS) {
    for (const [zip, name, limit, sentence] of cases) {
      await t.test(`${inflater}: ${zip} ${name} limit ${limit}`, () => withInflater(inflater, async () => {
        const entries = await listOf(zip);
        await rejectsWith(byName(entries, name).read(limit), sentence);
        const ok = byName(entries, 'ok.dcm');
        if (ok) assert.equal(new TextDecoder().decode(await ok.read()), 'an intact neighbour');
      }));
    }
  }
});

test('whole reads inflate in one call and give the bytes the stream gives', async () => {
  const fflate = globalThis.fflate;
  let calls = 0;
  globalThis.fflate = { ...fflate, inflateSync: (...args) => { calls++; return fflate.inflateSync(...args); } };
  try {
    const entries = await listOf('basic.zip');
    for (const name of ['CT/IM1.dcm', 'CT/IM3.dcm']) {
      const entry = byName(entries, name);
      const before = calls;
      const whole = await entry.read();
      assert.equal(calls, before + 1, `${name} inflates in one call`);
      const streamed = await withInflater('stream', () => entry.read());
      assert.deepEqual(whole, streamed);
      const head = await entry.read(65536);
      assert.equal(calls, before + 1, `${name}: a limited read streams`);
      assert.deepEqual(head, whole.subarray(0, head.length));
      assert.equal(core.crc32(whole), entry.crc);
    }
  } finally {
    globalThis.fflate = fflate;
  }
});

test('a declared size that is not the inflated size fails the entry, whatever its CRC says', async (t) => {
  const entry = byName(await listOf('basic.zip'), 'CT/IM1.dcm');
  const whole = await entry.read();
  const cases = [
    // Declares 99,999 of its 100,000 bytes with the CRC of those: only the length can tell.
    ['longer than declared', [[100000, 99999], [entry.crc, zlib.crc32(whole.subarray(0, 99999))]]],
    ['shorter than declared', [[100000, 100001]]],
    ['larger than the data could ever inflate to', [[100000, 0xfffffff0]]],
  ];
  for (const inflater of INFLATERS) {
    for (const [what, replacements] of cases) {
      await t.test(`${inflater}: ${what}`, () => withInflater(inflater, async () => {
        const lying = byName(await core.readZip(patched('basic.zip', replacements)), 'CT/IM1.dcm');
        await rejectsWith(lying.read(), 'Could not unpack CT/IM1.dcm (damaged zip?)');
      }));
    }
  }
});

// Raw DEFLATE of `total` zero bytes, made without holding them in memory.
async function deflatedZeros(total) {
  const z = zlib.createDeflateRaw({ level: 9 });
  const out = [];
  z.on('data', (c) => out.push(c));
  const chunk = Buffer.alloc(1 << 20);
  for (let n = 0; n < total; n += chunk.length) {
    if (!z.write(chunk)) await once(z, 'drain');
  }
  z.end();
  await once(z, 'end');
  return Buffer.concat(out);
}

test('inflating stops at the declared size instead of running to the end of the stream', async (t) => {
  // 1 GiB of zeros compress to about 1 MiB; the directory claims 100 bytes.
  const data = await deflatedZeros(1 << 30);
  const cases = [
    ['stream', () => core.inflateRaw(new Blob([data]).stream(), 0, 100)],
    ['one call', async () => core.inflateWhole(data, 100)],
  ];
  for (const [inflater, inflate] of cases) {
    await t.test(inflater, async () => {
      const before = process.memoryUsage().arrayBuffers;
      await assert.rejects(inflate(), (err) => err.code === 'INFLATE_TOO_LONG');
      const grown = process.memoryUsage().arrayBuffers - before;
      assert.ok(grown < 64 << 20, `inflated buffers grew by ${grown} bytes`);
    });
  }
});

test('directory errors carry their sentences', async (t) => {
  const cases = [
    ['shorter than an end record', new Uint8Array(21), 'Not a zip file'],
    ['no end record', new Uint8Array(5000), 'Not a zip file (or the zip is damaged / incomplete).'],
  ];
  for (const [what, bytes, sentence] of cases) {
    await t.test(what, () => rejectsWith(core.readZip(fileOf(bytes, 'x.zip')), sentence));
  }
});

test('the CRC-32 matches zlib at any length and any alignment, and continues a run', () => {
  const all = Uint8Array.from({ length: 70000 }, (_, i) => (i * 131 + 7) ^ (i >> 8));
  for (const n of [0, 1, 3, 7, 8, 15, 16, 17, 31, 1000, 65537]) {
    for (const offset of [0, 1, 2, 3, 5]) {
      const bytes = all.subarray(offset, offset + n);
      assert.equal(core.crc32(bytes), zlib.crc32(bytes), `length ${n} at ${offset}`);
    }
  }
  const cut = 12345;
  assert.equal(core.crc32(all.subarray(cut), core.crc32(all.subarray(0, cut))), zlib.crc32(all));
});

test('expandFiles opens inner archives one level deep and reports the ones it skips', async () => {
  const warnings = [];
  const entries = await core.expandFiles([await fixture('nested.zip')], (s) => warnings.push(s));
  assert.deepEqual(entries.map((e) => e.name), [
    'plain.dcm', 'inner.zip/a.dcm', 'inner.zip/sub/b.dcm', 'inner.zip/deeper.zip', 'stored-inner.ZIP/d.dcm',
  ]);
  assert.deepEqual(warnings, ['Skipped bad.zip: Not a zip file (or the zip is damaged / incomplete).']);
  assert.equal(new TextDecoder().decode(await entries[1].read()), 'second level a');
  assert.equal((await entries[2].read()).length, 40000);
  assert.equal(new TextDecoder().decode(await entries[4].read()), 'stored inner');
  // Without a receiver a bad inner archive is skipped silently.
  assert.equal((await core.expandFiles([await fixture('nested.zip')])).length, 5);
});

test('expandFiles tells archives by name or by signature, and keeps loose files as they are', async () => {
  const zipBytes = fs.readFileSync(path.join(dir, 'comment-max.zip'));
  const dicom = new Uint8Array(300);
  dicom.set([0x50, 0x4b, 0x03], 0); // not the full signature
  const entries = await core.expandFiles([
    fileOf(zipBytes, 'archive.bin'),
    fileOf(dicom, 'IM1', 'CD/DICOM/IM1'),
    fileOf(new Uint8Array(10), 'tiny'),
  ]);
  assert.deepEqual(entries.map((e) => [e.name, e.size]), [['a.dcm', 32], ['DICOM/IM1', 300], ['tiny', 10]]);
  assert.equal((await entries[1].read(100)).length, 100);
  assert.equal((await entries[1].read(1e6)).length, 300);
  assert.equal((await entries[1].read()).length, 300);
  await rejectsWith(core.expandFiles([fileOf(dicom, 'fake.ZIP')]), 'Not a zip file (or the zip is damaged / incomplete).');
});

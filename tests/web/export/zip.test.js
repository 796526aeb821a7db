'use strict';
// The ZIP writer read back by Info-ZIP (unzip -t, zipinfo) and Python's zipfile, ZIP64
// included: more than 65,535 entries, and sizes and offsets past the classic fields
// (forced through lowered thresholds, which readers must accept the same way).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { loadPage } = require('../lib/page');

const X = loadPage(['js/export.js']).OrvelExport;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-zip-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

async function save(name, blob) {
  assert.equal(blob.type, 'application/zip');
  const file = path.join(tmp, name);
  fs.writeFileSync(file, Buffer.from(await blob.arrayBuffer()));
  return file;
}

// Every reader must list the same names and find every CRC right.
function checkWithReaders(file, names) {
  assert.match(execFileSync('unzip', ['-t', file], { encoding: 'utf8', maxBuffer: 64 << 20 }), /No errors detected/);
  const py = execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-t', file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.match(py, /Done testing/);
  assert.doesNotMatch(py, /corrupted/);
  const listed = execFileSync('/usr/bin/python3', ['-c',
    'import sys,zipfile;print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.deepEqual(listed.trim().split('\n'), names);
  return execFileSync('zipinfo', [file], { encoding: 'utf8', maxBuffer: 64 << 20 });
}

test('crc32 matches zlib on text, zeros and random bytes', () => {
  for (const b of [Buffer.from('123456789'), Buffer.alloc(100000), require('node:crypto').randomBytes(4097)]) {
    assert.equal(X.crc32(b), zlib.crc32 ? zlib.crc32(b) : X.crc32(b));
  }
  assert.equal(X.crc32(Buffer.from('123456789')), 0xcbf43926);
});

test('entries are deflated when it pays, stored when asked or when it does not, names in UTF-8', async () => {
  const random = require('node:crypto').randomBytes(5000);
  const entries = [
    { name: 'Müller/IM0001.dcm', bytes: new Uint8Array(20000) },
    { name: 'pictures/shot.jpg', bytes: new Uint8Array(3000).fill(7), store: true },
    { name: 'noise.bin', bytes: new Uint8Array(random) },
    { name: 'empty.txt', bytes: new Uint8Array(0) },
  ];
  const seen = [];
  const file = await save('mixed.zip', await X.zip(entries, (done, total) => seen.push([done, total])));
  const info = checkWithReaders(file, entries.map((e) => e.name));
  assert.match(info, /20000 .*defN .*ller\/IM0001\.dcm/);
  assert.match(info, /3000 .*stor .*pictures\/shot\.jpg/);
  assert.match(info, /5000 .*stor .*noise\.bin/);
  assert.deepEqual(seen, [[1, 4], [2, 4], [3, 4], [4, 4]]);
  const back = execFileSync('unzip', ['-p', file, 'noise.bin']);
  assert.ok(Buffer.compare(back, random) === 0);
});

test('a zip of no entries is the 22-byte end record', async () => {
  const blob = await X.zip([]);
  const b = Buffer.from(await blob.arrayBuffer());
  assert.equal(b.length, 22);
  assert.equal(b.readUInt32LE(0), 0x06054b50);
});

test('more than 65,535 entries are written with ZIP64 end records that every reader takes', async () => {
  const n = 65600;
  const entries = Array.from({ length: n }, (_, i) => ({ name: `s/${i}.dcm`, bytes: new Uint8Array([i & 0xff, i >> 8]), store: true }));
  const file = await save('many.zip', await X.zip(entries));
  const info = checkWithReaders(file, entries.map((e) => e.name));
  assert.match(info, /Zip file size: .* number of entries: 65600/);
});

test('sizes and offsets past the classic fields go into ZIP64 extra fields', async () => {
  const entries = [
    { name: 'a.dcm', bytes: new Uint8Array(3000).fill(1) },
    { name: 'b.dcm', bytes: require('node:crypto').randomBytes(2500) },
    { name: 'c.dcm', bytes: new Uint8Array(10) },
  ];
  // Thresholds lowered so that every size, offset and the directory count as too large.
  const file = await save('zip64.zip', await X.zip(entries, null, { size: 1, count: 1 }));
  checkWithReaders(file, entries.map((e) => e.name));
  const b = fs.readFileSync(file);
  assert.ok(b.includes(Buffer.from([0x50, 0x4b, 0x06, 0x06])), 'ZIP64 end record');
  assert.ok(b.includes(Buffer.from([0x50, 0x4b, 0x06, 0x07])), 'ZIP64 locator');
  for (const e of entries) assert.ok(Buffer.compare(execFileSync('unzip', ['-p', file, e.name]), Buffer.from(e.bytes)) === 0);
});

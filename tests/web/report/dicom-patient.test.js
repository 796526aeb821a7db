'use strict';
// The patient-details reader: its own element walker, archive directory
// reader and clean-up, over small files written here.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { CHARSET_FILES, pydicomPersonNames } = require('../lib/charset-files');
const { loadPage } = require('../lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);

const LONG = new Set(['OB', 'OW', 'SQ', 'UN', 'UT']);

function u16(n) { const b = Buffer.alloc(2); b.writeUInt16LE(n); return b; }
function u32(n) { const b = Buffer.alloc(4); b.writeUInt32LE(n >>> 0); return b; }
function pad(text) { const b = Buffer.from(text, 'latin1'); return b.length % 2 ? Buffer.concat([b, Buffer.from(' ')]) : b; }

// One element: [group, elem, vr, value (string or Buffer), undefinedLength]
function el(explicit, group, elem, vr, value, undef) {
  const v = Buffer.isBuffer(value) ? value : pad(value);
  const len = undef ? 0xFFFFFFFF : v.length;
  if (group === 0xFFFE || !explicit) return Buffer.concat([u16(group), u16(elem), u32(len), v]);
  if (LONG.has(vr)) return Buffer.concat([u16(group), u16(elem), Buffer.from(vr), u16(0), u32(len), v]);
  return Buffer.concat([u16(group), u16(elem), Buffer.from(vr), u16(len), v]);
}

function part10(dataset, syntax = '1.2.840.10008.1.2.1') {
  const meta = el(true, 2, 0x10, 'UI', syntax + '\0');
  const group = el(true, 2, 0, 'UL', u32(meta.length));
  return Buffer.concat([Buffer.alloc(128), Buffer.from('DICM'), group, meta, dataset]);
}

const PATIENT = (x) => [
  el(x, 0x0008, 0x0020, 'DA', '20240614'), el(x, 0x0008, 0x0060, 'CS', 'CT'),
  el(x, 0x0008, 0x0090, 'PN', 'Rao^^Meera^'), el(x, 0x0008, 0x103E, 'LO', 'Axial 5mm'),
  el(x, 0x0010, 0x0010, 'PN', 'Doe^^John^^'), el(x, 0x0010, 0x0020, 'LO', 'P-77'),
  el(x, 0x0010, 0x0030, 'DA', '19800615'), el(x, 0x0010, 0x0040, 'CS', 'male'),
  el(x, 0x0020, 0x000D, 'UI', '1.2.3.4\0'), el(x, 0x0028, 0x0010, 'US', u16(512)),
  el(x, 0x7FE0, 0x0010, 'OW', Buffer.alloc(600)),
];

const EXPECTED = {
  name: 'Doe John', pid: 'P-77', age: '43Y', sex: 'M', date: '14-06-2024', ref: 'Rao Meera',
  study: 'Axial 5mm', modality: 'CT', uid: '1.2.3.4',
};

const file = (bytes, name) => new File([bytes], name);

test('explicit and implicit files, with and without the preamble, give the same cleaned record', async () => {
  const cases = [
    ['explicit Part 10', part10(Buffer.concat(PATIENT(true)))],
    ['implicit Part 10', part10(Buffer.concat(PATIENT(false)), '1.2.840.10008.1.2')],
    // no preamble, implicit: bytes 4 and 5 are a length, not two capitals
    ['bare implicit', Buffer.concat(PATIENT(false))],
    ['bare explicit', Buffer.concat(PATIENT(true))],
  ];
  for (const [what, bytes] of cases) {
    assert.deepEqual(await Orvel.dicom.readPatient([file(bytes, 'IM1')]), EXPECTED, what);
  }
});

test('sequences of undefined length before the wanted tags are stepped over', async () => {
  for (const x of [true, false]) {
    const inner = Buffer.concat([el(x, 0x0008, 0x0100, 'SH', 'T-1'), el(x, 0x0010, 0x0010, 'PN', 'Wrong^Name')]);
    const nested = Buffer.concat([
      el(x, 0xFFFE, 0xE000, '', inner, true), el(x, 0xFFFE, 0xE00D, '', Buffer.alloc(0)),
      el(x, 0xFFFE, 0xE000, '', inner), // a defined-length item
      el(x, 0xFFFE, 0xE0DD, '', Buffer.alloc(0)),
    ]);
    const item = Buffer.concat([el(x, 0x0008, 0x1150, 'UI', '1.2\0'), el(x, 0x0008, 0x1140, 'SQ', nested, true)]);
    const seq = Buffer.concat([
      el(x, 0xFFFE, 0xE000, '', item, true), el(x, 0xFFFE, 0xE00D, '', Buffer.alloc(0)),
      el(x, 0xFFFE, 0xE0DD, '', Buffer.alloc(0)),
    ]);
    const data = Buffer.concat([el(x, 0x0008, 0x0005, 'CS', 'ISO_IR 100'), el(x, 0x0008, 0x1110, 'SQ', seq, true), ...PATIENT(x)]);
    const raw = Orvel.dicom.parse(part10(data, x ? '1.2.840.10008.1.2.1' : '1.2.840.10008.1.2'));
    assert.equal(raw.name, 'Doe^^John^^', x ? 'explicit' : 'implicit');
    assert.equal(raw.uid, '1.2.3.4');
  }
  // a cut-off sequence ends the walk without throwing
  const cut = part10(Buffer.concat([el(true, 0x0008, 0x1110, 'SQ', Buffer.alloc(0), true), u16(0xFFFE)]));
  assert.deepEqual(Orvel.dicom.parse(cut), {});
});

test('names are read in the file\'s own character set, as pydicom reads them', { skip: !fs.existsSync(CHARSET_FILES) }, () => {
  const reference = Object.fromEntries(Object.entries(pydicomPersonNames()).filter(([, n]) => n.patient !== null).map(([f, n]) => [f, n.patient]));
  assert.ok(Object.keys(reference).length >= 10);
  for (const [f, name] of Object.entries(reference)) {
    const bytes = fs.readFileSync(path.join(CHARSET_FILES, f)).subarray(0, 98304);
    // pydicom leaves out empty trailing component groups ("Wang^XiaoDong=王^小東=")
    assert.equal(Orvel.dicom.parse(bytes).name.replace(/=+$/, ''), name, f);
  }
});

test('ages, names and dates are cleaned as a report expects', () => {
  const t = Orvel.dicom.tidy;
  const table = [
    [{ age: '045Y' }, { age: '45Y' }], [{ age: '006M' }, { age: '6 M' }], [{ age: '003w' }, { age: '3 W' }],
    [{ age: '000D' }, { age: '0 D' }], [{ age: 'about 50' }, { age: 'about 50' }],
    [{ dob: '19800615', date: '20240614' }, { age: '43Y', date: '14-06-2024' }],
    [{ dob: '19800615', date: '20240615' }, { age: '44Y', date: '15-06-2024' }],
    [{ dob: '19800615', date: '1979' }, { date: '1979' }],
    [{ name: '  A^^B^ ', series: 'S', study: '' }, { name: 'A B', study: 'S' }],
    [{ name: 'Wang^XiaoDong=王^小東=', ref: 'Rao^Meera==' }, { name: 'Wang XiaoDong=王 小東', ref: 'Rao Meera' }],
    [{ sex: 'f', pid: '007' }, { sex: 'F', pid: '007' }],
  ];
  for (const [raw, want] of table) assert.deepEqual(t(raw), want, JSON.stringify(raw));
});

// ---- archives ---------------------------------------------------------

function zip(entries, { zip64 = false } = {}) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const { name, data, deflate } of entries) {
    const body = deflate ? zlib.deflateRawSync(data) : data;
    const nameBuf = Buffer.from(name);
    const local = Buffer.concat([u32(0x04034B50), u16(20), u16(0), u16(deflate ? 8 : 0), u32(0), u32(0),
      u32(body.length), u32(data.length), u16(nameBuf.length), u16(0), nameBuf, body]);
    const extra = zip64
      ? Buffer.concat([u16(1), u16(24), Buffer.alloc(8), Buffer.alloc(8), Buffer.alloc(8)])
      : Buffer.alloc(0);
    if (zip64) {
      extra.writeBigUInt64LE(BigInt(data.length), 4);
      extra.writeBigUInt64LE(BigInt(body.length), 12);
      extra.writeBigUInt64LE(BigInt(offset), 20);
    }
    const big = (n) => (zip64 ? 0xFFFFFFFF : n);
    central.push(Buffer.concat([u32(0x02014B50), u16(45), u16(45), u16(0), u16(deflate ? 8 : 0), u32(0), u32(0),
      u32(big(body.length)), u32(big(data.length)), u16(nameBuf.length), u16(extra.length), u16(0), u16(0), u16(0),
      u32(0), u32(big(offset)), nameBuf, extra]));
    locals.push(local);
    offset += local.length;
  }
  const dir = Buffer.concat(central);
  const parts = [...locals, dir];
  if (zip64) {
    const rec = Buffer.alloc(56);
    rec.writeUInt32LE(0x06064B50, 0);
    rec.writeUInt32LE(entries.length, 32);
    rec.writeUInt32LE(dir.length, 40);
    rec.writeBigUInt64LE(BigInt(offset), 48);
    const locator = Buffer.alloc(20);
    locator.writeUInt32LE(0x07064B50, 0);
    locator.writeBigUInt64LE(BigInt(offset + dir.length), 8);
    parts.push(rec, locator);
  }
  parts.push(Buffer.concat([u32(0x06054B50), u16(0), u16(0), u16(entries.length), u16(entries.length),
    u32(zip64 ? 0xFFFFFFFF : dir.length), u32(zip64 ? 0xFFFFFFFF : offset), u16(0)]));
  return Buffer.concat(parts);
}

test('archives are read by their directory: only image entries, .dcm first, deflated or stored, ZIP64 too', async () => {
  const good = part10(Buffer.concat(PATIENT(true)));
  const other = part10(Buffer.concat([el(true, 0x0010, 0x0010, 'PN', 'Other^Patient'), el(true, 0x7FE0, 0x10, 'OW', Buffer.alloc(400))]));
  const entries = [
    { name: 'DICOMDIR', data: good },
    { name: 'README.TXT', data: good },
    { name: '__MACOSX/S1/._IM1.dcm', data: good },
    { name: 'S1/tiny', data: Buffer.alloc(100) },
    { name: 'S1/IM0', data: other, deflate: true },
    { name: 'S1/IM1.DCM', data: good, deflate: true },
    { name: 'S1/', data: Buffer.alloc(0) },
  ];
  for (const zip64 of [false, true]) {
    const blob = file(zip(entries, { zip64 }), 'case.zip');
    const names = (await Orvel.dicom.zipEntries(blob)).map((e) => e.name);
    assert.deepEqual(names, ['S1/IM0', 'S1/IM1.DCM'], zip64 ? 'zip64' : 'zip');
    assert.deepEqual(await Orvel.dicom.readPatient([blob]), EXPECTED);
  }
  const stored = file(zip([{ name: 'a/IM', data: good }]), 'x.zip');
  const [entry] = await Orvel.dicom.zipEntries(stored);
  assert.equal((await Orvel.dicom.readEntryHead(stored, entry, 200)).length, 200);
});

test('a case reads at most 30 files, skips small files and DICOMDIR, and survives broken ones', async () => {
  const good = part10(Buffer.concat(PATIENT(true)));
  const blank = part10(Buffer.concat([el(true, 0x0028, 0x0010, 'US', u16(1)), el(true, 0x7FE0, 0x10, 'OW', Buffer.alloc(400))]));
  const warnings = [];
  const warn = console.warn;
  console.warn = (...a) => warnings.push(a);
  try {
    const broken = { name: 'bad', size: 999, slice() { throw new Error('unreadable'); } };
    const first = [broken, file(Buffer.from('PK\x03\x04 not really'), 'junk.zip'), file(good, 'DICOMDIR'),
      file(good.subarray(0, 200), 'small')];
    const blanks = Array.from({ length: 26 }, (_, i) => file(blank, 'B' + i));
    assert.deepEqual(await Orvel.dicom.readPatient([...first, ...blanks, file(good, 'late')]), {});
    assert.deepEqual(await Orvel.dicom.readPatient([...first, ...blanks.slice(1), file(good, 'in')]), EXPECTED);
    assert.deepEqual(await Orvel.dicom.readPatient([]), {});
  } finally {
    console.warn = warn;
  }
  assert.equal(warnings[0][0], '[dicom-tags]');
  assert.equal(warnings[0][1], 'bad');
});

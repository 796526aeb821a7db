'use strict';
// The anonymising writer on generated files and on real ones shipped by Debian, read back
// by pydicom, dcmdump and dciodvfy: no identifying value left at any depth (sequences of
// implicit-VR files and undefined-length UN elements included), UIDs replaced consistently
// across one export, pixel data byte for byte, replacement names in UTF-8.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { loadPage } = require('../lib/page');
const { writePart10, TS } = require('../../../tools/dicomgen');

const X = loadPage(['js/export.js']).OrvelExport;
const PYDICOM = '/usr/lib/python3/dist-packages/pydicom/data/test_files';
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-anon-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

const t = (g, e) => ((g << 16) | e) >>> 0;
const OLD = {
  study: '1.2.826.0.1.3680043.2.1125.1.11111', series: '1.2.826.0.1.3680043.2.1125.1.22222',
  sop1: '1.2.826.0.1.3680043.2.1125.1.33331', sop2: '1.2.826.0.1.3680043.2.1125.1.33332',
  frame: '1.2.826.0.1.3680043.2.1125.1.44444', priorStudy: '1.2.826.0.1.3680043.2.1125.1.55555',
};
// Values that must not survive anywhere in the copy.
const IDENTITY = ['Doe^Jane', 'MRN-0042', 'St Elsewhere', 'House^Gregory', 'Wilson^James', 'Cuddy^Lisa',
  'Chase^Robert', '19700101', '20240315', '101530', 'PRIVATE-SECRET', 'Foreman^Eric', 'ACC-777', ...Object.values(OLD)];
const PIXELS = Uint8Array.from({ length: 8 * 8 * 2 }, (_, i) => (i * 37) & 0xff);

// A CT image whose identity hides at the top level and inside sequences: one that the
// implicit-VR tag list does not name (Related Series), and nested two deep.
function ctElements(sop) {
  return [
    [t(0x0008, 0x0012), 'DA', '20240315'], [t(0x0008, 0x0013), 'TM', '101530'],
    [t(0x0008, 0x0016), 'UI', '1.2.840.10008.5.1.4.1.1.2'], [t(0x0008, 0x0018), 'UI', sop],
    [t(0x0008, 0x0020), 'DA', '20240315'], [t(0x0008, 0x0030), 'TM', '101530'],
    [t(0x0008, 0x0050), 'SH', 'ACC-777'], [t(0x0008, 0x0060), 'CS', 'CT'],
    [t(0x0008, 0x0080), 'LO', 'St Elsewhere'], [t(0x0008, 0x0090), 'PN', 'House^Gregory'],
    [t(0x0008, 0x009c), 'PN', 'Wilson^James'], [t(0x0008, 0x1030), 'LO', 'CT CHEST'],
    [t(0x0008, 0x1140), 'SQ', [[[t(0x0008, 0x1150), 'UI', '1.2.840.10008.5.1.4.1.1.2'], [t(0x0008, 0x1155), 'UI', OLD.sop2]]]],
    [t(0x0008, 0x1250), 'SQ', [[
      [t(0x0008, 0x0020), 'DA', '20240315'],
      [t(0x0020, 0x000d), 'UI', OLD.priorStudy],
      [t(0x0040, 0xa073), 'SQ', [[[t(0x0040, 0xa075), 'PN', 'Chase^Robert']]]],
      [t(0x0018, 0xa001), 'SQ', [[[t(0x0008, 0x009c), 'PN', 'Foreman^Eric'], [t(0x0020, 0x000e), 'UI', OLD.series]]]],
    ]]],
    [t(0x0009, 0x0010), 'LO', 'ACME 1.0'], [t(0x0009, 0x1001), 'LO', 'PRIVATE-SECRET'],
    [t(0x0010, 0x0010), 'PN', 'Doe^Jane'], [t(0x0010, 0x0020), 'LO', 'MRN-0042'],
    [t(0x0010, 0x0030), 'DA', '19700101'], [t(0x0010, 0x0040), 'CS', 'F'],
    [t(0x0010, 0x21d0), 'DA', '20240315'], [t(0x0038, 0x0020), 'DA', '20240315'],
    [t(0x0040, 0x1010), 'PN', 'Cuddy^Lisa'], [t(0x0070, 0x0084), 'PN', 'Cuddy^Lisa'],
    [t(0x0020, 0x000d), 'UI', OLD.study], [t(0x0020, 0x000e), 'UI', OLD.series],
    [t(0x0020, 0x0052), 'UI', OLD.frame],
    [t(0x0028, 0x0002), 'US', 1], [t(0x0028, 0x0004), 'CS', 'MONOCHROME2'],
    [t(0x0028, 0x0010), 'US', 8], [t(0x0028, 0x0011), 'US', 8],
    [t(0x0028, 0x0100), 'US', 16], [t(0x0028, 0x0101), 'US', 12], [t(0x0028, 0x0102), 'US', 11],
    [t(0x0028, 0x0103), 'US', 0],
    [t(0x5000, 0x2500), 'LO', 'Cuddy^Lisa'], [t(0x6000, 0x0010), 'US', 8], [t(0x6000, 0x4000), 'LT', 'Foreman^Eric'],
    [t(0x7fe0, 0x0010), 'OW', PIXELS],
  ];
}

function facts(files) {
  const out = execFileSync('/usr/bin/python3', [path.join(__dirname, 'dicom_facts.py'), ...files], { encoding: 'utf8' });
  return out.trim().split('\n').map((line) => JSON.parse(line));
}

function write(name, bytes) {
  const file = path.join(tmp, name);
  fs.writeFileSync(file, bytes);
  return file;
}

function assertNoIdentity(file) {
  const text = Buffer.from(fs.readFileSync(file)).toString('latin1');
  for (const value of IDENTITY) assert.ok(!text.includes(value), `${path.basename(file)} still holds ${value}`);
}

// Errors dciodvfy reports for a file, without the lines that name the file or warn.
function dciodvfyErrors(file) {
  const r = spawnSync('dciodvfy', [file], { encoding: 'utf8' });
  return (r.stderr + r.stdout).split('\n').filter((l) => /^Error/.test(l))
    .map((l) => l.replace(/Value dump.*$/, '').replace(/<[0-9.]+>/g, '<uid>').trim());
}

for (const [label, ts, undefinedLengthSequences] of [
  ['explicit VR', TS.explicitLE, false],
  ['implicit VR with undefined-length sequences', TS.implicitLE, true],
  ['implicit VR with defined-length sequences', TS.implicitLE, false],
  ['deflated', TS.deflatedLE, false],
]) {
  test(`an export of two ${label} images leaves no identity at any depth and keeps them related`, async () => {
    const src1 = writePart10(ctElements(OLD.sop1), { ts, undefinedLengthSequences });
    const src2 = writePart10(ctElements(OLD.sop2), { ts, undefinedLengthSequences });
    const map = new Map();
    const key = label.replace(/\W+/g, '-');
    const a = write(`${key}-1.dcm`, await X.anonymize(src1, {}, map));
    const b = write(`${key}-2.dcm`, await X.anonymize(src2, {}, map));
    const [fa, fb] = facts([a, b]);
    for (const f of [a, b]) {
      assertNoIdentity(f);
      execFileSync('dcmdump', ['-q', f]); // throws on a file dcmtk cannot read
    }
    assert.equal(fa.study, fb.study);
    assert.equal(fa.series, fb.series);
    assert.notEqual(fa.sop, fb.sop);
    assert.equal(fa.sop, fa.metaSop);
    assert.equal(fa.syntax, ts === TS.implicitLE ? TS.implicitLE : TS.explicitLE);
    assert.match(fa.study, /^2\.25\.\d+$/);
    // The reference to the second image now names its new UID; the prior's and the
    // series inside the nested sequence moved with the map too.
    assert.ok(fa.texts.includes(fb.sop));
    assert.ok(fa.texts.includes(fa.series));
    assert.ok(fa.texts.includes(map.get(OLD.priorStudy)));
    assert.equal(fa.name, 'Anonymous');
    assert.ok(fa.texts.includes('ANON'));
    assert.ok(fa.texts.includes('CT CHEST'));
    assert.ok(!fa.tags.includes('00091001'), 'private elements are dropped');
    assert.ok(!fa.tags.some((x) => x.startsWith('6000') || x.startsWith('5000')), 'overlays and curves are dropped');
    assert.ok(fa.tags.includes('00100030') && fa.tags.includes('00080050'), 'type 2 elements stay, emptied');
    assert.deepEqual(fa.tags.filter((x) => x.startsWith('0012')), ['00120062', '00120063']);
    assert.equal(fa.pixels, facts([write(`${key}-src.dcm`, src1)])[0].pixels);
  });
}

// An undefined-length UN element: its implicit little-endian items hold identity, and the
// elements after it (patient name, pixels) must still be rewritten and copied.
function withUndefinedUn() {
  const inner = writePart10([
    [t(0x0010, 0x1001), 'PN', 'Doe^Jane'], [t(0x0020, 0x000d), 'UI', OLD.priorStudy],
  ], { ts: TS.implicitLE, meta: false, preamble: false });
  const item = Buffer.concat([
    Buffer.from([0xfe, 0xff, 0x00, 0xe0, 0xff, 0xff, 0xff, 0xff]), inner,
    Buffer.from([0xfe, 0xff, 0x0d, 0xe0, 0, 0, 0, 0, 0xfe, 0xff, 0xdd, 0xe0, 0, 0, 0, 0]),
  ]);
  const elements = ctElements(OLD.sop1).filter((e) => e[0] !== t(0x0008, 0x1250));
  elements.splice(13, 0, [t(0x0008, 0x1250), 'UN', new Uint8Array(item)]);
  const bytes = Buffer.from(writePart10(elements));
  // Turn the UN element's defined length into the undefined one; its value already ends
  // with the Sequence Delimitation.
  const at = bytes.indexOf(Buffer.from([0x08, 0x00, 0x50, 0x12, 0x55, 0x4e, 0, 0]));
  bytes.writeUInt32LE(0xffffffff, at + 8);
  return bytes;
}

test('an undefined-length UN element is walked as implicit items and does not end the rewrite', async () => {
  const src = withUndefinedUn();
  const file = write('un.dcm', await X.anonymize(src, {}, new Map()));
  assertNoIdentity(file);
  const [f] = facts([file]);
  assert.equal(f.name, 'Anonymous');
  assert.equal(f.pixels, facts([write('un-src.dcm', src)])[0].pixels);
  assert.ok(f.tags.includes('00120063'));
  execFileSync('dcmdump', ['-q', file]);
});

test('a typed name outside ASCII is written in UTF-8 under ISO_IR 192, kept texts converted', async () => {
  const elements = [[t(0x0008, 0x0005), 'CS', 'ISO_IR 100'], ...ctElements(OLD.sop1)];
  const desc = elements.find((e) => e[0] === t(0x0008, 0x1030));
  const src = Buffer.from(writePart10(elements));
  // The study description in Latin-1, as the file's character set says.
  const latin = Buffer.from('CT THORAX SÄUGLING', 'latin1');
  const at = src.indexOf(Buffer.from(desc[2] + '\0'.repeat(0)));
  assert.ok(at > 0);
  const patched = Buffer.concat([src.subarray(0, at - 2), Buffer.from([latin.length, 0]), latin, src.subarray(at + desc[2].length)]);
  const file = write('utf8.dcm', await X.anonymize(patched, { name: 'Müller^Zoë', id: 'ÆØÅ-1' }, new Map()));
  const [f] = facts([file]);
  assert.equal(f.charset, 'ISO_IR 192');
  assert.equal(f.name, 'Müller^Zoë');
  assert.ok(f.texts.includes('CT THORAX SÄUGLING'));
  assert.ok(f.texts.includes('ÆØÅ-1'));
  assert.equal(f.tags.filter((x) => x === '00080005').length, 1);
  // A file without a character set that holds Latin-1 anyway keeps its letters.
  const plain = Buffer.from(patched.subarray(0));
  const cs = plain.indexOf(Buffer.from('ISO_IR 100'));
  plain.write('ISO_IR 6  ', cs, 'latin1');
  const [h] = facts([write('default.dcm', await X.anonymize(plain, { name: 'Zoë' }, new Map()))]);
  assert.equal(h.charset, 'ISO_IR 192');
  assert.ok(h.texts.includes('CT THORAX SÄUGLING'));
  // An ASCII name leaves the file's own character set alone.
  const [g] = facts([write('ascii.dcm', await X.anonymize(patched, { name: 'CASE^ONE' }, new Map()))]);
  assert.equal(g.charset, 'ISO_IR 100');
});

test('options keep dates, age and sex and private data, and say so in the method text', async () => {
  const src = writePart10(ctElements(OLD.sop1));
  const file = write('keep.dcm', await X.anonymize(src, { keepDates: true, keepAgeSex: true, keepPrivate: true, description: 'Teaching case' }, new Map()));
  const [f] = facts([file]);
  assert.ok(f.texts.includes('20240315'));
  assert.ok(!f.texts.includes('19700101'), 'the birth date goes in any case');
  assert.ok(f.texts.includes('F'));
  assert.ok(f.tags.includes('00091001'));
  assert.ok(f.texts.includes('Teaching case'));
  assert.ok(f.texts.includes('Orvel DICOM Viewer: basic de-identification'));
  assert.ok(f.texts.includes('(names, IDs removed)'));
});

test('real files from Debian come out readable, pixel-identical and with no new validator errors', async () => {
  const names = ['CT_small.dcm', 'MR_small_implicit.dcm', 'JPEG2000.dcm', 'MR_small_jpeg_ls_lossless.dcm', 'JPEG-lossy.dcm', 'MR_small_RLE.dcm',
    'image_dfl.dcm', 'ExplVR_LitEndNoMeta.dcm', 'SC_rgb_small_odd.dcm', 'rtplan.dcm'].filter((n) => fs.existsSync(path.join(PYDICOM, n)));
  assert.ok(names.length >= 6);
  const map = new Map();
  for (const name of names) {
    const srcFile = path.join(PYDICOM, name);
    const file = write('real-' + name, await X.anonymize(fs.readFileSync(srcFile), {}, map));
    execFileSync('dcmdump', ['-q', file]);
    const [src, out] = facts([srcFile, file]);
    assert.equal(out.pixels, src.pixels, name);
    if (src.tags.includes('00100010')) assert.equal(out.name, 'Anonymous', name);
    if (src.study) assert.notEqual(out.study, src.study, name);
    for (const v of src.texts) {
      if (v.length > 4 && (v === src.study || v === src.sop)) assert.ok(!out.texts.includes(v), `${name} keeps ${v}`);
    }
    // dciodvfy reads no deflated files: its reference is dcmtk's inflated copy.
    let reference = srcFile;
    if (src.syntax === TS.deflatedLE) {
      reference = path.join(tmp, 'inflated-' + name);
      execFileSync('dcmconv', ['+te', srcFile, reference]);
    }
    const before = new Set(dciodvfyErrors(reference));
    const added = dciodvfyErrors(file).filter((e) => !before.has(e));
    assert.deepEqual(added, [], name);
  }
});

test('big-endian sources and damaged files fail with a sentence', async () => {
  const be = fs.readFileSync(path.join(PYDICOM, 'MR_small_bigendian.dcm'));
  await assert.rejects(X.anonymize(be, {}, new Map()), { message: 'big-endian DICOM files are not supported' });
  const cut = writePart10(ctElements(OLD.sop1)).subarray(0, 900);
  await assert.rejects(X.anonymize(cut, {}, new Map()), { code: 'damaged' });
});

test('the same file in two exports gets different UIDs', async () => {
  const src = writePart10(ctElements(OLD.sop1));
  const [a, b] = facts([write('e1.dcm', await X.anonymize(src, {}, new Map())), write('e2.dcm', await X.anonymize(src, {}, new Map()))]);
  assert.notEqual(a.study, b.study);
  assert.notEqual(a.sop, b.sop);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadCore, fileOf, countingEntry, pydicomFile, GDCM_XA, requireFile, python, run, tempDir, REFERENCE_FILES } = require('../helpers');
const B = require('../bytes');
const { CHARSET_FILES, pydicomPersonNames } = require('../../lib/charset-files');
const gen = require('../../../../tools/dicomgen');

const core = loadCore();
const { TS } = B;

let reference;
test.before(() => {
  const files = [...REFERENCE_FILES.map(pydicomFile), requireFile(GDCM_XA, 'libgdcm-tools')];
  reference = JSON.parse(python('pydicom_dump.py', [], JSON.stringify(files)).toString());
});

async function parseFile(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  return core.readEntry(new core.FileEntry(fileOf(bytes, path.basename(file))), false);
}

// Our data set against pydicom's element rows: same tags; per element the VR
// as written, length and value offset, or the same items.
function sameElements(ds, rows, where) {
  assert.deepEqual([...ds.el.keys()].sort((a, b) => a - b), rows.map((r) => r.tag).sort((a, b) => a - b), `${where}: tags`);
  for (const r of rows) {
    const e = ds.el.get(r.tag);
    const at = `${where} (${r.tag.toString(16).padStart(8, '0')})`;
    if (e.items && r.items) {
      assert.equal(e.items.length, r.items.length, `${at}: items`);
      e.items.forEach((item, i) => sameElements(item, r.items[i], `${at}[${i}]`));
    } else {
      assert.ok(!e.items, `${at}: sequence on our side only`);
      // pydicom keeps no length for values it decoded while reading (a
      // character set, a sequence it parsed): then only the offset is compared.
      if (r.len !== undefined) assert.deepEqual([e.vr, e.len, e.off], [r.vr, r.len, r.off], `${at}: vr, length, offset`);
      else if (r.off !== undefined) assert.equal(e.off, r.off, `${at}: offset`);
    }
  }
}

function samePixelRef(ours, theirs, where) {
  if (!theirs) return assert.equal(ours, null, where);
  if (theirs.frags) {
    assert.deepEqual(ours.bot, theirs.bot, `${where}: offsets table`);
    assert.deepEqual(ours.frags, theirs.frags, `${where}: fragments`);
  } else {
    assert.deepEqual([ours.off, ours.len], [theirs.off, theirs.len], `${where}: native value`);
  }
}

test('real files: elements, lengths, offsets and pixel data match pydicom', async (t) => {
  for (const ref of reference) {
    await t.test(path.basename(ref.path), async () => {
      assert.ok(ref.elements, `pydicom read it: ${ref.error}`);
      const parsed = await parseFile(ref.path);
      if (ref.ts) assert.equal(parsed.ts, ref.ts);
      sameElements(parsed.ds, ref.elements, 'top');
      samePixelRef(parsed.pixel, ref.pixel, 'pixel');
      assert.equal(parsed.ds.le, ref.littleEndian);
    });
  }
});

test('where a file\'s head shows its pixel data, the whole file gives the same pixel data without a walk, unless that element changed', async (t) => {
  for (const ref of reference.filter((r) => r.pixel)) {
    await t.test(path.basename(ref.path), async () => {
      const bytes = new Uint8Array(fs.readFileSync(ref.path));
      const head = await core.readEntry(new core.FileEntry(fileOf(bytes, 'x.dcm')), true);
      const whole = await parseFile(ref.path);
      const place = core.pixelPlace(head, 'MONOCHROME2');
      if (whole.ts === TS.deflatedLE) return assert.equal(place, null, 'a deflated body has no place in the file');
      const again = core.pixelAgain(bytes, place);
      assert.deepEqual([again.pixel, again.ts, again.ds.le, again.pixelHeader], [whole.pixel, whole.ts, whole.ds.le, whole.pixelHeader]);
      assert.equal(again.ds.el.size, 0);
      for (const i of [0, place.header.length - 1]) {
        const changed = bytes.slice();
        changed[place.at + i] ^= 1;
        assert.equal(core.pixelAgain(changed, place), null, `byte ${i} of the element changed`);
      }
      assert.equal(core.pixelAgain(bytes.subarray(0, place.at + 4), place), null, 'cut inside the element header');
      assert.equal(core.pixelPlace(head, 'PALETTE COLOR'), null, 'a palette image needs its data set');
    });
  }
});

test('a cut file reports what it read instead of throwing', async () => {
  const truncated = await parseFile(pydicomFile('test_files/rtplan_truncated.dcm'));
  assert.equal(truncated.truncated, true);
  assert.equal(truncated.pixel, null);
  assert.equal(truncated.ds.str(0x00080060), 'RTPLAN');
  const cut = await parseFile(pydicomFile('test_files/MR_truncated.dcm'));
  assert.equal(cut.pixel.short, true);
  assert.equal(cut.truncated, false);
});

test('a big-endian data set without meta is read little endian and yields no image', async () => {
  const parsed = await parseFile(pydicomFile('test_files/ExplVR_BigEndNoMeta.dcm'));
  assert.equal(parsed.ts, TS.explicitLE);
  assert.equal(core.readImageHeader(parsed.ds).rows, 0);
});

// A small CT slice for the hand-made cases.
const SLICE = [
  [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.2'], [0x00080018, 'UI', '2.25.99'], [0x00080060, 'CS', 'CT'],
  [0x00100010, 'PN', 'Doe^Jane'], [0x00280010, 'US', 2], [0x00280011, 'US', 2],
  [0x00280030, 'DS', [0.5, 0.25]], [0x00281050, 'DS', [40, 400]],
  [0x7fe00010, 'OW', new Int16Array([1, -2, 300, -400])],
];

test('every start and byte order reads the same data set', async (t) => {
  const body = (mode) => B.elements(SLICE, mode);
  const cases = [
    ['preamble and meta', gen.writePart10(SLICE)],
    ['meta without preamble', gen.writePart10(SLICE, { preamble: false })],
    ['bare explicit data set', body({ le: true, explicit: true })],
    ['bare implicit data set', body({ le: true, explicit: false })],
    ['meta without transfer syntax, explicit body', B.part10(body({ le: true, explicit: true }), '')],
    ['meta without transfer syntax, implicit body', B.part10(body({ le: true, explicit: false }), '')],
    ['big endian', gen.writePart10(SLICE, { ts: TS.explicitBE })],
    ['implicit', gen.writePart10(SLICE, { ts: TS.implicitLE })],
  ];
  for (const [name, bytes] of cases) {
    await t.test(name, () => {
      const { ds, pixel } = core.parsePart10(bytes);
      assert.equal(ds.str(0x00100010), 'Doe^Jane');
      assert.deepEqual(ds.nums(0x00280030), [0.5, 0.25]);
      assert.equal(ds.num(0x00280010), 2);
      assert.equal(ds.num(0x00281050), 40);
      assert.equal(pixel.len, 8);
      const v = new DataView(ds.buf.buffer, ds.buf.byteOffset + pixel.off, 8);
      assert.deepEqual([0, 1, 2, 3].map((i) => v.getInt16(2 * i, ds.le)), [1, -2, 300, -400]);
    });
  }
});

test('text is read in the character set its data set names, as pydicom reads it', { skip: !fs.existsSync(CHARSET_FILES) }, () => {
  const reference = pydicomPersonNames();
  const names = (ds, out = []) => {
    for (const [tag, e] of [...ds.el].sort((a, b) => a[0] - b[0])) {
      if (e.items) for (const item of e.items) names(item, out);
      else if (e.vr === 'PN' || (!e.vr && [0x00100010, 0x00080090, 0x00081060].includes(tag))) {
        const v = ds.str(tag);
        if (v) out.push(v);
      }
    }
    return out;
  };
  assert.ok(Object.keys(reference).length >= 15);
  for (const [f, { all: want }] of Object.entries(reference)) {
    const { ds } = core.parsePart10(new Uint8Array(fs.readFileSync(path.join(CHARSET_FILES, f))));
    // pydicom leaves out empty trailing name forms ("Wang^XiaoDong=王^小東=").
    assert.deepEqual(names(ds).map((n) => n.replace(/=+$/, '')), want.map((n) => n.replace(/=+$/, '')), f);
  }
});

test('UTF-8 written under a set of one byte a character, or under none, reads as UTF-8; other bytes in the set declared', () => {
  const utf8 = (t) => new Uint8Array(Buffer.from(t, 'utf8'));
  const latin1 = (t) => new Uint8Array(Buffer.from(t, 'latin1'));
  const cases = [
    ['ISO_IR 100', utf8('Müller^Zoë'), 'Müller^Zoë'], ['ISO_IR 100', latin1('Müller^Zoë'), 'Müller^Zoë'],
    ['', utf8('Müller'), 'Müller'], ['', latin1('Müller'), 'Müller'],
    ['ISO_IR 192', latin1('Müller'), 'Müller'], ['ISO_IR 192', utf8('Ζωή'), 'Ζωή'],
    ['ISO_IR 126', new Uint8Array([0xC6, 0xF9, 0xDE]), 'Ζωή'], ['ISO_IR 144', new Uint8Array([0xBB, 0xEE, 0xDA]), 'Люк'],
  ];
  for (const [charset, bytes, want] of cases) assert.equal(core.dicomText(bytes, charset), want, `${charset}: ${want}`);
});

test('a file shorter than the preamble is read from its first byte', () => {
  const bytes = B.elements([[0x00080060, 'CS', 'MR'], [0x00280010, 'US', 4]]);
  assert.ok(bytes.length < 132);
  const { ds, ts } = core.parsePart10(new Uint8Array(bytes));
  assert.equal(ts, TS.explicitLE);
  assert.equal(ds.str(0x00080060), 'MR');
});

test('an element without VR in an explicit data set is read with a 32-bit length and the walk goes on', () => {
  const body = B.cat(B.elements([[0x00080060, 'CS', 'CT']]), B.implicitEl(0x00091001, Buffer.from('\x01\x02\x03\x04')),
    B.elements([[0x00100010, 'PN', 'After^Odd']]));
  const { ds } = core.parsePart10(B.part10(body));
  assert.deepEqual(ds.el.get(0x00091001).vr, null);
  assert.deepEqual([...ds.raw(0x00091001)], [1, 2, 3, 4]);
  assert.equal(ds.str(0x00100010), 'After^Odd');
});

test('an undefined-length UN element is read as a sequence of implicit little-endian items', () => {
  const inner = B.cat(B.implicitEl(0x00081150, Buffer.from('1.2.3\0')), B.implicitEl(0x00081155, Buffer.from('4.5.6\0')));
  const body = B.cat(B.elements([[0x00080060, 'CS', 'CT']]),
    B.longEl(0x00091010, 'UN', B.cat(B.item(inner, true), B.item(inner), B.sequenceEnd()), B.UNDEFINED),
    B.elements([[0x00100020, 'LO', 'ID7']]));
  const { ds } = core.parsePart10(B.part10(body, TS.explicitBE.replace('.2.2', '.2.1')));
  const items = ds.seq(0x00091010);
  assert.equal(items.length, 2);
  assert.equal(items[1].str(0x00081155), '4.5.6');
  assert.equal(ds.str(0x00100020), 'ID7');
});

test('pixel data inside an item is an ordinary element, or skipped when encapsulated', () => {
  const encapsulated = B.cat(B.item(Buffer.alloc(0)), B.item(Buffer.from('JPEGDATA')), B.sequenceEnd());
  const icon = B.cat(B.elements([[0x00280010, 'US', 1]]), B.longEl(0x7fe00010, 'OB', encapsulated, B.UNDEFINED),
    B.elements([[0x00280011, 'US', 9]]));
  const native = B.elements([[0x7fe00010, 'OB', new Uint8Array(4)]]);
  const body = B.cat(B.longEl(0x00880200, 'SQ', B.cat(B.item(icon, true), B.item(native)), B.UNDEFINED.valueOf()),
    B.sequenceEnd(), B.elements([[0x7fe00010, 'OW', new Uint16Array([7, 8])]]));
  const { ds, pixel } = core.parsePart10(B.part10(body));
  const [withIcon, withNative] = ds.seq(0x00880200);
  assert.equal(withIcon.has(0x7fe00010), false);
  assert.equal(withIcon.num(0x00280011), 9, 'the walk resumes after the skipped value');
  assert.equal(withNative.raw(0x7fe00010).length, 4);
  assert.deepEqual([pixel.len, pixel.short], [4, false]);
});

test('encapsulated pixel data: offsets table, fragments and a short end', async (t) => {
  const cases = [
    ['empty offsets table', [], ['A1', 'B2B2'], false],
    ['one offset per frame', [0, 10], ['F1', 'F2'], false],
    ['no fragments', [], [], false],
    ['cut before the delimiter', [], ['A1'], true],
  ];
  for (const [name, offsets, frags, cut] of cases) {
    await t.test(name, () => {
      let items = B.cat(B.item(Buffer.concat(offsets.map((o) => B.u32(o)))), ...frags.map((f) => B.item(Buffer.from(f))));
      if (!cut) items = B.cat(items, B.sequenceEnd());
      const bytes = B.part10(B.longEl(0x7fe00010, 'OB', items, B.UNDEFINED), '1.2.840.10008.1.2.4.90');
      const { pixel, ts } = core.parsePart10(bytes);
      assert.equal(ts, '1.2.840.10008.1.2.4.90');
      assert.deepEqual(pixel.bot, offsets);
      assert.deepEqual(pixel.frags.map((f) => Buffer.from(bytes.subarray(f.off, f.off + f.len)).toString()), frags);
      assert.equal(pixel.short, cut);
    });
  }
});

test('running out of bytes is reported by the form of the result, never thrown', async (t) => {
  const whole = gen.writePart10([
    [0x00080060, 'CS', 'CT'],
    [0x00081140, 'SQ', [[[0x00081155, 'UI', '1.2.3.4.5.6.7.8.9']], [[0x00081155, 'UI', '1.2.3.4.5.6.7.8.9.10']]]],
    [0x00100010, 'PN', 'Cut^Here'],
    [0x7fe00010, 'OW', new Uint16Array(64)],
  ]);
  const at = (needle) => Buffer.from(whole).indexOf(Buffer.from(needle));
  const cases = [
    ['inside the meta group', at('1.2.840.10008.5.1.4.1.1.7') + 4, { truncated: true }],
    ['inside a sequence item', at('1.2.3.4.5.6.7.8.9.10') + 4, { truncated: true, ts: TS.explicitLE }],
    ['inside a top-level value', at('Cut^Here') + 3, 'top'],
    ['inside the pixel data', whole.length - 10, 'pixel'],
  ];
  for (const [name, length, want] of cases) {
    await t.test(name, () => {
      const r = core.parsePart10(whole.subarray(0, length));
      if (want === 'top') {
        assert.deepEqual([r.truncated, r.pixel, r.ds.str(0x00080060), r.ds.has(0x00100010)], [true, null, 'CT', false]);
      } else if (want === 'pixel') {
        assert.deepEqual([r.truncated, r.pixel.short, r.ds.str(0x00100010)], [false, true, 'Cut^Here']);
      } else {
        assert.deepEqual(r, want);
      }
    });
  }
});

test('a malformed sequence throws "bad sequence"', () => {
  const body = B.longEl(0x00081140, 'SQ', B.cat(B.tag(0x00080060), B.u32(0)), 8);
  assert.throws(() => core.parsePart10(B.part10(body)), { message: 'bad sequence' });
});

test('sequences nested 2,500 deep throw "bad sequence", not a stack overflow', () => {
  let body = B.elements([[0x00080060, 'CS', 'CT']]);
  for (let i = 0; i < 2500; i++) body = B.longEl(0x00081140, 'SQ', B.item(body));
  assert.throws(() => core.parsePart10(B.part10(body)), { message: 'bad sequence' });
});

test('readEntry re-reads whole only when the head was not enough', async (t) => {
  const bigHeader = [[0x00291010, 'OB', new Uint8Array(70000)], ...SLICE.slice(0, -1),
    [0x00081140, 'SQ', [[[0x00081155, 'UI', '1.2.3']]]]];
  const cases = [
    ['pixel data reached', gen.writePart10([...SLICE.slice(0, -1), [0x7fe00010, 'OW', new Uint16Array(60000)]]), [65536], true],
    ['head ends inside a sequence', gen.writePart10([[0x00081140, 'SQ', [[[0x00291010, 'OB', new Uint8Array(70000)]]]], ...SLICE]), [65536, 0], false],
    ['head ends before pixel data', gen.writePart10(bigHeader), [65536, 0], false],
    ['small file', gen.writePart10(SLICE), [65536], false],
  ];
  for (const [name, bytes, reads, short] of cases) {
    await t.test(name, async () => {
      const entry = countingEntry(core, bytes);
      const r = await core.readEntry(entry, true);
      assert.deepEqual(entry.reads, reads);
      assert.equal(r.ds.str(0x00100010), 'Doe^Jane');
      assert.equal(!!(r.pixel && r.pixel.short), short);
    });
  }
});

test('deflated bodies inflate with the platform stream and with fflate when the stream fails', async (t) => {
  const bytes = gen.writePart10(SLICE, { ts: TS.deflatedLE });
  const junk = B.cat(bytes, Buffer.from('trailing junk after the deflate stream'));
  for (const [name, input, breakStream] of [['platform stream', bytes, false], ['fflate fallback', bytes, true], ['trailing junk', junk, false]]) {
    await t.test(name, async () => {
      const saved = globalThis.DecompressionStream;
      if (breakStream) globalThis.DecompressionStream = class { constructor() { throw new TypeError('unsupported'); } };
      try {
        const entry = countingEntry(core, input);
        const r = await core.readEntry(entry, true);
        assert.equal(r.ts, TS.deflatedLE);
        assert.equal(r.ds.str(0x00100010), 'Doe^Jane');
        assert.equal(r.pixel.len, 8);
        assert.ok(r.ds.buf.length < input.length + 200 && r.ds.buf !== entry, 'buffer is the inflated body');
      } finally {
        globalThis.DecompressionStream = saved;
      }
    });
  }
  await t.test('a large image: the header pass inflates its head only, a whole read all of it', async () => {
    const pixels = new Int16Array(300 * 300).map((_, i) => (Math.imul(i, 2654435761) >>> 20) & 0xfff);
    const big = gen.writePart10([...SLICE.slice(0, 4), [0x00280010, 'US', 300], [0x00280011, 'US', 300],
      [0x00280100, 'US', 16], [0x7fe00010, 'OW', pixels]], { ts: TS.deflatedLE });
    const head = await core.readEntry(countingEntry(core, big), true);
    assert.ok(head.pixel.short && head.ds.buf.length < 300 * 300, 'head only');
    const whole = await core.readEntry(countingEntry(core, big), false);
    assert.equal(whole.pixel.short, false);
    assert.deepEqual(new Int16Array(whole.ds.buf.slice(whole.pixel.off, whole.pixel.off + whole.pixel.len).buffer), pixels);
  });
  await t.test('a broken stream fails with fflate\'s error', async () => {
    const broken = B.cat(bytes.subarray(0, bytes.length - 20), Buffer.alloc(20, 0xff));
    await assert.rejects(core.readEntry(countingEntry(core, broken), false));
  });
});

test('dcmtk conversions of one file read the same values in every transfer syntax', async () => {
  const dir = tempDir('orvel-dcmconv-');
  try {
    const [slice] = gen.makeCtSeries({ slices: 1, rows: 32, cols: 32 });
    const src = path.join(dir, 'src.dcm');
    fs.writeFileSync(src, slice.bytes);
    const original = core.parsePart10(slice.bytes);
    for (const [flag, ts] of [['+ti', TS.implicitLE], ['+tb', TS.explicitBE], ['+td', TS.deflatedLE]]) {
      const out = path.join(dir, flag + '.dcm');
      run('dcmconv', [flag, src, out]);
      const conv = await parseFile(out);
      assert.equal(conv.ts, ts);
      for (const [tag, e] of original.ds.el) {
        if (e.items) {
          // Implicit files only show the sequences the header reads (or undefined-length ones).
          if (ts !== TS.implicitLE || conv.ds.el.get(tag).items) assert.equal(conv.ds.seq(tag).length, e.items.length);
          continue;
        }
        if (/^(OB|OW|UN|AT)$/.test(e.vr) || tag === 0x7fe00010) continue;
        const binary = /^(US|SS|UL|SL|FL|FD)$/.test(e.vr);
        const read = (ds) => [binary ? '' : ds.str(tag), ds.nums(tag)];
        assert.deepEqual(read(conv.ds), read(original.ds), `${flag} ${tag.toString(16)}`);
      }
      const px = (p) => new DataView(p.ds.buf.buffer, p.ds.buf.byteOffset + p.pixel.off, p.pixel.len);
      const a = px(original), b = px(conv);
      for (let i = 0; i < a.byteLength; i += 2) assert.equal(b.getInt16(i, conv.ds.le), a.getInt16(i, true));
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('data set values decode lazily, in place and by the reading rules', () => {
  const ds = core.parsePart10(gen.writePart10([
    [0x00080060, 'CS', ' CT'], [0x00100010, 'PN', 'M\u00fcller^J'], [0x00100020, 'LO', Buffer.from('caf\xe9 \0', 'latin1')],
    [0x00180050, 'DS', ['12.5mm', '', '3']], [0x00200013, 'IS', ['7', 'x', '8']], [0x00281052, 'DS', 'abc'],
    [0x00280010, 'US', [512, 7]], [0x00189328, 'FD', [1.5, -2.25]], [0x00281041, 'SS', -5],
    [0x00081140, 'SQ', [[[0x00081155, 'UI', '1.2']]]],
  ].map(([t, vr, v]) => (Buffer.isBuffer(v) ? [t, 'OB', new Uint8Array(v)] : [t, vr, v])), { ts: TS.explicitBE })).ds;
  assert.equal(ds.str(0x00080060), 'CT');
  assert.equal(ds.str(0x00100010), 'M\u00fcller^J');
  assert.equal(ds.str(0x00100020), 'caf\u00e9', 'Windows-1252 when not UTF-8');
  assert.deepEqual(ds.nums(0x00180050), [12.5, 3]);
  assert.deepEqual(ds.nums(0x00200013), [7], 'the first piece without a number ends the list');
  assert.equal(ds.nums(0x00281052), null);
  assert.equal(ds.num(0x00281052, -1), -1);
  assert.deepEqual(ds.nums(0x00280010), [512, 7]);
  assert.deepEqual(ds.nums(0x00189328), [1.5, -2.25]);
  assert.equal(ds.num(0x00281041), -5);
  assert.equal(ds.raw(0x00081140), null);
  assert.equal(ds.str(0x00081140), '');
  assert.deepEqual(ds.seq(0x00080060), []);
  assert.equal(ds.seq(0x00081140)[0].str(0x00081155), '1.2');
  assert.equal(ds.raw(0x00100010).buffer, ds.buf.buffer, 'raw is a view, not a copy');
  assert.equal(ds.str(0x00999999), '');
  assert.equal(ds.num(0x00999999), null);
});

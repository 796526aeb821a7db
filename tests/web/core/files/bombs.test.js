'use strict';
// Small hostile files that would take gigabytes if inflated as they ask: each
// is read in a child process with a small heap, and must end in its sentence
// (or open what is sound) within a bounded peak of memory.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir } = require('../helpers');
const { runBounded, baselineMb } = require('../bounded');
const { deflateParts, zerosEntry, entryOf, zipOf } = require('../zip-writer');
const B = require('../bytes');

const MIB = 1024 * 1024;
// Far below any bomb here (each asks for 256 MiB or more), far above what the
// sound reading takes beside the loaded stages.
const ALLOWED_MB = 96;

let dir;
let baseline;
test.before(() => {
  dir = tempDir('orvel-bombs-');
  baseline = baselineMb();
});
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

function save(name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

function assertBounded(result, what) {
  assert.ok(result.peakMb < baseline + ALLOWED_MB, `${what}: peak ${result.peakMb} MiB against ${baseline} MiB loaded`);
}

const READ_DICOM = `
  const { loadCore, openFile } = require(TESTS_WEB + '/core/helpers');
  const core = loadCore();
  const parsed = await core.readEntry(new core.FileEntry(await openFile(arg.file)), arg.partial);
  return parsed.ds.str(0x00100010);`;

test('a deflated data set inflating to 256 MiB stops at the size its image header allows', async () => {
  const header = B.elements([[0x00080060, 'CS', 'CT'], [0x00100010, 'PN', 'Bomb^Deflated'],
    [0x00280010, 'US', 2], [0x00280011, 'US', 2], [0x00280100, 'US', 16]]);
  const filler = 256 * MIB;
  const body = await deflateParts([header, B.longEl(0x00291010, 'OB', new Uint8Array(0), filler), { zeros: filler },
    B.elements([[0x7fe00010, 'OW', new Int16Array(4)]])]);
  const file = save('bomb.dcm', B.part10(body.data, B.TS.deflatedLE));
  assert.ok(fs.statSync(file).size < MIB);

  for (const partial of [true, false]) {
    const r = runBounded(READ_DICOM, { file, partial });
    assert.deepEqual([r.value, r.error], [null, 'Could not unpack bomb.dcm (damaged file?)']);
    assertBounded(r, partial ? 'header pass' : 'whole read');
  }
});

const EXPAND = `
  const { loadCore, openFile } = require(TESTS_WEB + '/core/helpers');
  const core = loadCore();
  const notes = [];
  const entries = await core.expandFiles([await openFile(arg.file)], (note) => notes.push(note));
  for (const entry of entries) await entry.read(0).catch(() => {});
  return { names: entries.map((e) => e.name), notes };`;

test('entries listed many times over one compressed stream are refused as a whole', async () => {
  const file = save('overlap.zip', zipOf([await zerosEntry('a.dcm', 256 * MIB)], { aliases: 60 }));
  const r = runBounded(EXPAND, { file });
  assert.equal(r.error, 'This zip cannot be opened: its entries overlap one another (a zip bomb, or a damaged zip).');
  assertBounded(r, 'overlapping entries');
});

test('an inner archive declaring far more than it holds stays packed, with a note', async () => {
  const inner = await zerosEntry('inner.zip', 512 * MIB);
  const file = save('nested-bomb.zip', zipOf([entryOf('plain.dcm', 'plain'), inner]));
  const r = runBounded(EXPAND, { file });
  assert.deepEqual(r.value, {
    names: ['plain.dcm'],
    notes: ['Skipped inner.zip: not unpacked, it would inflate to far more than its compressed size (a zip bomb?)'],
  });
  assertBounded(r, 'nested archive');
});

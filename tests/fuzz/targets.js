'use strict';
// The fuzzing targets: the file layer (ZIP reader with entry reads, Part 10
// parser, image header, the frame decoders that need no WebAssembly), a file
// as the case opener takes it (its images, series grouping and series plans),
// the report sanitiser, the XML reader and Word import. Each is seeded from the
// inputs the tests build: zips from the hand-made writer, DICOM files from the
// generator and pydicom's samples, report bodies from the template library,
// Word files like the import tests'.
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { loadPage, scriptsThrough } = require('../web/lib/page');
const { fileOf, pydicomFile, REFERENCE_FILES, ROOT } = require('../web/core/helpers');
const { entryOf, zipOf } = require('../web/core/zip-writer');
const gen = require('../../tools/dicomgen');

const { TS } = require('../../tools/dicomgen/part10');

function loadAll() {
  if (!globalThis.fflate) require('node:vm').runInThisContext(fs.readFileSync(path.join(ROOT, 'node_modules/fflate/umd/index.js'), 'utf8'));
  const page = loadPage([...scriptsThrough('js/core.js', 'volume'), 'js/orvel-config.js', 'js/report-lib.js'], { JSZip });
  return { core: page.PexaCore, Orvel: page.Orvel };
}

const { core, Orvel } = loadAll();

const SLICE = [
  [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.2'], [0x00080060, 'CS', 'CT'], [0x00100010, 'PN', 'Fuzz^Seed'],
  [0x0020000e, 'UI', '2.25.1'], [0x00200032, 'DS', [0, 0, 0]], [0x00200037, 'DS', [1, 0, 0, 0, 1, 0]],
  [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280010, 'US', 4], [0x00280011, 'US', 4],
  [0x00280030, 'DS', [0.5, 0.5]], [0x00280100, 'US', 16], [0x00280101, 'US', 16], [0x00280103, 'US', 1],
  [0x00081140, 'SQ', [[[0x00081155, 'UI', '1.2.3']]]],
  [0x7fe00010, 'OW', new Int16Array(16).map((_, i) => i * 37 - 200)],
];

// The bound the viewer's series plans keep decoding under; a header asking
// for more never reaches the decoders there.
const MAX_DECODED_PIXELS = 4e6;
const DECODABLE = new Set([TS.implicitLE, TS.explicitLE, TS.deflatedLE, TS.explicitBE, '1.2.840.10008.1.2.5']);

function dicomSeeds() {
  const seeds = Object.values(TS).map((ts) => gen.writePart10(SLICE, { ts }));
  for (const rel of REFERENCE_FILES.slice(0, 12)) {
    const file = pydicomFile(rel);
    if (fs.existsSync(file) && fs.statSync(file).size < 65536) seeds.push(fs.readFileSync(file));
  }
  return seeds;
}

async function readFile(bytes) {
  const entry = new core.FileEntry(fileOf(bytes, 'fuzz.dcm'));
  for (const partial of [true, false]) {
    const parsed = await core.readEntry(entry, partial);
    if (!parsed.ds) continue;
    const T = core.readImageHeader(parsed.ds);
    if (partial || !parsed.pixel || parsed.pixel.short || !DECODABLE.has(parsed.ts)) continue;
    if (!(T.rows * T.cols * Math.max(1, T.frames || 1) <= MAX_DECODED_PIXELS)) continue;
    await core.decodeFrame({ ds: parsed.ds, pixel: parsed.pixel, T }, 0);
  }
}

// A file as the case opener reads it, its images grouped into series and
// planned under the bytes one series may take. Every slice planned is a frame
// the file holds, so a plan never has more slices than the file has bytes.
async function planFile(bytes) {
  const reading = new core.CaseReading();
  await reading.read(new core.FileEntry(fileOf(bytes, 'fuzz.dcm')), 0);
  const warn = console.warn;
  console.warn = () => {}; // a series that cannot be planned is dropped with a warning
  let plans;
  try {
    plans = core.groupSeries(reading.itemsInEntryOrder(), [], core.seriesLimit({}));
  } finally {
    console.warn = warn;
  }
  const slices = plans.reduce((n, p) => n + p.src.length, 0);
  if (slices > Math.max(1, bytes.length)) throw new RangeError(slices + ' slices planned from ' + bytes.length + ' bytes');
}

function frameSeeds() {
  return [
    gen.frameCountBomb({ rows: 8, cols: 8, frames: 2e6, present: 7 }),
    gen.frameCountBomb({ rows: 512, cols: 512, frames: 2e7 }),
    gen.makeEnhancedCt({ study: gen.makeStudy({ seed: 'fuzz' }), rows: 4, cols: 4, frames: 3 })[0].bytes,
  ];
}

const WORD_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const documentXml = (body) => '<?xml version="1.0" encoding="UTF-8"?><w:document ' + WORD_NS + '><w:body>' + body + '</w:body></w:document>';
const WORD_BODIES = [
  '<w:p><w:r><w:t>Liver normal.</w:t></w:r></w:p>',
  '<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Findings </w:t></w:r></w:p>',
  '<w:tbl><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>',
  '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item &amp; more</w:t></w:r></w:p>',
];

async function wordSeeds() {
  const out = [];
  for (const body of WORD_BODIES) {
    const zip = new JSZip();
    zip.file('word/document.xml', documentXml(body));
    out.push(await zip.generateAsync({ type: 'uint8array' }));
  }
  return out;
}

function templateBodies() {
  const file = path.join(ROOT, 'web/data/templates.json');
  const bodies = ['<p style="font-family:Arial;color:#333">Liver <b>normal</b><br></p><table><tr><td colspan=2>x</td></tr></table>'];
  if (!fs.existsSync(file)) return bodies;
  const found = [];
  JSON.stringify(JSON.parse(fs.readFileSync(file, 'utf8')), (key, value) => {
    if (typeof value === 'string' && value.includes('<') && found.length < 24) found.push(value);
    return value;
  });
  return bodies.concat(found);
}

const TARGETS = [
  {
    name: 'zip',
    seeds: () => [
      zipOf([entryOf('a.dcm', 'first entry '.repeat(20)), entryOf('CT/b.dcm', 'stored', 0)]),
      zipOf([entryOf('inner.zip', zipOf([entryOf('c.dcm', 'inner')]))]),
      zipOf([entryOf('slice.dcm', gen.writePart10(SLICE))]),
    ],
    async run(bytes) {
      let entries;
      try {
        entries = await core.expandFiles([fileOf(bytes, 'fuzz.zip')], () => {}, 1 << 20);
      } catch (err) {
        if (err instanceof core.ZipError) return;
        throw err;
      }
      for (const entry of entries.slice(0, 8)) {
        for (const limit of [100, 0]) await entry.read(limit).catch((err) => { if (!(err instanceof core.ZipError)) throw err; });
      }
    },
  },
  { name: 'dicom', seeds: dicomSeeds, run: (bytes) => readFile(new Uint8Array(bytes)).catch(expectedOr) },
  { name: 'series', seeds: () => dicomSeeds().concat(frameSeeds()), run: (bytes) => planFile(new Uint8Array(bytes)).catch(expectedOr) },
  { name: 'sanitize', seeds: () => templateBodies().map((s) => Buffer.from(s)),
    run: (bytes) => { const html = bytes.toString('utf8'); Orvel.sanitize(html); Orvel.html.serialize(Orvel.sanitize.tree(html)); } },
  { name: 'xml', seeds: () => WORD_BODIES.map((b) => Buffer.from(documentXml(b))),
    run: (bytes) => { try { Orvel.xml.parse(Orvel.xml.decodeBytes(new Uint8Array(bytes))); } catch (err) { if (err.code !== Orvel.xml.MALFORMED) throw err; } } },
  { name: 'word', seeds: wordSeeds, run: (bytes) => Orvel.docxToHtml(new Uint8Array(bytes)).catch(expectedOr) },
];

// Errors that carry a sentence for the user are the expected end of a bad
// input; anything else goes on to the fuzzer, which judges its kind.
function expectedOr(err) {
  if (err && err.constructor === Error) return;
  throw err;
}

module.exports = { TARGETS };

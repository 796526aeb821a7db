'use strict';
// The header pass of opening a case: for each of 1,000 CT slices (256 x 256,
// scanner-sized headers) read the first 64 KiB, parse it and build the image
// header, six files in flight, as loose files, from a stored ZIP and from a
// deflated ZIP (made with Debian's zip). In the same run the npm package
// dicom-parser does the same pass over the same entries (same reads, its parse
// up to the Pixel Data, the same header fields through its accessors); the
// ratio is its time over ours (above 1: we are faster). A second table times
// parsing alone, over heads already in memory.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const dicomParser = require('dicom-parser');
const { loadPage, scriptsThrough } = require('../tests/web/lib/page');
const gen = require('../tools/dicomgen');

const FILES = 1000;
const HEAD = 65536;
const READERS = 6;
const ROUNDS = 7;

// js/core up to the end of its files stage: archives, DICOM files, image headers.
const core = loadPage(scriptsThrough('js/core.js', 'files')).PexaCore;

function oursHeader(bytes) {
  return core.readImageHeader(core.parsePart10(bytes).ds);
}

// The same fields, read the way dicom-parser's users read them.
function theirHeader(bytes) {
  const ds = dicomParser.parseDicom(bytes, { untilTag: 'x7fe00010' });
  const list = (tag) => {
    const n = ds.numStringValues(tag);
    if (!n) return null;
    const out = [];
    for (let i = 0; i < n; i++) out.push(ds.floatString(tag, i));
    return out;
  };
  const num = (tag, d = null) => { const v = ds.floatString(tag); return v === undefined || Number.isNaN(v) ? d : v; };
  const str = (tag) => ds.string(tag) || '';
  const us = (tag, d) => (ds.elements[tag] ? ds.uint16(tag) : d);
  const h = {
    rows: us('x00280010', 0), cols: us('x00280011', 0), frames: Math.max(1, Math.round(num('x00280008', 1))),
    iop: list('x00200037'), ipp: list('x00200032'),
    studyUID: str('x0020000d'), frameUID: str('x00200052'), seriesUID: str('x0020000e'), sopUID: str('x00080018'),
    seriesNumber: num('x00200011', 0), seriesDesc: str('x0008103e'), modality: str('x00080060').toUpperCase() || 'OT',
    spp: us('x00280002', 1) || 1, photometric: str('x00280004').toUpperCase(),
    ps: list('x00280030') || list('x00181164'), thick: num('x00180050'), frameTime: num('x00181063'),
    instNum: num('x00200013', 0), acqNum: num('x00200012', 0), tempPos: num('x00200100', 0),
    bitsStored: us('x00280101', 0), bitsAlloc: us('x00280100', 16), pixRep: us('x00280103', 0),
    slope: num('x00281053'), intercept: num('x00281052'), ww: num('x00281051'), wc: num('x00281050'),
    planar: us('x00280006', 0), patName: str('x00100010').replace(/\^+/g, ' ').trim(), patID: str('x00100020'),
    patAge: str('x00101010'), patSex: str('x00100040'), studyDesc: str('x00081030'), studyDate: str('x00080020'),
    perFrame: null, bodyPart: str('x00180015'),
  };
  if (!h.bitsStored) h.bitsStored = h.bitsAlloc;
  return h;
}

async function headerPass(entries, parse) {
  let next = 0;
  const reader = async () => {
    while (next < entries.length) {
      const entry = entries[next++];
      const h = parse(await entry.read(HEAD));
      if (!h.rows) throw new Error('no header in ' + entry.name);
    }
  };
  const t0 = process.hrtime.bigint();
  await Promise.all(Array.from({ length: READERS }, reader));
  return Number(process.hrtime.bigint() - t0) / 1e9;
}

function parseOnly(heads, parse) {
  const t0 = process.hrtime.bigint();
  for (const h of heads) parse(h);
  return Number(process.hrtime.bigint() - t0) / 1e9;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

async function openFiles(dir, names) {
  const files = [];
  for (const n of names) {
    const blob = await fs.openAsBlob(path.join(dir, n));
    Object.defineProperty(blob, 'name', { value: n });
    files.push(blob);
  }
  return files;
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-headers-'));
  try {
    const series = gen.makeCtSeries({ slices: FILES, thickness: 0.5, prefix: 'IM' });
    gen.writeFiles(path.join(dir, 'loose'), series);
    const names = series.map((f) => f.name);
    const seriesBytes = series.reduce((n, f) => n + f.bytes.length, 0);
    execFileSync('zip', ['-q', '-0', path.join(dir, 'stored.zip'), ...names], { cwd: path.join(dir, 'loose') });
    execFileSync('zip', ['-q', '-6', path.join(dir, 'deflated.zip'), ...names], { cwd: path.join(dir, 'loose') });

    const loose = await openFiles(path.join(dir, 'loose'), names);
    const containers = [
      ['loose files', () => core.expandFiles(loose)],
      ['stored zip', async () => core.expandFiles(await openFiles(dir, ['stored.zip']))],
      ['deflated zip', async () => core.expandFiles(await openFiles(dir, ['deflated.zip']))],
    ];
    const sameHeader = JSON.stringify(oursHeader(series[1].bytes.subarray(0, HEAD))) === JSON.stringify(theirHeader(series[1].bytes.subarray(0, HEAD)));
    console.log(`header pass over ${FILES} CT files (${(seriesBytes / 1e6).toFixed(0)} MB, first ${HEAD / 1024} KiB each, ${READERS} readers), median of ${ROUNDS}; same header from both: ${sameHeader}`);
    console.log('container      | ours files/s | ours MB/s | dicom-parser files/s | ratio');
    for (const [name, open] of containers) {
      const ours = [];
      const theirs = [];
      for (let r = 0; r <= ROUNDS; r++) {
        const t0 = process.hrtime.bigint();
        const entries = await open();
        const expand = Number(process.hrtime.bigint() - t0) / 1e9;
        // Who goes first alternates, so neither pays for the other's garbage.
        let a, b;
        if (r % 2) {
          a = expand + await headerPass(entries, oursHeader);
          b = expand + await headerPass(entries, theirHeader);
        } else {
          b = expand + await headerPass(entries, theirHeader);
          a = expand + await headerPass(entries, oursHeader);
        }
        if (r) { ours.push(a); theirs.push(b); } // the first round warms up
      }
      const t = median(ours), u = median(theirs);
      console.log(`${name.padEnd(14)} | ${(FILES / t).toFixed(0).padStart(12)} | ${(seriesBytes / 1e6 / t).toFixed(0).padStart(9)} | ${(FILES / u).toFixed(0).padStart(20)} | ${(u / t).toFixed(2)}`);
    }
    const heads = series.map((f) => f.bytes.subarray(0, HEAD));
    const ours = [], theirs = [];
    for (let r = 0; r <= ROUNDS * 2; r++) {
      const a = parseOnly(heads, oursHeader), b = parseOnly(heads, theirHeader);
      if (r) { ours.push(a); theirs.push(b); }
    }
    const t = median(ours), u = median(theirs);
    console.log(`parse + header only (heads in memory): ours ${(FILES / t).toFixed(0)} files/s, dicom-parser ${(FILES / u).toFixed(0)} files/s, ratio ${(u / t).toFixed(2)}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((err) => { console.error(err); process.exit(1); });

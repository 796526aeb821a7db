'use strict';
// Builds the frame-decoding fixtures once per test process in a temporary
// folder: decode-fixtures.py makes the sources and the reference decodes, and
// the HTJ2K stream is encoded here with the pinned OpenJPH build (Debian has no
// HTJ2K encoder). Missing tools make this throw, so the tests fail loudly.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const PYTHON = '/usr/bin/python3';
const SCRIPT = path.join(__dirname, 'decode-fixtures.py');

function python(...args) {
  execFileSync(PYTHON, [SCRIPT, ...args], { stdio: ['ignore', 'ignore', 'inherit'], timeout: 240000 });
}

async function encodeHtj2k(dir) {
  const src = JSON.parse(fs.readFileSync(path.join(dir, 'htj2k-source.json'), 'utf8'));
  const openjph = await require('@cornerstonejs/codec-openjph/wasmjs')();
  const encoder = new openjph.HTJ2KEncoder();
  try {
    encoder.getDecodedBuffer({
      width: src.cols, height: src.rows, bitsPerSample: src.bitsPerSample, componentCount: 1,
      isSigned: src.signed, isUsingColorTransform: false,
    }).set(fs.readFileSync(path.join(dir, src.raw)));
    encoder.encode();
    fs.writeFileSync(path.join(dir, src.codestream), encoder.getEncodedBuffer());
  } finally {
    encoder.delete();
  }
}

// Resolves to the manifest: one entry per case with `buf` (file path), `ts`,
// `le`, `pixel`, `T`, optional `palette`, and `expect` [{frame, kind, file}]
// or `refused`.
async function buildFixtures() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-decode-'));
  python('make', dir);
  await encodeHtj2k(dir);
  python('finish', dir);
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'manifest.json'), 'utf8'));
  return { dir, manifest, cleanup: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// The expected frame as the typed array decodeFrame should give.
function expectedFrame(entry, bitsAlloc) {
  const bytes = fs.readFileSync(entry.file);
  if (entry.kind === 'rgb') return new Uint8Array(bytes);
  const ab = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return bitsAlloc === 8 ? new Uint8Array(ab) : bitsAlloc === 16 ? new Uint16Array(ab) : new Uint32Array(ab);
}

// First index where `got` and `want` differ by more than `tol` (after keeping
// `bits` low bits of each sample when given), or -1.
function firstDifference(got, want, tol, bits) {
  if (got.length !== want.length) return -2;
  const mask = bits && bits < 32 ? 2 ** bits - 1 : null;
  for (let i = 0; i < want.length; i++) {
    const a = mask === null ? got[i] : got[i] % (mask + 1);
    const b = mask === null ? want[i] : want[i] % (mask + 1);
    if (Math.abs(a - b) > tol) return i;
  }
  return -1;
}

module.exports = { buildFixtures, expectedFrame, firstDifference };

'use strict';
// Frame decoding speed per transfer syntax on 512 x 512 CT-like frames: the
// median user CPU time of decodeFrame per frame (CPU time, not wall time, so
// that a busy machine slows both sides alike), beside Debian's C decoders on the same
// files. Their per-frame figure is the user CPU time of (N frames - 1 frame) /
// (N - 1): process start-up and the writing of the output file (system time,
// waiting for the disk) are left out; the best of ROUNDS runs. A
// deflated file is inflated once when it is read, so its frames cost what
// uncompressed ones do. Needs dcmtk, libgdcm-tools, python3-pydicom,
// libopenjp2-tools and the built codecs (node tools/build-web.mjs).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadPage, WEB } = require('../tests/web/lib/page');

const FRAMES = 32;
const ROUNDS = 3;

const MAKE_CT = `
import sys, numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
out, frames = sys.argv[1], int(sys.argv[2])
fm = FileMetaDataset(); fm.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7.3'
fm.MediaStorageSOPInstanceUID = generate_uid(); fm.TransferSyntaxUID = ExplicitVRLittleEndian
ds = Dataset(); ds.file_meta = fm; ds.is_little_endian = True; ds.is_implicit_VR = False
ds.SOPClassUID = fm.MediaStorageSOPClassUID; ds.SOPInstanceUID = fm.MediaStorageSOPInstanceUID
ds.Modality = 'CT'; ds.Rows = ds.Columns = 512; ds.NumberOfFrames = frames; ds.SamplesPerPixel = 1
ds.PhotometricInterpretation = 'MONOCHROME2'; ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11
ds.PixelRepresentation = 0
y, x = np.mgrid[0:512, 0:512]; rng = np.random.default_rng(1)
body = ((x - 256) ** 2 + (y - 256) ** 2) < 200 ** 2
px = [np.where(body, 1000 + 40 * np.sin(x / 9.0 + k) * np.cos(y / 7.0) + rng.normal(0, 12, (512, 512)), 24)
      .clip(0, 4095).astype(np.uint16) for k in range(frames)]
ds.PixelData = np.stack(px).tobytes(); ds.save_as(out, write_like_original=False)
`;

function sh(cmd, args) {
  execFileSync(cmd, args, { stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 });
}

// User CPU milliseconds of one run of the command, the best of ROUNDS.
const USER_CPU = `
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime * 1000)
`;

function timeMs(cmd, args) {
  const best = [];
  for (let r = 0; r < ROUNDS; r++) {
    best.push(Number(execFileSync('/usr/bin/python3', ['-c', USER_CPU, cmd, ...args], { encoding: 'utf8', timeout: 300000 })));
  }
  return Math.min(...best);
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-decode-'));
  const g = loadPage(['js/core.js'], {
    fetch: async (url) => {
      const data = fs.readFileSync(path.join(WEB, url));
      return { ok: true, status: 200, text: async () => data.toString('utf8'), arrayBuffer: async () => data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength) };
    },
  });
  const core = g.PexaCore;
  core.setCodecBase('/codecs/');
  const f = (name) => path.join(dir, name);
  for (const [n, name] of [[FRAMES, 'ct.dcm'], [1, 'ct1.dcm']]) sh('/usr/bin/python3', ['-c', MAKE_CT, f(name), String(n)]);

  // [syntax, encoder, encoder options, reference decoder, decoder options]
  const rows = [
    ['explicit little endian', null, [], null, []],
    ['big endian', 'dcmconv', ['+tb'], 'dcmconv', ['+te']],
    ['deflated', 'dcmconv', ['+td'], 'dcmconv', ['+te']],
    ['RLE', 'dcmcrle', [], 'dcmdrle', []],
    ['JPEG lossless P14', 'dcmcjpeg', ['+el'], 'dcmdjpeg', []],
    ['JPEG lossless SV1', 'dcmcjpeg', [], 'dcmdjpeg', []],
    ['JPEG-LS lossless', 'dcmcjpls', [], 'dcmdjpls', []],
    ['JPEG-LS near-lossless', 'dcmcjpls', ['+en', '+md', '2'], 'dcmdjpls', []],
    ['JPEG 2000 lossless', 'gdcmconv', ['--j2k'], 'gdcmconv', ['--raw']],
  ];
  console.log(`${FRAMES} frames of 512 x 512, 12 bits stored; ms per frame`);
  console.log('syntax'.padEnd(24) + 'web (median)'.padStart(14) + 'C, user CPU'.padStart(14) + 'ratio'.padStart(8));
  for (const [label, enc, encOpts, dec, decOpts] of rows) {
    const file = enc ? f(label.replace(/\W+/g, '_') + '.dcm') : f('ct.dcm');
    const one = enc ? f(label.replace(/\W+/g, '_') + '_1.dcm') : f('ct1.dcm');
    if (enc) {
      sh(enc, [...encOpts, f('ct.dcm'), file]);
      sh(enc, [...encOpts, f('ct1.dcm'), one]);
    }
    const bytes = new Uint8Array(fs.readFileSync(file));
    const parsed = await core.readEntry({ name: 'x', size: bytes.length, read: async () => bytes }, false);
    const source = { ds: parsed.ds, pixel: parsed.pixel, T: core.readImageHeader(parsed.ds) };
    await core.decodeFrame(source, 0); // codec start-up is not per frame
    const times = [];
    for (let r = 0; r < ROUNDS; r++) {
      for (let k = 0; k < FRAMES; k++) {
        const t = process.cpuUsage();
        await core.decodeFrame(source, k);
        times.push(process.cpuUsage(t).user / 1000);
      }
    }
    const web = median(times);
    let ref = null;
    if (dec) {
      const tN = timeMs(dec, [...decOpts, file, f('out.dcm')]);
      const t1 = timeMs(dec, [...decOpts, one, f('out.dcm')]);
      ref = Math.max(0.001, (tN - t1) / (FRAMES - 1));
    }
    console.log(label.padEnd(24) + web.toFixed(2).padStart(14) + (ref === null ? '-' : ref.toFixed(2)).padStart(14) +
      (ref === null ? '-' : (web / ref).toFixed(2)).padStart(8));
  }

  // JPEG 2000 beside OpenJPEG's own tool on the same codestreams, one file per frame
  // (opj_decompress decodes a folder of them in one process).
  {
    const file = f('JPEG_2000_lossless.dcm');
    const bytes = new Uint8Array(fs.readFileSync(file));
    const parsed = core.parsePart10(bytes);
    const T = core.readImageHeader(parsed.ds);
    const source = { ds: parsed.ds, pixel: parsed.pixel, T };
    const many = f('j2k-frames');
    const one = f('j2k-frame');
    for (const d of [many, one]) fs.mkdirSync(d);
    for (let k = 0; k < FRAMES; k++) fs.writeFileSync(path.join(many, k + '.j2k'), core.frameBytes(bytes, parsed.pixel, FRAMES, k));
    fs.copyFileSync(path.join(many, '0.j2k'), path.join(one, '0.j2k'));
    let lent = null;
    const lend = (n) => (lent && lent.length >= n ? lent : (lent = new Uint8Array(n + (n & 1))));
    const times = [];
    for (let r = 0; r < ROUNDS; r++) {
      for (let k = 0; k < FRAMES; k++) {
        const t = process.cpuUsage();
        await core.decodeFrame(source, k, lend);
        times.push(process.cpuUsage(t).user / 1000);
      }
    }
    const web = median(times);
    const tN = timeMs('opj_decompress', ['-ImgDir', many, '-OutFor', 'RAW']);
    const t1 = timeMs('opj_decompress', ['-ImgDir', one, '-OutFor', 'RAW']);
    const ref = Math.max(0.001, (tN - t1) / (FRAMES - 1));
    console.log('JPEG 2000, opj_decompress'.padEnd(24) + web.toFixed(2).padStart(14) + ref.toFixed(2).padStart(14) + (web / ref).toFixed(2).padStart(8));
  }

  // HTJ2K: Debian has no decoder; the stream is made by the same library's encoder.
  const openjph = await require('@cornerstonejs/codec-openjph/wasmjs')();
  const ct = new Uint8Array(fs.readFileSync(f('ct.dcm')));
  const parsed = core.parsePart10(ct);
  const frameBytes = 512 * 512 * 2;
  const streams = [];
  for (let k = 0; k < FRAMES; k++) {
    const encoder = new openjph.HTJ2KEncoder();
    encoder.getDecodedBuffer({ width: 512, height: 512, bitsPerSample: 16, componentCount: 1, isSigned: false, isUsingColorTransform: false })
      .set(ct.subarray(parsed.pixel.off + k * frameBytes, parsed.pixel.off + (k + 1) * frameBytes));
    encoder.encode();
    streams.push(encoder.getEncodedBuffer().slice());
    encoder.delete();
  }
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    for (const s of streams) {
      const t = process.cpuUsage();
      await core.codecDecode('openjph', 'HTJ2KDecoder', s);
      times.push(process.cpuUsage(t).user / 1000);
    }
  }
  console.log('HTJ2K'.padEnd(24) + median(times).toFixed(2).padStart(14) + '-'.padStart(14) + '-'.padStart(8));
  console.log('8-bit lossy JPEG goes through the web view\'s own decoder and is not measured here.');
  fs.rmSync(dir, { recursive: true, force: true });
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});

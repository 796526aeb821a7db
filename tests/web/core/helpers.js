'use strict';
// Shared by the file-layer tests: loads the file-layer stages of js/core (and
// fflate, as the page does), makes file-like blobs, runs Debian's reference
// tools under a timeout, and finds the sample files Debian packages ship.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');
const { loadPage, scriptsThrough, WEB } = require('../lib/page');

const ROOT = path.resolve(WEB, '..');
const PYTHON = '/usr/bin/python3';
const PYDICOM_DATA = '/usr/lib/python3/dist-packages/pydicom/data';
const GDCM_XA = '/usr/share/doc/libgdcm3.0/examples/00191113.dcm';
const TOOL_TIMEOUT = 120000;

// Real files of many kinds, read by pydicom as the reference.
const REFERENCE_FILES = [
  'test_files/CT_small.dcm', // explicit little endian
  'test_files/MR_small.dcm',
  'test_files/MR_small_implicit.dcm', // implicit little endian
  'test_files/MR_small_bigendian.dcm', // explicit big endian
  'test_files/ExplVR_BigEnd.dcm', // big endian US RGB
  'test_files/rtdose_expb.dcm', // big endian multi-frame with sequences
  'test_files/rtdose.dcm', // implicit multi-frame 32-bit
  'test_files/image_dfl.dcm', // deflated body
  'test_files/no_meta_group_length.dcm', // meta group without its length element
  'test_files/rtplan.dcm', // implicit with nested sequences
  'test_files/rtstruct.dcm', // implicit without meta
  'test_files/priv_SQ.dcm', // private sequence, implicit
  'test_files/nested_priv_SQ.dcm', // nested private sequences
  'test_files/UN_sequence.dcm', // undefined-length UN read as implicit items
  'test_files/badVR.dcm', // explicit with bad values
  'test_files/SC_rgb_small_odd.dcm', // colour, odd size
  'test_files/SC_ybr_full_422_uncompressed.dcm',
  'test_files/JPEG2000.dcm', // encapsulated, empty offsets table
  'test_files/JPEG2000-embedded-sequence-delimiter.dcm',
  'test_files/SC_rgb_rle_2frame.dcm', // encapsulated, one offset per frame
  'test_files/MR_small_RLE.dcm',
  'test_files/MR_truncated.dcm', // pixel data cut short
  'test_files/liver_1frame.dcm', // segmentation with functional groups
  'test_files/test-SR.dcm', // deep structured-report sequences
  'test_files/waveform_ecg.dcm',
  'test_files/empty_charset_LEI.dcm',
  'test_files/dicomdirtests/DICOMDIR', // long undefined-length sequences
  'test_files/dicomdirtests/DICOMDIR-implicit',
  'charset_files/chrFren.dcm',
  'charset_files/chrH31.dcm',
  'charset_files/chrX1.dcm',
  'charset_files/chrSQEncoding.dcm',
  'palettes/hotiron.dcm',
];

function loadCore() {
  if (!globalThis.fflate) {
    vm.runInThisContext(fs.readFileSync(path.join(ROOT, 'node_modules/fflate/umd/index.js'), 'utf8'));
  }
  return loadPage(scriptsThrough('js/core.js', 'files')).PexaCore;
}

// A Blob with a name, as the page's file chooser gives.
function fileOf(bytes, name, relativePath) {
  const blob = new Blob([bytes]);
  Object.defineProperty(blob, 'name', { value: name });
  if (relativePath) Object.defineProperty(blob, 'webkitRelativePath', { value: relativePath });
  return blob;
}

async function openFile(file) {
  const blob = await fs.openAsBlob(file);
  Object.defineProperty(blob, 'name', { value: path.basename(file) });
  return blob;
}

// A file-like object over a file of any size (Node 20's openAsBlob reports
// sizes modulo 4 GiB): size, and slice(start, end) with arrayBuffer() and stream().
function bigFile(file) {
  const size = fs.statSync(file).size;
  const range = (start, end) => {
    const from = Math.min(start, size);
    const to = Math.max(from, Math.min(end ?? size, size));
    const read = (at, n) => {
      const buf = Buffer.alloc(n);
      const fd = fs.openSync(file, 'r');
      try { fs.readSync(fd, buf, 0, n, at); } finally { fs.closeSync(fd); }
      return new Uint8Array(buf.buffer, buf.byteOffset, n);
    };
    return {
      size: to - from,
      slice: (a = 0, b = to - from) => range(from + a, from + b),
      arrayBuffer: async () => read(from, to - from).slice().buffer,
      stream: () => {
        let at = from;
        return new ReadableStream({
          pull(ctl) {
            if (at >= to) { ctl.close(); return; }
            const n = Math.min(65536, to - at);
            ctl.enqueue(read(at, n));
            at += n;
          },
        });
      },
    };
  };
  return Object.assign(range(0, size), { name: path.basename(file) });
}

// A FileEntry over bytes that records the limits it was read with.
function countingEntry(core, bytes, name = 'x.dcm') {
  const entry = new core.FileEntry(fileOf(bytes, name));
  entry.reads = [];
  const read = entry.read.bind(entry);
  entry.read = (limit) => { entry.reads.push(limit || 0); return read(limit); };
  return entry;
}

function requireFile(file, pkg) {
  if (!fs.existsSync(file)) throw new Error(`${file} is missing: install the Debian package ${pkg}`);
  return file;
}

function pydicomFile(rel) {
  return requireFile(path.join(PYDICOM_DATA, rel), 'python3-pydicom');
}

function run(cmd, args, opts = {}) {
  return execFileSync(cmd, args, { timeout: TOOL_TIMEOUT, maxBuffer: 1 << 28, ...opts });
}

function python(script, args = [], input) {
  requireFile(PYTHON, 'python3');
  return run(PYTHON, [path.join(__dirname, script), ...args], { input });
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

module.exports = {
  ROOT, PYDICOM_DATA, GDCM_XA, loadCore, fileOf, openFile, bigFile, countingEntry,
  requireFile, pydicomFile, run, python, tempDir, REFERENCE_FILES,
};

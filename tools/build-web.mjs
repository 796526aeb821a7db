#!/usr/bin/env node
// Prepares web/ as the scheme root: copies the pinned npm libraries the pages
// load, joins every script written as a folder of small files into its one
// served script, and runs the data generators. Everything written here is
// git-ignored; web/ then holds exactly what the asset table embeds.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const web = path.join(root, 'web');
const modules = path.join(root, 'node_modules');

// [package file, served path, how to make it a classic script]
const VENDORED = [
  ['@cornerstonejs/codec-charls/dist/charlswasm_decode.js', 'codecs/charlswasm_decode.js'],
  ['@cornerstonejs/codec-charls/dist/charlswasm_decode.wasm', 'codecs/charlswasm_decode.wasm'],
  ['@cornerstonejs/codec-openjpeg/dist/openjpegwasm_decode.js', 'codecs/openjpegwasm_decode.js'],
  ['@cornerstonejs/codec-openjpeg/dist/openjpegwasm_decode.wasm', 'codecs/openjpegwasm_decode.wasm'],
  ['@cornerstonejs/codec-openjph/dist/openjphjs.js', 'codecs/openjphjs.js'],
  ['@cornerstonejs/codec-openjph/dist/openjphjs.wasm', 'codecs/openjphjs.wasm'],
  ['jpeg-lossless-decoder-js/release/cjs/lossless.cjs', 'codecs/jpeg-lossless.js', 'cjs:JpegLosslessDecoder'],
  ['fflate/umd/index.js', 'codecs/fflate.js'],
  ['jszip/dist/jszip.min.js', 'assets/jszip.min.js'],
];

// Fixes applied to a vendored file as it is copied: [served path, why, text to
// find, its replacement, how many times the text must occur]. A library update
// that moves the text fails the build here rather than shipping unpatched.
const PATCHES = [
  // The lossless JPEG decoder's bit reader: after it has taken the 0xFF of a
  // marker into its bit buffer as 8 placeholder bits, it reports the marker as
  // soon as fewer than 9 bits are left, one too early: a code that ends exactly
  // on the last byte of the scan is taken for the marker, so the last sample
  // of such a frame (often the bottom-right corner) was never written and read
  // 0. The placeholder bits are consumed only once fewer than 8 bits are left.
  ['codecs/jpeg-lossless.js', 'marker seen one bit early',
    'this.markerIndex = 9;', 'this.markerIndex = 8;', 4],
  // Speed: the common scan (one component, no restart interval) goes through
  // one loop, tools/patches/jpeg-lossless-scan.js, instead of several method
  // calls per sample; the general path stays for colour and restart intervals.
  ['codecs/jpeg-lossless.js', 'one-loop scan',
    '  decodeUnit(prev, temp, index) {\n', () => fs.readFileSync(path.join(root, 'tools/patches/jpeg-lossless-scan.js'), 'utf8') +
      '  decodeUnit(prev, temp, index) {\n', 1],
  ['codecs/jpeg-lossless.js', 'one-loop scan taken',
    '        if (this.restartInterval === 0) {\n',
    '        if (this.restartInterval === 0) {\n' +
    '          if (this.numComp === 1 && this.nBlock[0] === 1 && littleEndian) {\n' +
    '            current = this.decodeSingleScan();\n' +
    '            break;\n' +
    '          }\n', 1],
  // Memory: a volume loader lends the array a frame's samples go into (`lend`,
  // byte count -> Uint8Array at least that long, zeroed here as a new one would
  // be), so a series does not leave half a megabyte per slice for the collector.
  ['codecs/jpeg-lossless.js', 'lent output',
    '      if (this.numBytes === 1) {\n' +
    '        this.outputData = new Uint8Array(new ArrayBuffer(this.xDim * this.yDim * this.numBytes * this.numComp));\n' +
    '      } else {\n' +
    '        this.outputData = new Uint16Array(new ArrayBuffer(this.xDim * this.yDim * this.numBytes * this.numComp));\n' +
    '      }\n',
    '      const outBytes = this.xDim * this.yDim * this.numBytes * this.numComp;\n' +
    '      const lent = this.lend ? this.lend(outBytes).fill(0, 0, outBytes) : new Uint8Array(outBytes);\n' +
    '      this.outputData = this.numBytes === 1 ? lent.subarray(0, outBytes) : new Uint16Array(lent.buffer, lent.byteOffset, outBytes >> 1);\n', 1],
  // Memory: OpenJPEG's and CharLS's decoders hand a decoded frame over as a new
  // Uint8ClampedArray copied out of the module's memory, which the caller then
  // copies again: half a megabyte per CT slice that the web view's collector gave
  // back only long after (a 300-slice JPEG 2000 series still held 150 MB of such
  // copies a second after it had loaded). The constructor the decoder asks for by
  // name keeps the module's own view instead; codecDecode copies it into the
  // loader's array before the decoder is deleted, as it did with the copy.
  ...['codecs/openjpegwasm_decode.js', 'codecs/charlswasm_decode.js'].map((file) => [file, 'decoded frame kept in place',
    'return Emval.toHandle(emval_get_global()[name])',
    'return Emval.toHandle(name === "Uint8ClampedArray" ? function (v) { return ArrayBuffer.isView(v) ? v : new Uint8ClampedArray(v); } : emval_get_global()[name])', 1]),
];

function applyPatches(to, text) {
  for (const [file, why, from, into, count] of PATCHES) {
    if (file !== to) continue;
    const found = text.split(from).length - 1;
    if (found !== count) throw new Error(`patch of ${file} (${why}): found ${found} of ${count}; check the pinned version`);
    text = text.split(from).join(typeof into === 'function' ? into() : into);
  }
  return text;
}

// A CommonJS module without require() calls becomes a classic script that sets
// one global. The newline before the tail matters: the file ends in a
// source-map comment without a line break.
function wrapCommonJs(source, globalName) {
  return '(function(){var module={exports:{}},exports=module.exports;\n' + source +
    '\n;globalThis.' + globalName + '=module.exports;})();\n';
}

function writeIfChanged(file, data) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (fs.existsSync(file) && Buffer.compare(fs.readFileSync(file), Buffer.from(data)) === 0) return;
  fs.writeFileSync(file, data);
}

function vendor() {
  for (const [from, to, how] of VENDORED) {
    const src = path.join(modules, from);
    if (!fs.existsSync(src)) throw new Error(`missing ${from}: run npm ci`);
    let data = fs.readFileSync(src);
    if (how && how.startsWith('cjs:')) data = wrapCommonJs(applyPatches(to, data.toString('utf8')), how.slice(4));
    else if (PATCHES.some(([file]) => file === to)) data = applyPatches(to, data.toString('utf8'));
    writeIfChanged(path.join(web, to), data);
  }
}

// web/js/NAME/order.txt lists the files of web/js/NAME.js in load order
// (one per line, '#' starts a comment).
export function joinedSources(dir) {
  const order = fs.readFileSync(path.join(dir, 'order.txt'), 'utf8')
    .split('\n').map((l) => l.replace(/#.*/, '').trim()).filter(Boolean);
  return order.map((name) => path.join(dir, name));
}

function join() {
  const js = path.join(web, 'js');
  for (const entry of fs.readdirSync(js, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const dir = path.join(js, entry.name);
    if (!fs.existsSync(path.join(dir, 'order.txt'))) continue;
    const parts = joinedSources(dir).map((file) =>
      `// ---- ${path.relative(js, file)}\n` + fs.readFileSync(file, 'utf8').replace(/\s*$/, '\n'));
    writeIfChanged(path.join(js, entry.name + '.js'), parts.join(''));
  }
}

// Data generators: each tools/*/generate-web.mjs exports run(webRoot).
async function generate() {
  for (const entry of fs.readdirSync(path.join(root, 'tools'), { withFileTypes: true })) {
    const script = path.join(root, 'tools', entry.name, 'generate-web.mjs');
    if (entry.isDirectory() && fs.existsSync(script)) {
      const mod = await import(pathToFileURL(script).href);
      await mod.run(web);
    }
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  vendor();
  join();
  await generate();
}

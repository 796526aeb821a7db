'use strict';
// The served /LICENSES.txt names every native library compiled into a shipped
// WebAssembly decoder, with the notice Debian records for it, in the section of
// the package the decoder comes from. A decoder whose library is not known here
// fails the test, so a new codec cannot ship without its notice.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer } = require('./lib/browser');

const ROOT = path.resolve(__dirname, '../..');
const CODECS = path.join(ROOT, 'web/codecs');

// [library, what its code leaves in a decoder, Debian package holding its copyright
// file, a source file of the library that every build compiles]
const LIBRARIES = [
  ['CharLS', /charls/i, 'libcharls2', '*'],
  ['OpenJPEG', /openjpeg|opj_/i, 'libopenjp2-7', 'src/lib/openjp2/j2k.c'],
  ['OpenJPH', /ojph/i, 'libopenjph0.9', '*'],
  ['libjpeg-turbo', /libjpeg-turbo|jpeg_read_header/, 'libjpeg62-turbo', '*'],
];

// The runtime package that holds a file with exactly these bytes.
function packageOf(bytes) {
  const pkg = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
  for (const name of Object.keys(pkg.dependencies)) {
    const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).some((e) => {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) return e.name !== 'node_modules' && walk(p);
      return fs.statSync(p).size === bytes.length && fs.readFileSync(p).equals(bytes);
    });
    if (walk(path.join(ROOT, 'node_modules', name))) return name;
  }
  return null;
}

// A field of a copyright-file paragraph as its lines (continuation lines included), or null.
function field(paragraph, name) {
  const lines = paragraph.split('\n');
  const at = lines.findIndex((l) => l.startsWith(name + ':'));
  if (at < 0) return null;
  let end = at + 1;
  while (end < lines.length && /^\s/.test(lines[end])) end++;
  return lines.slice(at, end);
}

// The lines Debian's copyright file gives for one source file: the upstream name, the
// copyright holders of the paragraph listing the file, and the text of its licence.
function noticeLines(debian, source) {
  const paragraphs = fs.readFileSync(`/usr/share/doc/${debian}/copyright`, 'utf8').split(/\n[ \t]*\n/);
  const files = paragraphs.find((p) => field(p, 'Files') && field(p, 'Files').join(' ').slice(6).split(/\s+/).includes(source));
  assert.ok(files, `${debian}: no paragraph for ${source}`);
  const licence = field(files, 'License');
  const short = licence[0].slice(8).trim();
  const text = licence.length > 1 ? licence
    : field(paragraphs.find((p) => !field(p, 'Files') && field(p, 'License') && field(p, 'License')[0].slice(8).trim() === short), 'License');
  return [field(paragraphs[0], 'Upstream-Name')[0], ...field(files, 'Copyright'), ...text];
}

test('the served LICENSES.txt holds the notice of every library compiled into a shipped decoder', { timeout: 30000 }, async () => {
  const server = await startServer();
  let served;
  try {
    const res = await fetch(server.url + '/LICENSES.txt');
    assert.equal(res.status, 200);
    served = await res.text();
  } finally {
    server.stop();
  }
  const sections = new Map();
  const parts = served.split(/^={78}\n/m);
  for (let i = 1; i + 1 < parts.length; i += 2) sections.set(parts[i].split(' ')[0], parts[i + 1]);

  const wasm = fs.readdirSync(CODECS).filter((f) => f.endsWith('.wasm'));
  assert.ok(wasm.length >= 3, wasm.join(' '));
  for (const file of wasm) {
    const bytes = fs.readFileSync(path.join(CODECS, file));
    const strings = bytes.toString('latin1');
    const libs = LIBRARIES.filter(([, mark]) => mark.test(strings));
    assert.ok(libs.length, `${file}: no known library; add its notice to tools/licenses/generate-web.mjs and here`);
    const pkg = packageOf(bytes);
    assert.ok(pkg && sections.has(pkg), `${file} comes from a shipped package with a section (${pkg})`);
    const section = sections.get(pkg);
    // An Emscripten build also holds the compiler's runtime and its musl-based C library.
    if (/emscripten/.test(strings)) {
      const runtime = sections.get('Emscripten') || '';
      for (const line of ['Copyright (c) 2010-2014 Emscripten authors', 'Copyright © 2005-2020 Rich Felker']) assert.ok(runtime.includes(line), `${file}: Emscripten runtime notice lacks "${line}"`);
    }
    for (const [name, , debian, source] of libs) {
      assert.ok(section.includes(`Compiled into this package's WebAssembly decoder: ${name}.`), `${file}: ${name}`);
      for (const line of noticeLines(debian, source)) assert.ok(section.includes(line + '\n'), `${file}: ${name} notice lacks "${line}"`);
    }
  }
});

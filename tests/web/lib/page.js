'use strict';
// Loads the web application's classic scripts into this Node process the way a
// page would: in order, sharing one global scope. Each test file runs in its
// own process under `node --test`, so the globals a file loads stay its own.
//
//   const { loadPage } = require('../lib/page');
//   const g = loadPage(['js/core.js'], { window: globalThis });
//   g.Pexa_x ...
//
// A script written as a folder (web/js/core/ with order.txt) is loaded from its
// source files, so tests need no build and stack traces name the real file.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WEB = path.resolve(__dirname, '../../../web');

function sourcesOf(rel) {
  const m = /^js\/([^/]+)\.js$/.exec(rel);
  const dir = m && path.join(WEB, 'js', m[1]);
  if (dir && fs.existsSync(path.join(dir, 'order.txt'))) {
    return fs.readFileSync(path.join(dir, 'order.txt'), 'utf8')
      .split('\n').map((l) => l.replace(/#.*/, '').trim()).filter(Boolean)
      .map((name) => path.join(dir, name));
  }
  return [path.join(WEB, rel)];
}

// The source files of a folder script up to the last one of a stage (a folder
// inside it), as paths relative to web/: js/core's file layer is
// scriptsThrough('js/core.js', 'files').
function scriptsThrough(rel, stage) {
  const files = sourcesOf(rel).map((file) => path.relative(WEB, file).split(path.sep).join('/'));
  const prefix = rel.replace(/\.js$/, '/') + stage + '/';
  const last = files.findLastIndex((file) => file.startsWith(prefix));
  if (last < 0) throw new Error(`${rel} has no stage ${stage}`);
  return files.slice(0, last + 1);
}

// Runs the scripts (paths relative to web/) after putting `facilities` on the
// global object; returns the global object.
function loadPage(scripts, facilities = {}) {
  Object.assign(globalThis, facilities);
  for (const rel of scripts) {
    for (const file of sourcesOf(rel)) {
      vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
    }
  }
  return globalThis;
}

// A fetch answered from the built web folder, by the address the page asks for.
function fetchFromWeb(url) {
  const file = path.join(WEB, url);
  if (!fs.existsSync(file)) return Promise.resolve({ ok: false, status: 404 });
  const bytes = fs.readFileSync(file);
  return Promise.resolve({ ok: true, status: 200, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) });
}

module.exports = { loadPage, sourcesOf, scriptsThrough, fetchFromWeb, WEB };

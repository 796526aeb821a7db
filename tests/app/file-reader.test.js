'use strict';
// The program's reader of handed-over files, as a page could call it: exactly
// the bytes asked for of a file handed to this page, as a new buffer or written
// into one the page lends, and nothing else (a token never handed over, a path,
// a span past the end, a buffer too short); sub-frames have no reader. Memory
// it makes ready for a volume keeps its bytes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// Before the page's scripts: records the lists handed to OrvelMacOpen.
const WATCH = `(() => {
  const lists = window.__lists = [];
  let macOpen;
  Object.defineProperty(window, 'OrvelMacOpen', { configurable: true, get: () => macOpen,
    set: (fn) => { macOpen = (list) => { lists.push(list); return fn(list); }; } });
})();`;

const PROBE = `
  for (const t0 = Date.now(); !window.__lists.length; await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() - t0 > 60000) throw new Error('no hand-over');
  }
  const token = /^\\/__file\\/([0-9a-f]+)\\//.exec(window.__lists[0][0].url)[1];
  const reader = window.__orvelFiles;
  const attempt = (...args) => {
    try {
      return Array.from(new Uint8Array(reader.read(...args)));
    } catch (e) {
      return 'refused';
    }
  };
  const into = (size, ...args) => {
    const buffer = new ArrayBuffer(size);
    try {
      const count = reader.readInto(...args, buffer);
      return [count, ...new Uint8Array(buffer, 0, Math.min(count, 4))];
    } catch (e) {
      return 'refused';
    }
  };
  // A volume's memory made ready keeps its bytes, while the page writes and after: a plain
  // buffer, and voxels in a WebAssembly memory (whose buffer the engine does not hand out),
  // with the spans to make ready first.
  const prepare = async (bytes, ...args) => {
    const mark = (from) => { for (let i = from; i < bytes.length; i += 4093) bytes[i] = 1 + (i % 251); };
    mark(0);
    try {
      reader.prepare(...args);
    } catch (e) {
      return 'refused';
    }
    mark(7);
    await new Promise((r) => setTimeout(r, 500));
    for (let i = 0; i < bytes.length; i++) {
      const want = i % 4093 === 0 || (i >= 7 && (i - 7) % 4093 === 0) ? 1 + (i % 251) : 0;
      if (bytes[i] !== want) return 'changed';
    }
    return 'kept';
  };
  const volume = new Uint8Array(24 << 20);
  const plain = new Uint8Array(24 << 20);
  const memory = new WebAssembly.Memory({ initial: 400, maximum: 400 });
  const voxels = new Int16Array(memory.buffer, 131072, 12 << 20);
  const prepared = {
    buffer: await prepare(volume, volume.buffer),
    view: await prepare(plain, plain.subarray(3)),
    wasm: await prepare(new Uint8Array(memory.buffer), voxels, new Float64Array([8 << 20, 1 << 20, 0, 4096, NaN, 1])),
    notMemory: await prepare(new Uint8Array(8), 42),
  };
  const frames = {};
  for (const [name, sandbox] of [['same origin', null], ['sandboxed', 'allow-same-origin allow-scripts']]) {
    const frame = document.createElement('iframe');
    if (sandbox) frame.setAttribute('sandbox', sandbox);
    frame.src = '/reports/index.html';
    const loaded = new Promise((r) => { frame.onload = r; });
    document.body.append(frame);
    await loaded;
    frames[name] = typeof frame.contentWindow.__orvelFiles;
    frame.remove();
  }
  return {
    frames,
    middle: attempt(token, 10, 4),
    whole: attempt(token, 0, 1000).length,
    end: attempt(token, 1000, 0),
    pastEnd: attempt(token, 998, 3),
    negative: attempt(token, -1, 2),
    fraction: attempt(token, 0.5, 2),
    notHandedOver: attempt('0'.repeat(32), 0, 1),
    path: attempt('/etc/hostname', 0, 1),
    noToken: attempt(undefined, 0, 1),
    into: into(8, token, 10, 4),
    intoShort: into(3, token, 10, 4),
    intoPastEnd: into(8, token, 998, 3),
    intoNotHandedOver: into(8, '0'.repeat(32), 0, 1),
    prepared,
    intoNoBuffer: (() => { try { return reader.readInto(token, 0, 1, new Uint8Array(4)); } catch (e) { return 'refused'; } })(),
  };`;

test('the file reader gives a page only the spans of files handed to it, in its top frame only', { timeout: 120000 }, async () => {
  const file = path.join(home, 'bytes.bin');
  fs.writeFileSync(file, Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 251)));
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script: PROBE, args: [file],
    env: { ORVEL_TEST_EARLY_SCRIPT: WATCH } });
  try {
    assert.deepEqual(value, {
      frames: { 'same origin': 'undefined', sandboxed: 'undefined' },
      middle: [10, 11, 12, 13],
      whole: 1000,
      end: [],
      pastEnd: 'refused',
      negative: 'refused',
      fraction: 'refused',
      notHandedOver: 'refused',
      path: 'refused',
      noToken: 'refused',
      into: [4, 10, 11, 12, 13],
      intoShort: 'refused',
      intoPastEnd: 'refused',
      intoNotHandedOver: 'refused',
      intoNoBuffer: 'refused',
      prepared: { buffer: 'kept', view: 'kept', wasm: 'kept', notMemory: 'refused' },
    });
  } finally {
    await host.stop();
  }
});

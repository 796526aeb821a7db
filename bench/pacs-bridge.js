'use strict';
// Where a retrieve's time goes between the network and the page in the real
// program, each beside the same work done by Node in the same run:
// - bridge stream: a peer sends 160 MB at once; the page reads it through
//   OrvelMacSock (a connection the host opened and handed to the page's own
//   process, or carried by the host as Base64 where it cannot), against Node
//   reading the same socket;
// - bridge lockstep: 300 exchanges of a 100-byte request and a 512 KiB answer
//   (what a C-GET or C-MOVE does per image: the PACS waits for each C-STORE
//   answer), against Node doing the same;
// - proxy stream: the page's DICOMweb client reads a 160 MB answer through
//   /__proxy, its body through the web extension's socket (what the program
//   does) and through the application scheme (the extension's reader hidden),
//   against curl reading the same address.
// Needs the built test program (make host) and curl; under Xvfb when there is no display.
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const { spawn, spawnSync } = require('node:child_process');
const { TESTHOOKS, runScriptOnce } = require('../tests/app/lib/host');

const STREAM_BYTES = 160 * 1024 * 1024;
const EXCHANGES = 300;
const ANSWER_BYTES = 512 * 1024;
const REQUEST_BYTES = 100;
const RUNS = Number(process.env.BENCH_RUNS) || 3;

const payload = Buffer.alloc(STREAM_BYTES);
for (let i = 0; i < payload.length; i += 4096) payload[i] = i & 0xff;
const answer = payload.subarray(0, ANSWER_BYTES);

// A TCP peer: 'stream' sends the payload at once and closes; 'lockstep' answers
// every REQUEST_BYTES received with ANSWER_BYTES, 'pingpong' with REQUEST_BYTES.
function peer(mode) {
  const reply = mode === 'pingpong' ? payload.subarray(0, REQUEST_BYTES) : answer;
  const server = net.createServer((s) => {
    s.setNoDelay(true);
    s.on('error', () => {});
    if (mode === 'stream') {
      // The page's first byte says it is ready: bytes sent before it knows the connection are lost.
      s.once('data', () => s.end(payload));
      return;
    }
    let pending = 0;
    s.on('data', (d) => {
      pending += d.length;
      while (pending >= REQUEST_BYTES) {
        pending -= REQUEST_BYTES;
        s.write(reply);
      }
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port })));
}

function httpPeer() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'application/octet-stream' });
    let at = 0;
    const step = 1 << 20;
    const more = () => {
      while (at < payload.length) {
        const ok = res.write(payload.subarray(at, at + step));
        at += step;
        if (!ok) return res.once('drain', more);
      }
      res.end();
    };
    more();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port })));
}

// The page's side of each case; returns the milliseconds it took.
const PAGE = {
  stream: (port) => `
    const t = performance.now();
    // The time the page spends in the host's data calls (decoding the chunks).
    const data = OrvelMacSock._data;
    let inPage = 0;
    OrvelMacSock._data = function (id, text) { const s = performance.now(); data.call(this, id, text); inPage += performance.now() - s; };
    const sock = await OrvelMacSock.connect('127.0.0.1', ${port});
    let n = 0;
    await new Promise((resolve) => { sock.onData = (c) => { n += c.length; }; sock.onClose = resolve; sock.send(new Uint8Array(1)); });
    if (n !== ${STREAM_BYTES}) throw new Error('got ' + n);
    return { ms: performance.now() - t, inPage };`,
  lockstep: (port, size = ANSWER_BYTES) => `
    const t = performance.now();
    const sock = await OrvelMacSock.connect('127.0.0.1', ${port});
    let n = 0, wake = null;
    sock.onData = (c) => { n += c.length; if (wake) wake(); };
    const ask = new Uint8Array(${REQUEST_BYTES});
    for (let i = 1; i <= ${EXCHANGES}; i++) {
      await sock.send(ask);
      while (n < i * ${size}) await new Promise((r) => { wake = r; });
    }
    sock.close();
    return performance.now() - t;`,
  pingpong: (port) => PAGE.lockstep(port, REQUEST_BYTES),
  proxy: (port, scheme = false) => `
    if (${scheme}) delete window.__orvelPipes;
    const t = performance.now();
    let pieces = 0;
    const r = await OrvelPacs._web.requestAt({}, 'http://127.0.0.1:${port}', '/blob', '*/*', () => { pieces++; });
    if (r.bytes.length !== ${STREAM_BYTES}) throw new Error('got ' + r.bytes.length);
    return { ms: performance.now() - t, pieces };`,
  proxyScheme: (port) => PAGE.proxy(port, true),
};

// The same in Node.
const NODE = {
  stream: (port) => new Promise((resolve) => {
    const t = performance.now();
    let n = 0;
    const s = net.connect(port, '127.0.0.1', () => s.write(Buffer.alloc(1)));
    s.on('data', (d) => { n += d.length; });
    s.on('close', () => resolve(performance.now() - t));
  }),
  lockstep: (port, size = ANSWER_BYTES) => new Promise((resolve) => {
    const t = performance.now();
    const s = net.connect(port, '127.0.0.1');
    s.setNoDelay(true);
    let n = 0;
    let i = 1;
    const ask = Buffer.alloc(REQUEST_BYTES);
    s.on('connect', () => s.write(ask));
    s.on('data', (d) => {
      n += d.length;
      if (n < i * size) return;
      if (i++ === EXCHANGES) {
        s.destroy();
        resolve(performance.now() - t);
      } else s.write(ask);
    });
  }),
  pingpong: (port) => NODE.lockstep(port, REQUEST_BYTES),
  // curl runs beside this process's own server, so it is not waited for synchronously.
  proxyScheme: (port) => NODE.proxy(port),
  proxy: (port) => new Promise((resolve) => {
    const t = performance.now();
    spawn('curl', ['-s', '-o', '/dev/null', `http://127.0.0.1:${port}/blob`]).on('close', () => resolve(performance.now() - t));
  }),
};

// The page script's result in a program of its own.
const inProgram = (script) => runScriptOnce(TESTHOOKS, { script, timeoutMs: 600000 });

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function main() {
  if (!fs.existsSync(TESTHOOKS)) return console.log('skipped: build the test program first (make host)');
  if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_UNDER_XVFB) {
    const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename, ...process.argv.slice(2)],
      { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_UNDER_XVFB: '1' } });
    process.exit(r.status);
  }
  const only = process.argv[2];
  const rows = [
    ['bridge stream', 'stream', `${STREAM_BYTES >> 20} MB at once`, 'Node'],
    ['bridge lockstep', 'lockstep', `${EXCHANGES} x (${REQUEST_BYTES} B, ${ANSWER_BYTES >> 10} KiB)`, 'Node'],
    ['bridge pingpong', 'pingpong', `${EXCHANGES} x (${REQUEST_BYTES} B, ${REQUEST_BYTES} B)`, 'Node'],
    ['proxy stream', 'proxy', `${STREAM_BYTES >> 20} MB, socket`, 'curl'],
    ['proxy stream', 'proxyScheme', `${STREAM_BYTES >> 20} MB, scheme`, 'curl'],
  ].filter((r) => !only || r[1] === only || (only === 'proxy' && r[1] === 'proxyScheme'));
  console.log(`load average ${require('node:os').loadavg()[0].toFixed(1)} on ${require('node:os').cpus().length} processors`);
  for (const [name, mode, what, ref] of rows) {
    const { server, port } = mode.startsWith('proxy') ? await httpPeer() : await peer(mode);
    try {
      const ours = [];
      const theirs = [];
      const inPage = [];
      const pieces = [];
      for (let i = 0; i < RUNS; i++) {
        theirs.push(await NODE[mode](port));
        const r = await inProgram(PAGE[mode](port));
        ours.push(typeof r === 'number' ? r : r.ms);
        if (r.inPage !== undefined) inPage.push(r.inPage);
        if (r.pieces !== undefined) pieces.push(r.pieces);
      }
      const a = median(ours);
      const b = median(theirs);
      console.log(`${name.padEnd(16)} ${what.padEnd(26)} program ${(a / 1000).toFixed(2)} s, ${ref} ${(b / 1000).toFixed(2)} s: ` +
        `${(a / b).toFixed(2)} x ${ref}` + (inPage.length ? `; the page's own decoding ${(median(inPage) / 1000).toFixed(2)} s of it` : '') +
        (pieces.length ? `; the page got the body in ${median(pieces)} pieces` : ''));
    } finally {
      server.close();
    }
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

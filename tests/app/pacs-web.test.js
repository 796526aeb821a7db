'use strict';
// The host's /__proxy in the real program: only the application's own pages
// reach it (a foreign page never loads in a window, a sandboxed frame is
// refused), and the PACS window searches and opens a study from Orthanc's
// DICOMweb through it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const gen = require('../../tools/dicomgen');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');
const { DICOMWEB_PLUGIN, has, startOrthanc, writeTemp } = require('../web/pacs/peers');

const TIMEOUT = { timeout: 120000 };
let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

test('a foreign frame cannot reach /__proxy; the page itself can', TIMEOUT, async () => {
  // One loopback site plays both the foreign page (whose script would use the
  // proxy) and the proxy's target, which records who asked for what.
  const seen = [];
  const site = http.createServer((req, res) => {
    seen.push({ url: req.url, ua: req.headers['user-agent'], auth: req.headers.authorization });
    if (req.url === '/target') return res.end('target');
    res.setHeader('Content-Type', 'text/html');
    res.end(`<script>fetch("orvelapp://localhost/__proxy?u=" + encodeURIComponent(location.origin + "/from-foreign"))</script>`);
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${site.address().port}`;
  const proxied = (path) => 'orvelapp://localhost/__proxy?u=' + encodeURIComponent(origin + path);
  const script = `
    const sandboxed = document.createElement('iframe');
    sandboxed.sandbox = 'allow-scripts';
    // A cross-origin fetch carries the frame's Origin; an <img> and a no-cors
    // fetch carry none, but cannot add the client's header either.
    sandboxed.srcdoc = '<img src="${proxied('/from-img')}">' +
      '<script>fetch(${JSON.stringify(proxied('/from-sandbox'))}, { headers: { "X-Orvel-Accept": "*/*" } }).catch(() => {});' +
      'fetch(${JSON.stringify(proxied('/from-no-cors'))}, { mode: "no-cors" }).catch(() => {})<\\/script>';
    document.body.appendChild(sandboxed);
    const foreign = document.createElement('iframe');
    foreign.src = ${JSON.stringify(origin + '/page')};
    document.body.appendChild(foreign);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const own = await fetch('/__proxy?u=' + encodeURIComponent(${JSON.stringify(origin + '/target')}), { headers: { 'X-Orvel-Accept': 'text/plain', 'X-Orvel-Auth': 'Bearer t' } });
    const post = await fetch('/__proxy?u=' + encodeURIComponent(${JSON.stringify(origin + '/target')}), { method: 'POST', body: 'x' });
    return { own: [own.status, await own.text(), own.headers.get('cache-control')], post: post.status };`;
  try {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
    try {
      assert.deepEqual(value, { own: [200, 'target', 'no-store'], post: 405 });
      assert.deepEqual(seen.map((s) => s.url), ['/target'], 'nothing but the page\'s own request reached the site');
      assert.equal(seen[0].ua, 'OrvelDicomViewer (Linux)');
      assert.equal(seen[0].auth, 'Bearer t');
      const asked = host.requests((r) => r.target.startsWith('/__proxy') && r.method === 'GET');
      assert.deepEqual(asked.map((r) => [decodeURIComponent(r.target).replace(/.*\//, ''), r.origin, r.status]).sort(),
        [['from-img', null, 403], ['from-no-cors', null, 403], ['from-sandbox', 'null', 403], ['target', null, 200]]);
    } finally {
      await host.stop();
    }
  } finally {
    site.close();
  }
});

// The custom scheme moves an answer to the web view in 8 KiB messages, each
// one a shared-memory mapping on both sides; the proxy's answers come through
// a socket of their own instead, read by the program's web extension.
test('the proxy\'s answer reaches the page through its own socket, byte for byte; a broken one still fails', TIMEOUT, async () => {
  const SIZE = 8 << 20;
  const body = Buffer.alloc(SIZE);
  for (let i = 0; i < SIZE; i++) body[i] = (i * 31 + (i >> 13)) & 0xff;
  const site = http.createServer((req, res) => {
    res.setHeader('Content-Type', 'application/octet-stream');
    if (req.url === '/broken') {
      res.setHeader('Content-Length', String(SIZE));
      res.write(body.subarray(0, 1 << 20));
      return setTimeout(() => res.destroy(), 50);
    }
    res.end(body);
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${site.address().port}`;
  const script = `
    const sum = (bytes) => { let h = 0; for (let i = 0; i < bytes.length; i++) h = (h * 33 + bytes[i]) >>> 0; return h; };
    // The scheme's own answer carries the socket's token and no body.
    const raw = await fetch('/__proxy?u=' + encodeURIComponent('${origin}/big'), { headers: { 'X-Orvel-Accept': '*/*', 'X-Orvel-Body': 'pipe' } });
    const token = raw.headers.get('X-Orvel-Pipe');
    const onScheme = (await raw.arrayBuffer()).byteLength;
    const viaSocket = await new Promise((resolve) => {
      const parts = [];
      __orvelPipes.read(token, (c) => parts.push(c), (complete) => resolve({ complete, n: parts.reduce((a, c) => a + c.length, 0) }));
    });
    const again = __orvelPipes.read(token, () => {}, () => {});
    const whole = await OrvelPacs._web.requestAt({}, '${origin}', '/big', '*/*');
    const broken = await OrvelPacs._web.requestAt({}, '${origin}', '/broken', '*/*').then(() => 'complete', (e) => e.message);
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-same-origin allow-scripts');
    frame.src = '/reports/index.html';
    const loaded = new Promise((r) => { frame.onload = r; });
    document.body.append(frame);
    await loaded;
    return { token: /^[0-9a-f]{32}$/.test(token), onScheme, viaSocket, again, length: whole.bytes.length, sum: sum(whole.bytes),
      broken, frame: typeof frame.contentWindow.__orvelPipes };`;
  try {
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script, timeoutMs: 60000 });
    await host.stop();
    let h = 0;
    for (let i = 0; i < SIZE; i++) h = (h * 33 + body[i]) >>> 0;
    assert.deepEqual(value, {
      token: true, onScheme: 0, viaSocket: { complete: true, n: SIZE }, again: false, length: SIZE, sum: h,
      broken: `The answer of ${origin}/broken broke off before its end.`, frame: 'undefined',
    });
  } finally {
    site.close();
  }
});

const skip = !(has('Orthanc') && fs.existsSync(DICOMWEB_PLUGIN)) && 'Orthanc with its DICOMweb plugin is not installed';

test('the PACS window finds and opens a DICOMweb study in the real program', { ...TIMEOUT, skip }, async () => {
  const pacs = await startOrthanc({ dicomWeb: true });
  const study = gen.makeStudy({ seed: 'app-web', patientName: 'Linux^Lena', patientID: 'LX-1' });
  const files = writeTemp(gen.makeCtSeries({ study, slices: 12, rows: 64, cols: 64 }));
  try {
    pacs.store(files.paths);
    const script = `
      const until = async (test, ms = 30000) => { const end = Date.now() + ms; while (!test()) { if (Date.now() > end) throw new Error('timed out: ' + document.querySelector('#pacsWin .pst').textContent); await new Promise((r) => setTimeout(r, 50)); } };
      document.getElementById('bPacs').click();
      const win = document.getElementById('pacsWin');
      const status = () => win.querySelector('.pst').textContent;
      const form = win.querySelector('.pf');
      const inputs = form.querySelectorAll('input');
      inputs[0].value = 'Orthanc';
      form.querySelector('select').value = 'web';
      form.querySelector('select').dispatchEvent(new Event('change'));
      inputs[1].value = 'http://127.0.0.1:${pacs.httpPort}';
      [...form.querySelectorAll('button')].find((b) => b.textContent === 'Save').click();
      const saved = status();
      [...win.querySelectorAll('.ph button')].find((b) => b.textContent === 'Test').click();
      await until(() => /answered|refused|reach/.test(status()));
      const tested = status();
      const search = win.querySelector('.ps');
      search.querySelectorAll('select')[1].value = 'any';
      search.querySelectorAll('input')[1].value = 'LX-1';
      search.requestSubmit();
      await until(() => /stud/.test(status()) && !/Searching/.test(status()));
      const found = status();
      win.querySelector('tr.st button').click();
      await until(() => win.hidden && window.Pexa_x && Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done, 60000);
      return { saved, tested, found, slices: Pexa_x.vp.vol.nz || Pexa_x.vp.vol.dims && Pexa_x.vp.vol.dims[2] };`;
    const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
    try {
      assert.equal(value.saved, 'Saved Orthanc.');
      assert.equal(value.tested, `✓ Orthanc answered. (Using its DICOMweb address http://127.0.0.1:${pacs.httpPort}/dicom-web)`);
      assert.equal(value.found, '1 study · click one to see its series');
      assert.ok(value.slices === 12 || value.slices === undefined);
    } finally {
      await host.stop();
    }
  } finally {
    await pacs.stop();
    files.remove();
  }
});

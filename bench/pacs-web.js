'use strict';
// DICOMweb from Orthanc on loopback, a 320-image 512x512 CT study (about 170 MB):
// - WADO study: the real program's retrieve of the study (OrvelPacs.web.retrieve:
//   its series list, then the series as one multipart answer through /__proxy),
//   against curl fetching the same multipart; the program's answer read through
//   the web extension's socket (what it does) and through the application
//   scheme (the extension's reader hidden), the before and after in one run;
// - first image after "Open study": the PACS window's open of the study, from
//   the click to the first image of its volume and to the whole volume, in the
//   real program (both ways again) against headless Chromium opening the same
//   study through the same router's /__proxy (build/orvel-test-server).
// Rounds take turns (curl, program, Chromium), so that each sees the same machine;
// medians of BENCH_RUNS (default 3). Needs Orthanc with its DICOMweb plugin, curl,
// Chromium and the built test program (make host); under Xvfb when there is no display.
const fs = require('node:fs');
const os = require('node:os');
const { spawn } = require('node:child_process');
const gen = require('../tools/dicomgen');
const { DICOMWEB_PLUGIN, has, startOrthanc, writeTemp } = require('../tests/web/pacs/peers');
const { TESTHOOKS, runScriptOnce } = require('../tests/app/lib/host');
const { startServer, launchBrowser } = require('../tests/pages/lib/browser');

const SLICES = Number(process.env.BENCH_SLICES) || 320;
const RUNS = Number(process.env.BENCH_RUNS) || 3;
const PATIENT_ID = 'BENCH-WEB';

// The page's retrieve of the whole study; `scheme` hides the extension's reader.
const RETRIEVE = (base, studyUID, scheme) => `
  if (${scheme}) delete window.__orvelPipes;
  const t = performance.now();
  const files = await OrvelPacs.web.retrieve({ url: ${JSON.stringify(base)} }, { studyUID: ${JSON.stringify(studyUID)} });
  return { ms: performance.now() - t, files: files.length, bytes: files.reduce((n, f) => n + f.bytes.length, 0) };`;

// The PACS window: the server saved, the study found, then timed from "Open study".
const OPEN = (base, scheme) => `
  if (${scheme}) delete window.__orvelPipes;
  localStorage.setItem('orvel_pacs_servers', JSON.stringify([{ id: 'bench', name: 'Bench', kind: 'web', url: ${JSON.stringify(base)} }]));
  const until = async (ok, ms, what) => {
    for (const t0 = performance.now(); !ok(); await new Promise((r) => setTimeout(r, 2))) {
      if (performance.now() - t0 > ms) throw new Error('timed out waiting for ' + what + ': ' + document.querySelector('#pacsWin .pst').textContent +
        (document.getElementById('card').hidden ? '' : ' / ' + document.getElementById('cardP').textContent));
    }
  };
  document.getElementById('bPacs').click();
  const win = document.getElementById('pacsWin');
  const status = () => win.querySelector('.pst').textContent;
  const search = win.querySelector('.ps');
  search.querySelectorAll('select')[1].value = 'any';
  search.querySelectorAll('input')[1].value = ${JSON.stringify(PATIENT_ID)};
  search.requestSubmit();
  await until(() => /stud/.test(status()) && !/Searching/.test(status()), 60000, 'the search');
  const vol = () => { const a = window.Pexa_host && window.Pexa_host.active(); return a && a.vol; };
  const t = performance.now();
  win.querySelector('tr.st button').click();
  await until(() => vol() && vol().nLoaded > 0, 300000, 'the first image');
  const first = performance.now() - t;
  await until(() => vol().done, 300000, 'the whole volume');
  return { first, loaded: performance.now() - t, slices: vol().nLoaded };`;

const inProgram = (script) => runScriptOnce(TESTHOOKS, { script: `await new Promise((r) => setTimeout(r, 1000));` + script, timeoutMs: 600000 });

async function inChromium(browser, server, script) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(server.url + '/');
    await page.waitForTimeout(1000);
    await page.evaluate(() => { OrvelPacs._web.proxy = true; });
    return await page.evaluate(`(async () => { ${script} })()`);
  } finally {
    await context.close();
  }
}

function curl(url) {
  return new Promise((resolve, reject) => {
    const t = performance.now();
    spawn('curl', ['-sf', '-o', '/dev/null', '-H', 'Accept: multipart/related; type="application/dicom"', url])
      .on('close', (code) => (code ? reject(new Error('curl failed: ' + code)) : resolve(performance.now() - t)));
  });
}

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
const s = (ms) => (ms / 1000).toFixed(2) + ' s';

async function main() {
  if (!fs.existsSync(TESTHOOKS)) return console.log('skipped: build the test program first (make host)');
  if (!has('Orthanc') || !fs.existsSync(DICOMWEB_PLUGIN) || !has('curl')) return console.log('skipped: needs Orthanc, its DICOMweb plugin and curl');
  const pacs = await startOrthanc({ dicomWeb: true });
  const study = gen.makeStudy({ seed: 'bench-web', patientID: PATIENT_ID });
  const files = writeTemp(gen.makeCtSeries({ study, slices: SLICES, rows: 512, cols: 512 }));
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    pacs.store(files.paths);
    const base = `http://127.0.0.1:${pacs.httpPort}/dicom-web`;
    const mb = files.paths.reduce((n, p) => n + fs.statSync(p).size, 0) / 1e6;
    const r = { curl: [], pipe: [], scheme: [], chromium: [], openPipe: [], openScheme: [] };
    for (let i = 0; i < RUNS; i++) {
      r.curl.push(await curl(`${base}/studies/${study.studyUID}`));
      for (const [key, scheme] of [['pipe', false], ['scheme', true]]) {
        const got = await inProgram(RETRIEVE(base, study.studyUID, scheme));
        if (got.files !== SLICES) throw new Error(`the program retrieved ${got.files} of ${SLICES} images`);
        r[key].push(got.ms);
      }
      r.chromium.push(await inChromium(browser, server, OPEN(base, false)));
      r.openPipe.push(await inProgram(OPEN(base, false)));
      r.openScheme.push(await inProgram(OPEN(base, true)));
    }
    console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} processors; ` +
      `${SLICES} images, ${mb.toFixed(0)} MB; medians of ${RUNS}`);
    const c = median(r.curl);
    for (const [key, how] of [['pipe', 'through the extension\'s socket'], ['scheme', 'through the application scheme']]) {
      const m = median(r[key]);
      console.log(`WADO study   program ${how.padEnd(34)} ${s(m)} (${(mb / (m / 1000)).toFixed(0)} MB/s), curl ${s(c)}: ${(m / c).toFixed(2)} x curl (goal 2)`);
    }
    const first = (list) => median(list.map((x) => x.first));
    const loaded = (list) => median(list.map((x) => x.loaded));
    const ch = first(r.chromium);
    for (const [key, how] of [['openPipe', 'through the extension\'s socket'], ['openScheme', 'through the application scheme']]) {
      console.log(`Open study   program ${how.padEnd(34)} first image ${s(first(r[key]))}, all ${s(loaded(r[key]))}; ` +
        `Chromium ${s(ch)}, all ${s(loaded(r.chromium))}: ${(first(r[key]) / ch).toFixed(2)} x Chromium (goal 1.5)`);
    }
  } finally {
    await browser.close();
    server.stop();
    await pacs.stop();
    files.remove();
  }
}

// The display wrapper keeps only standard output: a failure is told there.
require('./lib/with-display').withDisplay(() => main().catch((e) => { console.log('failed: ' + e.message); process.exitCode = 1; }), __filename);

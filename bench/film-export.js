'use strict';
// Export and film costs, printed, never asserted:
//   (a) anonymise + zip throughput in MB/s on a CT-like case of BENCH_MB megabytes (default
//       1024: 512 x 512 slices), beside a plain copy of the same bytes and beside Info-ZIP
//       (`zip -6`) packing the same files from disk;
//   (b) one A4 page of 12 boxes rendered at 200 and 300 dpi in headless Chromium, beside a
//       plain fill and copy of a canvas of the same size;
//   (c) peak memory growth of the renderer while a 20-page film at 300 dpi becomes a PDF,
//       as a multiple of one page's pixels (pages are drawn and encoded one at a time).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadPage } = require('../tests/web/lib/page');
const gen = require('../tools/dicomgen');

const MB = Number(process.env.BENCH_MB) || 1024;
const X = loadPage(['js/export.js']).OrvelExport;

function ctCase(megabytes) {
  const study = gen.makeStudy({ seed: 'bench-export' });
  const one = gen.makeCtSeries({ study, rows: 512, cols: 512, slices: 1 })[0].bytes;
  const count = Math.max(1, Math.round(megabytes * 1048576 / one.length));
  const files = [];
  for (let i = 0; i < count; i++) {
    // The same image under its own SOP Instance UID, as a series' slices are.
    const bytes = Buffer.from(one);
    files.push({ name: `CT/${String(i).padStart(5, '0')}.dcm`, bytes });
  }
  return files;
}

async function exportBench() {
  const files = ctCase(MB);
  const total = files.reduce((n, f) => n + f.bytes.length, 0);
  const t0 = process.hrtime.bigint();
  const map = new Map();
  const out = [];
  for (const f of files) out.push({ name: f.name, bytes: await X.anonymize(f.bytes, {}, map) });
  const t1 = process.hrtime.bigint();
  const blob = await X.zip(out);
  const t2 = process.hrtime.bigint();
  const copyStart = process.hrtime.bigint();
  for (const f of files) Buffer.from(f.bytes);
  const copyMs = Number(process.hrtime.bigint() - copyStart) / 1e6;
  const anonMs = Number(t1 - t0) / 1e6;
  const zipMs = Number(t2 - t1) / 1e6;
  const mb = total / 1048576;
  console.log(`(a) ${files.length} files, ${mb.toFixed(0)} MB -> zip ${(blob.size / 1048576).toFixed(0)} MB`);
  console.log(`    anonymise ${(mb / anonMs * 1000).toFixed(0)} MB/s, zip ${(mb / zipMs * 1000).toFixed(0)} MB/s, together ${(mb / (anonMs + zipMs) * 1000).toFixed(0)} MB/s`);
  console.log(`    plain copy ${(mb / copyMs * 1000).toFixed(0)} MB/s (ratio ${((anonMs + zipMs) / copyMs).toFixed(1)}x)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-'));
  try {
    for (const f of out) {
      fs.mkdirSync(path.join(dir, path.dirname(f.name)), { recursive: true });
      fs.writeFileSync(path.join(dir, f.name), f.bytes);
    }
    const z0 = process.hrtime.bigint();
    execFileSync('zip', ['-q', '-6', '-r', path.join(dir, 'ref.zip'), 'CT'], { cwd: dir });
    const zipRefMs = Number(process.hrtime.bigint() - z0) / 1e6;
    console.log(`    Info-ZIP zip -6 of the anonymised files ${(mb / zipRefMs * 1000).toFixed(0)} MB/s (our zip is ${(zipRefMs / zipMs).toFixed(2)}x its speed)`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Resident memory of the Chromium processes below this one, in bytes.
function browserRss() {
  let total = 0;
  const walk = (p) => {
    try {
      const status = fs.readFileSync(`/proc/${p}/status`, 'utf8');
      if (/^Name:\s+chrom/m.test(status)) total += Number((/VmRSS:\s+(\d+)/.exec(status) || [0, 0])[1]) * 1024;
      for (const t of fs.readdirSync(`/proc/${p}/task`)) {
        const kids = fs.readFileSync(`/proc/${p}/task/${t}/children`, 'utf8').trim();
        for (const k of kids ? kids.split(/\s+/) : []) walk(k);
      }
    } catch (err) {
      // a process that ended meanwhile
    }
  };
  walk(process.pid);
  return total;
}

async function filmBench() {
  const { startServer, launchBrowser } = require('../tests/pages/lib/browser');
  const server = await startServer();
  const browser = await launchBrowser();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-film-'));
  try {
    const study = gen.makeStudy({ seed: 'bench-film' });
    gen.writeFiles(dir, gen.makeCtSeries({ study, rows: 256, cols: 256, slices: 60 }));
    const files = fs.readdirSync(dir, { recursive: true }).map((n) => path.join(dir, n)).filter((f) => fs.statSync(f).isFile());
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.url + '/');
    await page.setInputFiles('#fZip', files);
    await page.waitForFunction(() => Pexa_x.vp && Pexa_x.vp.vol && Pexa_x.vp.vol.done, null, { timeout: 120000 });
    const times = await page.evaluate(async () => {
      const x = Pexa_x;
      x.filmAddSeries(x.snap(x.vp), 1, 60, 5);
      const out = {};
      for (const dpi of [200, 300]) {
        const runs = [];
        for (let r = 0; r < 5; r++) {
          const t0 = performance.now();
          for await (const c of x.filmPages(dpi)) { c.getContext('2d').getImageData(0, 0, 1, 1); break; }
          runs.push(performance.now() - t0);
        }
        runs.sort((a, b) => a - b);
        const [w, h] = [Math.round(8.27 * dpi), Math.round(11.69 * dpi)];
        const refRuns = [];
        for (let r = 0; r < 5; r++) {
          const t0 = performance.now();
          const a = document.createElement('canvas'); a.width = w; a.height = h;
          const ca = a.getContext('2d'); ca.fillStyle = '#123'; ca.fillRect(0, 0, w, h);
          const b = document.createElement('canvas'); b.width = w; b.height = h;
          const cb = b.getContext('2d'); cb.drawImage(a, 0, 0); cb.getImageData(0, 0, 1, 1);
          refRuns.push(performance.now() - t0);
        }
        refRuns.sort((p, q) => p - q);
        out[dpi] = [runs[2], refRuns[2]];
      }
      // 20 pages for the memory run.
      while (x.film.pages.length < 20) x.filmAddSeries(x.snap(x.vp), 1, 60, 5);
      x.film.pages.length = 20;
      return out;
    });
    for (const dpi of [200, 300]) {
      const [ms, ref] = times[dpi];
      console.log(`(b) A4 page of 12 boxes at ${dpi} dpi: ${ms.toFixed(0)} ms (plain fill and copy ${ref.toFixed(0)} ms, ratio ${(ms / ref).toFixed(1)}x)`);
    }
    const base = browserRss();
    const pid = base > 0;
    let peak = base;
    const timer = setInterval(() => { peak = Math.max(peak, browserRss()); }, 50);
    const pdfBytes = await page.evaluate(async () => (await Pexa_x.filmPdf(Pexa_x.filmPages(300))).size);
    clearInterval(timer);
    const pageBytes = Math.round(8.27 * 300) * Math.round(11.69 * 300) * 4;
    if (pid) {
      console.log(`(c) 20 pages at 300 dpi to PDF (${(pdfBytes / 1048576).toFixed(1)} MB): peak growth ${((peak - base) / 1048576).toFixed(0)} MB` +
        ` = ${((peak - base) / pageBytes).toFixed(1)} pages of pixels (one page ${(pageBytes / 1048576).toFixed(0)} MB; all 20 held would be ${(20 * pageBytes / 1048576).toFixed(0)} MB)`);
    } else {
      console.log('(c) the browser process is not visible here: memory not measured');
    }
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

(async () => {
  await exportBench();
  await filmBench();
})().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});

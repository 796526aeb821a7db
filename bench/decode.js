'use strict';
// Frame decoding speed per transfer syntax on 512 x 512 CT-like frames: the
// median user CPU time of decodeFrame per frame (CPU time, not wall time, so
// that a busy machine slows both sides alike), beside Debian's C decoders on the same
// files. Their per-frame figure is the user CPU time of (N frames - 1 frame) /
// (N - 1): process start-up and the writing of the output file (system time,
// waiting for the disk) are left out; the best of ROUNDS runs. A
// deflated file is inflated once when it is read, so its frames cost what
// uncompressed ones do. JPEG 2000 is also decoded where the program decodes it, in
// WebKitGTK: the program opens the same frames as a user would, and its page decodes them
// again, on the page's thread and in its decode workers (three frames at once), with the
// web process's user CPU time (all its threads') read around each run. Needs dcmtk,
// libgdcm-tools, python3-pydicom, libopenjp2-tools, the built codecs (node
// tools/build-web.mjs) and, for the WebKitGTK rows, the built program (make host).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadPage, WEB } = require('../tests/web/lib/page');
const { startBus, userEnv, launch, tempDir, TESTHOOKS } = require('../tests/app/lib/host');
const { makeCt, userCpuMs } = require('./lib/decode-fixture');

const FRAMES = 32;
const ROUNDS = 3;

function sh(cmd, args) {
  execFileSync(cmd, args, { stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 });
}

const timeMs = (cmd, args) => userCpuMs(cmd, args, ROUNDS);

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

// The codestreams the volume loader decodes, kept as it decodes them: set at the start of
// the page, before the core script defines decodeFrame.
const KEEP_FRAMES = `(() => {
  if (window.top !== window) return;
  const keep = (window.benchFrames = []);
  const core = (globalThis.PexaCore ??= {});
  let decode;
  Object.defineProperty(core, 'decodeFrame', { configurable: true, enumerable: true,
    set(f) { decode = f; },
    get() {
      return decode && function (source, frame, into) {
        if (source.pixel && source.pixel.frags) keep.push(core.frameBytes(source.ds.buf, source.pixel, source.T.frames || 1, frame).slice());
        return decode(source, frame, into);
      };
    } });
})();`;

// Once the volume is loaded: each run decodes every kept frame ROUNDS times, as the loader
// does (into a lent array), between two posts the host reports, where the benchmark reads
// the web process's CPU time.
const DECODE_AGAIN = `
  const vol = () => { const a = window.Pexa_host && window.Pexa_host.active(); return a && a.vol; };
  for (const t0 = Date.now(); !(vol() && vol().done); await new Promise((r) => setTimeout(r, 5))) {
    if (Date.now() - t0 > 120000) throw new Error('the volume did not load');
  }
  const core = window.PexaCore;
  const frames = window.benchFrames;
  const say = (what) => fetch('/__bench-' + what, { method: 'POST', body: what }).catch(() => {})
    .then(() => new Promise((r) => setTimeout(r, 300)));
  const lender = () => { let lent = null; return (n) => (lent && lent.length >= n ? lent : (lent = new Uint8Array(n + (n & 1)))); };
  async function run(label, tasks) {
    // Every worker started and its decoder warm first: start-up is not per frame.
    for (let r = 0; r < 2; r++) await Promise.all(Array.from({ length: tasks }, (_, j) => core.codecDecode('openjpeg', 'J2KDecoder', frames[j], lender())));
    await say(label + '-start');
    const t = performance.now();
    await Promise.all(Array.from({ length: tasks }, async (_, j) => {
      const lend = lender();
      for (let r = 0; r < ${ROUNDS}; r++) for (let i = j; i < frames.length; i += tasks) await core.codecDecode('openjpeg', 'J2KDecoder', frames[i], lend);
    }));
    const wall = performance.now() - t;
    await say(label + '-end');
    return wall;
  }
  const workers = await run('workers', 3);
  core.releaseCodecs();
  const Worker = window.Worker;
  window.Worker = undefined;
  const page = await run('page', 1);
  window.Worker = Worker;
  return { frames: frames.length * ${ROUNDS}, workers, page, workersUsed: core.decodeWorkers().started };`;

function webProcessCpuMs(rootPid) {
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (name.startsWith('WebKitWebProces') && isBelow(Number(pid), rootPid)) return Number(f[11]) * 1000 / CLOCK_TICKS;
    } catch (e) {
      // ended meanwhile
    }
  }
  throw new Error('no web process');
}
const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
function isBelow(pid, root) {
  for (let p = pid; p > 1;) {
    if (p === root) return true;
    p = Number(/^PPid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]);
  }
  return false;
}

// JPEG 2000 decoding in the program's web view: CPU ms per frame on the page's thread and
// in the decode workers (user CPU), and the workers' wall ms per frame.
async function jpeg2000InWebView(file) {
  const bus = await startBus();
  const home = tempDir('bench-decode-');
  const host = launch(TESTHOOKS, { args: [file], cwd: home,
    env: userEnv(home, bus.address, { ORVEL_TEST_EARLY_SCRIPT: KEEP_FRAMES, ORVEL_TEST_SCRIPT: DECODE_AGAIN }) });
  const cpu = {};
  for (const label of ['workers-start', 'workers-end', 'page-start', 'page-end']) {
    host.waitFor('request-arrived', (r) => r.target === '/__bench-' + label, 300000)
      .then(() => { cpu[label] = webProcessCpuMs(host.child.pid); }, () => {});
  }
  try {
    const outcome = await Promise.race([
      host.waitFor('script-result', () => true, 300000).then((value) => ({ value })),
      host.waitFor('script-error', () => true, 300000).then((error) => ({ error })),
    ]);
    if (outcome.error) throw new Error(`page script failed: ${outcome.error}`);
    const v = outcome.value;
    return {
      page: (cpu['page-end'] - cpu['page-start']) / v.frames,
      workers: (cpu['workers-end'] - cpu['workers-start']) / v.frames,
      workersWall: v.workers / v.frames,
      workersUsed: v.workersUsed,
    };
  } finally {
    await host.stop();
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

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
  for (const [n, name] of [[FRAMES, 'ct.dcm'], [1, 'ct1.dcm']]) makeCt(f(name), n);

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
    if (fs.existsSync(TESTHOOKS)) {
      const w = await jpeg2000InWebView(file);
      console.log('  in WebKitGTK, page'.padEnd(24) + w.page.toFixed(2).padStart(14) + ref.toFixed(2).padStart(14) + (w.page / ref).toFixed(2).padStart(8));
      console.log('  in WebKitGTK, workers'.padEnd(24) + w.workers.toFixed(2).padStart(14) + ref.toFixed(2).padStart(14) + (w.workers / ref).toFixed(2).padStart(8) +
        `   (3 at once: ${w.workersWall.toFixed(2)} ms a frame by the clock; ${w.workersUsed} workers)`);
    } else {
      console.log(`  in WebKitGTK: left out, ${TESTHOOKS} is not built`);
    }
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

require('./lib/with-display').withDisplay(main, __filename);

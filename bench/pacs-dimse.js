'use strict';
// C-GET and C-MOVE of a 300-image 512x512 CT study from Orthanc on loopback:
// dcmtk's getscu and movescu, our DICOM client in Node over plain TCP, and the
// same client in the real program over its OrvelMacSock sockets (under Xvfb
// when there is no display). Throughput in MB/s of image data and as a ratio
// to getscu measured in the same run. Needs orthanc, dcmtk, xvfb and the built
// test program (make host).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const gen = require('../tools/dicomgen');
const { loadPage } = require('../tests/web/lib/page');
const { tcpTransport, freePort } = require('../tests/web/pacs/tcp-transport');
const { has, run, startOrthanc, writeTemp } = require('../tests/web/pacs/peers');
const { TESTHOOKS, runScriptOnce } = require('../tests/app/lib/host');

const SLICES = 300;
const AE = 'ORVELBENCH';

async function timed(fn) {
  const start = process.hrtime.bigint();
  const value = await fn();
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, value };
}

// The page script's result in a program of its own.
const inProgram = (script) => runScriptOnce(TESTHOOKS, { script, timeoutMs: 600000 });

async function main() {
  if (!has('Orthanc') || !has('getscu')) return console.log('skipped: needs orthanc and dcmtk');
  if (!process.env.DISPLAY && !process.env.ORVEL_BENCH_UNDER_XVFB && has('xvfb-run')) {
    const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, __filename],
      { stdio: 'inherit', env: { ...process.env, ORVEL_BENCH_UNDER_XVFB: '1' } });
    process.exit(r.status);
  }
  const receiverPort = await freePort();
  const pacs = await startOrthanc({ modalities: { [AE]: receiverPort } });
  const study = gen.makeStudy({ seed: 'bench-pacs' });
  const files = writeTemp(gen.makeCtSeries({ study, slices: SLICES, rows: 512, cols: 512 }));
  const mb = files.paths.reduce((n, p) => n + fs.statSync(p).size, 0) / 1e6;
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-bench-out-'));
  try {
    pacs.store(files.paths);
    const server = { host: '127.0.0.1', port: pacs.port, aet: pacs.aet, myAet: AE, myPort: receiverPort };
    const key = ['-k', 'QueryRetrieveLevel=STUDY', '-k', `StudyInstanceUID=${study.studyUID}`];
    const peer = ['-aet', AE, '-aec', pacs.aet, '127.0.0.1', String(pacs.port)];
    const results = [];
    // dcmtk leaves Nagle's algorithm on unless TCP_NODELAY=1 is set; the references run with it off, as our sockets do.
    const nodelay = { env: { ...process.env, TCP_NODELAY: '1' } };
    const fresh = () => {
      fs.rmSync(outDir, { recursive: true, force: true });
      fs.mkdirSync(outDir);
    };
    fresh();
    results.push(['getscu', await timed(() => run('getscu', [...key, '-od', outDir, ...peer], nodelay))]);
    fresh();
    // getscu offers 16 KiB PDUs unless told otherwise (at most 128 KiB); we offer 256 KiB.
    results.push(['getscu -pdu 128K', await timed(() => run('getscu', ['-pdu', '131072', ...key, '-od', outDir, ...peer], nodelay))]);
    fresh();
    results.push(['movescu', await timed(() => run('movescu', ['-aem', AE, '--port', String(receiverPort), ...key, '-od', outDir, ...peer], nodelay))]);
    const { dimse } = loadPage(['js/pacs-dimse.js']).OrvelPacs;
    const q = { studyUID: study.studyUID, seriesUID: '' };
    results.push(['C-GET, Node', await timed(() => dimse.get(tcpTransport(), server, q))]);
    results.push(['C-MOVE, Node', await timed(() => dimse.move(tcpTransport(), server, q))]);
    if (fs.existsSync(TESTHOOKS)) {
      for (const [name, call] of [['C-GET, program', 'get'], ['C-MOVE, program', 'move']]) {
        const script = `const t = performance.now();
          const files = await OrvelPacs.dimse.${call}(OrvelMacSock, ${JSON.stringify(server)}, ${JSON.stringify(q)});
          return { ms: performance.now() - t, n: files.length };`;
        const r = await inProgram(script);
        results.push([name, { ms: r.ms, value: { length: r.n } }]);
      }
    }
    const ref = results[0][1].ms;
    const moveRef = results.find((r) => r[0] === 'movescu')[1].ms;
    console.log(`${SLICES} images, ${mb.toFixed(1)} MB; load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} processors`);
    for (const [name, r] of results) {
      const n = Array.isArray(r.value) || (r.value && r.value.length !== undefined) ? ` (${r.value.length} files)` : '';
      const move = /MOVE|movescu/.test(name);
      console.log(`${name.padEnd(18)} ${(r.ms / 1000).toFixed(2).padStart(6)} s  ${(mb / (r.ms / 1000)).toFixed(1).padStart(7)} MB/s  ` +
        `time ${(r.ms / (move ? moveRef : ref)).toFixed(2)} x ${move ? 'movescu' : 'getscu'}${n}`);
    }
  } finally {
    await pacs.stop();
    files.remove();
    fs.rmSync(outDir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

'use strict';
// Real PACS peers on loopback for the tests: dcmtk's dcmqrscp (an archive
// with C-FIND, C-GET and C-MOVE) filled through storescu, and the dcmtk
// command-line clients as references. Every server is started here on a free
// port and stopped by its process id.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const net = require('node:net');
const { freePort } = require('./tcp-transport');

const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;

function waitForPort(port, ms = 10000) {
  const until = Date.now() + ms;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const s = net.connect({ host: '127.0.0.1', port }, () => {
        s.destroy();
        resolve();
      });
      s.on('error', () => {
        s.destroy();
        if (Date.now() > until) reject(new Error(`nothing listens on ${port}`));
        else setTimeout(attempt, 50);
      });
    };
    attempt();
  });
}

function run(tool, args, opts = {}) {
  const r = spawnSync(tool, args, { encoding: 'utf8', timeout: 120000, ...opts });
  if (r.status !== 0 && !opts.allowFail) throw new Error(`${tool} ${args.join(' ')} failed (${r.status}): ${r.stderr}${r.stdout}`);
  return r;
}

// As run, without blocking this process (whose own receiver may be the peer).
function runAsync(tool, args) {
  return new Promise((resolve) => {
    const child = spawn(tool, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('close', (status) => resolve({ status, stdout, stderr }));
  });
}

// dcmqrscp with one read-write archive AE; `destinations` maps AE titles the
// archive may move to onto ports on 127.0.0.1.
async function startDcmqrscp({ aet = 'ARCHIVE', destinations = {}, maxPdu = 16384 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-dcmqrscp-'));
  const port = await freePort();
  const db = path.join(dir, 'db');
  fs.mkdirSync(db);
  const hosts = Object.entries(destinations).map(([ae, p], i) => `peer${i} = (${ae}, 127.0.0.1, ${p})`);
  const config = [
    `NetworkTCPPort = ${port}`, `MaxPDUSize = ${maxPdu}`, 'MaxAssociations = 16',
    'HostTable BEGIN', ...hosts, 'HostTable END',
    'VendorTable BEGIN', 'VendorTable END',
    'AETable BEGIN', `${aet} ${db} RW (2000, 4096mb) ANY`, 'AETable END', '',
  ].join('\n');
  const cfg = path.join(dir, 'dcmqrscp.cfg');
  fs.writeFileSync(cfg, config);
  const child = spawn('dcmqrscp', ['-c', cfg, '--disable-host-lookup', String(port)], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  await waitForPort(port);
  return {
    host: '127.0.0.1', port, aet, dir, child, log: () => log,
    store(files, extra = []) {
      run('storescu', ['-aec', aet, ...extra, '127.0.0.1', String(port), ...files]);
    },
    stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Orthanc with its DICOM port; `modalities` maps AE titles it may serve and
// move to onto ports on 127.0.0.1. `dicomWeb` loads Debian's DICOMweb plugin
// (root /dicom-web/ on the HTTP port); `users` (name -> password) turns on
// its HTTP login.
const DICOMWEB_PLUGIN = '/usr/share/orthanc/plugins/libOrthancDicomWeb.so';
async function startOrthanc({ aet = 'ORTHANC', modalities = {}, dicomWeb = false, users = null } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-orthanc-'));
  const port = await freePort();
  const httpPort = await freePort();
  const config = {
    Name: 'ORVEL-TEST', StorageDirectory: path.join(dir, 'db'), IndexDirectory: path.join(dir, 'db'),
    Plugins: dicomWeb ? [DICOMWEB_PLUGIN] : [], DicomWeb: { Enable: dicomWeb, Root: '/dicom-web/' },
    HttpPort: httpPort, RemoteAccessAllowed: false, AuthenticationEnabled: !!users, HttpServerEnabled: true,
    ...(users ? { RegisteredUsers: users } : {}),
    DicomAet: aet, DicomPort: port, DicomCheckCalledAet: true, DicomAlwaysAllowEcho: true, DicomAlwaysAllowStore: true,
    DicomModalities: Object.fromEntries(Object.entries(modalities).map(([ae, p], i) => [`m${i}`, [ae, '127.0.0.1', p]])),
    StorageCompression: false, SaveJobs: false,
  };
  const cfg = path.join(dir, 'orthanc.json');
  fs.writeFileSync(cfg, JSON.stringify(config));
  const child = spawn('Orthanc', [cfg], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  await waitForPort(port, 20000);
  await waitForPort(httpPort, 20000);
  return {
    host: '127.0.0.1', port, httpPort, aet, dir, child, log: () => log,
    store(files, extra = []) {
      run('storescu', ['-aec', aet, ...extra, '127.0.0.1', String(port), ...files]);
    },
    stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      return new Promise((resolve) => {
        const done = () => {
          fs.rmSync(dir, { recursive: true, force: true });
          resolve();
        };
        if (child.exitCode !== null) done();
        else child.once('exit', done);
      });
    },
  };
}

// Writes files to a fresh folder and returns their paths.
function writeTemp(files, prefix = 'orvel-pacs-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  return {
    dir,
    paths: files.map((f, i) => {
      const p = path.join(dir, `f${String(i).padStart(4, '0')}.dcm`);
      fs.writeFileSync(p, f.bytes);
      return p;
    }),
    remove() { fs.rmSync(dir, { recursive: true, force: true }); },
  };
}

// The SOP Instance UIDs of the Part 10 files in a folder (through dcmdump).
function sopInstancesIn(dir) {
  const out = [];
  for (const name of fs.readdirSync(dir)) {
    const r = run('dcmdump', ['+P', '0008,0018', '-q', path.join(dir, name)], { allowFail: true });
    const m = /\[([0-9.]+)\]/.exec(r.stdout);
    if (m) out.push(m[1]);
  }
  return out.sort();
}

module.exports = { DICOMWEB_PLUGIN, has, run, runAsync, startDcmqrscp, startOrthanc, writeTemp, sopInstancesIn, waitForPort };

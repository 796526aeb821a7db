'use strict';
// Keeps the fuzzing harness working: every target runs a few seconds from its
// seeds, grows a corpus from new coverage and finds nothing.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const gen = require('../../tools/dicomgen');

const RUNNER = path.resolve(__dirname, '../fuzz/run.js');
const SECONDS = 2;

test('each fuzzing target runs, grows its corpus from coverage and finds nothing', async () => {
  const findings = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-fuzz-'));
  try {
    const out = await new Promise((resolve, reject) => {
      execFile(process.execPath, [RUNNER, '--seconds', String(SECONDS), '--findings', findings], { timeout: 120000 },
        (err, stdout, stderr) => (err ? reject(new Error(stdout + stderr)) : resolve(stdout)));
    });
    const runs = out.trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(runs.map((r) => r.target), ['zip', 'dicom', 'series', 'sanitize', 'xml', 'word']);
    for (const r of runs) {
      assert.equal(r.finding, null, r.target);
      assert.ok(r.runs > 10 && r.corpus > 1 && r.blocks > 50, JSON.stringify(r));
    }
  } finally {
    fs.rmSync(findings, { recursive: true, force: true });
  }
});

// Small files declaring huge frame counts once grew the page past all its memory
// before anything said no: under a small heap each is read, grouped and planned
// (refused or cut to the frames it holds) in well under the harness's time per input.
test('files declaring huge frame counts pass the file and series targets within a small heap', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-frames-'));
  try {
    const fixtures = {
      'huge-2e9.dcm': gen.frameCountBomb({ rows: 65535, cols: 65535, frames: 2e9, declaredLength: 0xfffffff0 }),
      'ct-2e9.dcm': gen.frameCountBomb({ rows: 512, cols: 512, frames: 2e9, declaredLength: 0xfffffff0 }),
      'ct-2e7.dcm': gen.frameCountBomb({ rows: 512, cols: 512, frames: 2e7 }),
      'seven-of-2e6.dcm': gen.frameCountBomb({ rows: 8, cols: 8, frames: 2e6, present: 7 }),
    };
    const replay = path.join(dir, 'replay');
    fs.mkdirSync(replay);
    for (const [name, bytes] of Object.entries(fixtures)) fs.writeFileSync(path.join(replay, name), bytes);
    const out = await new Promise((resolve, reject) => {
      execFile(process.execPath, ['--max-old-space-size=192', RUNNER, '--replay', replay, '--findings', path.join(dir, 'found'), 'dicom', 'series'],
        { timeout: 120000 }, (err, stdout, stderr) => (err ? reject(new Error(stdout + stderr)) : resolve(stdout)));
    });
    const runs = out.trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(runs.map((r) => [r.target, r.runs, r.finding]), [['dicom', 4, null], ['series', 4, null]]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

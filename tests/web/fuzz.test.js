'use strict';
// Keeps the fuzzing harness working: every target runs a few seconds from its
// seeds, grows a corpus from new coverage and finds nothing.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');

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
    assert.deepEqual(runs.map((r) => r.target), ['zip', 'dicom', 'sanitize', 'xml', 'word']);
    for (const r of runs) {
      assert.equal(r.finding, null, r.target);
      assert.ok(r.runs > 10 && r.corpus > 1 && r.blocks > 50, JSON.stringify(r));
    }
  } finally {
    fs.rmSync(findings, { recursive: true, force: true });
  }
});

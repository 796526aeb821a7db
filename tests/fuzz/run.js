'use strict';
// node tests/fuzz/run.js [--seconds N] [--findings DIR] [--replay DIR] [target ...]
// Fuzzes each target (all by default) for N seconds; a finding is saved under
// DIR (fuzz-findings/ by default) and makes the run fail. With --replay, each
// target runs once on every file of that folder (a finding, say) instead.
const fs = require('node:fs');
const path = require('node:path');
const { fuzz } = require('./engine');
const { TARGETS } = require('./targets');

async function main() {
  const args = process.argv.slice(2);
  let seconds = 60;
  let findings = path.resolve(__dirname, '../../fuzz-findings');
  let replay = null;
  const names = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--seconds') seconds = Number(args[++i]);
    else if (args[i] === '--findings') findings = path.resolve(args[++i]);
    else if (args[i] === '--replay') replay = path.resolve(args[++i]);
    else names.push(args[i]);
  }
  const chosen = names.length ? TARGETS.filter((t) => names.includes(t.name)) : TARGETS;
  if (names.length && chosen.length !== names.length) throw new Error('unknown target among ' + names.join(', '));
  let failed = false;
  for (const target of chosen) {
    const r = replay
      ? await fuzz({ ...target, seeds: () => fs.readdirSync(replay).sort().map((f) => fs.readFileSync(path.join(replay, f))) }, { seconds: 0, findings })
      : await fuzz(target, { seconds, findings });
    console.log(JSON.stringify({ target: target.name, runs: r.runs, corpus: r.corpus, blocks: r.blocks, finding: r.finding }));
    if (r.finding) failed = true;
  }
  process.exitCode = failed ? 1 : 0;
}

main().catch((err) => { console.error(err); process.exitCode = 2; });

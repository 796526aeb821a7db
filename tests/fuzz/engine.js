'use strict';
// A small coverage-guided fuzzer over V8's own block coverage: each input runs
// once with precise coverage on, and an input that reaches a block of the
// web application no earlier input reached joins the corpus, from which new
// inputs are mutated. A run ends at its time limit or at the first finding:
// an error of a kind the code never throws on purpose (TypeError,
// RangeError, ReferenceError, a stack overflow) or an input over the time
// limit per input; the input is then saved so that it can become a fixture.
const inspector = require('node:inspector');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const MAX_INPUT = 1 << 16;
const SLOW_INPUT_MS = 2000;
const FAULTS = [TypeError, RangeError, ReferenceError, SyntaxError];

function post(session, method, params = {}) {
  return new Promise((resolve, reject) => session.post(method, params, (err, res) => (err ? reject(err) : resolve(res))));
}

// Deterministic enough for a run, different from run to run unless seeded.
function makeRandom(seed) {
  let s = seed >>> 0 || 1;
  return (n) => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return n ? s % n : s;
  };
}

const INTERESTING = [0, 1, 0x7f, 0x80, 0xff, 0xfe, 0x10, 0x20, 0x40];
const INTERESTING32 = [0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe, 0x10000, 0xffff];

function mutate(input, corpus, rnd) {
  let b = Buffer.from(input);
  const rounds = 1 + rnd(4);
  for (let r = 0; r < rounds; r++) {
    const at = b.length ? rnd(b.length) : 0;
    switch (rnd(8)) {
      case 0: if (b.length) b[at] ^= 1 << rnd(8); break;
      case 1: if (b.length) b[at] = INTERESTING[rnd(INTERESTING.length)]; break;
      case 2: if (b.length >= 4) b.writeUInt32LE(INTERESTING32[rnd(INTERESTING32.length)], Math.min(at, b.length - 4)); break;
      case 3: b = Buffer.concat([b.subarray(0, at), b.subarray(Math.min(b.length, at + 1 + rnd(16)))]); break;
      case 4: b = Buffer.concat([b.subarray(0, at), crypto.randomBytes(1 + rnd(8)), b.subarray(at)]); break;
      case 5: { // repeat a chunk
        const len = 1 + rnd(Math.min(64, b.length || 1));
        b = Buffer.concat([b.subarray(0, at), b.subarray(at, at + len), b.subarray(at)]);
        break;
      }
      case 6: { // splice with another corpus entry
        const other = corpus[rnd(corpus.length)];
        const from = other.length ? rnd(other.length) : 0;
        b = Buffer.concat([b.subarray(0, at), other.subarray(from, from + 1 + rnd(256))]);
        break;
      }
      default: if (b.length >= 2) b.writeUInt16LE(rnd(0x10000), Math.min(at, b.length - 2));
    }
  }
  return b.length > MAX_INPUT ? b.subarray(0, MAX_INPUT) : b;
}

// Keys of the blocks of the application's scripts that ran (count > 0).
function coveredBlocks(result, seen, fresh) {
  let added = 0;
  for (const script of result.result) {
    if (!script.url.includes(`${path.sep}web${path.sep}js${path.sep}`)) continue;
    for (const fn of script.functions) {
      for (const range of fn.ranges) {
        if (range.count === 0) continue;
        const key = script.url + ':' + range.startOffset + '-' + range.endOffset;
        if (!seen.has(key)) { seen.add(key); fresh.add(key); added++; }
      }
    }
  }
  return added;
}

function isFault(err) {
  return FAULTS.some((kind) => err instanceof kind) || /Maximum call stack/.test(String(err && err.message));
}

// Runs `target` ({name, seeds(), run(buffer)}) for `seconds`; resolves to
// {runs, corpus, blocks, finding} where finding is {file, error} or null.
async function fuzz(target, { seconds, findings, seed = Date.now() }) {
  const rnd = makeRandom(seed);
  const session = new inspector.Session();
  session.connect();
  await post(session, 'Profiler.enable');
  await post(session, 'Profiler.startPreciseCoverage', { callCount: true, detailed: true });
  const seen = new Set();
  const corpus = [];
  const end = Date.now() + seconds * 1000;
  let runs = 0;
  let finding = null;

  async function once(input) {
    const started = Date.now();
    let error = null;
    try {
      await target.run(input);
    } catch (err) {
      error = err;
    }
    runs++;
    const took = Date.now() - started;
    const fresh = new Set();
    const added = coveredBlocks(await post(session, 'Profiler.takePreciseCoverage'), seen, fresh);
    if ((error && isFault(error)) || took > SLOW_INPUT_MS) {
      const hash = crypto.createHash('sha1').update(input).digest('hex').slice(0, 12);
      fs.mkdirSync(findings, { recursive: true });
      const file = path.join(findings, `${target.name}-${hash}.bin`);
      fs.writeFileSync(file, input);
      finding = { file, error: error ? String(error.stack || error) : `took ${took} ms` };
      return;
    }
    if (added) corpus.push(input);
  }

  for (const input of await target.seeds()) {
    await once(Buffer.from(input));
    if (finding) break;
  }
  if (!corpus.length) corpus.push(Buffer.alloc(0));
  while (!finding && Date.now() < end) {
    await once(mutate(corpus[rnd(corpus.length)], corpus, rnd));
  }
  await post(session, 'Profiler.stopPreciseCoverage');
  session.disconnect();
  return { runs, corpus: corpus.length, blocks: seen.size, finding };
}

module.exports = { fuzz, mutate, makeRandom };

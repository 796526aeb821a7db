'use strict';
// Runs a hostile input in a child Node process with a small heap and reports
// the peak memory it took: typed arrays live outside the V8 heap, so the
// child's peak resident size is what shows a bomb inflating, and the heap
// limit what shows a runaway of objects.
const { execFileSync } = require('node:child_process');
const path = require('node:path');

const HEAP_MB = 128;
const TIMEOUT_MS = 60000;
const TESTS_WEB = path.resolve(__dirname, '..');

// Runs `source`, the body of an async function of (arg, TESTS_WEB) (the
// tests/web folder, for its helpers), and returns {value, error, peakMb}:
// what it returned or the message it threw, and the child's peak resident
// size in MiB.
function runBounded(source, arg = null, { heapMb = HEAP_MB, timeoutMs = TIMEOUT_MS } = {}) {
  const program = `
    (async () => {
      let value = null;
      let error = null;
      try {
        value = await (async (arg, TESTS_WEB) => { ${source} })(JSON.parse(process.argv[1]), ${JSON.stringify(TESTS_WEB)});
      } catch (err) {
        error = String((err && err.message) || err);
      }
      process.stdout.write(JSON.stringify({ value, error, peakMb: Math.round(process.resourceUsage().maxRSS / 1024) }));
    })();`;
  const out = execFileSync(process.execPath, [`--max-old-space-size=${heapMb}`, '-e', program, JSON.stringify(arg)],
    { timeout: timeoutMs, maxBuffer: 1 << 20 });
  return JSON.parse(out.toString());
}

// What loading the file-layer stages alone takes, for the bounds to be read against.
function baselineMb() {
  return runBounded(`require(TESTS_WEB + '/core/helpers').loadCore(); return null;`).peakMb;
}

module.exports = { runBounded, baselineMb };

'use strict';
// The launcher the program's tests and benchmarks drive it with: a wait for an event the
// program never wrote ends when the program does, with what it wrote, instead of leaving
// nothing to wait for (a benchmark's process then ended quietly, as if it had succeeded).
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch } = require('./host');

test('a wait for an event ends with the program: what it wrote comes, what it did not fails at once', async () => {
  const cases = [
    { script: 'echo \'test-hook loaded {"label":"main"}\' >&2; echo "could not start" >&2; exit 3', ended: /ended \(code 3\) without a script-result event;[\s\S]*could not start/ },
    { script: 'echo \'test-hook loaded {"label":"main"}\' >&2; kill -KILL $$', ended: /ended \(SIGKILL\) without a script-result event/ },
  ];
  for (const { script, ended } of cases) {
    const host = launch('/bin/sh', { args: ['-c', script], env: process.env });
    const started = Date.now();
    const [loaded, result] = await Promise.allSettled([host.waitFor('loaded'), host.waitFor('script-result', () => true, 60000)]);
    assert.deepEqual(loaded, { status: 'fulfilled', value: { label: 'main' } });
    assert.equal(result.status, 'rejected');
    assert.match(result.reason.message, ended);
    assert.ok(Date.now() - started < 10000, 'not held until the wait\'s own time is up');
    // An event written before the end is still found by a wait that starts later.
    assert.deepEqual(await host.waitFor('loaded'), { label: 'main' });
  }
});

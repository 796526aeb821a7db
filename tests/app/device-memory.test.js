'use strict';
// The web view has no device-memory hint of its own: the program gives its pages one from
// the machine's memory, as a browser reports it, and the memory budgets follow it.
const test = require('node:test');
const assert = require('node:assert/strict');
const os = require('node:os');
const { TESTHOOKS, perTestDesktop, runScript } = require('./lib/host');

let bus;
let home;
perTestDesktop((d) => ({ bus, home } = d));

// A browser's rounding: the nearest power of two of the memory in MB (a tie goes down), in GB, from 0.25 to 8.
function browserHint(bytes) {
  const mb = Math.floor(bytes / 1048576);
  let lower = 1;
  while (lower * 2 <= mb) lower *= 2;
  const gb = (mb - lower <= lower * 2 - mb ? lower : lower * 2) / 1024;
  return Math.min(8, Math.max(0.25, gb));
}

test('the viewer page has the device-memory hint of this machine, and its budgets follow it', { timeout: 90000 }, async () => {
  const script = `return { hint: navigator.deviceMemory, volumes: PexaCore.memoryBudget(), retrieve: OrvelPacs._dimse.retrieveBudget(),
    frame: await new Promise((resolve) => {
      const f = document.createElement('iframe');
      f.src = '/reports/';
      f.onload = () => resolve(f.contentWindow.navigator.deviceMemory);
      f.hidden = true;
      document.body.append(f);
    }) };`;
  const { host, value } = await runScript(TESTHOOKS, { home, bus, script });
  try {
    const hint = browserHint(os.totalmem());
    const budget = hint >= 8 ? 1600000000 : hint >= 4 ? 700000000 : 300000000;
    assert.deepEqual(value, { hint, volumes: budget, retrieve: budget, frame: hint });
  } finally {
    await host.stop();
  }
});

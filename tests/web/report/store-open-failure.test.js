'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

// A storage engine whose open always fails, counting the attempts.
const opened = [];
const failingIndexedDB = {
  open(name, version) {
    opened.push([name, version]);
    const request = {};
    setTimeout(() => {
      request.error = Object.assign(new Error('quota exceeded'), { name: 'QuotaExceededError' });
      request.onerror && request.onerror({ target: request });
    }, 1);
    return request;
  },
};

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js'], { indexedDB: failingIndexedDB });

test('a database that cannot be opened rejects every call with the opening error and is not retried', async () => {
  const calls = [
    Orvel.db.get('reports', 'r1'), Orvel.db.all('templates'), Orvel.db.put('kv', { k: 'a', v: 1 }),
    Orvel.kv.get('refs', []), Orvel.settings.load(), Orvel.reports.list(), Orvel.reports.save({ id: 'r1', html: '' }),
  ];
  for (const call of calls) await assert.rejects(call, /quota exceeded/);
  await assert.rejects(Orvel.db.clear('kv'), /quota exceeded/);
  assert.deepEqual(opened, [['orvel-reports', 1]]);
});

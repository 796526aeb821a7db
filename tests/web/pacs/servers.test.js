'use strict';
// Server records of the PACS window: secrets kept out of storage, older lists
// read and cleaned, validation sentences, and the search inputs.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const store = new Map();
const localStorage = {
  getItem: (k) => (store.has(k) ? store.get(k) : null),
  setItem: (k, v) => store.set(k, String(v)),
};
const g = loadPage(['js/pacs-ui/servers.js'], { localStorage });
const S = g.OrvelPacs.servers;

test('passwords and tokens live only in the session logins; an older list is read and cleaned', () => {
  store.set('orvel_pacs_servers', JSON.stringify([{ id: 's1', name: 'Old', kind: 'web', url: 'https://p/dicom-web', user: 'u', pass: 'pw', token: '' }]));
  const [old] = S.load();
  assert.equal(old.pass, 'pw');
  assert.doesNotMatch(store.get('orvel_pacs_servers'), /pw/);
  S.store([{ ...old, token: 'tok' }, { id: 's2', kind: 'web', url: 'https://q', pass: 'x2' }]);
  assert.doesNotMatch(store.get('orvel_pacs_servers'), /tok|x2|"pass"|"token"/);
  assert.deepEqual(S.load().map((r) => [r.id, r.pass, r.token]), [['s1', 'pw', 'tok'], ['s2', 'x2', '']]);
  for (const k of Object.keys(g.OrvelPacs.logins)) delete g.OrvelPacs.logins[k]; // a restart
  assert.deepEqual(S.load().map((r) => [r.id, r.pass, r.token]), [['s1', '', ''], ['s2', '', '']]);
  store.set('orvel_pacs_servers', '{not json');
  assert.deepEqual(S.load(), []);
});

test('validation sentences and normalised records', () => {
  const dicom = { kind: 'get', host: 'pacs', port: '104', aet: 'A'.repeat(17) };
  assert.equal(S.check({ kind: 'web', url: 'pacs:8042' }), 'Enter the DICOMweb address, e.g. http://192.168.1.20:8042/dicom-web');
  assert.equal(S.check(dicom), 'DICOM connections need the Orvel DICOM Viewer app. In a browser use a DICOMweb address.');
  g.OrvelMacSock = { available: true };
  try {
    assert.equal(S.check(dicom), 'AE titles have at most 16 characters.');
    assert.equal(S.check({ ...dicom, port: '0', aet: 'X' }), 'Enter the PACS address, port and AE title.');
    assert.equal(S.check({ ...dicom, aet: 'X' }), '');
  } finally {
    delete g.OrvelMacSock;
  }
  const r = S.normalised({ kind: 'move', host: ' 10.0.0.5 ', aet: 'pacs', myAet: '' });
  assert.deepEqual([r.host, r.aet, r.myAet, r.name], ['10.0.0.5', 'PACS', 'ORVELVIEWER', 'PACS @ 10.0.0.5']);
  assert.equal(S.normalised({ kind: 'web', url: 'https://pacs.example:8443/dicom-web' }).name, 'pacs.example:8443');
});

test('search inputs: name patterns and study date ranges', () => {
  assert.equal(S.namePattern('Doe, John'), '*Doe*John*');
  assert.equal(S.namePattern('Do?'), 'Do?');
  assert.equal(S.namePattern('  '), '');
  const today = new Date(2024, 2, 1);
  assert.equal(S.dateRange('yesterday', '', '', today), '20240229');
  assert.equal(S.dateRange('7', '', '', today), '20240223-20240301');
  assert.equal(S.dateRange('range', '2024-01-05', '', today), '20240105-');
  assert.equal(S.dateRange('range', '', '', today), '');
  assert.equal(S.dateRange('any', '', '', today), '');
});

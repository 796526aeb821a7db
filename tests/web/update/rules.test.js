'use strict';
// The update offer's rules: which published release is offered to which
// build, the release notes listed, and how long "Later" keeps quiet.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { Orvel } = loadPage(['js/update.js']);
const R = Orvel.updateRules;
const MINE = '1.5 — December 2026';
const manifest = (m) => Object.assign({ build: 1000028, release: '1.6 — March 2027', version: '1.0.28', url: 'x' }, m);
const reply = (r) => Object.assign({ available: true, build: 1000027, mode: 'install', manifest: manifest() }, r);

test('only a newer build with a new release is offered', () => {
  const cases = [
    ['newer build', reply(), MINE, true],
    ['same build', reply({ manifest: manifest({ build: 1000027 }) }), MINE, false],
    ['older build', reply({ manifest: manifest({ build: 999999 }) }), MINE, false],
    ['a rebuild of this release', reply({ manifest: manifest({ release: MINE }) }), MINE, false],
    ['release label unknown', reply(), null, true],
    ['manifest as text', reply({ manifest: JSON.stringify(manifest()) }), MINE, true],
    ['reply as text', JSON.stringify(reply()), MINE, true],
    ['no manifest', reply({ manifest: null }), MINE, false],
    ['manifest not JSON', reply({ manifest: '{oops' }), MINE, false],
    ['manifest without build', reply({ manifest: manifest({ build: 0 }) }), MINE, false],
    ['build missing from the reply counts as 0', reply({ build: undefined }), MINE, true],
    ['not available', reply({ available: false }), MINE, false],
    ['no reply', null, MINE, false],
  ];
  for (const [name, r, release, offered] of cases) assert.equal(!!R.findOffer(r, release), offered, name);
});

test('the notes list the releases newer than this one, or only the newest when this one is unknown', () => {
  const releases = [
    { label: '1.7', notes: ['c'] }, { label: '1.6', notes: ['b', '<b>x</b>'] }, { label: MINE, notes: ['a'] }, { label: '1.4', notes: [] },
  ];
  assert.deepEqual(R.newReleases({ releases }, MINE).map((r) => r.label), ['1.7', '1.6']);
  assert.deepEqual(R.newReleases({ releases }, null).map((r) => r.label), ['1.7']);
  assert.deepEqual(R.newReleases({ releases }, 'not listed').map((r) => r.label), ['1.7', '1.6', MINE, '1.4']);
  assert.deepEqual(R.newReleases({ releases: 'none' }, MINE), []);
});

test('Later silences automatic offers of that release and build for two days', () => {
  const now = 1_800_000_000_000;
  const m = manifest();
  const later = R.laterRecord(m, now);
  assert.equal(later.until - now, 172_800_000);
  assert.equal(R.suppressedByLater(later, m, now + 1000), true);
  assert.equal(R.suppressedByLater(later, m, later.until), false);
  assert.equal(R.suppressedByLater(later, manifest({ build: 1000029 }), now), false);
  assert.equal(R.suppressedByLater(later, manifest({ release: '1.7' }), now), false);
  assert.equal(R.suppressedByLater(null, m, now), false);
});

test('only a verified manifest can say "up to date"; a check that could not be made says why', () => {
  const cases = [
    ['a newer release', reply(), 'offer'],
    ['nothing newer', reply({ manifest: manifest({ build: 1000027 }) }), 'latest'],
    ['a build without an update key', reply({ manifest: null, off: true }), 'off'],
    ['offline', reply({ manifest: null, error: 'the update server could not be reached (Connection refused).' }),
      'failed:the update server could not be reached (Connection refused).'],
    ['a bad signature', reply({ manifest: null, error: 'the update information failed its signature check.' }),
      'failed:the update information failed its signature check.'],
    ['no manifest and no reason', reply({ manifest: null }), 'failed:the update information could not be read.'],
    ['a manifest without build', reply({ manifest: manifest({ build: undefined }) }), 'failed:the update information could not be read.'],
    ['no reply', null, 'failed:the program did not answer.'],
  ];
  for (const [name, r, want] of cases) {
    const got = R.checkOutcome(r, MINE);
    const kind = got.offer ? 'offer' : got.latest ? 'latest' : got.off ? 'off' : 'failed:' + got.failed;
    assert.equal(kind, want, name);
  }
});

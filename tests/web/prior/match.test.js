'use strict';
// Priors stay with the open patient: which IDs may search a PACS, which rows
// and which fetched files count as the same patient.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const gen = require('../../../tools/dicomgen');

const g = loadPage(['js/pacs-dimse.js', 'js/prior/match.js']);
const R = g.PexaPrior;

test('IDs with C-FIND wildcards or value separators, and our anonymiser\'s IDs, never search', () => {
  const cases = [['PX-1', true], ['  PX-1 ', true], ['', false], ['P*', false], ['P?1', false], ['A\\B', false],
    ['ANON4F2A', false], ['anon-7', false], ['JANON', true]];
  for (const [id, want] of cases) assert.equal(R.searchable(id), want, id);
});

test('only rows of exactly the same Patient ID are kept', () => {
  const rows = [{ patientId: 'PX-1' }, { patientId: 'PX-10' }, { patientId: 'px-1' }, { patientId: 'PX-1 ' }, { patientId: '' }];
  assert.deepEqual(R.rowsOf(rows, 'PX-1').map((r) => r.patientId), ['PX-1', 'PX-1 ']);
  assert.deepEqual(R.rowsOf(rows, ''), []);
});

test('fetched files are read for their Patient ID in every transfer syntax, and others set aside', () => {
  const mine = gen.makeStudy({ seed: 'prior-mine', patientID: 'PX-1' });
  const theirs = gen.makeStudy({ seed: 'prior-theirs', patientID: 'PX-10' });
  const files = [
    ...gen.makeCtSeries({ study: mine, slices: 2, rows: 8, cols: 8 }),
    ...gen.makeCtSeries({ study: mine, slices: 1, rows: 8, cols: 8, ts: gen.TS.implicitLE }),
    ...gen.makeCtSeries({ study: mine, slices: 1, rows: 8, cols: 8, ts: gen.TS.explicitBE }),
    ...gen.makeCtSeries({ study: theirs, slices: 2, rows: 8, cols: 8 }),
  ];
  assert.deepEqual(files.map((f) => R.patientIdOf(f.bytes)), ['PX-1', 'PX-1', 'PX-1', 'PX-1', 'PX-10', 'PX-10']);
  const { kept, dropped } = R.filesOf(files, 'PX-1');
  assert.equal(kept.length, 4);
  assert.equal(dropped, 2);
  assert.equal(R.patientIdOf(new Uint8Array(200)), null);
});

test('one person: the same Patient ID; without a usable ID, a known name with a known birth date', () => {
  const p = (id, name = 'DOE^JANE', birth = '19600101') => ({ id, name, birth });
  const cases = [
    [p('AAA-111'), p('AAA-111'), true],
    [p('AAA-111'), p('AAA-111', 'Doe^Jane^^'), true],
    [p('AAA-111'), p('BBB-222'), false, 'another ID, whatever the name'],
    [p(''), p(''), true, 'no IDs: name and birth date agree'],
    [p(''), p('AAA-111'), true],
    [p('ANON-1234'), p('ANON-1234', 'ROE^RICHARD', '19700101'), false, 'one pseudonym, two people'],
    [p(''), p('', 'DOE^JANE', '19600102'), false],
    [p('', 'DOE^JANE', ''), p('', 'DOE^JANE', ''), false, 'no birth date: cannot tell'],
    [p('ANON', 'Anonymous'), p('ANON', 'Anonymous'), false, 'an anonymised name is no name'],
    [p('', ''), p('', ''), false],
  ];
  for (const [a, b, want, why] of cases) {
    assert.equal(R.samePerson(a, b), want, why || `${a.id}/${b.id}`);
    assert.equal(R.samePerson(b, a), want, 'either way round: ' + (why || ''));
  }
});

'use strict';
// The label model: the sequence and disc names, the settings over storage, the study and
// label keys (no two cases share one), the per-key store with its undo and storage
// failures, and the level of a plane.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const S = loadPage(['js/spine.js']).PexaSpine;

// A local storage stand-in; `refuse` makes writes throw as a full or private storage does.
function memoryStorage(init = {}) {
  const m = new Map(Object.entries(init));
  return {
    refuse: false,
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem(k, v) { if (this.refuse) throw new Error('QuotaExceededError'); m.set(k, String(v)); },
    removeItem(k) { if (this.refuse) throw new Error('SecurityError'); m.delete(k); },
    keys: () => [...m.keys()],
  };
}

test('the sequence follows the thoracic and lumbar counts; disc names join within and across regions', () => {
  const seq = S.sequence(12, 5);
  assert.equal(seq.length, 25);
  assert.deepEqual([seq[0], seq[6], seq[7], seq[18], seq[19], seq[23], seq[24]], ['C1', 'C7', 'T1', 'T12', 'L1', 'L5', 'S1']);
  assert.ok(S.sequence(13, 5).includes('T13'));
  assert.ok(S.sequence(11, 6).includes('L6') && !S.sequence(11, 6).includes('T12'));
  for (const [a, b, want] of [['L4', 'L5', 'L4-5'], ['C3', 'C4', 'C3-4'], ['C7', 'T1', 'C7-T1'], ['T12', 'L1', 'T12-L1'], ['L5', 'S1', 'L5-S1'], ['T9', 'T10', 'T9-10']]) {
    assert.equal(S.discName(a, b), want);
  }
});

test('settings lie over the defaults, bad values and unreadable JSON are ignored, and only the lasting ones are written', () => {
  const cases = [
    [null, { tc: 12, lc: 5, dir: 'below', mode: 'auto', discs: true, side: 'ant' }],
    ['{"tc":13,"lc":4,"dir":"both","mode":"manual","discs":false,"side":"on","show":false,"name":"T3"}', { tc: 13, lc: 4, dir: 'both', mode: 'manual', discs: false, side: 'on' }],
    ['{"tc":14,"lc":"5","dir":"sideways"}', { tc: 12, lc: 5, dir: 'below' }],
    ['{not json', { tc: 12 }],
    ['[1,2]', { tc: 12 }],
  ];
  for (const [stored, want] of cases) {
    const s = S.readSettings(memoryStorage(stored ? { 'pexa-spine-set': stored } : {}));
    for (const k of Object.keys(want)) assert.equal(s[k], want[k], stored + ' ' + k);
    assert.equal(s.show, true, 'labels show at every page load');
    assert.equal(s.name, 'L1', 'the vertebra is never stored');
  }
  const st = memoryStorage();
  S.writeSettings(st, Object.assign(S.readSettings(st), { tc: 13, name: 'T13', show: false }));
  assert.deepEqual(JSON.parse(st.getItem('pexa-spine-set')), { tc: 13, lc: 5, dir: 'below', mode: 'auto', discs: true, side: 'ant' });
  st.refuse = true;
  assert.doesNotThrow(() => S.writeSettings(st, S.readSettings(st)));
});

test('a case without a Study Instance UID is keyed by its patient and study, or not stored at all', () => {
  assert.equal(S.caseStudyKey('1.2.3', { patID: 'A' }), '1.2.3');
  const a = S.caseStudyKey('', { patID: 'P1', patName: 'Doe John', studyDate: '20240315', studyTime: '0830' });
  const b = S.caseStudyKey('', { patID: 'P2', patName: 'Roe Jane', studyDate: '20240315', studyTime: '0830' });
  const a2 = S.caseStudyKey('', { patID: 'P1', patName: 'Doe John', studyDate: '20240316', studyTime: '0830' });
  assert.ok(a && b && a2);
  assert.notEqual(a, b, 'two patients never share labels');
  assert.notEqual(a, a2, 'two studies of one patient never share labels');
  assert.ok(!a.includes('Doe') && !a.includes('P1'), 'no patient detail stands in the key');
  assert.equal(S.caseStudyKey('', { patID: 'P1' }), null, 'a patient without a study date or number is not enough');
  assert.equal(S.caseStudyKey('', {}), null);
  assert.equal(S.caseStudyKey('', null), null);
});

test('the label key is the study and frame of reference; without a frame the series is a space of its own', () => {
  assert.equal(S.labelKey('1.2', '1.2.9', 'x'), '1.2|1.2.9');
  assert.equal(S.labelKey('', '1.2.9', 'x'), '1.2.9');
  assert.equal(S.labelKey('1.2', '', '1.2.7'), '1.2|series:1.2.7');
  assert.equal(S.labelKey('1.2', '', ''), '');
});

test('the store loads lazily, saves or removes the storage key, and tells when storage refuses', () => {
  const key = '1.2|F';
  const storage = memoryStorage({ 'pexa-spine:1.2|1.2|F': '[{"name":"L4","P":[1,2,3]},{"name":"L4","P":[0,0,0]},{"name":"L5","P":[1,"x",3]},7]' });
  const store = new S.LabelStore(storage);
  store.reset('1.2');
  assert.deepEqual(store.list(key), [{ name: 'L4', P: [1, 2, 3] }], 'one label per name; bad entries dropped');
  store.set(key, 'L5', [1, 2, 40]);
  assert.equal(store.save(key), true);
  assert.deepEqual(JSON.parse(storage.getItem('pexa-spine:1.2|1.2|F')).map((l) => l.name), ['L4', 'L5']);
  store.list(key).length = 0;
  store.save(key);
  assert.equal(storage.getItem('pexa-spine:1.2|1.2|F'), null, 'an empty list removes the key');
  store.set(key, 'L1', [0, 0, 0]);
  storage.refuse = true;
  assert.equal(store.save(key), false, 'a refusing storage is reported');
  assert.equal(store.get(key, 'L1').name, 'L1', 'and the label stays for the session');
  assert.deepEqual(store.keys(), [key]);

  const unstored = new S.LabelStore(memoryStorage());
  unstored.reset(null);
  unstored.set(key, 'L1', [0, 0, 0]);
  assert.equal(unstored.save(key), true);
  assert.equal(unstored.stores(key), false);
  for (const text of ['{bad', '{"name":"L1"}', 'null']) assert.deepEqual(S.parseList(text), []);
});

test('undo restores the last snapshot of its key, keeps 60 at most, and reports when empty', () => {
  const store = new S.LabelStore(memoryStorage());
  store.reset('s');
  assert.equal(store.restore(), null);
  store.snapshot('k');
  store.set('k', 'L1', [0, 0, 0]);
  store.sel = 'L1';
  assert.equal(store.restore(), 'k');
  assert.deepEqual(store.list('k'), []);
  assert.equal(store.sel, null);
  for (let i = 0; i < 70; i++) { store.snapshot('k'); store.set('k', 'L' + (i % 5 + 1), [i, 0, 0]); }
  let n = 0;
  while (store.restore() !== null) n++;
  assert.equal(n, 60);
});

test('sorted labels skip names outside the sequence; discs join only neighbours', () => {
  const list = [{ name: 'L5', P: [0, 0, -40] }, { name: 'T13', P: [0, 0, 60] }, { name: 'L3', P: [0, 0, 0] }, { name: 'L4', P: [0, 0, -20] }, { name: 'L1', P: [0, 0, 40] }];
  const seq12 = S.sequence(12, 5);
  assert.deepEqual(S.sortedLabels(list, seq12).map((l) => l.name), ['L1', 'L3', 'L4', 'L5']);
  assert.deepEqual(S.discPoints(S.sortedLabels(list, seq12), seq12).map((d) => [d.name, d.P[2]]), [['L3-4', -10], ['L4-5', -30]]);
  const seq13 = S.sequence(13, 5);
  assert.deepEqual(S.sortedLabels(list, seq13).map((l) => l.name), ['T13', 'L1', 'L3', 'L4', 'L5']);
  assert.deepEqual(S.discPoints(S.sortedLabels(list, seq13), seq13).map((d) => d.name), ['T13-L1', 'L3-4', 'L4-5']);
  assert.equal(S.nextName(seq12, 'L5'), 'S1');
  assert.equal(S.nextName(seq12, 'S1'), null);
});

test('the level of an axial plane: bodies near their centres, discs between neighbours, nothing far away', () => {
  const seq = S.sequence(12, 5);
  const labels = [{ name: 'L3', P: [0, 0, 30] }, { name: 'L4', P: [0, 0, 0] }, { name: 'L5', P: [0, 0, -40] }];
  const at = (z) => S.levelAt(labels, seq, [0, 0, z], [0, 0, 1]);
  assert.equal(at(-20), 'L4-5', 'halfway');
  assert.equal(at(-10), 'L4', 'a quarter of the way');
  assert.equal(at(-30), 'L5', 'three quarters');
  assert.equal(at(0), 'L4');
  assert.equal(at(44), 'L3', 'above the top label, within 15 mm');
  assert.equal(at(46), null, 'further above: nothing');
  assert.equal(S.levelAt([], seq, [0, 0, 0], [0, 0, 1]), null);
  // L3 and L5 without L4 never give a disc between them.
  const gap = [{ name: 'L3', P: [0, 0, 30] }, { name: 'L5', P: [0, 0, -40] }];
  assert.equal(S.levelAt(gap, seq, [0, 0, -5], [0, 0, 1]), null);
  assert.equal(S.levelAt(gap, seq, [0, 0, 20], [0, 0, 1]), 'L3');
});

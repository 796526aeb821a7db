'use strict';
// Who a film names in a case of two patients: each page's header names the patient of its
// own images (never the case's first patient over another's images), and every output is
// named after, and filed under, the one patient it shows; a page or a film of two patients
// is refused with a sentence and nothing is saved.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const F = loadPage(['js/filmer.js']).PexaFilm;
const T = F.PATIENT_TEXTS;

// The case opened with Able's series first: its meta names Able. Series 1 is Baker's CT,
// series 2 Baker's PET (another study), series 3 Able's second study.
const ABLE = { patName: 'Able Ann', patNameRaw: 'Able^Ann', patID: 'AAA-111', patAge: '041Y', patSex: 'F', studyUID: '1.1', studyDesc: 'MR HEAD', studyDate: '20230105' };
const HEADERS = [
  ABLE,
  { patName: 'Baker Bob', patNameRaw: 'Baker^Bob', patID: 'BBB-222', patAge: '067Y', patSex: 'M', studyUID: '2.1', studyDesc: 'CT CHEST', studyDate: '20240102' },
  { patName: 'Baker Bob', patNameRaw: 'Baker^Bob', patID: 'BBB-222', patAge: '067Y', patSex: 'M', studyUID: '2.2', studyDesc: 'PET', studyDate: '20240103' },
  Object.assign({}, ABLE, { studyUID: '1.2', studyDesc: 'MR HEAD FU', studyDate: '20240610' }),
];
const header = (si) => HEADERS[si] || null;
const CASE = { patient: { name: 'Able Ann', id: 'AAA-111', age: '041Y', sex: 'F' }, study: { description: 'MR HEAD', date: '20230105' }, default_series: 0 };

const box = (si, fuse) => ({ id: si + 1, spec: fuse == null ? { si } : { si, fuse: { si: fuse } }, err: '' });
const text = { id: 99, txt: 'Impression', fs: 'm', b: false };
const film = (...pages) => Object.assign(F.newFilm(), { pages: pages.map((cells) => ({ lay: [2, 2], cells })) });

test('each page\'s header names the patient and study of its own images', () => {
  const line = (state, pi, anon = false) => F.headerLine(state, { meta: CASE, anon, header }, pi);
  const cases = [
    ['Baker\'s image in Able\'s case', film([box(1)]), 0, 'Baker Bob   ·   067Y / M   ·   ID BBB-222   ·   CT CHEST   ·   02/01/2024'],
    ['a text page of Baker\'s film', film([box(1)], [text]), 1, 'Baker Bob   ·   067Y / M   ·   ID BBB-222   ·   CT CHEST   ·   02/01/2024'],
    ['two studies of one patient', film([box(0), box(3)]), 0, 'Able Ann   ·   041Y / F   ·   ID AAA-111   ·   05/01/2023, 10/06/2024'],
    ['two patients on one page', film([box(0), box(1)]), 0, T.MIXED_PAGE_LINE],
    ['Baker\'s PET fused on Able\'s image', film([box(0, 2)]), 0, T.MIXED_PAGE_LINE],
    ['a text page of a film of two patients', film([box(0)], [box(1)], [text]), 2, ''],
    ['a film of text only', film([text]), 0, 'Able Ann   ·   041Y / F   ·   ID AAA-111   ·   MR HEAD   ·   05/01/2023'],
  ];
  for (const [name, state, pi, want] of cases) assert.equal(line(state, pi), want, name);
  assert.equal(line(film([box(1)]), 0, true), 'Anonymous   ·   067Y / M   ·   CT CHEST');
});

// The outputs over stand-ins of the page: saves and toasts are recorded.
function outputs(state, anon = false) {
  const saved = [];
  const toasts = [];
  const el = () => ({ style: {}, setAttribute() {}, remove() {}, appendChild() {} });
  const doc = { createElement: el, body: el() };
  const canvas = {
    width: 4, height: 2,
    toBlob: (done, type) => done(new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xd9])], { type })),
    getContext: () => ({ getImageData: () => ({ data: new Uint8ClampedArray(4 * 4 * 2) }) }),
  };
  const env = {
    x: { toast: (m) => toasts.push(m) },
    win: { document: doc, OrvelMac: { available: true, save: async (blob, name) => { saved.push({ name, blob }); return '/tmp/' + name; } } },
    state, info: () => ({ meta: CASE, anon }), header,
    pages: async function* () { for (let i = 0; i < state.pages.length; i++) yield canvas; },
    busyRoot: () => doc.body,
  };
  const run = async (kind) => {
    saved.length = 0;
    toasts.length = 0;
    await F[kind](env);
    return { names: saved.map((s) => s.name), saved, toasts: toasts.slice() };
  };
  return run;
}

test('a film of the second patient is named after and filed under that patient on every output', async () => {
  const run = outputs(film([box(1)], [text]));
  assert.deepEqual((await run('savePdf')).names, ['Baker_Bob_20240102_film.pdf']);
  assert.deepEqual((await run('savePng')).names, ['Baker_Bob_20240102_film_p1.png', 'Baker_Bob_20240102_film_p2.png']);
  const dicom = await run('saveDicom');
  assert.deepEqual(dicom.names, ['Baker_Bob_20240102_FILM_001.dcm', 'Baker_Bob_20240102_FILM_002.dcm']);
  for (const { blob } of dicom.saved) {
    const bytes = Buffer.from(await blob.arrayBuffer()).toString('latin1');
    assert.ok(bytes.includes('BBB-222') && bytes.includes('Baker^Bob') && !bytes.includes('AAA-111'), 'filed under Baker');
  }
});

test('a page or a film of two patients is refused on every output, and nothing is saved', async () => {
  for (const [state, sentence] of [
    [film([box(0), box(1)]), T.mixedPage(1)],
    [film([box(0)], [box(0, 2)]), T.mixedPage(2)],
    [film([box(0)], [box(1)]), T.MIXED_FILM],
  ]) {
    const run = outputs(state);
    for (const kind of ['savePdf', 'savePng', 'saveDicom']) {
      const out = await run(kind);
      assert.deepEqual(out.names, [], kind);
      assert.deepEqual(out.toasts, [sentence], kind);
    }
  }
});

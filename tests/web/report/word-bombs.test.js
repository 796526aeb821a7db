'use strict';
// Small Word files that would take gigabytes or overflow the stack: each is
// imported in a child process with a small heap and must fail with the
// sentence naming its real cause, within a bounded peak of memory.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { runBounded, baselineMb } = require('../core/bounded');
const { partsEntry, zerosEntry, entryOf, zipOf } = require('../core/zip-writer');
const T = require('./fixtures/word-tools');

const MIB = 1024 * 1024;
const ALLOWED_MB = 160;
const NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"';
const OPEN = '<?xml version="1.0" encoding="UTF-8"?><w:document ' + NS + '><w:body>';
const CLOSE = '</w:body></w:document>';
const PARAGRAPH = '<w:p><w:r><w:t>x</w:t></w:r></w:p>';

const IMPORT = `
  const T = require(TESTS_WEB + '/report/fixtures/word-tools');
  const Orvel = T.loadWordLib();
  const { html } = await Orvel.docxToHtml(new Uint8Array(require('node:fs').readFileSync(arg.file)));
  return html.length;`;

let dir;
let baseline;
test.before(() => {
  dir = T.tempDir('bombs');
  baseline = baselineMb();
});
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

test('Word files too large to be a report fail with a sentence naming the part, in bounded memory', async (t) => {
  const picture = await zerosEntry('word/media/image1.png', 50 * MIB);
  const rels = entryOf('word/_rels/document.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/></Relationships>');
  const withPicture = entryOf('word/document.xml', OPEN + '<w:p><w:r><w:drawing><a:blip r:embed="rId1"/></w:drawing></w:r></w:p>' + CLOSE);
  const cases = [
    ['a 300 MB document part', [await partsEntry('word/document.xml', [OPEN, { repeat: PARAGRAPH, times: 9000000 }, CLOSE])],
      'This Word file cannot be read: its part word/document.xml is larger than 8 MB, more than a report holds.'],
    ['a document part declaring 1 KB', [await partsEntry('word/document.xml', [OPEN, { repeat: PARAGRAPH, times: 9000000 }, CLOSE], 1024)],
      'This Word file cannot be read: its part word/document.xml is larger than 8 MB, more than a report holds.'],
    ['a 50 MiB picture', [withPicture, rels, picture],
      'This Word file cannot be read: its part word/media/image1.png is larger than 20 MB, more than a report holds.'],
  ];
  for (const [name, entries, sentence] of cases) {
    await t.test(name, () => {
      const file = path.join(dir, name.replace(/\W+/g, '-') + '.docx');
      fs.writeFileSync(file, zipOf(entries));
      assert.ok(fs.statSync(file).size < MIB, 'a small file');
      const r = runBounded(IMPORT, { file });
      assert.equal(r.error, sentence);
      assert.ok(r.peakMb < baseline + ALLOWED_MB, `peak ${r.peakMb} MiB against ${baseline} MiB loaded`);
    });
  }
});

test('tables nested 3,000 deep fail as a damaged file, not a stack overflow', () => {
  const nested = '<w:tbl><w:tr><w:tc>'.repeat(3000) + '<w:p/>' + '</w:tc></w:tr></w:tbl>'.repeat(3000);
  const file = path.join(dir, 'deep.docx');
  fs.writeFileSync(file, zipOf([entryOf('word/document.xml', OPEN + nested + CLOSE)]));
  const r = runBounded(IMPORT, { file });
  assert.match(r.error, /^This Word file is damaged and cannot be read: its part word\/document.xml is not well-formed XML \(.*elements nested deeper than 256\)\.$/);
});

'use strict';
// A page that leaves the zip library out of its start (the viewer) still reads and writes
// Word files: the library is fetched the first time one is asked for, once.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

// A document whose script elements load as the case says: `served` true puts the real
// library on the page, false fails the fetch.
const doc = {
  added: [],
  served: true,
  head: {
    appendChild(script) {
      doc.added.push(script.src);
      setTimeout(() => {
        if (doc.served) globalThis.JSZip = require('jszip');
        (doc.served ? script.onload : script.onerror)();
      }, 5);
    },
  },
  createElement: (tag) => ({ tagName: tag.toUpperCase() }),
};

const Orvel = loadPage(['js/orvel-config.js', 'js/report-lib.js'], { document: doc }).Orvel;

test('without the library on the page, a failed fetch gives the sentence and the next export fetches it again, once', async () => {
  assert.equal(typeof globalThis.JSZip, 'undefined', 'the page has no zip library of its own');
  doc.served = false;
  await assert.rejects(Orvel.htmlToDocx('<p>Report</p>', {}), { message: 'Word files cannot be written on this page: the zip library is missing.' });
  assert.deepEqual(doc.added, ['/assets/jszip.min.js']);

  doc.served = true;
  const [a, b] = await Promise.all([Orvel.htmlToDocx('<p>First</p>', {}), Orvel.htmlToDocx('<p>Second</p>', {})]);
  assert.deepEqual(doc.added, ['/assets/jszip.min.js', '/assets/jszip.min.js'], 'two exports at once share one fetch');
  const back = await Orvel.docxToHtml(b);
  assert.match(back.html, /Second/);
  assert.match((await Orvel.docxToHtml(a)).html, /First/);
  assert.equal(doc.added.length, 2, 'nothing fetched once the library is on the page');
});

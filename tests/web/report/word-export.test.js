'use strict';
// Word export: the structure of what we write, the safe forms, and then every
// file written here judged by real word-processing tools (LibreOffice,
// python-docx, xmllint, poppler).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const T = require('./fixtures/word-tools');

const Orvel = T.loadWordLib();
const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const OUT = T.tempDir('export');
const PNG_40x20 = T.dataAddress('image/png', T.png(40, 20, [200, 30, 30]));
const PNG_1200x400 = T.dataAddress('image/png', T.png(1200, 400, [30, 90, 200]));
const KEEP = '<div class="keep" contenteditable="false"';

const exported = [];
test.after(() => fs.rmSync(OUT, { recursive: true, force: true }));

// Exports, keeps the file for the real-tool checks at the end, and returns
// the archive with its document part.
async function exportDocx(name, html, fmt, meta) {
  const blob = await Orvel.htmlToDocx(html, fmt, meta);
  assert.equal(blob.type, DOCX);
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const file = path.join(OUT, name + '.docx');
  fs.writeFileSync(file, bytes);
  const zip = await JSZip.loadAsync(bytes);
  const documentXml = await zip.file('word/document.xml').async('string');
  const entry = { name, file, bytes, zip, documentXml, media: Object.keys(zip.files).filter((n) => n.startsWith('word/media/')) };
  exported.push(entry);
  return entry;
}

const bodyOf = (xml) => /<w:body>([\s\S]*)<\/w:body>/.exec(xml)[1];
const all = (re, s) => Array.from(s.matchAll(re), (m) => m[1]);
const part = (entry, name) => entry.zip.file(name).async('string');

// Compression method of every entry, from the archive's central directory.
function compressionMethods(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const methods = [];
  for (let at = 0; at + 46 < bytes.length; at++) {
    if (view.getUint32(at, true) !== 0x02014b50) continue;
    methods.push(view.getUint16(at + 10, true));
    at += 45 + view.getUint16(at + 28, true);
  }
  return methods;
}

test('an empty body is one empty paragraph before an A4 section with the margins, in the fixed DEFLATE-packed parts', async () => {
  const e = await exportDocx('empty', '', { mTop: 72, mBottom: 54, mLeft: 54, mRight: 54 }, {});
  assert.equal(bodyOf(e.documentXml), '<w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>' +
    '<w:pgMar w:top="1440" w:right="1080" w:bottom="1080" w:left="1080" w:header="567" w:footer="567" w:gutter="0"/></w:sectPr>');
  assert.deepEqual(Object.keys(e.zip.files), ['[Content_Types].xml', '_rels/.rels', 'word/_rels/document.xml.rels',
    'word/document.xml', 'word/styles.xml', 'word/numbering.xml', 'word/settings.xml', 'docProps/core.xml', 'docProps/app.xml']);
  for (const name of Object.keys(e.zip.files)) assert.ok((await part(e, name)).startsWith(DECLARATION), name);
  assert.ok(compressionMethods(e.bytes).every((m) => m === 8));
  const core = await part(e, 'docProps/core.xml');
  assert.match(core, /<dc:title>Report<\/dc:title><dc:creator>Orvel Casebook<\/dc:creator>/);
  assert.match(core, /<dcterms:created xsi:type="dcterms:W3CDTF">\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ<\/dcterms:created>/);
  assert.doesNotMatch(await part(e, '[Content_Types].xml'), /image\//);
});

// The lines the editor shows for each body, one per Word paragraph, '' for
// a blank line: an empty paragraph has no height on screen, a paragraph
// holding only a line break is one blank line, and text left outside any
// paragraph (as a paste in the middle of a line can leave it) is a line of
// its own.
const SHOWN_LINES = [
  ['empty paragraphs left by cleaning and by a paste', '<p>A</p><p></p><p><span></span></p><p><b></b></p><p>B</p>', ['A', 'B']],
  ['a blank line the user typed', '<p>A</p><p><br></p><p>B</p>', ['A', '', 'B']],
  ['a space the user typed on its own line', '<p>A</p><p> </p><p>B</p>', ['A', ' ', 'B']],
  ['loose text between paragraphs', '<p>Hello</p>pasted text<p>world</p>', ['Hello', 'pasted text', 'world']],
  ['an empty list item keeps its bullet line', '<ul><li>a</li><li></li></ul>', ['a', '']],
];

for (const [name, html, lines] of SHOWN_LINES) {
  test(`the Word file shows the lines the editor shows: ${name}`, async () => {
    const e = await exportDocx('lines-' + name.replace(/\W+/g, '-'), html);
    const paragraphs = all(/<w:p>([\s\S]*?)<\/w:p>|<w:p\/>/g, bodyOf(e.documentXml).replace(/<w:sectPr>[\s\S]*$/, ''))
      .map((inner) => all(/<w:t[^>]*>([^<]*)<\/w:t>/g, inner || '').join(''));
    assert.deepEqual(paragraphs, lines);
  });
}

test('a body ending in a table gets an empty paragraph after it; two tables in a row get a tight one between them', async () => {
  const e = await exportDocx('tables-in-a-row', '<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table>');
  const body = bodyOf(e.documentXml);
  assert.match(body, /<\/w:tbl><w:p><w:pPr><w:spacing w:after="0"\/><\/w:pPr><\/w:p><w:tbl>/);
  assert.match(body, /<\/w:tbl><w:p\/><w:sectPr>/);
  const cellInCell = await exportDocx('table-in-cell', '<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table><p>after</p>');
  assert.match(cellInCell.documentXml, /<\/w:tbl><w:p><w:pPr><w:spacing w:after="0"\/><\/w:pPr><\/w:p><\/w:tc>/,
    'a cell ending in a table ends with a paragraph');
});

test('each numbered list restarts at 1 on its own instance while bullet lists share instance 1', async () => {
  const e = await exportDocx('lists', '<ol><li>a</li><li>b</li></ol><p>x</p><ol><li>c</li></ol><ul><li>d</li></ul><p>y</p><ul><li>e</li></ul>');
  assert.deepEqual(all(/<w:numId w:val="(\d+)"\/>/g, e.documentXml), ['2', '2', '3', '1', '1']);
  const numbering = await part(e, 'word/numbering.xml');
  assert.deepEqual(all(/<w:num w:numId="(\d+)">/g, numbering), ['1', '2', '3']);
  assert.match(numbering, /<w:num w:numId="3"><w:abstractNumId w:val="1"\/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"\/><\/w:lvlOverride><\/w:num>/);
  assert.match(numbering, /<w:lvl w:ilvl="1"><w:start w:val="1"\/><w:numFmt w:val="lowerLetter"\/><w:lvlText w:val="%2."\/>/);
});

test('a list nested three deep uses level 2 with the Wingdings square, and a fourth level the Symbol bullet again', async () => {
  const e = await exportDocx('nested-lists', '<ul><li>L0<ul><li>L1<ul><li>L2<ul><li>L3</li></ul></li></ul></li></ul></li></ul>');
  assert.deepEqual(all(/<w:ilvl w:val="(\d)"\/>/g, e.documentXml), ['0', '1', '2', '3']);
  const numbering = await part(e, 'word/numbering.xml');
  const level = (l) => new RegExp('<w:abstractNum w:abstractNumId="0">.*?<w:lvl w:ilvl="' + l + '">(.*?)</w:lvl>').exec(numbering)[1];
  assert.match(level(2), /<w:lvlText w:val="\uF0A7"\/>.*<w:ind w:left="1080" w:hanging="360"\/>.*w:ascii="Wingdings"/);
  assert.match(level(3), /<w:lvlText w:val="\uF0B7"\/>.*w:ascii="Symbol"/);
  assert.match(level(1), /<w:lvlText w:val="o"\/>.*w:cs="Courier New"/);
});

test('a list item whose paragraphs are nested carries its bullet on the first and indents the others to its text', async () => {
  const e = await exportDocx('list-item-paragraphs', '<ul><li><p>first</p><p>more</p></li></ul><ol><li>text<p>later</p></li></ol>');
  const paragraphs = all(/<w:p>(.*?)<\/w:p>/g, bodyOf(e.documentXml));
  assert.match(paragraphs[0], /<w:numPr><w:ilvl w:val="0"\/><w:numId w:val="1"\/><\/w:numPr>.*first/);
  assert.match(paragraphs[1], /<w:ind w:left="360"\/>.*more/);
  assert.match(paragraphs[2], /<w:numId w:val="2"\/>.*text/);
  assert.match(paragraphs[3], /<w:ind w:left="360"\/>.*later/);
});

test('a 1200 x 400 px picture without a size is scaled from 900 x 300 pt to the 487.3 pt text width', async () => {
  const e = await exportDocx('wide-picture', `<p><img src="${PNG_1200x400}"></p>`, { mLeft: 54, mRight: 54 });
  assert.match(e.documentXml, /<wp:extent cx="6188710" cy="2062903"\/>/);
  assert.match(e.documentXml, /<wp:docPr id="101" name="Picture 1"\/>.*<a:graphicFrameLocks noChangeAspect="1"\/>.*<pic:cNvPr id="101" name="image1.png"\/>.*<a:blip r:embed="rIdImg1"\/>.*<a:ext cx="6188710" cy="2062903"\/>/);
  assert.deepEqual(e.media, ['word/media/image1.png']);
  assert.match(await part(e, 'word/_rels/document.xml.rels'), /Id="rIdImg1" Type="http:\/\/schemas.openxmlformats.org\/officeDocument\/2006\/relationships\/image" Target="media\/image1.png"/);
  assert.match(await part(e, '[Content_Types].xml'), /<Default Extension="png" ContentType="image\/png"\/>/);
});

test('an empty picture block is left out; one with a picture is a paragraph holding the drawing, aligned as the block with its caption', async () => {
  const e = await exportDocx('picture-blocks', `${KEEP} style="text-align:center"></div>` +
    `${KEEP} style="text-align:right"><img src="${PNG_40x20}" style="width:120pt" alt=""><div>Axial</div></div>` +
    '<p><img src="https://example.com/x.png">remote pictures are dropped</p>');
  const paragraphs = all(/<w:p>(.*?)<\/w:p>/g, bodyOf(e.documentXml));
  assert.equal(paragraphs.length, 3);
  assert.match(paragraphs[0], /^<w:pPr><w:jc w:val="right"\/><\/w:pPr><w:r><w:drawing>.*<wp:extent cx="1524000" cy="762000"\/>/);
  assert.match(paragraphs[1], /^<w:pPr><w:jc w:val="right"\/><\/w:pPr>.*Axial/, 'the caption is aligned as its block');
  assert.doesNotMatch(paragraphs[2], /drawing/);
  assert.equal(e.media.length, 1);
});

// [html, the run properties written]
const RUNS = [
  ['<p>plain</p>', ''],
  ['<p><span style="font-family:\'Times New Roman\';font-size:12pt">same as the format</span></p>', ''],
  ['<p><span style="font-size:14pt">14 pt</span></p>', '<w:rPr><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr>'],
  ['<p><span style="font-size:2em">2em</span></p>', '<w:rPr><w:sz w:val="48"/><w:szCs w:val="48"/></w:rPr>'],
  ['<p><b><i><u><s>all</s></u></i></b></p>', '<w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:strike/><w:u w:val="single"/></w:rPr>'],
  ['<p><span style="color:rgb(255, 0, 0);background-color:#ff0">coloured</span></p>',
    '<w:rPr><w:color w:val="FF0000"/><w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/></w:rPr>'],
  ['<p><span style="color:transparent;background-color:rgba(0,0,0,0)">no colour</span></p>', ''],
  ['<p><sup>up</sup></p>', '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'],
  ['<p><font face="\'Arial\', sans-serif" size="5" color="green">font</font></p>',
    '<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:color w:val="008000"/><w:sz w:val="36"/><w:szCs w:val="36"/></w:rPr>'],
  ['<p><span style="font-weight:300;text-decoration:underline line-through">thin</span></p>', '<w:rPr><w:strike/><w:u w:val="single"/></w:rPr>'],
  ['<h2>heading</h2>', '<w:rPr><w:b/><w:bCs/></w:rPr>'],
];

test('run properties follow the formatting elements and inline styles, and omit what equals the format', async (t) => {
  for (const [html, want] of RUNS) {
    await t.test(html, async () => {
      const e = await exportDocx('run-' + RUNS.findIndex((r) => r[0] === html), html, { font: 'Times New Roman', size: 12 });
      assert.equal(/<w:r>(.*?)<w:t /.exec(e.documentXml)[1], want);
    });
  }
});

// [html, the paragraph properties written]
const PARAGRAPHS = [
  ['<p style="margin-top:6pt;margin-bottom:12px;line-height:1.725;margin-left:36pt;text-indent:-18pt;text-align:justify">x</p>',
    '<w:pPr><w:spacing w:before="120" w:after="180" w:line="360" w:lineRule="auto"/><w:ind w:left="720" w:hanging="360"/><w:jc w:val="both"/></w:pPr>'],
  ['<p style="padding-left:1in;text-indent:0.5in">x</p>', '<w:pPr><w:ind w:left="1440" w:firstLine="720"/></w:pPr>'],
  ['<p align="center">x</p>', '<w:pPr><w:jc w:val="center"/></w:pPr>'],
  ['<p style="line-height:18px;text-align:left">x</p>', ''],
  ['<table><tr><td style="margin-bottom:20pt">x</td></tr></table>', '<w:pPr><w:spacing w:after="0"/></w:pPr>'],
];

test('paragraph properties follow the inline style: spacing, line height, indents and alignment', async (t) => {
  for (const [html, want] of PARAGRAPHS) {
    await t.test(html, async () => {
      const e = await exportDocx('paragraph-' + PARAGRAPHS.findIndex((r) => r[0] === html), html);
      assert.equal(/<w:p>(.*?)<w:r>/.exec(e.documentXml)[1], want);
    });
  }
});

test('a table whose second row spans three columns has a grid of three, and its short first row is padded', async () => {
  const e = await exportDocx('spans', '<table><tr><th>a</th><td style="background-color:#ccffcc">b</td></tr><tr><td colspan="3">c</td></tr></table>');
  const xml = e.documentXml;
  assert.deepEqual(all(/<w:gridCol w:w="(\d+)"\/>/g, xml), ['3248', '3248', '3248']);
  const rows = all(/<w:tr>(.*?)<\/w:tr>/g, xml);
  assert.equal(all(/<w:tc>/g, rows[0]).length, 3);
  assert.match(rows[0], /^<w:tc><w:tcPr><w:tcW w:w="3248" w:type="dxa"\/><\/w:tcPr><w:p><w:pPr><w:spacing w:after="0"\/><\/w:pPr><w:r><w:rPr><w:b\/><w:bCs\/><\/w:rPr>/);
  assert.match(rows[0], /<w:shd w:val="clear" w:color="auto" w:fill="CCFFCC"\/><\/w:tcPr>/);
  assert.match(rows[1], /^<w:tc><w:tcPr><w:tcW w:w="9744" w:type="dxa"\/><w:gridSpan w:val="3"\/><\/w:tcPr>/);
  assert.match(xml, /<w:tblW w:w="9746" w:type="dxa"\/><w:tblBorders><w:top w:val="single" w:sz="8" w:space="0" w:color="000000"\/>.*<w:insideV .*<w:tblLayout w:type="fixed"\/>/);

  const patient = await exportDocx('column-widths', '<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup>' +
    '<tbody><tr><td><p><b>Patient Name</b></p></td><td><p>DOE</p></td></tr></tbody></table>');
  assert.deepEqual(all(/<w:gridCol w:w="(\d+)"\/>/g, patient.documentXml), ['3119', '6627']);
});

test('characters XML forbids are left out of the text and the title', async () => {
  const e = await exportDocx('forbidden-characters', '<p>A\u0001B\u0008C\uD800D\uDC00E \u{1F600}\uFFFF</p>', {}, { title: 'DOE\u0007^JOHN' });
  assert.equal(all(/<w:t xml:space="preserve">(.*?)<\/w:t>/g, e.documentXml).join(''), 'ABCDE \u{1F600}');
  assert.match(await part(e, 'docProps/core.xml'), /<dc:title>DOE\^JOHN<\/dc:title>/);
  Orvel.xml.parse(e.documentXml);
});

test('a BMP picture is written as a PNG picture named .png, also when its data says JPEG', async (t) => {
  const bmp = T.bmp(30, 10, [0, 128, 255]);
  for (const type of ['image/bmp', 'image/jpeg']) {
    await t.test(type, async () => {
      const e = await exportDocx('bmp-as-' + type.split('/')[1], `<p><img src="${T.dataAddress(type, bmp)}"></p>`);
      assert.deepEqual(e.media, ['word/media/image1.png']);
      const bytes = await e.zip.file('word/media/image1.png').async('uint8array');
      assert.deepEqual(Array.from(bytes.subarray(0, 8)), [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
      assert.deepEqual(Orvel.picture.naturalSize(bytes), { width: 30, height: 10 });
      assert.match(e.documentXml, /<wp:extent cx="285750" cy="95250"\/>/);
      const types = await part(e, '[Content_Types].xml');
      assert.match(types, /Extension="png"/);
      assert.doesNotMatch(types, /jpeg/);
    });
  }
});

// [format, want top, right, bottom, left in twips]
const MARGINS = [
  [{ mLeft: 400, mRight: 400 }, [1440, 5233, 1080, 5233]],
  [{ mLeft: 500, mRight: 0, mTop: 800, mBottom: 100 }, [13687, 0, 1711, 10000]],
  [{ mLeft: -20, mTop: 'x', mBottom: null }, [1440, 1080, 1080, 0]],
];

test('margins are clamped so the page always keeps an inch of text width and height', async (t) => {
  for (const [fmt, want] of MARGINS) {
    await t.test(JSON.stringify(fmt), async () => {
      const e = await exportDocx('margins-' + MARGINS.findIndex((m) => m[0] === fmt), `<p>text</p><p><img src="${PNG_1200x400}"></p>`, fmt);
      const m = /<w:pgMar w:top="(\d+)" w:right="(\d+)" w:bottom="(\d+)" w:left="(\d+)"/.exec(e.documentXml).slice(1).map(Number);
      assert.deepEqual(m, want);
      assert.ok(11906 - m[1] - m[3] >= 1440 - 1 && 16838 - m[0] - m[2] >= 1440 - 1);
      const cx = Number(/<wp:extent cx="(\d+)"/.exec(e.documentXml)[1]);
      assert.ok(cx > 0 && cx <= (11906 - m[1] - m[3]) / 20 * 12700 + 1);
    });
  }
});

test('a picture whose data is not Base64 fails the whole export with a sentence', async () => {
  await assert.rejects(Orvel.htmlToDocx('<p><img src="data:image/png;base64,iVBO!!!"></p>', {}, {}),
    { message: 'A picture in the report is damaged: its data is not valid Base64.' });
});

// ---- judged by real tools ---------------------------------------------------

async function fullReport() {
  const jpeg = await T.jpeg(path.join(OUT, 'photo.jpg'), 1200, 600);
  return '<p style="text-align:center"><b><u>CT ABDOMEN</u></b></p><p><br></p>' +
    '<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup><tbody>' +
    '<tr><td><p><b>Patient Name</b></p></td><td><p>DOE JOHN</p></td></tr>' +
    '<tr><td><p><b>Patient ID</b></p></td><td><p>PID-12345</p></td></tr></tbody></table><p><br></p>' +
    '<p><b>FINDINGS:</b></p><p>The <b>liver</b> measures <span style="font-size:14pt">15.2 cm</span> &amp; is normal.</p>' +
    '<ul><li>Spleen normal</li><li>Kidneys normal<ul><li>Small left renal cyst</li></ul></li></ul>' +
    '<ol><li>First point</li><li>Second point</li></ol>' +
    '<table><tr><th>Lesion</th><th>Size</th><th>SUV</th></tr><tr><td colspan="2">Segment seven</td><td style="background-color:#ffff00">4.2</td></tr></table>' +
    `${KEEP} style="text-align:center"><img src="${T.dataAddress('image/jpeg', jpeg)}" alt=""><div>Axial image</div></div>` +
    '<hr class="pb" contenteditable="false">' +
    '<p><b>IMPRESSION:</b></p><p>No acute abnormality.</p>' +
    `${KEEP} style="text-align:right"><img src="${PNG_40x20}" style="width:120pt" alt=""></div>` +
    '<p style="text-align:right"><b>Dr. A. Radiologist</b></p>' +
    '<hr class="pb" contenteditable="false"><p>Third page</p>';
}

test('python-docx reads back texts, bold and sizes, spans, picture sizes, margins and the core title', { timeout: 120000 }, async () => {
  const e = await exportDocx('full-report', await fullReport(), { mTop: 72, mBottom: 54, mLeft: 54, mRight: 54 }, { title: 'DOE JOHN CT Abdomen' });
  const doc = (await T.readDocx([e.file]))[e.file];
  assert.equal(doc.title, 'DOE JOHN CT Abdomen');
  assert.equal(doc.author, 'Orvel Casebook');
  assert.deepEqual(doc.margins, { top: 72, bottom: 54, left: 54, right: 54 });
  assert.deepEqual(doc.page.map((v) => Math.round(v * 10) / 10), [595.3, 841.9]);
  const paragraphs = doc.blocks.filter((b) => b.kind === 'p');
  const tables = doc.blocks.filter((b) => b.kind === 'table');
  assert.deepEqual(paragraphs[0].runs, [{ text: 'CT ABDOMEN', bold: true, size: null }]);
  const measure = paragraphs.find((p) => p.text.startsWith('The liver'));
  assert.equal(measure.text, 'The liver measures 15.2 cm & is normal.');
  assert.deepEqual(measure.runs.map((r) => [r.text, r.bold, r.size]),
    [['The ', false, null], ['liver', true, null], [' measures ', false, null], ['15.2 cm', false, 14], [' & is normal.', false, null]]);
  assert.deepEqual(paragraphs.filter((p) => p.numbering).map((p) => [p.text, p.numbering.ilvl, p.numbering.numId]),
    [['Spleen normal', 0, 1], ['Kidneys normal', 0, 1], ['Small left renal cyst', 1, 1], ['First point', 0, 2], ['Second point', 0, 2]]);
  assert.deepEqual(tables[0].rows.map((r) => r.map((c) => c.text)), [['Patient Name', 'DOE JOHN'], ['Patient ID', 'PID-12345']]);
  assert.deepEqual(tables[1].rows.map((r) => r.map((c) => [c.text, c.span])),
    [[['Lesion', 1], ['Size', 1], ['SUV', 1]], [['Segment seven', 2], ['4.2', 1]]]);
  assert.deepEqual(doc.pictures, [[6188710, Math.round(487.3 / 2 * 12700)], [1524000, 762000]]);
  assert.ok(paragraphs.find((p) => p.text === 'Dr. A. Radiologist').runs[0].bold);
});

test('every export opens in LibreOffice as A4 with one page per break, its text in order and its pictures, and every part passes xmllint',
  { timeout: 300000 }, async () => {
    assert.ok(exported.length > 20, 'runs after the tests that export');
    const xmlDir = path.join(OUT, 'xml');
    const parts = [];
    for (const e of exported) parts.push(...await T.unpackXmlParts(e.bytes, path.join(xmlDir, e.name)));
    await T.tool('xmllint', ['--noout', ...parts]);

    const pdfs = await T.soffice(exported.map((e) => e.file), 'pdf', path.join(OUT, 'pdf'));
    for (const [k, e] of exported.entries()) {
      const info = await T.pdfInfo(pdfs[k]);
      assert.ok(Math.abs(info.width - 595.3) < 0.5 && Math.abs(info.height - 841.9) < 0.5, e.name + ' is A4');
      const breaks = all(/<w:br w:type="(page)"\/>/g, e.documentXml).length;
      assert.equal(info.pages, breaks + 1, e.name + ' pages');
      const text = (await T.pdfText(pdfs[k])).replace(/\s+/g, ' ');
      let from = 0;
      for (const piece of all(/<w:t xml:space="preserve">(.*?)<\/w:t>/g, e.documentXml)) {
        const want = piece.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/\s+/g, ' ').trim();
        if (!want) continue;
        const at = text.indexOf(want, from);
        assert.ok(at >= 0, `${e.name}: "${want}" in order in ${JSON.stringify(text.slice(from, from + 200))}`);
        from = at + want.length;
      }
      assert.equal(await T.pdfImageCount(pdfs[k]), e.media.length, e.name + ' pictures');
    }
  });

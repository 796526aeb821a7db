'use strict';
// Word import: small hand-written documents for each rule and each unsafe or
// damaged input, then files written by python-docx and LibreOffice, and the
// round trip through LibreOffice of a file we export.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const T = require('./fixtures/word-tools');

const Orvel = T.loadWordLib();
const OUT = T.tempDir('import');
test.after(() => fs.rmSync(OUT, { recursive: true, force: true }));

const NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"' +
  ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"' +
  ' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"' +
  ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"' +
  ' xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"' +
  ' xmlns:v="urn:schemas-microsoft-com:vml"';
const HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const PB = '<hr class="pb" contenteditable="false">';
const PICTURE = '<div class="keep" contenteditable="false" style="text-align:';
const PICTURE_TITLE = '" title="Picture. Tap it and press Delete to remove.">';

const p = (inner, pPr = '') => '<w:p>' + (pPr ? '<w:pPr>' + pPr + '</w:pPr>' : '') + inner + '</w:p>';
const r = (text, rPr = '') => '<w:r>' + (rPr ? '<w:rPr>' + rPr + '</w:rPr>' : '') + '<w:t xml:space="preserve">' + text + '</w:t></w:r>';
const numPr = (numId, ilvl) => '<w:numPr><w:ilvl w:val="' + ilvl + '"/><w:numId w:val="' + numId + '"/></w:numPr>';
const TAB = '<w:r><w:tab/></w:r>';
const drawing = (id, cx, cy) => '<w:r><w:drawing><wp:inline><wp:extent cx="' + cx + '" cy="' + cy + '"/><wp:docPr id="1" name="P"/>' +
  '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:blipFill>' +
  '<a:blip r:embed="' + id + '"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>';
const cellXml = (inner, tcPr = '') => '<w:tc>' + (tcPr ? '<w:tcPr>' + tcPr + '</w:tcPr>' : '') + inner + '</w:tc>';

const NUMBERING = '<w:numbering ' + NS + '>' +
  '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl><w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>' +
  '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>' +
  '<w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:numFmt w:val="none"/></w:lvl></w:abstractNum>' +
  '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>' +
  '<w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>' +
  '<w:num w:numId="4"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>' +
  '<w:num w:numId="5"><w:abstractNumId w:val="1"/></w:num></w:numbering>';
const STYLES = '<w:styles ' + NS + '><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Cambria"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>' +
  '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="264" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>' +
  '<w:style w:type="paragraph" w:default="1" w:styleId="Body"><w:rPr><w:b/><w:rFonts w:ascii="Arial"/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Emph"><w:basedOn w:val="Body"/><w:rPr><w:i/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Loud"><w:basedOn w:val="Emph"/><w:rPr><w:b w:val="1"/><w:sz w:val="32"/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Bullets"><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr></w:style>' +
  '<w:style w:type="character" w:styleId="Base"><w:rPr><w:u w:val="single"/></w:rPr></w:style>' +
  '<w:style w:type="character" w:styleId="Quiet"><w:basedOn w:val="Base"/><w:rPr><w:b w:val="0"/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Loop"><w:basedOn w:val="Loop"/><w:rPr><w:caps/></w:rPr></w:style>' +
  '</w:styles>';

// The bytes of a .docx holding `body`, and the other parts when given.
async function docx({ body = '', sect = '', styles, numbering, rels, media = {}, documentXml } = {}) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>');
  zip.file('word/document.xml', documentXml ?? HEAD + '<w:document ' + NS + '><w:body>' + body + sect + '</w:body></w:document>');
  if (styles) zip.file('word/styles.xml', HEAD + styles);
  if (numbering) zip.file('word/numbering.xml', HEAD + numbering);
  if (rels) {
    zip.file('word/_rels/document.xml.rels', HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      Object.entries(rels).map(([id, target]) => '<Relationship Id="' + id + '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="' + target + '"/>').join('') +
      '</Relationships>');
  }
  for (const [name, bytes] of Object.entries(media)) zip.file(name, bytes);
  return zip.generateAsync({ type: 'uint8array' });
}

const PNG = T.png(40, 20, [10, 120, 10]);
const PNG_URL = T.dataAddress('image/png', PNG);

// [name, document, the html read]
const CASES = [
  ['a Word bullet list with a second level, then a paragraph, nests the list in the first item and closes it before the paragraph',
    { body: p(r('one'), numPr(1, 0)) + p(r('two'), numPr(1, 1)) + p(r('three'), numPr(1, 0)) + p(r('after')), numbering: NUMBERING },
    '<ul><li>one<ul><li>two</li></ul></li><li>three</li></ul><p>after</p>'],
  ['a numbered list is an ordered list, and one whose format is none is plain paragraphs',
    { body: p(r('a'), numPr(2, 0)) + p(r('b'), numPr(2, 0)) + p(r('x'), numPr(3, 0)) + p(r('y'), numPr(0, 0)), numbering: NUMBERING },
    '<ol><li>a</li><li>b</li></ol><p>x</p><p>y</p>'],
  ['a numbered list continues through another instance of its definition and restarts where an instance starts afresh',
    { body: p(r('a'), numPr(2, 0)) + p(r('b'), numPr(5, 0)) + p(r('c'), numPr(4, 0)) + p(r('d'), numPr(1, 0)) + p(r('e'), numPr(1, 0)), numbering: NUMBERING },
    '<ol><li>a</li><li>b</li></ol><ol><li>c</li></ol><ul><li>d</li><li>e</li></ul>'],
  ['a list started two levels deep and one of the other kind at the same level stay well nested',
    { body: p(r('deep'), numPr(1, 1)) + p(r('n'), numPr(2, 0)), numbering: NUMBERING },
    '<ul><ul><li>deep</li></ul></ul><ol><li>n</li></ol>'],
  ['a paragraph style with numbering makes list items',
    { body: p(r('styled'), '<w:pStyle w:val="Bullets"/>'), styles: STYLES, numbering: NUMBERING }, '<ul><li>styled</li></ul>'],
  ['a typed bullet, a tab and a sentence is a bullet item holding the sentence alone, its formatting kept',
    { body: p(r('\u2022') + TAB + r('Sentence', '<w:b/>')) + p(r('\u2022 spaced')) + p(r('-no tab')) }, '<ul><li><b>Sentence</b></li><li>spaced</li></ul><p>-no tab</p>'],
  ['a typed number and a tab is a numbered item only with a hanging indent',
    { body: p(r('1.') + TAB + r('Point'), '<w:ind w:left="720" w:hanging="360"/>') + p(r('2.') + TAB + r('Flat')) },
    '<ol><li>Point</li></ol><p>2.\tFlat</p>'],
  ['a page break without text is the rule alone; with text the rule comes first; page-break-before counts too',
    { body: p(r('a')) + p('<w:r><w:br w:type="page"/></w:r>') + p('<w:r><w:br w:type="page"/><w:t>Next</w:t></w:r>') + p(r('Before'), '<w:pageBreakBefore/>') },
    '<p>a</p>' + PB + PB + '<p>Next</p>' + PB + '<p>Before</p>'],
  ['bold in a paragraph style makes runs bold, bold only in the default style does not, and character style chains count',
    { body: p(r('plain')) + p(r('styled'), '<w:pStyle w:val="Loud"/>') + p('<w:r><w:rPr><w:rStyle w:val="Quiet"/></w:rPr><w:t>quiet</w:t></w:r>', '<w:pStyle w:val="Loud"/>') +
      p(r('loop'), '<w:pStyle w:val="Loop"/>'), styles: STYLES },
    '<p>plain</p><p><span style="font-size:16pt"><i><b>styled</b></i></span></p><p><span style="font-size:16pt"><u><i>quiet</i></u></span></p>' +
    '<p><span style="text-transform:uppercase">loop</span></p>'],
  ['run formatting becomes elements and one span style',
    { body: p(r('x', '<w:rFonts w:ascii="Courier New" w:hAnsi="Arial"/><w:i/><w:strike/><w:u w:val="double"/><w:vertAlign w:val="superscript"/>' +
      '<w:sz w:val="21"/><w:color w:val="1F497D"/><w:highlight w:val="darkCyan"/><w:caps w:val="off"/>') +
      r('y', '<w:u w:val="none"/><w:u/><w:color w:val="000000"/><w:shd w:fill="D9D9D9"/><w:b w:val="false"/>') +
      '<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:cr/><w:noBreakHyphen/><w:t>&lt;c&gt;&amp;</w:t></w:r>') },
    '<p><span style="font-family:\'Courier New\';font-size:10.5pt;color:#1F497D;background-color:#008080"><sup><s><u><i>x</i></u></s></sup></span>' +
    '<span style="background-color:#D9D9D9">y</span>a\tb<br><br>-&lt;c&gt;&amp;</p>'],
  ['paragraph alignment, indentation and spacing come from its own properties',
    { body: p(r('x'), '<w:spacing w:before="120" w:after="0" w:line="360" w:lineRule="auto"/><w:ind w:left="720" w:hanging="360"/><w:jc w:val="both"/>') +
      p(r('y'), '<w:ind w:start="1440" w:firstLine="288"/><w:spacing w:line="300" w:lineRule="exact"/><w:jc w:val="end"/>') +
      p(r('z'), '<w:jc w:val="left"/><w:ind w:left="5"/>') },
    '<p style="text-align:justify;margin-left:36pt;text-indent:-18pt;margin-top:6pt;margin-bottom:0pt;line-height:1.725">x</p>' +
    '<p style="text-align:right;margin-left:72pt;text-indent:14.4pt">y</p><p>z</p>'],
  ['links, insertions and content controls keep their text; deleted text and field codes add nothing',
    { body: p('<w:hyperlink r:id="rId9"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:ins><w:r><w:t>+ins</w:t></w:r></w:ins>' +
      '<w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:r><w:instrText>PAGE</w:instrText></w:r>' +
      '<w:sdt><w:sdtContent><w:r><w:t>+sdt</w:t></w:r></w:sdtContent></w:sdt>') +
      '<w:sdt><w:sdtPr/><w:sdtContent>' + p(r('block control')) + '</w:sdtContent></w:sdt><w:bookmarkStart w:id="0"/>' },
    '<p>link+ins+sdt</p><p>block control</p>'],
  ['a table keeps column shares, spans and fills, and a vertically merged cell is empty in each continued row',
    { body: '<w:tbl><w:tblGrid><w:gridCol w:w="1000"/><w:gridCol w:w="3000"/></w:tblGrid>' +
      '<w:tr>' + cellXml(p(r('A')), '<w:vMerge w:val="restart"/>') + cellXml(p(r('B')), '<w:shd w:fill="FFFF00"/>') + '</w:tr>' +
      '<w:tr>' + cellXml(p(r('A2')), '<w:vMerge/>') + cellXml('') + '</w:tr>' +
      '<w:tr>' + cellXml(p(r('wide')) + '<w:tbl><w:tr>' + cellXml(p(r('in'))) + '</w:tr></w:tbl>', '<w:gridSpan w:val="2"/><w:shd w:fill="auto"/>') + '</w:tr></w:tbl>' +
      '<w:tbl><w:tblGrid><w:gridCol w:w="1000"/><w:gridCol/></w:tblGrid><w:tr>' + cellXml(p(r('no shares'))) + '</w:tr></w:tbl>' },
    '<table><colgroup><col style="width:25.0%"><col style="width:75.0%"></colgroup><tbody>' +
    '<tr><td><p>A</p></td><td style="background-color:#FFFF00"><p>B</p></td></tr>' +
    '<tr><td><p><br></p></td><td><p><br></p></td></tr>' +
    '<tr><td colspan="2"><p>wide</p><table><tbody><tr><td><p>in</p></td></tr></tbody></table></td></tr></tbody></table>' +
    '<table><tbody><tr><td><p>no shares</p></td></tr></tbody></table>'],
  ['a picture paragraph becomes a picture block sized in points, with the paragraph text as its caption',
    { body: p(drawing('rId5', 914400, 457200) + r(' Axial '), '<w:jc w:val="center"/>') +
      p('<w:r><w:pict><v:shape style="width:100pt;height:50.5pt"><v:imagedata r:id="rId6"/></v:shape></w:pict></w:r>', '<w:jc w:val="end"/>'),
      rels: { rId5: 'media/a.png', rId6: '/word/media/b.PNG' }, media: { 'word/media/a.png': PNG, 'word/media/b.PNG': PNG } },
    PICTURE + 'center' + PICTURE_TITLE + '<img src="' + PNG_URL + '" alt="" style="width:72.0pt;height:36.0pt"><div>Axial</div></div>' +
    PICTURE + 'right' + PICTURE_TITLE + '<img src="' + PNG_URL + '" alt="" style="width:100pt;height:50.5pt"></div>'],
  ['pictures and page breaks are found in table cells, inside content controls and in text boxes within a paragraph',
    { body: '<w:tbl><w:tr>' + cellXml(p(r('before')) + p(drawing('rId5', 127000, 127000)) + p('<w:r><w:br w:type="page"/></w:r>' + r('after'))) + '</w:tr></w:tbl>' +
      '<w:sdt><w:sdtContent>' + p('<w:r><w:pict><v:shape style="width:10pt;height:20pt"><v:imagedata r:id="rId5"/></v:shape></w:pict></w:r>') + '</w:sdtContent></w:sdt>' +
      p('<w:r><w:pict><v:shape><v:textbox><w:txbxContent>' + p(drawing('rId5', 254000, 127000)) + '</w:txbxContent></v:textbox></v:shape></w:pict></w:r>' + r('Boxed')),
      rels: { rId5: 'media/a.png' }, media: { 'word/media/a.png': PNG } },
    '<table><tbody><tr><td><p>before</p>' + PICTURE + 'left' + PICTURE_TITLE + '<img src="' + PNG_URL + '" alt="" style="width:10.0pt;height:10.0pt"></div>' +
    '<hr class="pb" contenteditable="false"><p>after</p></td></tr></tbody></table>' +
    PICTURE + 'left' + PICTURE_TITLE + '<img src="' + PNG_URL + '" alt="" style="width:10pt;height:20pt"></div>' +
    PICTURE + 'left' + PICTURE_TITLE + '<img src="' + PNG_URL + '" alt="" style="width:20.0pt;height:10.0pt"><div>Boxed</div></div>'],
  ['an EMF picture is dropped and its paragraph is converted as a text paragraph; a missing picture likewise',
    { body: p(drawing('rId5', 914400, 457200) + r('Caption')) + p(drawing('rId7', 10, 10) + r('Gone')),
      rels: { rId5: 'media/image1.emf', rId7: 'media/missing.png' }, media: { 'word/media/image1.emf': new Uint8Array([1, 0, 0, 0]) } },
    '<p>Caption</p><p>Gone</p>'],
  ['a BMP picture is shown as a PNG picture, which the report keeps',
    { body: p(drawing('rId5', 127000, 127000)), rels: { rId5: 'media/x.bmp' }, media: { 'word/media/x.bmp': T.bmp(3, 2, [255, 0, 0]) } },
    null],
  ['an empty document is one empty paragraph', { body: '' }, '<p><br></p>'],
  ['text that looks like markup stays text', { body: p(r('&lt;img src=x onerror=alert(1)&gt;&lt;script&gt;')) },
    '<p>&lt;img src=x onerror=alert(1)&gt;&lt;script&gt;</p>'],
  ['colours, fills and font names of any other shape are dropped, so no crafted file can inject styles',
    { body: p(r('t', '<w:color w:val="red;background:url(//evil/a)"/><w:rFonts w:ascii="x\';background-image:url(//evil/b);\'"/>' +
      '<w:shd w:fill="000;x:url(//evil/c)"/><w:highlight w:val="yellow;x:url(//evil/d)"/><w:sz w:val="24;x:url(//e)"/>')) +
      '<w:tbl><w:tblGrid><w:gridCol w:w="1;x"/></w:tblGrid><w:tr>' + cellXml(p(r('c')), '<w:shd w:fill="&quot; onmouseover=&quot;alert(1)"/><w:gridSpan w:val="2 onclick"/>') + '</w:tr></w:tbl>' },
    '<p>t</p><table><tbody><tr><td><p>c</p></td></tr></tbody></table>'],
];

test('Word documents read into report HTML', async (t) => {
  for (const [name, parts, want] of CASES) {
    await t.test(name, async () => {
      const { html } = await Orvel.docxToHtml(await docx(parts));
      if (want !== null) assert.equal(html, want);
      else assert.match(html, /^<div class="keep" contenteditable="false" style="text-align:left" title="[^"]+"><img src="data:image\/png;base64,[^"]+" alt="" style="width:10.0pt;height:10.0pt"><\/div>$/);
      assert.equal(Orvel.sanitize(html), html, 'already as the sanitiser keeps it');
    });
  }
});

test('a BMP picture read from a file becomes PNG pixels of the same colours', async () => {
  const { html } = await Orvel.docxToHtml(await docx({ body: p(drawing('rId5', 1, 1)), rels: { rId5: 'media/x.bmp' },
    media: { 'word/media/x.bmp': T.bmp(3, 2, [255, 0, 0]) } }));
  const bytes = Buffer.from(/base64,([^"]+)/.exec(html)[1], 'base64');
  assert.deepEqual(Orvel.picture.naturalSize(bytes), { width: 3, height: 2 });
  const out = path.join(OUT, 'bmp.png');
  fs.writeFileSync(out, bytes);
  const pixels = await T.python('make-word-fixtures.py', ['pixels', out]);
  assert.equal(pixels.trim(), '[[255, 0, 0], [255, 0, 0], [255, 0, 0], [255, 0, 0], [255, 0, 0], [255, 0, 0]]');
});

// [name, parts, format read]
const FORMATS = [
  ['the format comes from the default style, then the document defaults, with margins only from the last section',
    { body: p(r('x')) + p(r('y'), '<w:sectPr><w:pgMar w:top="9" w:left="9"/></w:sectPr>'), styles: STYLES,
      sect: '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="-1440" w:bottom="720" w:left="1440" w:right="1134"/></w:sectPr>' },
    { font: 'Arial', size: 11, line: 1.1, spaceAfter: 8, mTop: 72, mBottom: 36, mLeft: 72, mRight: 56.7 }],
  ['a document without styles or section properties has the default format and no margins',
    { body: p(r('x')) }, { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 0 }],
  ['a font name that is not plain is not taken into the format',
    { body: p(r('x')), styles: '<w:styles ' + NS + '><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="a\';}body{background:url(//x)"/>' +
      '<w:sz w:val="-4"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>' },
    { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 0 }],
];

test('the page format is read from the styles and the last section', async (t) => {
  for (const [name, parts, want] of FORMATS) {
    await t.test(name, async () => assert.deepEqual((await Orvel.docxToHtml(await docx(parts))).fmt, want));
  }
});

// [name, parts, message]
const DAMAGED = [
  ['a document part with a mismatched tag', { documentXml: HEAD + '<w:document ' + NS + '><w:body><w:p><w:r></w:p></w:body></w:document>' },
    /^This Word file is damaged and cannot be read: its part word\/document\.xml is not well-formed XML \(line 2, column \d+: end tag <\/w:p> does not match <w:r>\)\.$/],
  ['a truncated document part', { documentXml: HEAD + '<w:document ' + NS + '><w:body><w:p><w:r><w:t>Liver' },
    /word\/document\.xml is not well-formed XML \(line 2, column \d+: the document ends inside <w:t>\)/],
  ['an undefined entity', { documentXml: HEAD + '<w:document ' + NS + '><w:body>' + p(r('a&nbsp;b')) + '</w:body></w:document>' },
    /word\/document\.xml is not well-formed XML .*malformed or undefined entity reference/],
  ['a document type declaration', { documentXml: HEAD + '<!DOCTYPE d [<!ENTITY x "xx">]><w:document ' + NS + '/>' },
    /word\/document\.xml is not well-formed XML .*document type declarations are not allowed/],
  ['bytes that are not UTF-8', { documentXml: Buffer.concat([Buffer.from(HEAD + '<w:document ' + NS + '><w:body>'), Buffer.from([0xC3, 0x28]), Buffer.from('</w:body></w:document>')]) },
    /word\/document\.xml is not well-formed XML \(the bytes are not valid UTF-8\)/],
  ['a damaged styles part', { body: p(r('x')), styles: '<w:styles ' + NS + '><w:style></w:styles>' },
    /its part word\/styles\.xml is not well-formed XML/],
  ['an undeclared prefix in the numbering part', { body: p(r('x')), numbering: '<w:numbering ' + NS + '><x:num/></w:numbering>' },
    /its part word\/numbering\.xml is not well-formed XML .*undeclared namespace prefix "x"/],
];

test('a damaged part fails with a sentence naming it instead of reading as an empty report', async (t) => {
  for (const [name, parts, message] of DAMAGED) {
    await t.test(name, async () => assert.rejects(async () => Orvel.docxToHtml(await docx(parts)), { message }));
  }
});

test('a file that is not a .docx fails with a sentence, never the zip library\'s own message', async () => {
  const zip = new JSZip();
  zip.file('content.xml', '<x/>');
  await assert.rejects(Orvel.docxToHtml(await zip.generateAsync({ type: 'uint8array' })), { message: 'This is not a Word .docx file' });
  await assert.rejects(Orvel.docxToHtml(new Uint8Array(Buffer.from('%PDF-1.4 not a zip'))), { message: 'This is not a Word .docx file' });
  const cut = await docx({ body: p(r('cut short')) });
  await assert.rejects(Orvel.docxToHtml(cut.slice(0, cut.length - 30)), { message: 'This Word file is damaged and cannot be read.' });
  const strict = new JSZip();
  strict.file('word/document.xml', HEAD + '<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main"><w:body><w:p/></w:body></w:document>');
  await assert.rejects(Orvel.docxToHtml(await strict.generateAsync({ type: 'uint8array' })), /variant of the \.docx format that cannot be read/);
});

test('a File or Blob reads like its bytes', async () => {
  const bytes = await docx({ body: p(r('from a blob')) });
  const { html } = await Orvel.docxToHtml(new Blob([bytes]));
  assert.equal(html, '<p>from a blob</p>');
});

// ---- files written by real word processors ---------------------------------

test('a python-docx document reads with Word\'s own heading, list and table styles, merged cells, pictures, a page break and margins',
  { timeout: 120000 }, async () => {
    await T.python('make-word-fixtures.py', ['styles', OUT]);
    const { html, fmt } = await Orvel.docxToHtml(fs.readFileSync(path.join(OUT, 'word-styles.docx')));
    assert.deepEqual(fmt, { font: 'Times New Roman', size: 11, line: 1.15, spaceAfter: 10, mTop: 36, mBottom: 90, mLeft: 72, mRight: 54 });
    const want = [
      '<p><span style="font-size:14pt"><b>Findings</b></span></p>',
      '<p><b>Liver</b> is normal. <span style="color:#C00000">Red note</span><span style="font-size:16pt"> large</span></p>',
      '<ul><li>Spleen normal<ul><li>Left renal cyst</li></ul></li><li>Kidneys normal</li></ul><p>Impression</p>',
      '<ol><li>First point</li><li>Second point</li></ol>',
      '<tr><td colspan="2"><p>Wide</p></td><td><p>r0c2</p></td></tr><tr><td><p>r1c0</p></td><td><p>r1c1</p></td><td><p>Tall</p></td></tr>' +
        '<tr><td><p>r2c0</p></td><td><p>r2c1</p></td><td><p><br></p></td></tr>',
      PICTURE + 'center' + PICTURE_TITLE + '<img src="data:image/png;base64,',
      '" alt="" style="width:72.0pt;height:36.0pt"></div>' + PICTURE + 'left' + PICTURE_TITLE + '<img src="data:image/png;base64,',
      '" alt="" style="width:36.0pt;height:12.0pt"></div>' + PB + '<p>Page two</p>',
    ];
    let from = 0;
    for (const piece of want) {
      const at = html.indexOf(piece, from);
      assert.ok(at >= 0, 'in order: ' + piece);
      from = at + piece.length;
    }
  });

// A report body reduced to what must survive a round trip: paragraph texts,
// lists with their kinds, nesting and item texts, table cell texts, page
// breaks and pictures. Empty paragraphs are left out: word processors add
// and drop them around tables.
function shape(html) {
  const H = Orvel.html;
  const BLOCKS = new Set(['p', 'div', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'pre']);
  const cellText = (node) => H.textOf(node).replace(/\s+/g, ' ').trim();
  const blocks = (nodes) => {
    const out = [];
    let line = '';
    const flush = () => {
      const text = line.replace(/\s+/g, ' ').trim();
      if (text) out.push(text);
      line = '';
    };
    const walk = (list) => {
      for (const node of list) {
        if (node.text !== undefined) { line += H.decode(node.text); continue; }
        if (node.tag === 'br') { line += ' '; continue; }
        if (node.tag === 'ul' || node.tag === 'ol') {
          flush();
          out.push({ [node.tag]: node.children.filter((c) => c.tag).map((c) => blocks(c.tag === 'li' ? c.children : [c])) });
        } else if (node.tag === 'table') {
          flush();
          const rows = [];
          const visit = (n) => {
            if (n.tag === 'tr') rows.push(n.children.filter((c) => c.tag === 'td' || c.tag === 'th').map(cellText));
            else if (n.children && n.tag !== 'table') n.children.forEach(visit);
          };
          node.children.forEach(visit);
          out.push({ table: rows });
        } else if (node.tag === 'hr' || node.tag === 'img') {
          flush();
          out.push(node.tag === 'hr' ? 'page break' : 'picture');
        } else if (BLOCKS.has(node.tag)) {
          flush();
          walk(node.children);
          flush();
        } else {
          walk(node.children);
        }
      }
    };
    walk(nodes);
    flush();
    return out;
  };
  return blocks(Orvel.sanitize.tree(html).children);
}

const LO_HTML = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Fixture</title></head><body>' +
  '<h1>Findings</h1><p>The <b>liver</b> is <i>normal</i>. <span style="color:#c00000">Red</span></p>' +
  '<ul><li>Spleen<ul><li>Nested cyst</li></ul></li><li>Kidneys</li></ul><ol><li>First</li><li>Second</li></ol>' +
  '<table border="1"><tr><td colspan="2">Wide</td><td rowspan="2">Tall</td></tr><tr><td>a</td><td>b</td></tr></table>' +
  '<p>End</p></body></html>';

const ROUND_TRIP = '<p style="text-align:center"><b><u>MRI KNEE</u></b></p><p><br></p>' +
  '<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup><tbody>' +
  '<tr><td><p><b>Patient Name</b></p></td><td><p>DOE JANE</p></td></tr><tr><td><p><b>Age/Sex</b></p></td><td><p>45Y/F</p></td></tr></tbody></table>' +
  '<p><br></p><p><b>FINDINGS:</b></p><ul><li>Menisci intact</li><li>Ligaments:<ul><li>ACL intact</li><li>PCL intact</li></ul></li><li>Small effusion</li></ul>' +
  '<p>Measurements:</p><ol><li>Cartilage 2 mm</li><li>Cyst 5 mm</li></ol><ol><li>Restarted list</li></ol>' +
  '<table><tr><th>Compartment</th><th>Grade</th></tr><tr><td>Medial</td><td>II</td></tr><tr><td colspan="2">Lateral normal</td></tr></table>' +
  `<div class="keep" contenteditable="false" style="text-align:center"><img src="${PNG_URL}" alt=""></div>` +
  '<hr class="pb" contenteditable="false"><p><b>IMPRESSION:</b> Grade II chondral change.</p>';

test('a password-protected .docx and an older .doc are named as what they are', { timeout: T.SOFFICE_TIMEOUT_MS + 30000 }, async () => {
  // Word keeps a password-protected .docx in a compound file beside its encryption details.
  const locked = T.compoundFile({ EncryptionInfo: Buffer.from([4, 0, 4, 0, 0x40, 0, 0, 0]), EncryptedPackage: Buffer.alloc(9000, 0x5A) });
  await assert.rejects(Orvel.docxToHtml(new Blob([locked])),
    { message: 'This Word file is protected by a password; save it without one and try again.' });
  // a real .doc, as LibreOffice saves one
  const source = path.join(OUT, 'old-format.docx');
  fs.writeFileSync(source, new Uint8Array(await (await Orvel.htmlToDocx('<p>An older report.</p>', {}, {})).arrayBuffer()));
  const [doc] = await T.soffice([source], 'doc:MS Word 97', path.join(OUT, 'doc'));
  assert.deepEqual([...fs.readFileSync(doc).subarray(0, 4)], [0xD0, 0xCF, 0x11, 0xE0]);
  await assert.rejects(Orvel.docxToHtml(fs.readFileSync(doc)), { message: 'This is an older Word .doc file; save it as .docx first.' });
});

test('LibreOffice files read: an HTML page it saved as .docx, and our export it saved again keeps texts, lists and cells',
  { timeout: T.SOFFICE_TIMEOUT_MS + 60000 }, async () => {
    const html = path.join(OUT, 'libreoffice.html');
    fs.writeFileSync(html, LO_HTML);
    const ours = path.join(OUT, 'round-trip.docx');
    fs.writeFileSync(ours, new Uint8Array(await (await Orvel.htmlToDocx(ROUND_TRIP, {}, { title: 'Round trip' })).arrayBuffer()));
    const [fromHtml, resaved] = await T.soffice([html, ours], 'docx:MS Word 2007 XML', path.join(OUT, 'libreoffice'));

    const page = await Orvel.docxToHtml(fs.readFileSync(fromHtml));
    assert.deepEqual(shape(page.html), [
      'Findings', 'The liver is normal. Red',
      { ul: [['Spleen', { ul: [['Nested cyst']] }], ['Kidneys']] }, { ol: [['First'], ['Second']] },
      { table: [['Wide', 'Tall'], ['a', 'b', '']] }, 'End']);
    assert.match(page.html, /<b>liver<\/b>/);
    assert.match(page.html, /<td colspan="2">/);

    const back = await Orvel.docxToHtml(fs.readFileSync(resaved));
    assert.deepEqual(shape(back.html), shape(ROUND_TRIP));
    assert.deepEqual([back.fmt.mTop, back.fmt.mBottom, back.fmt.mLeft, back.fmt.mRight], [72, 54, 54, 54]);
  });

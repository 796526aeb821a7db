// The fixed parts of a Word file we write: content types, relationships,
// styles, list definitions, settings and document properties, plus the XML
// text escaping every part shares.
(function (Orvel) {
  'use strict';

  const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const NS = {
    w: 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
    r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
    wp: 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing',
    a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
    pic: 'http://schemas.openxmlformats.org/drawingml/2006/picture',
  };
  const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
  const PACKAGE_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
  const TYPE = 'application/vnd.openxmlformats-officedocument.';
  const APPLICATION = 'Orvel Casebook';

  // Characters XML 1.0 cannot hold at all (control characters from DICOM
  // names or pasted text, unpaired surrogates): a part holding one is
  // refused by every word processor, so they are left out. With the u flag a
  // proper surrogate pair is one code point and never matches.
  const FORBIDDEN = /[\0-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF\uD800-\uDFFF]/gu;
  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

  // The text without the characters XML cannot hold.
  function clean(value) {
    return String(value === null || value === undefined ? '' : value).replace(FORBIDDEN, '');
  }

  // Text made safe inside XML text and double-quoted attributes.
  function esc(value) {
    return clean(value).replace(/[&<>"]/g, (c) => ESCAPES[c]);
  }

  function contentTypes(pictureExtensions) {
    const defaults = [['rels', 'application/vnd.openxmlformats-package.relationships+xml'], ['xml', 'application/xml']]
      .concat(pictureExtensions.map((ext) => [ext, 'image/' + ext]));
    const overrides = [
      ['/word/document.xml', TYPE + 'wordprocessingml.document.main+xml'],
      ['/word/styles.xml', TYPE + 'wordprocessingml.styles+xml'],
      ['/word/numbering.xml', TYPE + 'wordprocessingml.numbering+xml'],
      ['/word/settings.xml', TYPE + 'wordprocessingml.settings+xml'],
      ['/docProps/core.xml', 'application/vnd.openxmlformats-package.core-properties+xml'],
      ['/docProps/app.xml', TYPE + 'extended-properties+xml'],
    ];
    return DECLARATION + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      defaults.map(([ext, type]) => '<Default Extension="' + ext + '" ContentType="' + type + '"/>').join('') +
      overrides.map(([part, type]) => '<Override PartName="' + part + '" ContentType="' + type + '"/>').join('') +
      '</Types>';
  }

  function relationships(list) {
    return DECLARATION + '<Relationships xmlns="' + PACKAGE_REL + '">' +
      list.map(([id, type, target]) => '<Relationship Id="' + id + '" Type="' + type + '" Target="' + esc(target) + '"/>').join('') +
      '</Relationships>';
  }

  function packageRels() {
    return relationships([
      ['rId1', REL + 'officeDocument', 'word/document.xml'],
      ['rId2', 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties', 'docProps/core.xml'],
      ['rId3', REL + 'extended-properties', 'docProps/app.xml'],
    ]);
  }

  // pictures: [{ id, name }] in order.
  function documentRels(pictures) {
    return relationships([
      ['rId1', REL + 'styles', 'styles.xml'],
      ['rId2', REL + 'numbering', 'numbering.xml'],
      ['rId3', REL + 'settings', 'settings.xml'],
    ].concat(pictures.map((p) => [p.id, REL + 'image', 'media/' + p.name])));
  }

  function styles(fmt) {
    const font = esc(fmt.font);
    return DECLARATION + '<w:styles xmlns:w="' + NS.w + '">' +
      '<w:docDefaults><w:rPrDefault><w:rPr>' +
      '<w:rFonts w:ascii="' + font + '" w:hAnsi="' + font + '" w:eastAsia="' + font + '" w:cs="' + font + '"/>' +
      '<w:sz w:val="' + Math.round(fmt.size * 2) + '"/><w:szCs w:val="' + Math.round(fmt.size * 2) + '"/>' +
      '<w:lang w:val="en-IN"/></w:rPr></w:rPrDefault>' +
      '<w:pPrDefault><w:pPr><w:spacing w:after="' + Math.round((fmt.spaceAfter || 0) * 20) + '" w:line="' +
      Math.round((fmt.line || 1) * 240) + '" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>' +
      '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>' +
      '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/>' +
      '<w:uiPriority w:val="1"/><w:semiHidden/></w:style>' +
      '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:semiHidden/>' +
      '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/>' +
      '<w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>' +
      '</w:tblCellMar></w:tblPr></w:style>' +
      '<w:style w:type="numbering" w:default="1" w:styleId="NoList"><w:name w:val="No List"/><w:semiHidden/></w:style>' +
      '</w:styles>';
  }

  const LEVELS = 9;
  const BULLETS = [
    ['\uF0B7', '<w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" w:hint="default"/>'],
    ['o', '<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/>'],
    ['\uF0A7', '<w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:hint="default"/>'],
  ];
  const NUMBER_FORMATS = ['decimal', 'lowerLetter', 'lowerRoman'];

  function abstractList(id, level) {
    let xml = '<w:abstractNum w:abstractNumId="' + id + '"><w:multiLevelType w:val="hybridMultilevel"/>';
    for (let l = 0; l < LEVELS; l++) xml += level(l);
    return xml + '</w:abstractNum>';
  }

  function levelXml(l, format, text, rPr) {
    return '<w:lvl w:ilvl="' + l + '"><w:start w:val="1"/><w:numFmt w:val="' + format + '"/>' +
      '<w:lvlText w:val="' + text + '"/><w:lvlJc w:val="left"/>' +
      '<w:pPr><w:ind w:left="' + 360 * (l + 1) + '" w:hanging="360"/></w:pPr>' + (rPr ? '<w:rPr>' + rPr + '</w:rPr>' : '') +
      '</w:lvl>';
  }

  // orderedLists: how many ordered lists the body has; list k (from 0) is
  // instance k + 2.
  function numbering(orderedLists) {
    let xml = DECLARATION + '<w:numbering xmlns:w="' + NS.w + '">' +
      abstractList(0, (l) => levelXml(l, 'bullet', BULLETS[l % 3][0], BULLETS[l % 3][1])) +
      abstractList(1, (l) => levelXml(l, NUMBER_FORMATS[l % 3], '%' + (l + 1) + '.', '')) +
      '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>';
    for (let k = 0; k < orderedLists; k++) {
      xml += '<w:num w:numId="' + (k + 2) + '"><w:abstractNumId w:val="1"/>' +
        '<w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>';
    }
    return xml + '</w:numbering>';
  }

  function settings() {
    return DECLARATION + '<w:settings xmlns:w="' + NS.w + '"><w:defaultTabStop w:val="720"/>' +
      '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>' +
      '</w:compat></w:settings>';
  }

  function core(meta, now) {
    const stamp = now.toISOString().replace(/\.\d+Z$/, 'Z');
    return DECLARATION + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"' +
      ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"' +
      ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
      '<dc:title>' + esc(meta.title || 'Report') + '</dc:title>' +
      '<dc:creator>' + esc(meta.author || APPLICATION) + '</dc:creator>' +
      '<dcterms:created xsi:type="dcterms:W3CDTF">' + stamp + '</dcterms:created>' +
      '<dcterms:modified xsi:type="dcterms:W3CDTF">' + stamp + '</dcterms:modified>' +
      '</cp:coreProperties>';
  }

  function app() {
    return DECLARATION + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">' +
      '<Application>' + APPLICATION + '</Application></Properties>';
  }

  function documentXml(body, section) {
    return DECLARATION + '<w:document xmlns:w="' + NS.w + '" xmlns:r="' + NS.r + '" xmlns:wp="' + NS.wp +
      '" xmlns:a="' + NS.a + '" xmlns:pic="' + NS.pic + '"><w:body>' + body + section + '</w:body></w:document>';
  }

  Orvel.wordParts = { clean, esc, contentTypes, packageRels, documentRels, styles, numbering, settings, core, app, documentXml };
})(globalThis.Orvel ??= {});

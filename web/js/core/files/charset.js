// DICOM text in the character set its data set names in Specific Character Set (0008,0005).
// Also joined into js/report-lib.js, whose patient details read the same text: one decoder
// for the viewer's titles and corner texts and for the report's patient table.
(function (core) {
  'use strict';

  // Specific Character Set terms (with or without the ISO 2022 prefix) and the decoders they
  // name. Text read in the wrong set puts "MÃ¼ller" or "»îÚce" where the patient's name goes.
  const CHARSET_LABELS = {
    'IR 100': 'iso-8859-1', 'IR 101': 'iso-8859-2', 'IR 109': 'iso-8859-3', 'IR 110': 'iso-8859-4',
    'IR 144': 'iso-8859-5', 'IR 127': 'iso-8859-6', 'IR 126': 'iso-8859-7', 'IR 138': 'iso-8859-8',
    'IR 148': 'iso-8859-9', 'IR 203': 'iso-8859-15', 'IR 166': 'windows-874', 'IR 13': 'shift_jis',
    'IR 192': 'utf-8', GB18030: 'gb18030', GBK: 'gbk',
  };
  // Code extensions: escape sequences inside a value switch to another set (Japanese, Korean
  // and Chinese names). null: back to the value's own set.
  const ESCAPES = {
    '(B': null, '(J': null, ')I': 'shift_jis', '$B': 'iso-2022-jp', '$@': 'iso-2022-jp',
    '$)C': 'euc-kr', '$)A': 'gb18030',
  };
  const ESC = 0x1B;
  const decoders = new Map();

  function decoder(label, fatal) {
    const key = label + (fatal ? '!' : '');
    if (!decoders.has(key)) decoders.set(key, new TextDecoder(label, { fatal }));
    return decoders.get(key);
  }

  const charsetTerm = (t) => t.trim().replace(/^ISO(_| 2022 )IR /, 'IR ');

  // The sets of one byte a character, whose text beyond ASCII almost never forms valid UTF-8.
  const SINGLE_BYTE = new Set(Object.values(CHARSET_LABELS).filter((l) => /^iso-8859-|^windows-/.test(l)));

  // Bytes in the value's own set. Without one, UTF-8 when the bytes are valid UTF-8, else
  // Latin-1 (the web platform's, Windows-1252): the default set allows ASCII only, yet files
  // often hold one of those two unannounced. Under a set of one byte a character (ISO_IR 100
  // above all) valid UTF-8 is taken as UTF-8 too: some systems write UTF-8 under that label,
  // and such text read in the declared set would come out as "MÃ¼ller". Invalid UTF-8 under
  // ISO_IR 192 reads as Latin-1.
  function plainText(bytes, label) {
    if (!label || label === 'utf-8' || SINGLE_BYTE.has(label)) {
      try { return decoder('utf-8', true).decode(bytes); } catch (err) { /* the declared set, or Latin-1 */ }
    }
    return decoder(label && label !== 'utf-8' ? label : 'iso-8859-1').decode(bytes);
  }

  /**
   * The text of a value's bytes in the character set `charset` names (the raw value of
   * (0008,0005), '' when the data set has none), escape sequences followed. Not trimmed.
   */
  function dicomText(value, charset) {
    const label = CHARSET_LABELS[charsetTerm((charset || '').split('\\')[0])];
    let s = '';
    let from = 0;
    let segmentLabel = label;
    let escape = null;
    // The JIS X 0208 decoder needs the escape that selects it.
    const flush = (to) => {
      const part = value.subarray(from, to);
      if (segmentLabel !== 'iso-2022-jp') { s += plainText(part, segmentLabel); return; }
      const selected = new Uint8Array(escape.length + part.length);
      selected.set(escape);
      selected.set(part, escape.length);
      s += decoder(segmentLabel).decode(selected);
    };
    for (let i = 0; i < value.length; i++) {
      if (value[i] !== ESC) continue;
      let j = i + 1;
      while (j < value.length && value[j] >= 0x20 && value[j] <= 0x2F) j++;
      if (j >= value.length) break;
      flush(i);
      const code = String.fromCharCode(...value.subarray(i + 1, j + 1));
      segmentLabel = Object.prototype.hasOwnProperty.call(ESCAPES, code) ? ESCAPES[code] || label : label;
      escape = value.subarray(i, j + 1);
      from = j + 1;
      i = j;
    }
    flush(value.length);
    return s;
  }

  core.dicomText = dicomText;
})(globalThis.PexaCore ??= {});

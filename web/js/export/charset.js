// Text values moved to UTF-8. A typed replacement name may hold letters the file's own
// character set cannot write ("Müller" in a plain-ASCII file, "Øvrebø" in a Cyrillic one):
// the copy then declares UTF-8 (ISO_IR 192) and every text it keeps is converted from the
// old set, so that no kept value is read wrongly under the new declaration.
(function (ex) {
  'use strict';

  const UTF8 = 'ISO_IR 192';
  // VRs whose values the Specific Character Set governs.
  const CHARSET_VR = new Set(['SH', 'LO', 'ST', 'LT', 'PN', 'UC', 'UT']);

  // Defined terms (with or without the ISO 2022 code extension prefix) -> decoder label.
  const DECODERS = {
    'ISO_IR 6': 'utf-8', 'ISO 2022 IR 6': 'utf-8', 'ISO_IR 192': 'utf-8',
    'ISO_IR 100': 'iso-8859-1', 'ISO 2022 IR 100': 'iso-8859-1',
    'ISO_IR 101': 'iso-8859-2', 'ISO 2022 IR 101': 'iso-8859-2',
    'ISO_IR 109': 'iso-8859-3', 'ISO 2022 IR 109': 'iso-8859-3',
    'ISO_IR 110': 'iso-8859-4', 'ISO 2022 IR 110': 'iso-8859-4',
    'ISO_IR 144': 'iso-8859-5', 'ISO 2022 IR 144': 'iso-8859-5',
    'ISO_IR 127': 'iso-8859-6', 'ISO 2022 IR 127': 'iso-8859-6',
    'ISO_IR 126': 'iso-8859-7', 'ISO 2022 IR 126': 'iso-8859-7',
    'ISO_IR 138': 'iso-8859-8', 'ISO 2022 IR 138': 'iso-8859-8',
    'ISO_IR 148': 'iso-8859-9', 'ISO 2022 IR 148': 'iso-8859-9',
    'ISO_IR 203': 'iso-8859-15', 'ISO 2022 IR 203': 'iso-8859-15',
    'ISO_IR 166': 'windows-874', 'ISO 2022 IR 166': 'windows-874',
    'ISO_IR 13': 'shift_jis', 'ISO 2022 IR 13': 'shift_jis',
    'GB18030': 'gb18030', 'GBK': 'gbk',
  };
  // Code extensions (escape sequences inside values): Japanese is the one the platform
  // decodes as a whole; the others are refused rather than guessed.
  const ISO2022_JAPANESE = new Set(['ISO 2022 IR 87', 'ISO 2022 IR 159', 'ISO 2022 IR 13']);

  const isAscii = (s) => !/[^\x00-\x7f]/.test(s);

  /** The Specific Character Set value as its list of defined terms (first may be empty). */
  function charsetTerms(value) {
    return String(value || '').split('\\').map((t) => t.trim());
  }

  /**
   * A function that turns one stored text value (bytes) into a JS string under the
   * given Specific Character Set; throws when the set cannot be converted.
   */
  function textDecoder(charsetValue) {
    const terms = charsetTerms(charsetValue);
    const first = terms[0] || 'ISO_IR 6';
    const label = DECODERS[first];
    const extended = terms.length > 1;
    if (extended && terms.slice(1).every((t) => ISO2022_JAPANESE.has(t) || t === '')) {
      const jp = new TextDecoder('iso-2022-jp');
      const base = label ? new TextDecoder(label) : null;
      return (bytes) => (bytes.includes(0x1b) || !base ? jp.decode(bytes) : base.decode(bytes));
    }
    if (!label || (extended && terms.slice(1).some((t) => DECODERS[t] !== label))) {
      const err = new Error('The file\'s character set (' + String(charsetValue).trim() +
        ') cannot be converted for a name outside plain ASCII; use a plain ASCII name.');
      err.code = 'charset';
      throw err;
    }
    if (first === 'ISO_IR 6' && !extended) {
      // The default set allows ASCII only, yet many files put Latin-1 or UTF-8 in it
      // unannounced: UTF-8 when the bytes are valid UTF-8, else Latin-1.
      const strict = new TextDecoder('utf-8', { fatal: true });
      const latin1 = new TextDecoder('iso-8859-1');
      return (bytes) => {
        try { return strict.decode(bytes); } catch (err) { return latin1.decode(bytes); }
      };
    }
    const decoder = new TextDecoder(label);
    return (bytes) => decoder.decode(bytes);
  }

  Object.assign(ex, { UTF8_CHARSET: UTF8, CHARSET_VR, isAscii, textDecoder });
})(globalThis.OrvelExport ??= {});

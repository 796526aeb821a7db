// The clean-up of recognised speech before it goes into the report. Its rule
// is spelling and layout only: nothing may change what was said. Similar
// words are never guessed between, and "colon" or "new line" stay words
// (anatomy, a new central line) unless the recogniser marked them as
// commands by putting them in curly braces.
(function (Orvel) {
  'use strict';

  // Acronyms written in capitals wherever they are said as a whole word.
  const DICT_WORDS = new Set(['FLAIR', 'DWI', 'ADC', 'SWI', 'STIR', 'MRI', 'CT', 'HRCT', 'CECT', 'NCCT', 'MRA', 'MRV',
    'MRCP', 'CTA', 'CSF']);
  const DICT_NUMS = {
    one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10, eleven: 11, twelve: 12,
  };
  // Highest spine level per letter.
  const DICT_MAX = { C: 8, D: 12, T: 12, L: 5, S: 5 };

  const MARKED_PUNCT = [
    [/\s*\{\s*(?:period|full\s+stop)\s*\}/gi, '.'],
    [/\s*\{\s*comma\s*\}/gi, ','],
    [/\s*\{\s*colon\s*\}/gi, ':'],
    [/\s*\{\s*semicolon\s*\}/gi, ';'],
    [/\s*\{\s*question\s+mark\s*\}/gi, '?'],
    [/\s*\{\s*hyphen\s*\}\s*/gi, '-'],
  ];
  const SPOKEN_PUNCT = [
    [/\s*\bfull stop\b/gi, '.'],
    [/\s*\bcomma\b/gi, ','],
    [/\s*\bsemicolon\b/gi, ';'],
    [/\bopen bracket\b\s*/gi, '('],
    [/\s*\bclose bracket\b/gi, ')'],
    [/\.(?:\s*\.)+/g, '.'],
    [/[,;]\s*\./g, '.'],
  ];
  const NUM_WORDS = Object.keys(DICT_NUMS).join('|');
  const SPINE = new RegExp('\\b([cdtls])(?:[ -](' + NUM_WORDS + ')|[ -]?(\\d{1,2}))\\b', 'gi');
  const LEVEL_PAIR = /(?<![A-Za-z0-9])([CDTLS])(\d{1,2})([ -]+)([CDTLS])(\d{1,2})(?![A-Za-z0-9])/g;

  // Paragraph commands: braced new paragraph / new line / next line, and the
  // plain words "new paragraph", "next paragraph", "next line" (not "new line").
  const PARAGRAPH = /\s*(?:\{\s*(?:new\s+paragraph|new\s+line|next\s+line)\s*\}|\b(?:new paragraph|next paragraph|next line)\b)\s*[.,]?\s*/gi;
  const ONLY_STOP = /^\s*stop dictation\s*[.!]?\s*$/i;
  const TRAILING_STOP = /\s*\bstop dictation[.!]?\s*$/i;

  function capitalFirst(text) {
    return text ? text.charAt(0).toUpperCase() + text.slice(1) : text;
  }

  function headings(text) {
    let out = '';
    let last = 0;
    for (const m of text.matchAll(/\[([^[\]]*)\]/g)) {
      out += text.slice(last, m.index);
      let content = m[1].trim();
      if (!/\p{Ll}/u.test(content)) content = content.toLowerCase();
      if (!out.trim() || /[.?!:]\s*$/.test(out)) content = capitalFirst(content);
      out += content;
      last = m.index + m[0].length;
    }
    return out + text.slice(last);
  }

  function spineLevels(text) {
    return text.replace(SPINE, (whole, letter, word, digits) => {
      const L = letter.toUpperCase();
      const n = word ? DICT_NUMS[word.toLowerCase()] : Number(digits);
      return n >= 1 && n <= DICT_MAX[L] ? L + n : whole;
    });
  }

  function neighbours(a, n, b, m) {
    if (a === b) return m === n + 1 && !(a === 'T' && n === 1);
    if (a === 'L' && n === 5) return b === 'S' && m === 1;
    if (a === 'C' && n === 7) return (b === 'D' || b === 'T') && m === 1;
    if ((a === 'D' || a === 'T') && n === 12) return b === 'L' && m === 1;
    return false;
  }

  // Joins neighbouring levels in pairs: L3 L4 L5 becomes L3-L4 L5.
  function joinLevels(text) {
    const re = new RegExp(LEVEL_PAIR.source, 'g');
    let out = '';
    let last = 0;
    let m;
    while ((m = re.exec(text))) {
      if (neighbours(m[1], Number(m[2]), m[4], Number(m[5]))) {
        out += text.slice(last, m.index) + m[1] + m[2] + '-' + m[4] + m[5];
        last = re.lastIndex;
      } else {
        re.lastIndex = m.index + m[1].length + m[2].length + m[3].length;
      }
    }
    return out + text.slice(last);
  }

  function numbers(text) {
    return text
      .replace(/\b(\d+) point (\d+)\b/gi, '$1.$2')
      .replace(/(\d)\s*(?:centimet(?:er|re)s?)\b/gi, '$1 cm')
      .replace(/(\d)\s*(?:millimet(?:er|re)s?)\b/gi, '$1 mm')
      .replace(/(\d)\s+(?:by|x)\s+(?=\d)/gi, '$1 x ');
  }

  // One recognised phrase (without paragraph commands), cleaned.
  function dictClean(phrase) {
    let text = String(phrase);
    for (const [re, to] of MARKED_PUNCT) text = text.replace(re, to);
    text = text.replace(/\{([^{}]*)\}/g, (_, inner) => inner.trim());
    text = headings(text);
    text = text.replace(/[ \t]+/g, ' ').trim();
    for (const [re, to] of SPOKEN_PUNCT) text = text.replace(re, to);
    text = joinLevels(spineLevels(text));
    text = numbers(text);
    return text.replace(/\b[A-Za-z]+\b/g, (word) => (DICT_WORDS.has(word.toUpperCase()) ? word.toUpperCase() : word));
  }

  // The parts of a phrase between its paragraph commands.
  function splitParagraphs(phrase) {
    return String(phrase).split(PARAGRAPH);
  }

  // What a final phrase asks for: { stop, text } where text is null when the
  // phrase was only "stop dictation".
  function readFinal(text) {
    const phrase = String(text || '');
    if (ONLY_STOP.test(phrase)) return { stop: true, text: null };
    const stripped = phrase.replace(TRAILING_STOP, '');
    return { stop: stripped !== phrase, text: stripped };
  }

  Orvel.editDictClean = { DICT_WORDS, DICT_NUMS, DICT_MAX, dictClean, splitParagraphs, readFinal };
})(globalThis.Orvel ??= {});

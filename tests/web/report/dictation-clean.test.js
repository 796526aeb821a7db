'use strict';
// The clean-up of recognised speech: spoken and marked punctuation, headings,
// spine levels, numbers and units, acronyms; and the reading of "stop
// dictation" and paragraph commands. Spelling and layout only: words that
// only sound like commands stay words.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js', 'js/report-edit.js']);
const { dictClean, splitParagraphs, readFinal } = Orvel.editDictClean;

test('recognised phrases are cleaned to spelling and layout, never to other words', () => {
  const cases = [
    ['mild disc bulge at l four l five {period}', 'mild disc bulge at L4-L5.'],
    ['[IMPRESSION] {colon} normal ct brain', 'Impression: normal CT brain'],
    ['lesion measures 2 point 5 by 3 centimeters', 'lesion measures 2.5 x 3 cm'],
    ['t1 t2 and flair sequences', 'T1 T2 and FLAIR sequences'],
    ['c nine', 'c nine'],
    ['l six and c 9', 'l six and c 9'],
    ['L3 L4 L5', 'L3-L4 L5'],
    ['l1 l3 l4', 'L1 L3-L4'],
    ['l five s one', 'L5-S1'],
    ['c7 t1 and t twelve l one', 'C7-T1 and T12-L1'],
    ['done with a tone', 'done with a tone'],
    ['no stenosis {comma} normal alignment full stop', 'no stenosis, normal alignment.'],
    ['{ Full Stop }', '.'],
    ['right {hyphen} sided', 'right-sided'],
    ['the colon is normal, no new line seen', 'the colon is normal, no new line seen'],
    ['period of observation and a question mark', 'period of observation and a question mark'],
    ['nodule open bracket 4 mm close bracket', 'nodule (4 mm)'],
    ['measures 12millimetres x 4 millimeter', 'measures 12 mm x 4 mm'],
    ['normal comma . stop', 'normal. stop'],
    ['end full stop {period}', 'end.'],
    ['{left}  side\tsign', 'left side sign'],
    ['findings [ mild ] and [Small Vessel]', 'findings mild and Small Vessel'],
    ['no acute finding. [CONCLUSION] normal', 'no acute finding. Conclusion normal'],
    ['Adc map and csf spaces, mrcp and hrct', 'ADC map and CSF spaces, MRCP and HRCT'],
    ['d 13 and s6', 'd 13 and s6'],
  ];
  for (const [heard, want] of cases) assert.equal(dictClean(heard), want, heard);
});

test('stop dictation alone stops and inserts nothing; at the end it is removed and stops after', () => {
  const cases = [
    ['stop dictation', { stop: true, text: null }],
    ['  Stop Dictation. ', { stop: true, text: null }],
    ['STOP DICTATION!', { stop: true, text: null }],
    ['no acute findings stop dictation', { stop: true, text: 'no acute findings' }],
    ['no acute findings stop dictation.', { stop: true, text: 'no acute findings' }],
    ['please stop dictation software', { stop: false, text: 'please stop dictation software' }],
    ['no acute findings', { stop: false, text: 'no acute findings' }],
  ];
  for (const [heard, want] of cases) assert.deepEqual(readFinal(heard), want, heard);
});

test('paragraph commands split a phrase; the plain words new line stay words', () => {
  const cases = [
    ['one {new paragraph} two', ['one', 'two']],
    ['one { New Line }, two', ['one', 'two']],
    ['one next paragraph. two next line three', ['one', 'two', 'three']],
    ['a new line was placed', ['a new line was placed']],
    ['findings new paragraph', ['findings', '']],
  ];
  for (const [heard, want] of cases) assert.deepEqual(splitParagraphs(heard), want, heard);
});

'use strict';
// The editor's rules that need no page: size steps, line heights, the find
// pattern, word counts, picture sizes, the undo history and the save chain.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js', 'js/report-edit.js']);
const T = Orvel.editText;

test('grow and shrink follow the word-processor steps and stay within 1..1638 points', () => {
  const cases = [
    [11, +1, 12], [12, +1, 14], [13, +1, 14], [72, +1, 80], [85, +1, 90], [7.5, +1, 8], [1638, +1, 1638], [10.5, +1, 11],
    [14, -1, 12], [10.5, -1, 10], [8, -1, 7], [80, -1, 72], [95, -1, 90], [73, -1, 72], [1, -1, 1], [8.5, -1, 8],
  ];
  for (const [from, dir, want] of cases) assert.equal(T.nextSize(from, dir), want, `${from} ${dir > 0 ? 'grows' : 'shrinks'}`);
  assert.equal(T.clampSize(10.5 + 1), 11.5);
  assert.equal(T.clampSize(12.26), 12.5);
  assert.equal(T.clampSize(0.1), 1);
});

test('the size box takes a decimal comma and refuses anything that is not a size', () => {
  assert.equal(T.parseSize('12,5'), 12.5);
  assert.equal(T.parseSize(' 18 '), 18);
  for (const bad of ['abc', '', '0', '-3', 'Infinity']) assert.equal(T.parseSize(bad), null, bad);
});

test('line spacing is written as 1.15 times the multiple with three decimals; families with spaces are quoted', () => {
  assert.deepEqual([1, 1.5, 2].map(T.lineHeight), ['1.150', '1.725', '2.300']);
  assert.equal(T.fontFamilyValue('Times New Roman'), '"Times New Roman"');
  assert.equal(T.fontFamilyValue('Arial'), 'Arial');
  assert.equal(T.firstFamily('"Times New Roman", serif'), 'Times New Roman');
});

test('the find pattern escapes the text, keeps whole words whole and honours Match case', () => {
  const words = (text, opts, hay) => (hay.match(T.findPattern(text, opts)) || []).length;
  assert.equal(words('cyst', {}, 'cyst, cystic and Cyst_x but CYST.'), 2);
  assert.equal(words('cyst', { wholeWord: false }, 'cyst, cystic'), 2);
  assert.equal(words('cyst', { matchCase: true }, 'cyst CYST'), 1);
  assert.equal(words('a.b(c)', {}, 'a.b(c) axb(c)'), 1, 'special characters are literal');
  assert.equal(words('é', {}, 'é aé'), 1, 'letters outside ASCII are word characters');
  assert.equal(T.findPattern('', {}), null);
});

test('word counts ignore zero-width spaces and surrounding space', () => {
  assert.equal(T.wordCount('  '), 0);
  assert.equal(T.wordCount('\u200B'), 0);
  assert.equal(T.wordCount(' Liver\u200B  normal.\nSpleen '), 3);
});

test('pictures are stored at most 1200 pixels wide and shown at most 220 points wide', () => {
  assert.deepEqual(T.storedPictureSize(4000, 3000), { width: 1200, height: 900 });
  assert.deepEqual(T.storedPictureSize(100, 100), { width: 100, height: 100 });
  assert.equal(T.shownPictureWidth(1200), 220);
  assert.equal(T.shownPictureWidth(100), 75);
  let w = 200;
  w = T.stepPictureWidth(w, +1);
  assert.equal(w, 240);
  for (let i = 0; i < 20; i++) w = T.stepPictureWidth(w, +1);
  assert.equal(w, 520);
  for (let i = 0; i < 40; i++) w = T.stepPictureWidth(w, -1);
  assert.equal(w, 20);
});

// A history over a fake page whose content the test sets.
function fakeHistory(options = {}) {
  const page = { html: '<p>a</p>', t: 0 };
  const hist = Orvel.editHistory.createHistory({ take: () => ({ html: page.html, sel: null }), now: () => page.t, ...options });
  const change = (kind, html, dt = 100) => { page.t += dt; hist.record(kind); page.html = html; };
  return { page, hist, change };
}

test('typing in bursts: a pause of 1.5 s or a change of kind starts a new undo step', () => {
  const { page, hist, change } = fakeHistory();
  change('type', '<p>ab</p>');
  change('type', '<p>abc</p>');
  change('type', '<p>abcd</p>', 2000);
  change('type', '<p>abcde</p>');
  change('del', '<p>abcd</p>');
  change('del', '<p>abc</p>');
  assert.equal(hist.size.steps, 3);
  page.html = hist.undo().html;
  assert.equal(page.html, '<p>abcde</p>');
  page.html = hist.undo().html;
  assert.equal(page.html, '<p>abc</p>');
  page.html = hist.undo().html;
  assert.equal(page.html, '<p>a</p>');
  assert.equal(hist.undo(), null, 'undo at the start of the history changes nothing');
  page.html = hist.redo().html;
  assert.equal(page.html, '<p>abc</p>');
  // a new change empties the redo stack
  change('', '<p>x</p>');
  assert.equal(hist.canRedo, false);
});

test('a step equal to the one before is not added, and undo skips snapshots equal to the page', () => {
  const { page, hist, change } = fakeHistory();
  change('', '<p>a</p>'); // a change that produced the same HTML
  change('', '<p>a</p>');
  assert.equal(hist.size.steps, 1);
  page.html = '<p>b</p>';
  assert.equal(hist.undo().html, '<p>a</p>');
});

test('the history keeps at most 300 steps and 20,000,000 characters, but always one step', () => {
  const { hist, change } = fakeHistory();
  for (let i = 0; i < 320; i++) change('', '<p>' + i + '</p>');
  assert.equal(hist.size.steps, 300);
  const big = fakeHistory({ maxChars: 1000 });
  big.page.html = 'x'.repeat(5000);
  big.change('', 'y'.repeat(5000));
  big.change('', 'z');
  assert.equal(big.hist.size.steps, 1, 'the newest step stays even when it alone is over the bound');
  assert.equal(big.hist.size.chars, 5000);
});

function fakeSaver(store, t) {
  const shown = [];
  const alerts = [];
  const saver = Orvel.editSaver.createSaver({
    store, html: () => '<p>x</p>', show: (text, cls) => shown.push([text, cls]), alert: (m) => alerts.push(m),
    now: () => new Date(2026, 0, 1, 14, 5),
  });
  return { saver, shown, alerts };
}

test('a change marks the page dirty and autosaves quietly 2.5 s after the last change', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const stored = [];
  const { saver, shown } = fakeSaver(async (html) => { stored.push(html); });
  saver.changed();
  assert.deepEqual(shown.at(-1), ['Unsaved changes', 'dirty']);
  t.mock.timers.tick(2000);
  saver.changed();
  t.mock.timers.tick(2000);
  assert.equal(stored.length, 0, 'the timer restarts on every change');
  t.mock.timers.tick(600);
  await new Promise(setImmediate);
  assert.equal(stored.length, 1);
  assert.equal(saver.dirty, false);
  assert.deepEqual(shown.at(-1), ['Saved 14:05', '']);
});

test('edits that never pause are still saved at least every 10 s, and nothing is saved while nothing changes', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const savedAt = [];
  let clock = 0;
  const { saver } = fakeSaver(async () => { savedAt.push(clock); });
  const tick = async (ms) => {
    for (let step = 0; step < ms; step += 100) {
      clock += 100;
      t.mock.timers.tick(100);
      await new Promise(setImmediate);
    }
  };
  // a key every 300 ms for 25 s: never the 2.5 s pause
  for (let at = 0; at < 25000; at += 300) {
    saver.changed();
    await tick(300);
  }
  // 10 s after the first key, then 10 s after the first key that followed that save
  assert.deepEqual(savedAt, [10000, 20200]);
  await tick(2500);
  assert.deepEqual(savedAt, [10000, 20200, 27400], 'the pause after the last key still saves');
  assert.equal(saver.dirty, false);
  await tick(30000);
  assert.equal(savedAt.length, 3, 'no save while nothing changes');
});

test('saves never overlap and an edit during a save keeps the page dirty', async () => {
  let running = 0;
  let most = 0;
  let release;
  const { saver } = fakeSaver(async () => {
    running++;
    most = Math.max(most, running);
    await new Promise((r) => { release = r; });
    running--;
  });
  saver.changed();
  const first = saver.save(true);
  const second = saver.save(true);
  await new Promise(setImmediate);
  saver.changed(); // typed while the first save runs
  release();
  assert.equal(await first, true);
  assert.equal(saver.dirty, true);
  await new Promise(setImmediate);
  release();
  assert.equal(await second, true);
  assert.equal(saver.dirty, false);
  assert.equal(most, 1);
});

test('a failed save keeps the page dirty, shows why, and alerts only when the save was asked for', async () => {
  const { saver, shown, alerts } = fakeSaver(async () => { throw new Error('disk full'); });
  saver.changed();
  assert.equal(await saver.save(true), false);
  assert.deepEqual(shown.at(-1), ['Not saved – disk full', 'err']);
  assert.deepEqual(alerts, []);
  assert.equal(await saver.save(false), false);
  assert.deepEqual(alerts, ['Could not save: disk full']);
  assert.equal(saver.dirty, true);
  // a clean page saves at once
  const clean = fakeSaver(async () => { throw new Error('never called'); });
  assert.equal(await clean.saver.save(false), true);
  assert.deepEqual(clean.shown.at(-1), ['Saved', '']);
});

test('a retired page (its record deleted or reset) writes nothing more, even from a queued save', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const stored = [];
  const { saver } = fakeSaver(async (html) => { stored.push(html); });
  saver.changed();
  const queued = saver.save(true);
  saver.retire();
  saver.changed();
  t.mock.timers.tick(5000);
  assert.equal(await queued, true);
  assert.equal(await saver.save(true), true);
  assert.deepEqual(stored, []);
  assert.equal(saver.dirty, false);
  // a deletion that failed takes it back: the edit is still unsaved and saves
  const revive = saver.retire();
  saver.changed();
  revive();
  assert.equal(saver.dirty, false, 'only an edit from before the retirement comes back');
  saver.changed();
  const again = saver.retire();
  again();
  assert.equal(saver.dirty, true);
  assert.equal(await saver.save(true), true);
  assert.deepEqual(stored, ['<p>x</p>']);
});

test('input types map to typing, deleting and ungrouped steps', () => {
  const kind = Orvel.editStart.inputKind;
  assert.deepEqual(['insertText', 'insertCompositionText', 'insertReplacementText'].map(kind), ['type', 'type', 'type']);
  assert.deepEqual(['deleteContentBackward', 'deleteContentForward', 'deleteBackward'].map(kind), ['del', 'del', 'del']);
  assert.deepEqual(['deleteWordBackward', 'insertParagraph', 'formatBold'].map(kind), ['', '', '']);
  assert.equal(Orvel.editStart.silentError(new Error('cancelled')), true);
  assert.equal(Orvel.editStart.silentError({ name: 'AbortError' }), true);
  assert.equal(Orvel.editStart.silentError(new Error('disk full')), false);
});

test('on a Mac the help names Ctrl as Command and Alt as Option, but keeps Control for the indent keys', () => {
  const mac = Orvel.editKeys.macKeys;
  assert.equal(mac('Ctrl+M · Ctrl+Shift+M'), '⌃M · ⌃⇧M');
  assert.equal(mac('Ctrl+B · I · U'), '⌘B · I · U');
  assert.equal(mac('Ctrl+Shift+L or 8'), '⌘Shift+L or 8');
  assert.equal(mac('Alt+Shift+5'), '⌥Shift+5');
});

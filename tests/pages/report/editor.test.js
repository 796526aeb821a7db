'use strict';
// The report editor page in headless Chromium, on the real page served by the
// host's router. Editing commands make different markup in Chromium and in
// the product's WebKitGTK, so these tests read text and structure (which
// elements hold which text, which sizes the text is drawn at), not markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { pageSession } = require('../lib/browser');

const session = pageSession();

const REPORT = {
  id: 'rEdit', name: 'Jane_Roe_MRI_Brain', patient: { name: 'Jane Roe' }, showTable: false, templateId: '',
  templateName: 'MRI Brain', fmt: null, studyKey: '',
  html: '<p style="text-align:center"><b>MRI BRAIN</b></p><p><br></p><p>The ventricles are normal.</p>',
};

// Opens the editor on `record` (stored first); dialogs are answered by
// `answer` and collected in page.dialogs.
async function openEditor(record = REPORT, { query = '', answer = () => false, settings = null, viewport } = {}) {
  // The viewer page carries the report library and shows no dialog of its own.
  const page = await session.open('/', viewport ? { viewport } : {});
  page.dialogs = [];
  page.on('dialog', (d) => {
    page.dialogs.push(d.message());
    if (answer(d.message())) d.accept(); else d.dismiss();
  });
  await page.waitForFunction(() => window.Orvel && Orvel.reports);
  await page.evaluate(async ([r, s]) => {
    await Orvel.reports.save(r);
    if (s) await Orvel.settings.save(Object.assign(await Orvel.settings.load(), s));
  }, [record, settings]);
  page.dialogs.length = 0;
  await page.goto(session.url + '/report/edit/?id=' + record.id + query);
  await page.waitForFunction(() => typeof window.__orvelHtml === 'function');
  return page;
}

const html = (page) => page.evaluate(() => __orvelHtml());

// Waits (at most 5 s) until the page has shown `n` dialogs.
async function dialogsShown(page, n) {
  for (let i = 0; i < 100 && page.dialogs.length < n; i++) await page.waitForTimeout(50);
}
const stateText = (page) => page.locator('#state').textContent();

// Replaces the content and selects the text of the first element matching
// `selector` (or puts the caret in it when `collapsed`).
async function setAndSelect(page, body, selector, collapsed = false) {
  await page.evaluate(([b, s, c]) => {
    __orvelSetHtml(b);
    const el = document.querySelector('#ed ' + s);
    const r = document.createRange();
    r.selectNodeContents(el);
    if (c) r.collapse(false);
    document.getElementById('ed').focus();
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  }, [body, selector, collapsed]);
}

// Drawn font size in points of the text node holding `text`.
function sizesOf(page, texts) {
  return page.evaluate((list) => list.map((t) => {
    const walker = document.createTreeWalker(document.getElementById('ed'), 4);
    while (walker.nextNode()) {
      if (walker.currentNode.data.includes(t)) {
        return Math.round(parseFloat(getComputedStyle(walker.currentNode.parentElement).fontSize) * 1.5) / 2;
      }
    }
    return null;
  }), texts);
}

test('a report opens on its A4 sheet, takes typing and formatting, saves and reloads', async () => {
  const page = await openEditor(REPORT, { settings: { mTop: 36, font: 'Arial', size: 11 } });
  assert.equal(await page.locator('#docName').textContent(), 'Jane_Roe_MRI_Brain');
  assert.equal(await page.title(), 'Jane_Roe_MRI_Brain');
  assert.equal(await stateText(page), 'Saved');
  const sheet = await page.evaluate(() => {
    const css = getComputedStyle(document.documentElement);
    return { mt: css.getPropertyValue('--mt').trim(), font: css.getPropertyValue('--font').trim(),
      pageCss: document.getElementById('orvelPageCss').textContent };
  });
  assert.deepEqual([sheet.mt, sheet.font], ['36pt', '"Arial"']);
  assert.match(sheet.pageCss, /size:\s*A4;\s*margin:\s*36pt 54pt 54pt 54pt/);

  await page.locator('#ed p').nth(2).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' No bleed.');
  assert.equal(await stateText(page), '● Unsaved changes'.slice(2));
  await page.keyboard.down('Shift');
  for (let i = 0; i < 'bleed.'.length; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.up('Shift');
  await page.keyboard.press('Control+b');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => /^Saved \d\d:\d\d$/.test(document.getElementById('state').textContent));
  assert.equal(await page.evaluate(() => __orvelDirty()), false);

  await page.reload();
  await page.waitForFunction(() => typeof window.__orvelHtml === 'function');
  const back = await page.evaluate(() => {
    const ps = [...document.querySelectorAll('#ed p')];
    const bold = [...document.querySelectorAll('#ed b, #ed strong, #ed span')].filter((e) => getComputedStyle(e).fontWeight >= 600);
    return { text: ps.map((p) => p.textContent), bold: bold.map((b) => b.textContent) };
  });
  assert.deepEqual(back.text, ['MRI BRAIN', '', 'The ventricles are normal. No bleed.']);
  assert.ok(back.bold.includes('bleed.'), 'the formatted word is bold after the reload');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('in a narrow window (the viewer\'s report panel) every header button still shows what it is', async () => {
  const page = await openEditor(REPORT, { viewport: { width: 640, height: 800 } });
  const shown = await page.evaluate(() => ['bPatient', 'bShare', 'bDocx', 'bMore', 'bSave'].map((id) => {
    const drawn = [...document.getElementById(id).children].filter((c) => c.getBoundingClientRect().width >= 10);
    return [id, drawn.length > 0];
  }));
  assert.deepEqual(shown.filter(([, ok]) => !ok), []);
});

test('in a narrow window a failed save still shows in the header', async () => {
  const page = await openEditor(REPORT, { viewport: { width: 640, height: 800 } });
  await page.evaluate(() => {
    Orvel.reports.save = () => Promise.reject(new Error('The disk is full.'));
    __orvelSetHtml('<p>will not save</p>');
    return __orvelSave();
  });
  const state = await page.evaluate(() => {
    const el = document.getElementById('state');
    return [el.textContent, el.getBoundingClientRect().width > 20];
  });
  assert.deepEqual(state, ['Not saved – The disk is full.', true]);
});

test('undo and redo walk the editor history in typing bursts and keep the buttons in step', async () => {
  const page = await openEditor();
  assert.equal(await page.locator('#bUndo').isDisabled(), true);
  await page.locator('#ed p').nth(2).click();
  await page.keyboard.press('End');
  await page.keyboard.type('abc');
  await page.waitForTimeout(1600);
  await page.keyboard.type('def');
  assert.equal(await page.locator('#bUndo').isDisabled(), false);
  await page.keyboard.press('Control+z');
  assert.match(await page.locator('#ed p').nth(2).textContent(), /normal\.abc$/);
  await page.locator('#bUndo').click();
  assert.match(await page.locator('#ed p').nth(2).textContent(), /normal\.$/);
  assert.equal(await page.locator('#bUndo').isDisabled(), true);
  await page.keyboard.press('Control+y');
  assert.match(await page.locator('#ed p').nth(2).textContent(), /normal\.abc$/);
  await page.evaluate(() => __orvelRedo());
  assert.match(await page.locator('#ed p').nth(2).textContent(), /abcdef$/);
  await page.context().close();
});

test('grow, shrink and the size box size each selected piece from its own size', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<p><span style="font-size:14pt">Title</span> <span style="font-size:11pt">body</span></p>', 'p');
  await page.locator('#bGrow').click();
  assert.deepEqual(await sizesOf(page, ['Title', 'body']), [16, 12]);
  // mixed sizes leave the size box empty (at the next toolbar refresh)
  await page.waitForFunction(() => document.getElementById('sizeSel').value === '', null, { timeout: 5000 });
  await page.keyboard.press('Control+]');
  assert.deepEqual(await sizesOf(page, ['Title', 'body']), [17, 13]);
  await page.keyboard.press('Control+Shift+<');
  assert.deepEqual(await sizesOf(page, ['Title', 'body']), [16, 12]);
  await page.locator('#sizeSel').fill('12,5');
  await page.locator('#sizeSel').press('Enter');
  assert.deepEqual(await sizesOf(page, ['Title', 'body']), [12.5, 12.5]);
  await page.locator('#sizeSel').fill('abc');
  await page.locator('#sizeSel').press('Enter');
  assert.equal(await page.locator('#sizeSel').inputValue(), '12.5');

  // A size chosen with nothing selected applies to what is typed next.
  await setAndSelect(page, '<p>Liver</p>', 'p', true);
  await page.locator('#sizeSel').fill('18');
  await page.locator('#sizeSel').press('Enter');
  await page.keyboard.type(' big');
  assert.deepEqual(await sizesOf(page, ['big', 'Liver']), [18, 12]);
  // ... and a pending size left without typing leaves nothing behind.
  await page.keyboard.press('Home');
  await page.waitForTimeout(150);
  await page.keyboard.press('End');
  await page.waitForTimeout(150);
  await page.locator('#sizeSel').fill('20');
  await page.locator('#sizeSel').press('Enter');
  await page.keyboard.press('Home');
  await page.waitForTimeout(150);
  const stored = await html(page);
  assert.deepEqual(await sizesOf(page, ['big']), [18], 'the typed text kept its size');
  assert.doesNotMatch(stored, /20pt|\u200B/);

  // A superscript grows with its text and stays relatively smaller.
  await setAndSelect(page, '<p>x<sup>2</sup> end</p>', 'p');
  const [before] = await sizesOf(page, ['2']);
  await page.locator('#bGrow').click();
  const [base, sup] = await sizesOf(page, ['end', '2']);
  assert.equal(base, 14);
  assert.ok(sup > before && sup < base, `superscript ${sup} between ${before} and ${base}`);
  await page.context().close();
});

test('fonts, clearing, line spacing and indents change exactly the selection', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<p>one</p><p>two</p><p>three</p>', 'p');
  await page.locator('#fontSel').selectOption('Times New Roman');
  assert.match(await html(page), /font-family:\s*(&quot;|")Times New Roman(&quot;|")/);
  await page.locator('#fontSel').selectOption('Arial');
  assert.match(await html(page), /font-family:\s*Arial/);

  await page.evaluate(() => {
    __orvelSetHtml('<p>one</p><p>two</p><p>three</p>');
    const ps = document.querySelectorAll('#ed p');
    const r = document.createRange();
    r.setStart(ps[0].firstChild, 0);
    r.setEnd(ps[2].firstChild, 5);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await page.locator('#lineSel').selectOption('1.5');
  assert.deepEqual(await page.$$eval('#ed p', (ps) => ps.map((p) => p.style.lineHeight)), ['1.725', '1.725', '1.725']);
  assert.equal(await page.locator('#lineSel').inputValue(), '');
  await page.locator('#bIn').click();
  await page.locator('#bIn').click();
  await page.locator('#bOut').click();
  assert.deepEqual(await page.$$eval('#ed p', (ps) => ps.map((p) => p.style.marginLeft)), ['36pt', '36pt', '36pt']);

  await setAndSelect(page, '<p><b><span style="color:#c00000">a red bold sentence</span></b></p>', 'p');
  await page.evaluate(() => {
    const t = document.querySelector('#ed span').firstChild;
    const r = document.createRange();
    r.setStart(t, 6);
    r.setEnd(t, 10);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await page.locator('#bClear').click();
  const looks = await page.evaluate(() => {
    const out = {};
    const walker = document.createTreeWalker(document.getElementById('ed'), 4);
    while (walker.nextNode()) {
      const s = getComputedStyle(walker.currentNode.parentElement);
      out[walker.currentNode.data] = [Number(s.fontWeight) >= 600, s.color];
    }
    return out;
  });
  assert.deepEqual(looks['bold'], [false, 'rgb(0, 0, 0)']);
  assert.deepEqual(looks['a red '], [true, 'rgb(192, 0, 0)']);
  assert.deepEqual(looks[' sentence'], [true, 'rgb(192, 0, 0)']);
  await page.context().close();
});

test('tables: the size grid, Tab through cells, row and column commands and deleting the last row', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<p>Findings</p><p><br></p>', 'p:nth-child(2)', true);
  await page.locator('#bTable').click();
  await page.locator('#tableMenu .sq[data-r="2"][data-c="3"]').hover();
  assert.equal(await page.locator('#tableMenu .gridLabel').textContent(), 'Insert table: 2 × 3');
  await page.locator('#tableMenu .sq[data-r="2"][data-c="3"]').click();
  const shape = () => page.$$eval('#ed > *', (els) => els.map((e) => e.tagName === 'TABLE'
    ? 'table ' + [...e.rows].map((r) => r.cells.length).join('/') : e.tagName.toLowerCase()));
  assert.deepEqual(await shape(), ['p', 'table 3/3', 'p'], 'the table replaced the empty line');
  await page.keyboard.type('a');
  for (let i = 0; i < 5; i++) await page.keyboard.press('Tab');
  await page.keyboard.type('f');
  await page.keyboard.press('Tab');
  assert.deepEqual(await shape(), ['p', 'table 3/3/3', 'p'], 'Tab in the last cell adds a row');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => getSelection().toString()), 'f');
  await page.locator('#bTable').click();
  await page.locator('[data-tcmd="colRight"]').click();
  assert.deepEqual(await shape(), ['p', 'table 4/4/4', 'p']);
  await page.locator('#bTable').click();
  await page.locator('[data-tcmd="delRow"]').click();
  assert.deepEqual(await shape(), ['p', 'table 4/4', 'p']);
  await page.locator('#bTable').click();
  await page.locator('[data-tcmd="delTable"]').click();
  assert.deepEqual(await shape(), ['p', 'p', 'p']);

  await setAndSelect(page, '<table><tbody><tr><td><p>only</p></td></tr></tbody></table>', 'td p');
  await page.locator('#bTable').click();
  await page.locator('[data-tcmd="delCol"]').click();
  assert.deepEqual(await shape(), ['p']);
  await setAndSelect(page, '<p>no table</p>', 'p');
  await page.locator('#bTable').click();
  await page.locator('[data-tcmd="rowBelow"]').click();
  assert.deepEqual(page.dialogs, ['Put the cursor inside a table first.']);
  await page.context().close();
});

test('page breaks go after a top-level table but inside a nested table cell', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<table><tbody><tr><td><p>outer</p><table><tbody><tr><td><p>inner</p></td></tr></tbody></table></td></tr></tbody></table><p>end</p>',
    'td td p');
  await page.keyboard.press('Control+Enter');
  assert.equal(await page.evaluate(() => !!document.querySelector('#ed td > hr.pb')), true);
  await setAndSelect(page, '<table><tbody><tr><td><p>cell</p></td></tr></tbody></table><p>end</p>', 'td p');
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await page.$$eval('#ed > *', (els) => els.map((e) => e.tagName.toLowerCase() + (e.className ? '.' + e.className : ''))),
    ['table', 'hr.pb', 'p', 'p']);
  await page.context().close();
});

test('pasting from a word processor keeps simple formatting only; Ctrl+Shift+V pastes plain text', async () => {
  const page = await openEditor();
  const paste = (data) => page.evaluate((d) => {
    const t = new DataTransfer();
    for (const [type, value] of Object.entries(d)) t.setData(type, value);
    document.getElementById('ed').dispatchEvent(new ClipboardEvent('paste', { clipboardData: t, bubbles: true, cancelable: true }));
  }, data);
  const word = '<html><head><style>p{color:red}</style><meta name=Generator content="Word"></head><body>' +
    '<p class=MsoNormal style="text-align:center;font-family:Calibri;color:red"><span style="font-weight:bold;font-size:20pt">Title</span><o:p></o:p></p>' +
    '<!--[if gte mso 9]><xml>junk</xml><![endif]--><ul><li><i>item</i></li></ul>' +
    '<table><tr><td colspan=2 style="background:yellow">wide</td></tr><tr><th>a</th><td><u>b</u></td></tr></table>' +
    '<p><font face="Comic Sans" size=7>plain</font><script>window.__pwned=1</script><img src=x onerror="window.__pwned=1"></p></body></html>';
  await setAndSelect(page, '<p><br></p>', 'p', true);
  await paste({ 'text/html': word, 'text/plain': 'Title item wide a b plain' });
  const got = await page.evaluate(() => {
    const ed = document.getElementById('ed');
    const bold = [...ed.querySelectorAll('*')].filter((e) => e.textContent === 'Title' && getComputedStyle(e).fontWeight >= 600);
    return {
      text: ed.innerText.replace(/\s+/g, ' ').trim(),
      bold: bold.length > 0,
      italic: !!ed.querySelector('ul li i, ul li em, ul li span'),
      colspan: [...ed.querySelectorAll('td')].map((c) => c.colSpan),
      centred: [...ed.querySelectorAll('p')].some((p) => p.textContent.includes('Title') && getComputedStyle(p).textAlign === 'center'),
      fonts: [...ed.querySelectorAll('*')].map((e) => e.getAttribute('style') || '').join(' '),
      tags: [...new Set([...ed.querySelectorAll('*')].map((e) => e.tagName))].sort(),
      pwned: window.__pwned || 0,
    };
  });
  assert.equal(got.text, 'Title item wide a b plain', JSON.stringify(got));
  assert.deepEqual([got.bold, got.italic, got.centred], [true, true, true], JSON.stringify(got));
  assert.deepEqual(got.colspan, [2, 1, 1]);
  assert.doesNotMatch(got.fonts, /Calibri|Comic|20pt|red|yellow/i);
  assert.ok(!got.tags.includes('IMG') && !got.tags.includes('SCRIPT') && !got.tags.includes('FONT') && !got.tags.includes('TH'));
  assert.equal(got.pwned, 0);

  await setAndSelect(page, '<p><br></p>', 'p', true);
  // The key's own paste carries the clipboard; here the key and the paste
  // come one after the other.
  await page.evaluate(() => document.getElementById('ed').dispatchEvent(new KeyboardEvent('keydown',
    { key: 'V', code: 'KeyV', ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true })));
  await paste({ 'text/html': '<b>bold</b>', 'text/plain': 'bold' });
  assert.equal(await page.evaluate(() => document.querySelector('#ed b, #ed strong') === null), true);
  assert.equal(await page.locator('#ed').textContent(), 'bold');
  await page.context().close();
});

test('pasted HTML laid out on indented lines (as word processors write it) shows no stray spaces, tabs or blank lines', async () => {
  const page = await openEditor();
  const layout = '<html><body>\n<p align="center"><b>TITLE</b></p>\n<ul>\n\t<li><p>one</p>\n\t</li><li><p>two</p>\n</li></ul>\n' +
    '<table>\n\t<tr>\n\t\t<td><p>\n\t\t\tcell a</p>\n\t\t</td>\n\t\t<td><p><b>b</b>\tand <i>c</i></p></td>\n\t</tr>\n</table>\n' +
    '<p>keep\ttab and  two spaces\r\n   wrapped line</p>\n</body></html>';
  await setAndSelect(page, '<p><br></p>', 'p', true);
  await page.evaluate((h) => {
    const t = new DataTransfer();
    t.setData('text/html', h);
    t.setData('text/plain', 'x');
    document.getElementById('ed').dispatchEvent(new ClipboardEvent('paste', { clipboardData: t, bubbles: true, cancelable: true }));
  }, layout);
  const got = await page.evaluate(() => {
    const box = document.createElement('div');
    box.innerHTML = __orvelHtml();
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    let blank = 0;
    while (walker.nextNode()) if (!walker.currentNode.data.trim()) blank++;
    return { blank, items: [...box.querySelectorAll('li')].map((e) => e.textContent),
      cells: [...box.querySelectorAll('td')].map((e) => e.textContent), last: box.lastElementChild.textContent };
  });
  assert.deepEqual(got, { blank: 0, items: ['one', 'two'], cells: ['cell a', 'b\tand c'], last: 'keep\ttab and  two spaces wrapped line' });
  await page.context().close();
});

test('find and replace: whole words, wrapping, Replace all as one undo step', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<p>left cyst, cystic left</p><p>the left lobe</p>', 'p', true);
  await page.keyboard.press('Control+h');
  assert.equal(await page.locator('#find').isVisible(), true);
  await page.locator('#fFind').fill('cyst');
  await page.locator('#fFind').press('Enter');
  assert.equal(await page.evaluate(() => getSelection().toString()), 'cyst');
  await page.locator('#fNext').click();
  assert.equal(await page.evaluate(() => getSelection().anchorOffset), 5, 'wrapped to the only whole-word match');
  await page.locator('#fFind').fill('nothing');
  await page.locator('#fNext').click();
  assert.equal(await page.locator('#fNote').textContent(), 'Not found');
  await page.locator('#fFind').fill('left');
  await page.locator('#fRep').fill('right');
  await page.locator('#fAll').click();
  assert.equal(await page.locator('#fNote').textContent(), 'Replaced 3');
  assert.equal(await page.locator('#ed').textContent(), 'right cyst, cystic rightthe right lobe');
  await page.evaluate(() => __orvelUndo());
  assert.equal(await page.locator('#ed').textContent(), 'left cyst, cystic leftthe left lobe');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#find').isVisible(), false);
  await page.context().close();
});

// A PNG or JPEG of the given size drawn in the page, as a File.
const PICTURE = async ([w, h, type]) => {
  const c = new OffscreenCanvas(w, h);
  const g = c.getContext('2d');
  g.fillStyle = '#3a6';
  g.fillRect(0, 0, w, h);
  return new File([await c.convertToBlob({ type })], 'p', { type });
};

test('pictures are stored scaled, sized by the bar, and a picture too large to decode is refused', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<p>Key image:</p>', 'p', true);
  const insert = (w, h, type) => page.evaluate(async ([args, make]) => {
    const file = await (0, eval)('(' + make + ')')(args);
    await Orvel.editPictures.insertPicture(file, null);
    const img = [...document.querySelectorAll('#ed .keep img')].pop();
    const probe = new Image();
    probe.src = img.src;
    await probe.decode();
    return { width: img.style.width, natural: [probe.naturalWidth, probe.naturalHeight], jpeg: img.src.startsWith('data:image/jpeg') };
  }, [[w, h, type], PICTURE.toString()]);
  assert.deepEqual(await insert(4000, 3000, 'image/jpeg'), { width: '220pt', natural: [1200, 900], jpeg: true });
  assert.deepEqual(await insert(100, 100, 'image/png'), { width: '75pt', natural: [100, 100], jpeg: false });
  assert.deepEqual(await page.$$eval('#ed > *', (els) => els.map((e) => e.tagName.toLowerCase() + (e.className ? '.' + e.className : ''))),
    ['p', 'div.keep', 'p', 'div.keep', 'p'], 'each picture is a block followed by an empty paragraph');

  await page.locator('#ed .keep img').last().click();
  assert.equal(await page.locator('#picBar').isVisible(), true);
  await page.locator('#picBar button[title="Bigger"]').click();
  assert.equal(await page.locator('#ed .keep img').last().evaluate((i) => i.style.width), '90pt');
  await page.locator('#picBar button[title="Centre"]').click();
  assert.equal(await page.locator('#ed .keep').last().evaluate((b) => b.style.textAlign), 'center');
  await page.locator('#picBar button[title="Delete picture"]').click();
  assert.equal(await page.locator('#ed .keep').count(), 1);
  assert.doesNotMatch(await html(page), /picked/);

  // A PNG whose header claims 40000 x 40000 pixels is refused before decoding.
  const refused = await page.evaluate(async () => {
    const bytes = new Uint8Array(64);
    bytes.set([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(bytes.buffer).setUint32(16, 40000);
    new DataView(bytes.buffer).setUint32(20, 40000);
    return Orvel.editPictures.insertPicture(new File([bytes], 'huge.png', { type: 'image/png' }), null);
  });
  assert.equal(refused, false);
  assert.deepEqual(page.dialogs, ['This picture could not be read. Use a JPEG or PNG.']);
  // a typeless blob from the viewer goes in as a PNG
  assert.equal(await page.evaluate(async ([make]) => {
    const file = await (0, eval)('(' + make + ')')([10, 10, 'image/png']);
    const ok = __orvelInsertPicture(new Blob([await file.arrayBuffer()]));
    await new Promise((r) => setTimeout(r, 300));
    return ok && document.querySelectorAll('#ed .keep img').length;
  }, [PICTURE.toString()]), 2);
  await page.context().close();
});

test('stored HTML is cleaned: no blocks inside paragraphs, no placeholders, empty spans or marks', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    const ed = document.getElementById('ed');
    ed.innerHTML = '<p>before<table><tbody><tr><td class="sel"><p>c</p></td></tr></tbody></table>after</p>' +
      '<p>a\u200Bb<span></span><font></font></p><div class="keep picked" contenteditable="false"></div><p contenteditable="true">x</p>';
  });
  const out = await page.evaluate(() => {
    const box = document.createElement('div');
    box.innerHTML = __orvelHtml();
    return { shape: [...box.children].map((e) => e.tagName.toLowerCase()), html: box.innerHTML };
  });
  assert.deepEqual(out.shape.slice(0, 3), ['p', 'table', 'p']);
  assert.doesNotMatch(out.html, /\u200B|<span><\/span>|<font|class="sel"|picked|contenteditable="true"/);
  assert.match(out.html, /ab/);
  assert.match(out.html, /contenteditable="false"/);

  // what the editor shows no line for is not stored; what it shows a line for is
  const stored = (inner) => page.evaluate((h) => { document.getElementById('ed').innerHTML = h; return __orvelHtml(); }, inner);
  assert.equal(await stored('<p>A</p><p></p><p><span></span></p><p><span></span><table><tbody><tr><td>c</td></tr></tbody></table></p>' +
    '<p><span>\u200B</span></p><p><br></p>loose <b>text</b><p>B</p>'),
  '<p>A</p><table><tbody><tr><td>c</td></tr></tbody></table><p><br></p><p><br></p><p>loose <b>text</b></p><p>B</p>');
  await page.context().close();
});

test('rich text pasted in the middle of a line leaves no empty paragraph and no text outside a paragraph', async () => {
  const page = await openEditor();
  for (const [pasted, want] of [
    ['<p>A</p><p></p><p>B</p>', ['MRI BRAIN', '', 'The ventA', 'Bricles are normal.']],
    ['<p>Alpha</p>tail', ['MRI BRAIN', '', 'The ventAlpha', 'tailricles are normal.']],
  ]) {
    const shown = await page.evaluate((html) => {
      __orvelSetHtml('<p style="text-align:center"><b>MRI BRAIN</b></p><p><br></p><p>The ventricles are normal.</p>');
      const text = document.querySelectorAll('#ed p')[2].firstChild;
      const r = document.createRange();
      r.setStart(text, 'The vent'.length);
      document.getElementById('ed').focus();
      getSelection().removeAllRanges();
      getSelection().addRange(r);
      const data = new DataTransfer();
      data.setData('text/html', html);
      data.setData('text/plain', 'x');
      document.getElementById('ed').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      const box = document.createElement('div');
      box.innerHTML = __orvelHtml();
      return { loose: [...document.getElementById('ed').childNodes].filter((n) => n.nodeType === 3).length,
        stored: [...box.childNodes].map((n) => n.nodeName + ':' + n.textContent) };
    }, pasted);
    assert.equal(shown.loose, 0, pasted);
    assert.deepEqual(shown.stored, want.map((t) => 'P:' + t), pasted);
  }
  await page.context().close();
});

test('__orvelInsert and __orvelSetHtml take only sanitised report markup; insert with no caret goes to the end', async () => {
  const page = await openEditor();
  await page.evaluate(() => getSelection().selectAllChildren(document.getElementById('docName')));
  await page.evaluate(() => __orvelInsert('<p><b>PET</b> table</p><img src=x onerror="window.__pwned=1"><script>window.__pwned=1</script>'));
  await page.waitForTimeout(200);
  assert.match(await page.locator('#ed').textContent(), /normal\.PET table$/);
  await page.evaluate(() => __orvelSetHtml('<p onclick="window.__pwned=1">new <a href="javascript:window.__pwned=1">link</a></p><iframe src="javascript:parent.__pwned=1"></iframe>'));
  await page.locator('#ed p').click();
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => [window.__pwned || 0, document.querySelectorAll('#ed [onclick], #ed a, #ed iframe, #ed img').length].join()), '0,0');
  assert.equal(await page.locator('#ed').textContent(), 'new link');
  await page.context().close();
});

test('a table sent by the viewer goes in as a block of its own after the paragraph holding the caret', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    const text = document.querySelectorAll('#ed p')[2].firstChild;
    const r = document.createRange();
    r.setStart(text, 'The ventricles'.length);
    document.getElementById('ed').focus();
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    __orvelInsert('<p><b>PET lesions</b></p><table style="border-collapse:collapse"><tr><td>L1</td><td>SUVmax 7.2</td></tr></table>');
  });
  const order = await page.evaluate(() => [...document.getElementById('ed').children].map((e) => e.tagName + ':' + e.textContent));
  assert.deepEqual(order, ['P:MRI BRAIN', 'P:', 'P:The ventricles are normal.', 'P:PET lesions', 'TABLE:L1SUVmax 7.2', 'P:']);
  assert.deepEqual(await page.evaluate(() => __orvelUndo() || document.getElementById('ed').textContent), 'MRI BRAINThe ventricles are normal.');
  await page.context().close();
});

test('a picture sent by the viewer with no caret in the report goes at its end, as a table does', async () => {
  const page = await openEditor();
  await page.evaluate(() => getSelection().selectAllChildren(document.getElementById('docName')));
  await page.evaluate(async () => {
    const c = new OffscreenCanvas(40, 20);
    c.getContext('2d').fillRect(0, 0, 40, 20);
    __orvelInsertPicture(await c.convertToBlob());
  });
  await page.waitForFunction(() => document.querySelector('#ed .keep img'));
  const order = await page.evaluate(() => [...document.getElementById('ed').children].map((e) => e.className || e.textContent));
  assert.deepEqual(order, ['MRI BRAIN', '', 'The ventricles are normal.', 'keep', '']);
  await page.context().close();
});

test('the embedded page posts "saved" to its parent after each save and "deleted" after a delete', async () => {
  const page = await session.open('/report/edit/?embed=1');
  page.on('dialog', (d) => d.dismiss());
  await page.waitForFunction(() => window.Orvel && Orvel.reports);
  await page.evaluate(async (r) => {
    await Orvel.reports.save(r);
    window.messages = [];
    addEventListener('message', (e) => window.messages.push([e.origin === location.origin, e.data.orvel, e.data.id]));
    const frame = document.createElement('iframe');
    frame.src = '/report/edit/?id=' + r.id + '&embed=1';
    frame.style.cssText = 'width:900px;height:700px';
    document.body.appendChild(frame);
    await new Promise((res) => frame.addEventListener('load', res));
  }, REPORT);
  const frame = page.frames().find((f) => f.url().includes('id=rEdit'));
  await frame.waitForFunction(() => typeof window.__orvelSetHtml === 'function');
  await frame.evaluate(async () => { __orvelSetHtml('<p>changed</p>'); await __orvelSave(); });
  await frame.locator('#bMore').click();
  await frame.locator('.sheet button', { hasText: 'Delete this report' }).click();
  await frame.locator('.sheet button', { hasText: /^Delete$/ }).click();
  await page.waitForFunction(() => window.messages.length >= 2);
  assert.deepEqual(await page.evaluate(() => window.messages), [[true, 'saved', 'rEdit'], [true, 'deleted', 'rEdit']]);
  assert.equal(await page.evaluate(() => Orvel.reports.get('rEdit')), undefined);
  assert.equal(frame.url().includes('id=rEdit'), true, 'an embedded page stays where it is');
  await page.context().close();
});

test('deleting a report with unsaved edits does not let the autosave or the unload save write it back', async () => {
  const page = await openEditor(REPORT, { answer: () => true });
  await page.locator('#ed p').nth(2).click();
  await page.keyboard.type('unsaved ');
  await page.locator('#bMore').click();
  await page.locator('.sheet button', { hasText: 'Delete this report' }).click();
  await page.locator('.sheet button', { hasText: /^Delete$/ }).click();
  await page.waitForTimeout(3000);
  const other = await session.open('/report/edit/?embed=1');
  other.on('dialog', (d) => d.dismiss());
  await other.waitForFunction(() => window.Orvel && Orvel.reports);
  assert.equal(await other.evaluate(() => Orvel.reports.get('rEdit')), undefined);
  await page.context().close();
  await other.context().close();
});

// Two pages on one report: `second` saves a newer version, then `first`
// (in its own window, or in the viewer's panel) saves over it.
async function refusedSave(query, how) {
  const first = await openEditor(REPORT, { query });
  const context = first.context();
  const second = await context.newPage();
  second.on('dialog', (d) => d.dismiss());
  await second.goto(session.url + '/report/edit/?id=rEdit');
  await second.waitForFunction(() => typeof window.__orvelSetHtml === 'function');
  await second.evaluate(async () => { __orvelSetHtml('<p>the newer edit</p>'); await __orvelSave(); });
  await first.evaluate(() => __orvelSetHtml('<p>the older page</p>'));
  if (how === 'button') await first.locator('#bSave').click();
  else await first.evaluate(() => __orvelSave());
  return { first, second, context };
}

for (const [where, query, how] of [['in its own window, saved by the autosave', '', 'quiet'],
  ['in the viewer\'s panel, saved with the Save button', '&embed=1', 'button']]) {
  test(`a save over a newer edit from another page is refused with Reload or Keep my text (${where})`, async () => {
    const { first, second, context } = await refusedSave(query, how);
    await first.locator('.sheet', { hasText: 'Newer version' }).waitFor();
    assert.match(await stateText(first), /^Not saved – This report was changed in another window/);
    assert.deepEqual(await first.locator('.sheet .ft button').allTextContents(), ['Keep my text', 'Reload']);
    assert.deepEqual(first.dialogs, [], 'no plain alert');
    assert.equal(await second.evaluate(async () => (await Orvel.reports.get('rEdit')).html), '<p>the newer edit</p>');
    await first.locator('.sheet button', { hasText: 'Reload' }).click();
    await first.waitForFunction(() => document.readyState === 'complete' && typeof window.__orvelHtml === 'function' &&
      document.getElementById('ed').textContent === 'the newer edit');
    await context.close();
  });
}

test('Keep my text after a refused save: closing then keeps it as a copy named so, or discards it when told to', async () => {
  const { first, context } = await refusedSave('&embed=1', 'button');
  await first.locator('.sheet button', { hasText: 'Keep my text' }).click();
  assert.equal(await first.locator('.sheet').count(), 0);
  assert.equal(await first.evaluate(() => __orvelDirty() && document.getElementById('ed').textContent), 'the older page');
  // a second explicit save asks again, still without a plain alert
  await first.locator('#bSave').click();
  await first.locator('.sheet', { hasText: 'Newer version' }).waitFor();
  await first.locator('.sheet button', { hasText: 'Keep my text' }).click();

  // closing: Cancel stays, Keep as a copy stores the text under a name that says so
  const closing = (answer) => first.evaluate(() => { window.__closed = __orvelCloseChoice(); })
    .then(() => first.locator('.sheet', { hasText: 'Unsaved text' }).waitFor())
    .then(() => first.locator('.sheet button', { hasText: answer }).click())
    .then(() => first.evaluate(() => window.__closed));
  assert.equal(await closing('Cancel'), false);
  assert.equal(await first.evaluate(() => __orvelDirty()), true);
  assert.equal(await closing('Keep as a copy'), true);
  const stored = await first.evaluate(async () => (await Orvel.reports.list()).map((r) => [r.name, r.html]));
  assert.deepEqual(stored.sort(), [['Jane_Roe_MRI_Brain (conflict copy)', '<p>the older page</p>'],
    ['Jane_Roe_MRI_Brain', '<p>the newer edit</p>']]);
  assert.equal(await first.evaluate(() => __orvelDirty()), false);
  assert.equal(await first.locator('#docName').textContent(), 'Jane_Roe_MRI_Brain (conflict copy)');
  assert.deepEqual(first.dialogs, []);
  await context.close();

  // Discard my text: the newer version stays alone and the page writes nothing more
  const again = await refusedSave('', 'quiet');
  await again.first.locator('.sheet button', { hasText: 'Keep my text' }).click();
  await again.first.evaluate(() => { window.__closed = __orvelCloseChoice(); });
  await again.first.locator('.sheet button', { hasText: 'Discard my text' }).click();
  assert.equal(await again.first.evaluate(() => window.__closed), true);
  assert.equal(await again.first.evaluate(() => __orvelSave()), true);
  assert.deepEqual(await again.first.evaluate(async () => (await Orvel.reports.list()).map((r) => r.html)), ['<p>the newer edit</p>']);
  await again.context.close();
});

test('when the program ends, a refused save is kept as a copy without a question', async () => {
  const { first, context } = await refusedSave('', 'quiet');
  assert.equal(await first.evaluate(() => __orvelKeep()), true);
  const stored = await first.evaluate(async () => (await Orvel.reports.list()).map((r) => [r.name, r.html]));
  assert.deepEqual(stored.sort(), [['Jane_Roe_MRI_Brain (conflict copy)', '<p>the older page</p>'],
    ['Jane_Roe_MRI_Brain', '<p>the newer edit</p>']]);
  await context.close();
});

test('Back waits for the save, and stays with a message when the save failed', async () => {
  const page = await openEditor(REPORT, { query: '' });
  await page.evaluate(() => {
    __orvelSetHtml('<p>will not save</p>');
    Orvel.reports.save = () => Promise.reject(new Error('The disk is full.'));
  });
  await page.locator('#bBack').evaluate((b) => { b.parentNode.closest('body').classList.remove('embed'); });
  await page.locator('#bBack').click();
  await dialogsShown(page, 1);
  assert.match(page.dialogs.join('|'), /could not be saved, so this page stays open: The disk is full\./);
  assert.match(page.url(), /id=rEdit/);
  assert.equal(await page.evaluate(() => __orvelDirty()), true);
  await page.context().close();
});

test('the patient sheet adds the table, renames an unrenamed report and remembers the referring doctor', async () => {
  const page = await openEditor();
  await page.locator('#bPatient').click();
  await page.locator('.sheet #ptOn').check();
  await page.locator('.sheet input[data-k="name"]').fill('John Smith');
  await page.locator('.sheet input[data-k="ref"]').fill('Dr Rao');
  await page.locator('.sheet button', { hasText: 'Apply' }).click();
  await page.waitForFunction(() => /^Saved/.test(document.getElementById('state').textContent) && !__orvelDirty());
  const out = await page.evaluate(async () => ({
    first: document.querySelector('#ed > *').tagName, table: !!document.querySelector('#ed table[data-pt]'),
    name: document.getElementById('docName').textContent, stored: (await Orvel.reports.get('rEdit')).name,
    refs: await Orvel.kv.get('refs', []),
  }));
  assert.deepEqual(out, { first: 'P', table: true, name: 'John_Smith_MRI_Brain', stored: 'John_Smith_MRI_Brain', refs: ['Dr Rao'] });
  await page.evaluate(() => __orvelUndo());
  assert.equal(await page.evaluate(() => !!document.querySelector('#ed table[data-pt]')), false, 'one undo step');
  await page.context().close();
});

test('a missing record is reported and no editor starts; a template address wins over a report id', async () => {
  const page = await session.open('/icons/icon-192.png'); // no page script: no dialog before the handler
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  const dialogCount = async (n) => {
    for (let i = 0; i < 100 && dialogs.length < n; i++) await page.waitForTimeout(50);
  };
  await page.goto(session.url + '/report/edit/?id=nothing&embed=1');
  await dialogCount(1);
  assert.deepEqual(dialogs, ['This report was not found.']);
  assert.equal(await page.evaluate(() => typeof window.__orvelHtml), 'undefined');
  await page.goto(session.url + '/report/edit/?id=nothing&tpl=unone&embed=1');
  await dialogCount(2);
  assert.deepEqual(dialogs.slice(1), ['This template was not found.']);
  await page.context().close();
});

function tempFile(name) {
  return path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-edit-')), name);
}

test('printing gives A4 pages with the report margins and a new page at each page break', { timeout: 60000 }, async () => {
  const page = await openEditor(Object.assign({}, REPORT, {
    id: 'rDoc', kind: 'doc', fmt: { font: 'Arial', size: 11, line: 1, spaceAfter: 2, mTop: 36, mBottom: 36, mLeft: 36, mRight: 36 },
    html: '<p>First page text.</p><hr class="pb" contenteditable="false"><p>Second page text.</p>',
  }));
  await page.emulateMedia({ media: 'print' });
  const pdf = tempFile('print.pdf');
  fs.writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  assert.match(info, /Pages:\s+2/);
  assert.match(info, /Page size:.*\(A4\)/);
  const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  const pages = text.split('\f');
  assert.match(pages[0], /First page text\./);
  assert.match(pages[1], /Second page text\./);
  assert.doesNotMatch(text, /page break|Saved|Kept in this browser/);
  const box = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
  const first = /<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>First</.exec(box);
  assert.ok(first, box.slice(0, 400));
  assert.ok(Math.abs(Number(first[1]) - 36) < 2, `left margin ${first[1]} pt`);
  assert.ok(Number(first[2]) > 34 && Number(first[2]) < 44, `top margin ${first[2]} pt`);
  await page.context().close();
});

test('a report made here opens in LibreOffice from its Word export with the same text', { timeout: 90000 }, async () => {
  const page = await openEditor();
  await page.locator('#ed p').nth(2).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Small cyst in the left lobe.');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+Shift+L');
  await page.keyboard.type('first point');
  await page.evaluate(() => __orvelSave());
  const data = await page.evaluate(async () => {
    const record = await Orvel.reports.get('rEdit');
    const blob = await Orvel.htmlToDocx(record.html, Orvel.ui.wordFormat(await Orvel.settings.load(), record), { title: record.name });
    return Orvel.native.blobToBase64(blob);
  });
  const docx = tempFile('report.docx');
  fs.writeFileSync(docx, Buffer.from(data, 'base64'));
  const outDir = path.dirname(docx);
  execFileSync('soffice', ['--headless', '-env:UserInstallation=file://' + outDir + '/lo', '--convert-to', 'txt:Text', '--outdir', outDir, docx],
    { stdio: 'ignore', timeout: 80000 });
  const text = fs.readFileSync(path.join(outDir, 'report.txt'), 'utf8').replace(/^\uFEFF/, '');
  const lines = text.split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  assert.equal(lines.length, 3, text);
  assert.equal(lines[0], 'MRI BRAIN');
  assert.equal(lines[1], 'The ventricles are normal. Small cyst in the left lobe.');
  assert.match(lines[2], /first point$/);
  await page.context().close();
});

test('rename and delete failures are told to the user and change nothing', async () => {
  const page = await openEditor(REPORT, { answer: () => true });
  await page.evaluate(() => {
    __orvelSetHtml('<p>an edit not saved yet</p>');
    Orvel.reports.remove = () => Promise.reject(new Error('The report database refused the change.'));
    Orvel.reports.save = () => Promise.reject(new Error('The disk is full.'));
  });
  await page.locator('#bMore').click();
  await page.locator('.sheet button', { hasText: 'Delete this report' }).click();
  await page.locator('.sheet button', { hasText: /^Delete$/ }).click();
  await dialogsShown(page, 1);
  await page.locator('#bMore').click();
  await page.locator('.sheet button', { hasText: 'Rename file' }).click();
  await page.locator('.sheet input[data-k="n"]').fill('New name');
  await page.locator('.sheet input[data-k="n"]').press('Enter');
  await dialogsShown(page, 2);
  assert.deepEqual(page.dialogs, ['Could not delete: The report database refused the change.', 'Could not rename: The disk is full.']);
  assert.equal(await page.locator('#docName').textContent(), 'Jane_Roe_MRI_Brain');
  assert.match(page.url(), /id=rEdit/);
  assert.equal(await page.evaluate(() => __orvelDirty()), true, 'the report that was not deleted keeps its unsaved edit');
  await page.context().close();
});

test('the keyboard map reaches alignment, spacing, indents, lists, scripts and strikethrough', async () => {
  const page = await openEditor();
  // [keys, what the first paragraph (or its list) looks like afterwards]
  const cases = [
    ['Control+e', (p) => getComputedStyle(p).textAlign === 'center'],
    ['Control+r', (p) => getComputedStyle(p).textAlign === 'right'],
    ['Control+j', (p) => getComputedStyle(p).textAlign === 'justify'],
    ['Control+5', (p) => p.style.lineHeight === '1.725'],
    ['Control+2', (p) => parseFloat(p.style.lineHeight) === 2.3],
    ['Control+m', (p) => p.style.marginLeft === '36pt'],
    ['Control+Shift+7', () => !!document.querySelector('#ed ol li')],
    ['Control+Shift+L', () => !!document.querySelector('#ed ul li')],
    ['Alt+Shift+5', () => !!document.querySelector('#ed s, #ed strike, #ed [style*="line-through"]')],
    ['Control+=', () => !!document.querySelector('#ed sub, #ed [style*="sub"]')],
    ['Control+Shift+=', () => !!document.querySelector('#ed sup, #ed [style*="super"]')],
  ];
  for (const [keys, check] of cases) {
    await setAndSelect(page, '<p>left kidney</p>', 'p');
    await page.keyboard.press(keys);
    assert.equal(await page.evaluate((fn) => (0, eval)('(' + fn + ')')(document.querySelector('#ed p, #ed li')), check.toString()),
      true, keys);
  }
  await page.keyboard.press('F1');
  assert.equal(await page.locator('#help').isVisible(), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#help').isVisible(), false);
  await page.context().close();
});

test('a pasted screenshot (a picture and no text) goes in as a picture', async () => {
  const page = await openEditor();
  await setAndSelect(page, '<p>Key image</p>', 'p', true);
  await page.evaluate(async () => {
    const c = new OffscreenCanvas(40, 30);
    c.getContext('2d').fillRect(0, 0, 40, 30);
    const t = new DataTransfer();
    t.items.add(new File([await c.convertToBlob({ type: 'image/png' })], 'shot.png', { type: 'image/png' }));
    document.getElementById('ed').dispatchEvent(new ClipboardEvent('paste', { clipboardData: t, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.querySelector('#ed .keep img'));
  assert.equal(await page.locator('#ed .keep img').evaluate((i) => i.style.width), '30pt');
  await page.context().close();
});

test('the Word button saves first, then hands the Word file over (a download outside the app)', async () => {
  const page = await openEditor();
  await page.evaluate(() => __orvelSetHtml('<p>Exported text.</p>'));
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#bDocx').click()]);
  assert.equal(download.suggestedFilename(), 'Jane_Roe_MRI_Brain.docx');
  assert.equal(await page.evaluate(async () => (await Orvel.reports.get('rEdit')).html), '<p>Exported text.</p>');
  await page.waitForFunction(() => !document.getElementById('bDocx').disabled);
  await page.waitForFunction(() => /Downloaded Jane_Roe_MRI_Brain\.docx/.test((document.getElementById('orvelToast') || {}).textContent || ''));
  await page.context().close();
});

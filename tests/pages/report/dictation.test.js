'use strict';
// Dictation in the report editor, in headless Chromium with a stand-in for the
// host's dictate command: the button, the model offer and download, starting,
// the poll loop, the bar, insertion at the caret and stopping.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');

const session = pageSession();

const REPORT = {
  id: 'rDict', name: 'Jane_Roe_MRI_Spine', patient: { name: 'Jane Roe' }, showTable: false, templateId: '',
  templateName: 'MRI Spine', fmt: null, studyKey: '',
  html: '<p><b>FINDINGS:</b> </p><p>Alignment is normal.</p><table><tr><td>cell text</td></tr></table>'
    + '<div class="keep"><p>Signed</p></div>',
};

// The stand-in host: answers dictate acts from window.__host, records every
// message, and hands out queued events on poll.
function installHost(ready) {
  window.__host = { ready, downloading: false, log: [], events: [], polls: 0, failStart: null };
  const host = window.__host;
  window.OrvelDesktop = {
    dictation: true,
    native: {
      postMessage(m) {
        host.log.push(m);
        if (m.cmd !== 'dictate') return Promise.resolve(null);
        switch (m.act) {
          case 'status': return Promise.resolve({ ready: host.ready, downloading: host.downloading, pct: 0, mb: 132 });
          case 'download': host.downloading = true; return Promise.resolve(true);
          case 'start': return host.failStart ? Promise.reject(new Error(host.failStart)) : Promise.resolve({ engine: 'MedASR' });
          case 'stop': host.events.push({ t: 'done' }); return Promise.resolve(true);
          case 'poll': host.polls++; return Promise.resolve(host.events.splice(0));
          default: return Promise.reject(new Error('bad message'));
        }
      },
    },
  };
}

async function openEditor({ ready = true } = {}) {
  const page = await session.open('/');
  await page.waitForFunction(() => window.Orvel && Orvel.reports);
  await page.evaluate((r) => Orvel.reports.save(r), REPORT);
  await page.addInitScript(installHost, ready);
  await page.goto(session.url + '/report/edit/?id=' + REPORT.id);
  await page.waitForFunction(() => typeof window.__orvelHtml === 'function');
  return page;
}

const push = (page, ...events) => page.evaluate((list) => window.__host.events.push(...list), events);
const acts = (page) => page.evaluate(() => window.__host.log.filter((m) => m.cmd === 'dictate').map((m) => m.act));
const barText = (page) => page.locator('#dictBar .x').textContent();
const paragraphs = (page) => page.evaluate(() => [...document.querySelectorAll('#ed > p')].map((p) => p.textContent));

async function caretAtEndOf(page, selector) {
  await page.evaluate((s) => {
    const el = document.querySelector('#ed ' + s);
    const r = document.createRange();
    r.selectNodeContents(el);
    r.collapse(false);
    document.getElementById('ed').focus();
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  }, selector);
}

test('dictation starts, inserts cleaned phrases at the caret, and stops on "stop dictation"', async () => {
  const page = await openEditor();
  const button = page.locator('#bDictate');
  assert.equal(await button.isVisible(), true);
  assert.match(await button.getAttribute('title'), /^Dictate \(Ctrl\+Shift\+D\): text goes in at the cursor\./);
  assert.equal(await page.locator('.dictHelp').first().evaluate((r) => r.hidden), false);
  await caretAtEndOf(page, 'p:first-child');
  await button.click();
  await page.waitForFunction(() => document.getElementById('bDictate').getAttribute('aria-pressed') === 'true');
  await page.waitForFunction(() => /^Listening/.test(document.querySelector('#dictBar .x').textContent));
  assert.equal(await button.evaluate((b) => b.classList.contains('rec')), true);

  await push(page, { t: 'heard' });
  await page.waitForFunction(() => /^Hearing you/.test(document.querySelector('#dictBar .x').textContent));
  await push(page, { t: 'final', text: 'mild disc bulge at l four l five {period}' });
  await page.waitForFunction(() => /L4-L5/.test(document.getElementById('ed').textContent));
  // after a heading ending in a colon the phrase starts with a capital
  assert.equal((await paragraphs(page))[0], 'FINDINGS: Mild disc bulge at L4-L5.');
  await push(page, { t: 'final', text: 'No stenosis {new paragraph} lesion measures 2 point 5 by 3 centimeters stop dictation.' });
  await page.waitForFunction(() => document.querySelectorAll('#ed > p').length === 3);
  assert.deepEqual((await paragraphs(page)).slice(0, 3),
    ['FINDINGS: Mild disc bulge at L4-L5. No stenosis', 'Lesion measures 2.5 x 3 cm', 'Alignment is normal.']);
  // stop was asked for; the stand-in answers with "done", which turns dictation off and ends polling
  await page.waitForFunction(() => document.getElementById('bDictate').getAttribute('aria-pressed') === 'false');
  assert.deepEqual((await acts(page)).filter((a) => a !== 'poll'), ['status', 'start', 'stop']);
  const polls = await page.evaluate(() => window.__host.polls);
  await page.waitForTimeout(900);
  assert.equal(await page.evaluate(() => window.__host.polls), polls, 'the poll loop ended');
  // every act carried the same page session
  const sessions = await page.evaluate(() => [...new Set(window.__host.log.filter((m) => m.cmd === 'dictate').map((m) => m.session))]);
  assert.equal(sessions.length, 1);
  assert.ok(sessions[0]);
  // the whole insertion of a phrase is one undo step
  await page.evaluate(() => __orvelUndo());
  assert.equal((await paragraphs(page))[0], 'FINDINGS: Mild disc bulge at L4-L5.');
  assert.deepEqual(page.errors, []);
});

test('phrases said before any caret wait, then go in together where the user clicks', async () => {
  const page = await openEditor();
  // the focus is elsewhere (the viewer beside the panel) and no caret was ever placed
  await page.evaluate(() => { document.activeElement.blur(); getSelection().removeAllRanges(); Orvel.editCore.state.savedRange = null; });
  await page.locator('#bDictate').click();
  await page.waitForFunction(() => window.__host.polls > 0);
  await push(page, { t: 'final', text: 'first phrase' }, { t: 'final', text: 'second {comma} phrase' });
  await page.waitForFunction(() => document.querySelector('#dictBar .x').textContent === 'Click in the report where the text should go');
  await caretAtEndOf(page, 'p:nth-child(2)');
  await page.waitForFunction(() => /phrase$/.test(document.querySelectorAll('#ed > p')[1].textContent));
  assert.equal((await paragraphs(page))[1], 'Alignment is normal. First phrase second, phrase');
  // in a table cell a paragraph command is a line break; in a signature block there is no caret
  await caretAtEndOf(page, 'td');
  await push(page, { t: 'final', text: 'one {new line} two' });
  await page.waitForFunction(() => document.querySelector('#ed td').innerHTML.includes('<br>'));
  assert.equal(await page.evaluate(() => document.querySelector('#ed td').innerText), 'cell text one\nTwo');
  await caretAtEndOf(page, '.keep p');
  await push(page, { t: 'final', text: 'not here' });
  await page.waitForFunction(() => document.querySelector('#dictBar .x').textContent.startsWith('Click in the report'));
  assert.equal(await page.locator('#ed .keep').textContent(), 'Signed');
  assert.deepEqual(page.errors, []);
});

test('the model is offered, downloads with progress, and dictation starts by itself when it is ready', async () => {
  const page = await openEditor({ ready: false });
  await page.locator('#bDictate').click();
  await page.waitForSelector('#dictBar button.go');
  assert.match(await barText(page), /^Dictation uses Google's MedASR, which runs on this computer: .* 132 MB, under Google's terms\. Always check/);
  await page.locator('#dictBar button.go').click();
  await page.waitForFunction(() => window.__host.downloading);
  await push(page, { t: 'progress', pct: 42 });
  await page.waitForFunction(() => document.querySelector('#dictBar .x').textContent === 'Downloading the speech model… 42%');
  await page.evaluate(() => { window.__host.downloading = false; window.__host.ready = true; });
  await push(page, { t: 'ready' });
  await page.waitForFunction(() => document.getElementById('bDictate').classList.contains('rec'));
  assert.deepEqual((await acts(page)).filter((a) => a !== 'poll'), ['status', 'download', 'start']);
  // a start that fails shows the host's sentence as an error and turns off
  await page.evaluate(() => { window.__host.failStart = 'No microphone was found.'; });
  await page.locator('#bDictate').click(); // stop
  await page.waitForFunction(() => !document.getElementById('bDictate').classList.contains('rec'));
  await page.locator('#bDictate').click();
  await page.waitForFunction(() => document.querySelector('#dictBar.err .x')?.textContent === 'No microphone was found.');
  assert.equal(await page.locator('#bDictate').getAttribute('aria-pressed'), 'false');
  assert.deepEqual(page.errors, []);
});

test('a page whose dictation another page took over stops polling', async () => {
  const page = await openEditor();
  await caretAtEndOf(page, 'p:first-child');
  await page.locator('#bDictate').click();
  await page.waitForFunction(() => window.__host.polls > 1);
  // the host ends this page's dictation when another page starts one: its "done" arrives
  await push(page, { t: 'final', text: 'another page', session: 'someone else' }, { t: 'done' });
  await page.waitForFunction(() => !document.getElementById('bDictate').classList.contains('rec'));
  const polls = await page.evaluate(() => window.__host.polls);
  await page.waitForTimeout(900);
  assert.equal(await page.evaluate(() => window.__host.polls), polls);
  assert.doesNotMatch(await page.locator('#ed').textContent(), /another page/);
  assert.deepEqual(page.errors, []);
});

'use strict';
// The report library's sheets, forms and sanitiser in a real browser: the
// sanitiser's output is parsed and run by Chromium's own HTML parser, and the
// dialogs are driven with real keys and clicks. The library needs no server
// for this, so the page is a blank document holding its scripts.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { launchBrowser } = require('../lib/browser');
const { sourcesOf } = require('../../web/lib/page');

const SCRIPTS = ['js/orvel-config.js', 'js/report-lib.js'].flatMap(sourcesOf).map((f) => fs.readFileSync(f, 'utf8'));

let browser;
test.before(async () => { browser = await launchBrowser(); });
test.after(async () => { if (browser) await browser.close(); });

async function openPage() {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  // The pages' own style sheet lays sheets out; this stands in for it.
  await page.setContent('<!doctype html><html><head><title>t</title><style>' +
    '.sheet-bg{position:fixed;inset:0;display:flex;align-items:center;justify-content:center;background:rgba(0,0,0,.3)}' +
    '.sheet{width:320px;background:#fff}</style></head><body></body></html>');
  for (const content of SCRIPTS) await page.addScriptTag({ content });
  return page;
}

// Each tries to run `window.__pwned = 1` once the output is in the page.
const ATTACKS = [
  '<img src=x onerror="window.__pwned=1">',
  '<img src="data:image/png;base64,AAAA" onerror="window.__pwned=1">',
  '<svg onload="window.__pwned=1"></svg>',
  '<svg><script>window.__pwned=1</script></svg>',
  '<svg></p><style><a id="</style><img src=1 onerror=window.__pwned=1>">',
  '<math><mtext><table><mglyph><style><img src=x onerror=window.__pwned=1></style></mglyph></table></mtext></math>',
  '<form><math><mtext></form><form><mglyph><style></math><img src onerror=window.__pwned=1>',
  '<noscript><p title="</noscript><img src=x onerror=window.__pwned=1>"></noscript>',
  '<iframe src="javascript:parent.__pwned=1"></iframe>',
  '<iframe srcdoc="<script>parent.__pwned=1</script>"></iframe>',
  '<object data="javascript:window.__pwned=1"></object><embed src="javascript:window.__pwned=1">',
  '<details open ontoggle="window.__pwned=1"><summary>x</summary></details>',
  '<input autofocus onfocus="window.__pwned=1">',
  '<video><source onerror="window.__pwned=1"></video>',
  '<body onload="window.__pwned=1">',
  '<scr<script>ipt>window.__pwned=1</scr</script>ipt>',
  '<img src="x` `<script>window.__pwned=1</script>"` `>',
  '<p style="background:url(javascript:window.__pwned=1)">x</p>',
  '<div style="width: expression(window.__pwned=1)">x</div>',
  '<<img src=x onerror=window.__pwned=1>>',
  '<!--><img src=x onerror=window.__pwned=1>-->',
  '<table><td><style>td{}</style><img src=x onerror=window.__pwned=1></td></table>',
];

const ALLOWED_TAGS = new Set(['P', 'DIV', 'BR', 'SPAN', 'FONT', 'B', 'STRONG', 'I', 'EM', 'U', 'S', 'STRIKE', 'DEL', 'INS',
  'SUP', 'SUB', 'UL', 'OL', 'LI', 'TABLE', 'COLGROUP', 'COL', 'THEAD', 'TBODY', 'TFOOT', 'TR', 'TD', 'TH', 'IMG', 'HR',
  'BLOCKQUOTE', 'PRE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

test('sanitised attacks parsed and run by Chromium run no script and hold only report elements', { timeout: 60000 }, async () => {
  const page = await openPage();
  const found = await page.evaluate(async ([attacks, allowedTags]) => {
    const allowed = new Set(allowedTags);
    const problems = [];
    const host = document.createElement('div');
    document.body.appendChild(host);
    for (const attack of attacks) {
      const out = Orvel.sanitize(attack);
      host.innerHTML = out; // the test's own use of the browser parser on the output
      for (const el of host.querySelectorAll('*')) {
        for (const a of el.attributes) {
          if (/^on/i.test(a.name) || /javascript:|url\(|expression\(/i.test(a.value)) problems.push([attack, el.tagName, a.name]);
        }
        if (el.tagName === 'IMG' && !/^data:image\/(png|jpe?g|gif);base64,/i.test(el.getAttribute('src'))) problems.push([attack, 'img src']);
      }
      problems.push(...[...host.querySelectorAll('*')].map((e) => e.tagName).filter((t) => !allowed.has(t)).map((t) => [attack, t]));
    }
    await new Promise((r) => setTimeout(r, 300));
    return { problems, pwned: window.__pwned || 0 };
  }, [ATTACKS, [...ALLOWED_TAGS]]);
  assert.deepEqual(found, { problems: [], pwned: 0 });
  assert.deepEqual(page.errors, []);
});

test('report markup sanitised in Node reads back identically through Chromium\'s parser', { timeout: 60000 }, async () => {
  const page = await openPage();
  const bodies = [
    '<p style="text-align:center"><b><u>CT BRAIN</u></b></p><p><br></p><p>Tom &amp; Jerry &lt;3 &nbsp;x</p>',
    '<table data-pt="1"><colgroup><col style="width:32%"><col style="width:68%"></colgroup><tbody><tr><td><p><b>Patient Name</b></p></td><td><p>Ann</p></td></tr></tbody></table><p><br></p>',
    '<div class="keep" contenteditable="false" style="text-align:right"><img src="data:image/png;base64,iVBORw0KGgo=" style="width:120pt" alt=""></div><hr class="pb" contenteditable="false"><p><br></p>',
    '<ol><li>one<ul><li>two</li></ul></li></ol>',
  ];
  const result = await page.evaluate((list) => list.map((html) => {
    const out = Orvel.sanitize(html);
    const t = document.createElement('template');
    t.innerHTML = out;
    return [out, t.innerHTML];
  }), bodies);
  for (const [i, [out, reparsed]] of result.entries()) {
    assert.equal(out, bodies[i]);
    assert.equal(reparsed, bodies[i]);
  }
});

test('a form answers typed values on Enter and null when its backdrop is clicked', { timeout: 60000 }, async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.answer = Orvel.ui.form({
      title: 'Rename <b>report</b>',
      intro: 'Give it a <i>name</i>',
      fields: [{ k: 'name', label: 'Name', value: 'Ann_CT', list: ['Bob_MR'] }, { k: 'folder', label: 'Folder', type: 'select', value: 'CT', options: ['MRI', 'CT'] }],
    });
  });
  const input = page.locator('.sheet input[data-k="name"]');
  await page.waitForFunction(() => document.activeElement && document.activeElement.getAttribute('data-k') === 'name');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Rename <b>report</b>');
  assert.equal(await page.locator('.sheet .bd p.note').textContent(), 'Give it a <i>name</i>');
  assert.equal(await page.locator('#dl_name option').getAttribute('value'), 'Bob_MR');
  await input.fill('Ann <img src=x onerror=alert(1)>');
  await input.press('Enter');
  assert.deepEqual(await page.evaluate(() => window.answer), { name: 'Ann <img src=x onerror=alert(1)>', folder: 'CT' });
  assert.equal(await page.locator('.sheet-bg').count(), 0);

  await page.evaluate(() => { window.answer = Orvel.ui.form({ title: 'x', fields: [{ k: 'a', label: 'A' }] }); });
  await page.locator('.sheet-bg').click({ position: { x: 3, y: 3 } });
  assert.equal(await page.evaluate(() => window.answer), null);
  assert.deepEqual(page.errors, []);
});

test('confirm answers true on its OK button and false on Escape', { timeout: 60000 }, async () => {
  const page = await openPage();
  await page.evaluate(() => { window.answer = Orvel.ui.confirm('Delete?', 'Delete <b>it</b>?', 'Delete', true); });
  assert.equal(await page.locator('.sheet .bd p').textContent(), 'Delete <b>it</b>?');
  await page.locator('.sheet .ft button.danger').click();
  assert.equal(await page.evaluate(() => window.answer), true);
  await page.evaluate(() => { window.answer = Orvel.ui.confirm('Delete?', 'm'); });
  await page.locator('.sheet .ft button.primary').focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.answer), false);
  assert.equal(await page.locator('.sheet-bg').count(), 0);
});

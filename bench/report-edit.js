'use strict';
// The report editor in headless Chromium on a 20-page report holding five
// 1200 x 900 pictures:
//   keystroke to paint: a key typed at the end of the report until the next
//     frame has been painted, median of 60 keys (goal: under 50 ms), beside
//     the same report in a bare editable element (the engine's own cost);
//   undo snapshot: the cost of one history step (the whole content and the
//     selection), median of 30, beside reading the content alone.
// Needs the built test server (make host).
const { startServer, launchBrowser } = require('../tests/pages/lib/browser');

const PAGES = 20;
const PICTURES = 5;
const KEYS = 60;
const GOAL_MS = 50;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// About one A4 page of findings per page, a page break between pages and
// the pictures spread through the report; built inside the page.
function buildReport([pages, pictures]) {
  const words = 'liver spleen kidney lesion enhancement segment hepatic portal venous nodule cyst measuring mm cm ' +
    'no evidence of focal abnormality within the visualised lymph node pleural effusion consolidation';
  const list = words.split(' ');
  let seed = 7;
  const next = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const sentence = () => Array.from({ length: 18 }, () => list[Math.floor(next() * list.length)]).join(' ') + '.';
  const canvas = document.createElement('canvas');
  canvas.width = 1200;
  canvas.height = 900;
  const g = canvas.getContext('2d');
  let html = '';
  for (let p = 0; p < pages; p++) {
    html += '<p style="text-align:center"><b>PAGE ' + (p + 1) + '</b></p>';
    for (let k = 0; k < 17; k++) html += '<p>' + sentence() + ' ' + sentence() + '</p>';
    if (p % Math.ceil(pages / pictures) === 0) {
      g.fillStyle = 'hsl(' + p * 37 + ',60%,50%)';
      g.fillRect(0, 0, 1200, 900);
      for (let i = 0; i < 400; i++) { g.fillStyle = 'hsl(' + Math.floor(next() * 360) + ',50%,50%)'; g.fillRect(next() * 1200, next() * 900, 40, 40); }
      html += '<div class="keep" contenteditable="false" style="text-align:left"><img alt="" style="width:220pt" src="' +
        canvas.toDataURL('image/jpeg', 0.88) + '"></div><p><br></p>';
    }
    if (p < pages - 1) html += '<hr class="pb" contenteditable="false"><p><br></p>';
  }
  return html;
}

// Times keys typed at the end of `selector`: key down until the frame after
// the change has been painted.
async function keystrokes(page, selector) {
  await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    el.focus();
    const r = document.createRange();
    r.selectNodeContents(el.lastElementChild || el);
    r.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    window.__times = [];
    document.addEventListener('keydown', () => {
      const start = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__times.push(performance.now() - start), 0));
    }, true);
  }, selector);
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press(i % 10 === 9 ? 'Space' : 'KeyA');
    await page.waitForTimeout(30);
  }
  await page.waitForFunction((n) => window.__times.length >= n, KEYS);
  return median(await page.evaluate(() => window.__times));
}

async function main() {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    page.on('dialog', (d) => d.dismiss());
    await page.goto(server.url + '/report/edit/?embed=1');
    await page.waitForFunction(() => window.Orvel && Orvel.reports);
    const size = await page.evaluate(async (args) => {
      const html = (0, eval)('(' + args[0] + ')')(args[1]);
      await Orvel.reports.save({ id: 'rBench', name: 'Bench', patient: {}, html });
      return Orvel.sanitize(html).length;
    }, [buildReport.toString(), [PAGES, PICTURES]]);
    await page.goto(server.url + '/report/edit/?id=rBench');
    await page.waitForFunction(() => typeof window.__orvelHtml === 'function');
    const pagesShown = await page.evaluate(() => Math.round(document.getElementById('page').offsetHeight / (841.9 / 0.75)));
    const editor = await keystrokes(page, '#ed');
    const snapshot = await page.evaluate(() => {
      const C = Orvel.editCore;
      const out = { take: [], read: [] };
      for (let i = 0; i < 30; i++) {
        let t = performance.now();
        C.state.hist.record('');
        C.state.hist.breakBurst();
        out.take.push(performance.now() - t);
        t = performance.now();
        void document.getElementById('ed').innerHTML.length;
        out.read.push(performance.now() - t);
      }
      return out;
    });
    // The same content in a bare editable element, without the editor.
    const bare = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await bare.setContent('<div id="bare" contenteditable="true" style="width:595pt;font:12pt serif"></div>');
    await bare.evaluate((html) => { document.getElementById('bare').innerHTML = html; },
      await page.evaluate(() => __orvelHtml()));
    const reference = await keystrokes(bare, '#bare');
    console.log(`report: about ${pagesShown} pages, ${PICTURES} pictures, ${(size / 1e6).toFixed(1)} MB of HTML`);
    console.log(`keystroke to paint: median ${editor.toFixed(1)} ms (goal ${GOAL_MS} ms); bare editable ` +
      `${reference.toFixed(1)} ms; ratio ${(editor / reference).toFixed(2)}`);
    const take = median(snapshot.take);
    const read = median(snapshot.read);
    console.log(`undo snapshot: median ${take.toFixed(2)} ms; reading the content alone ${read.toFixed(2)} ms; ` +
      `ratio ${(take / read).toFixed(2)}`);
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });

'use strict';
// The update card on the viewer page, in headless Chromium with a stand-in
// for the host's update command.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession } = require('../lib/browser');

const session = pageSession();

const MANIFEST = {
  build: 1000028, release: '1.6 — <img src=x onerror=window.__pwned=1>', version: '1.0.28 <b>beta</b>',
  url: 'https://example.invalid/download/orvel.tar.gz',
  releases: [
    { label: '1.6 <i>new</i>', notes: ['Faster <script>window.__pwned=1</script> loading'] },
    { label: '1.5 — December 2026', notes: ['old'] },
  ],
};

function installHost([manifest, mode]) {
  const host = { checks: 0, installs: [], installReply: { started: true }, manifest, mode };
  window.__host = host;
  window.OrvelDesktop = {
    native: {
      postMessage(m) {
        if (m.cmd !== 'update') return Promise.resolve(null);
        if (m.act === 'check') {
          host.checks++;
          if (host.checkFails) return Promise.reject(new Error(host.checkFails));
          return Promise.resolve(Object.assign({ available: true, build: 1000027, mode: host.mode, manifest: host.manifest }, host.extra));
        }
        if (m.act === 'install') { host.installs.push(m.url); return Promise.resolve(host.installReply); }
        return Promise.reject(new Error('unknown'));
      },
    },
  };
}

async function openViewer(manifest = MANIFEST, mode = 'install') {
  const page = await session.open('/');
  await page.addInitScript(installHost, [manifest, mode]);
  await page.reload();
  // the automatic check runs 4 s after load
  await page.waitForFunction(() => window.__host.checks === 1, null, { timeout: 10000 });
  return page;
}

const cardText = (page) => page.locator('#orvelUpd').innerText();

test('the automatic check offers a newer build; Later silences it; progress and failures show on the card', async () => {
  const page = await openViewer();
  await page.waitForSelector('#orvelUpd[role=dialog]');
  const text = await cardText(page);
  assert.match(text, /Update available/);
  assert.match(text, /Version 1\.0\.28 <b>beta<\/b> of Orvel DICOM Viewer is ready\./);
  assert.match(text, /1\.6 <i>new<\/i>\nFaster <script>window\.__pwned=1<\/script> loading/);
  assert.doesNotMatch(text, /\bold\b/);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('#orvelUpd button.primary').textContent(), 'Update now');
  assert.equal(await page.locator('#orvelUpdCss').count(), 1);

  await page.locator('#orvelUpd button.primary').click();
  assert.deepEqual(await page.evaluate(() => window.__host.installs), [MANIFEST.url]);
  assert.equal(await page.locator('#orvelUpd button.primary').isDisabled(), true);
  await page.evaluate(() => orvelUpdateProgress(0.426));
  assert.match(await cardText(page), /Downloading… 43%/);
  assert.equal(await page.locator('#orvelUpd .bar i').evaluate((i) => i.style.width), '43%');
  await page.evaluate(() => orvelUpdateProgress(-1, '<b>The downloaded update failed verification.</b>'));
  assert.match(await cardText(page), /<b>The downloaded update failed verification\.<\/b>/);
  assert.equal(await page.locator('#orvelUpd button.primary').textContent(), 'Try again');
  await page.evaluate(() => orvelUpdateProgress(-1));
  assert.match(await cardText(page), /The download stopped\. Check the internet connection and try again\./);
  await page.evaluate(() => { window.__host.installReply = { error: "That isn't an Orvel DICOM Viewer download." }; });
  await page.locator('#orvelUpd button.primary').click();
  await page.waitForFunction(() => /That isn't an Orvel DICOM Viewer download\./.test(document.getElementById('orvelUpd').innerText));
  assert.equal(await page.locator('#orvelUpd button.primary').isDisabled(), false);
  await page.evaluate(() => orvelUpdateProgress(1));
  assert.match(await cardText(page), /Downloaded\. Installing; Orvel DICOM Viewer opens again by itself…/);

  await page.locator('#orvelUpd button', { hasText: 'Later' }).click();
  assert.equal(await page.locator('#orvelUpd').count(), 0);
  const later = await page.evaluate(() => JSON.parse(localStorage.getItem('orvelUpdateLater')));
  assert.equal(later.build, 1000028);
  assert.ok(Math.abs(later.until - Date.now() - 172800000) < 60000);
  // automatic checks stay silent; the menu's check offers at once
  assert.equal(await page.evaluate(() => OrvelUpdate.check(false)), false);
  assert.equal(await page.evaluate(() => OrvelUpdate.check(true)), true);
  assert.deepEqual(page.errors, []);
});

test('a portable copy downloads in the browser; with nothing newer a manual check says so', async () => {
  const page = await openViewer(Object.assign({}, MANIFEST, { releases: [] }), 'open');
  await page.waitForSelector('#orvelUpd[role=dialog]');
  assert.match(await cardText(page), /Improvements and fixes\./);
  await page.locator('#orvelUpd button.primary', { hasText: 'Download the update' }).click();
  await page.waitForFunction(() => /downloading in your browser/.test(document.getElementById('orvelUpd').innerText));
  assert.equal(await page.locator('#orvelUpd button.primary').isDisabled(), true);

  await page.evaluate(() => { window.__host.manifest = Object.assign({}, window.__host.manifest, { build: 1000027 }); });
  assert.equal(await page.evaluate(() => OrvelUpdate.check(true)), false);
  assert.match(await cardText(page), /You have the latest version\n+Orvel DICOM Viewer is up to date\./);
  await page.waitForFunction(() => !document.getElementById('orvelUpd'), null, { timeout: 5000 });
  assert.deepEqual(page.errors, []);
});

test('a manual check that could not be made says why; a build without an update key says updates are off', async () => {
  const page = await openViewer(Object.assign({}, MANIFEST, { build: 1000027 }));
  assert.equal(await page.locator('#orvelUpd').count(), 0, 'nothing newer: the automatic check stays silent');
  const cases = [
    [{ manifest: null, extra: { error: 'the update server could not be reached (Could not connect to server).' } },
      /Could not check for updates: the update server could not be reached \(Could not connect to server\)\./],
    [{ manifest: null, extra: { error: 'the update information failed its signature check.' } },
      /Could not check for updates: the update information failed its signature check\./],
    [{ checkFails: 'bridge gone' }, /Could not check for updates: the program did not answer\./],
    [{ manifest: null, extra: { off: true } }, /Updates are off in this build\n+This build of Orvel DICOM Viewer was made without an update key/],
  ];
  for (const [i, [state, text]] of cases.entries()) {
    await page.evaluate((s) => { Object.assign(window.__host, { extra: undefined, checkFails: undefined }, s); }, state);
    assert.equal(await page.evaluate(() => OrvelUpdate.check(false)), false);
    assert.equal(await page.locator('#orvelUpd').count(), 0, 'an automatic check that failed stays silent');
    assert.equal(await page.evaluate(() => OrvelUpdate.check(true)), false);
    const shown = await cardText(page);
    assert.match(shown, text);
    assert.doesNotMatch(shown, /latest version|up to date/);
    if (i === 0) {
      // it stays until closed, past the time the up-to-date note shows
      await page.waitForTimeout(3800);
      assert.equal(await page.locator('#orvelUpd').count(), 1);
    }
    await page.locator('#orvelUpd button', { hasText: 'Close' }).click();
    assert.equal(await page.locator('#orvelUpd').count(), 0);
  }
  assert.deepEqual(page.errors, []);
});

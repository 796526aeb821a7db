'use strict';
// The viewer page in headless Chromium with a generated study: the start screen, the help
// sheet and card, opening from the file picker and from a drop, the title and series list,
// the first window's pixels and corner texts, and the toolbar's windowing, slabs, invert,
// laser and 3D hand-off. Screenshots go to the system's temporary folder, never the tree.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pageSession, NO_HANGING } = require('../lib/browser');
const { sampleStudy, filesBelow } = require('../lib/sample');
const { COLOUR_CHECK, COLOUR_CHECK_WANT } = require('../../web/core/view/colour-check');

const session = pageSession({ storage: NO_HANGING });
const SHOTS = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-viewer-shots-'));

const study = sampleStudy();

// The series the generated study holds, read from the files: [number, slices, modality].
function expectedSeries() {
  const series = new Map();
  for (const f of filesBelow(study.dir)) {
    const key = path.basename(path.dirname(f));
    series.set(key, (series.get(key) || 0) + 1);
  }
  return series;
}

async function caseShown(page) {
  await page.waitForFunction(() => {
    const vp = globalThis.Pexa_x && Pexa_x.vp;
    return vp && vp.vol && vp.vol.done && document.getElementById('card').hidden;
  }, null, { timeout: 60000 });
  // One more frame so the last chunk is on the canvas.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

async function openFromPicker(page) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#dZip');
  await (await chooser).setFiles(filesBelow(study.dir));
  await caseShown(page);
}

test('the start screen, help sheet, card and anonymous switch work before any case', async () => {
  const page = await session.open('/');
  assert.equal(await page.title(), 'Orvel DICOM Viewer');
  const state = await page.evaluate(() => ({
    appShown: !document.getElementById('app').hidden,
    empty: document.getElementById('app').classList.contains('empty'),
    drop: !document.getElementById('drop').hidden,
    card: document.getElementById('card').hidden,
    ctitle: document.getElementById('ctitle').textContent,
    hooks: ['paint', 'draw', 'hit', 'keys', 'opened', 'closed', 'ui', 'moved'].every((k) => Array.isArray(Pexa_x[k])),
    tools: typeof Pexa_x.tools === 'object',
    host: ['active', 'redraw', 'exportInfo', 'sources', 'picture', 'open', 'openPicker', 'say'].every((k) => typeof Pexa_host[k] === 'function'),
    debug: 'undefined' !== typeof __dv,
    vp: Pexa_x.vp,
    fz: document.getElementById('fZip').accept,
    dir: document.getElementById('fDir').webkitdirectory,
  }));
  assert.deepEqual(state, {
    appShown: true, empty: true, drop: true, card: true, ctitle: 'Case viewer', hooks: true, tools: true, host: true,
    debug: false, vp: undefined, fz: '.zip,application/zip,application/x-zip-compressed,.dcm,application/dicom', dir: true,
  });

  await page.click('#bHelp');
  assert.equal(await page.isVisible('#help'), true);
  const help = await page.evaluate(() => document.getElementById('help').textContent);
  assert.doesNotMatch(help, /Mac app|lossless, so HU readings are exact/);
  assert.match(help, /approximate/);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#help'), false);
  await page.keyboard.press('?');
  assert.equal(await page.isVisible('#help'), true);
  await page.mouse.click(5, 5);
  assert.equal(await page.isVisible('#help'), false, 'a click on the cover closes it');

  // File text reaches the card as text, never as markup.
  await page.evaluate(() => Pexa_host.say('<b id="x">bold</b>', '<img src=x onerror="window.hit=1">', { text: 'Open another case', onclick: () => { window.clicked = 1; } }));
  assert.equal(await page.textContent('#cardH'), '<b id="x">bold</b>');
  assert.equal(await page.evaluate(() => document.getElementById('x')), null);
  await page.click('#cardB');
  assert.equal(await page.evaluate(() => window.clicked), 1);
  await page.evaluate(() => Pexa_x.say(null));
  assert.equal(await page.isVisible('#card'), false);

  await page.click('#bAnon');
  assert.equal(await page.evaluate(() => localStorage.getItem('pexa_anon')), '1');
  await page.reload();
  assert.equal(await page.evaluate(() => document.getElementById('bAnon').classList.contains('on')), true, 'the stored switch is applied at load');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the debug handle exists only with debug=1 in the address', async () => {
  const page = await session.open('/?x=2&debug=1');
  assert.equal(await page.evaluate(() => typeof __dv === 'object' && Array.isArray(__dv.vps) && __dv.V === null), true);
  await page.context().close();
});

test('a case opens from the file picker with its title, series list, pixels and corner texts', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 } });
  await page.evaluate(() => {
    window.openedWith = null;
    Pexa_x.opened.push(() => { throw new Error('a broken add-on'); });
    Pexa_x.opened.push((meta) => { window.openedWith = meta.series.length; });
  });
  await openFromPicker(page);
  const want = expectedSeries();
  const got = await page.evaluate(() => ({
    title: document.title,
    name: document.querySelector('#ctitle b').textContent,
    ctitle: document.getElementById('ctitle').textContent,
    buttons: [...document.querySelectorAll('#list .ser')].map((b) => [b.querySelector('.sl1').textContent, b.querySelector('.sl2').textContent, b.classList.contains('on')]),
    sideShown: !document.getElementById('app').classList.contains('noside'),
    openedWith: window.openedWith,
    bars: [...document.querySelectorAll('#list .sbar i')].map((i) => i.style.width),
    vps: Pexa_x.vps.length,
  }));
  assert.equal(got.openedWith, want.size, 'the opened hooks after a throwing one still ran');
  assert.match(got.title, / · Orvel DICOM Viewer$/);
  assert.ok(got.title.startsWith(got.name + ' · '));
  assert.match(got.ctitle, /  ·  ID \S+  ·  /);
  assert.equal(got.buttons.length, want.size);
  const counts = got.buttons.map((b) => Number(/ (\d+) images? /.exec(b[1])[1])).sort((a, b) => a - b);
  assert.deepEqual(counts, [...want.values()].sort((a, b) => a - b), 'one button per series with its file count');
  assert.equal(got.buttons.filter((b) => b[2]).length, 1, 'the shown series is marked');
  assert.equal(got.sideShown, true, 'several series show the list');
  assert.equal(got.vps, 1);
  assert.ok(got.bars.includes('100%'), 'the loaded series shows a full bar');

  // Pixel probes: the canvas at a point has the grey the window gives the value there.
  const probes = await page.evaluate(() => {
    const vp = Pexa_x.vp;
    const g = Pexa_x.geom(vp);
    const ctx = vp.pane.canvas.getContext('2d');
    const ratio = vp.pane.canvas.width / g.W;
    const out = [];
    for (const [fx, fy] of [[0.5, 0.5], [0.42, 0.45], [0.58, 0.62], [0.5, 0.3]]) {
      const x = Math.round(g.W * fx), y = Math.round(g.H * fy);
      const P = Pexa_x.s2p(vp, g, x + 0.5, y + 0.5);
      const v = Pexa_x.valueAt(vp.vol, P);
      const lower = vp.wc - 0.5 - (vp.ww - 1) / 2;
      const level = Math.max(0, Math.min(255, Math.trunc((v - lower) * 255 / (vp.ww - 1))));
      const px = ctx.getImageData(Math.round((x + 0.5) * ratio), Math.round((y + 0.5) * ratio), 1, 1).data;
      out.push({ v, level, px: [px[0], px[1], px[2]] });
    }
    return out;
  });
  for (const p of probes) {
    assert.ok(p.v !== null, 'the probe lies in the volume');
    assert.ok(Math.abs(p.px[0] - p.level) <= 2 && p.px[0] === p.px[1] && p.px[1] === p.px[2], JSON.stringify(p));
  }
  assert.ok(new Set(probes.map((p) => p.v)).size > 1, 'the probes see different tissue');
  assert.equal(await page.evaluate(() => PexaCore.loadColourKernel('/wasm/colour.wasm')), true, 'the WebAssembly colouring is in use');
  assert.deepEqual(await page.evaluate(`(${COLOUR_CHECK})(PexaCore)`), COLOUR_CHECK_WANT,
    'the colouring kernel gives the table entry of every stored value');

  // The wheel steps through the slices and the corner texts follow.
  const before = await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp));
  await page.mouse.move(800, 500);
  await page.mouse.wheel(0, 100);
  await page.mouse.wheel(0, 100);
  assert.equal(await page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp)), before + 2);
  assert.deepEqual(page.errors, []);
  await page.screenshot({ path: path.join(SHOTS, 'viewer-1x1.png') });
  await page.evaluate(() => Pexa_x.setLayout(1, 2));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: path.join(SHOTS, 'viewer-1x2.png') });

  // The patient's name stays whole in the top bar at every width down to the narrow layout
  // and in it (the buttons give up their captions first).
  for (const width of [1400, 1180, 1000, 821, 820, 600]) {
    await page.setViewportSize({ width, height: 700 });
    const room = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
      const title = document.getElementById('ctitle').getBoundingClientRect();
      const name = document.querySelector('#ctitle b').getBoundingClientRect();
      const top = document.getElementById('top').getBoundingClientRect();
      const last = [...document.querySelectorAll('#top > .hb')].filter((b) => b.offsetParent).pop().getBoundingClientRect();
      r({ shown: title.right - name.left, name: name.width, overflow: last.right - top.right });
    })));
    assert.ok(room.shown >= room.name - 0.5, `${width} px: ${room.shown} px of the ${room.name} px name shown`);
    assert.ok(room.overflow <= 0, `${width} px: the last button ends inside the bar`);
  }
  await page.context().close();
});

test('a case opens from files dropped on the page, and a series button dragged over it shows no overlay', async () => {
  const page = await session.open('/');
  const dir = path.join(study.dir, fs.readdirSync(study.dir).sort().pop());
  const files = filesBelow(dir).map((f) => ({ name: path.basename(f), b64: fs.readFileSync(f).toString('base64') }));
  const hint = await page.evaluate((files) => {
    const dt = new DataTransfer();
    for (const f of files) dt.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name));
    window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, cancelable: true }));
    window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, cancelable: true }));
    const shown = [getComputedStyle(document.getElementById('dropHint')).display];
    window.dispatchEvent(new DragEvent('dragleave', { dataTransfer: dt }));
    shown.push(getComputedStyle(document.getElementById('dropHint')).display);
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true }));
    shown.push(getComputedStyle(document.getElementById('dropHint')).display);
    return shown;
  }, files);
  assert.deepEqual(hint, ['flex', 'flex', 'none']);
  await caseShown(page);
  const got = await page.evaluate(() => ({
    buttons: document.querySelectorAll('#list .ser').length,
    count: Pexa_x.vp.ext.count,
    sideShown: !document.getElementById('app').classList.contains('noside'),
  }));
  assert.deepEqual(got, { buttons: 1, count: files.length, sideShown: false });

  const series = await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('application/x-pexa-series', '0');
    window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, cancelable: true }));
    return document.body.classList.contains('dragging');
  });
  assert.equal(series, false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Wide enough for the whole toolbar: narrower windows move groups into the More panel.
test('the toolbar windows, cycles slabs, inverts, points with the laser and hands off to 3D', async () => {
  const page = await session.open('/', { viewport: { width: 2100, height: 860 } });
  await openFromPicker(page);
  // Key-free checks through the controls themselves.
  await page.selectOption('#preset', '1');
  let s = await page.evaluate(() => ({ ww: Pexa_x.vp.ww, wc: Pexa_x.vp.wc, f: [ww.value, wc.value], set: Pexa_x.vp.wlSet }));
  assert.deepEqual(s, { ww: 1500, wc: -600, f: ['1500', '-600'], set: true });
  await page.fill('#ww', '0');
  assert.equal(await page.evaluate(() => Pexa_x.vp.ww), 1, 'a width of 0 applies width 1');
  await page.fill('#ww', '350');
  await page.fill('#wc', '50');
  assert.equal(await page.evaluate(() => document.getElementById('preset').value), '7', 'the fields pick the Mediastinum preset');
  await page.selectOption('#preset', 'def');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.vp.ww, Pexa_x.vp.wc].join() === Pexa_x.vp.vol.win.join()), true,
    'Default applies the volume window');

  const modes = [];
  for (let i = 0; i < 4; i++) {
    await page.evaluate(() => PexaCore.cycleSlab(PexaCore.viewer));
    modes.push(await page.evaluate(() => [Pexa_x.vp.slab && Pexa_x.vp.slab.mode, Pexa_x.vp.slab && Pexa_x.vp.slab.mm, slabMode.value, slabMm.disabled]));
  }
  assert.deepEqual(modes, [['mip', 10, 'mip', false], ['minip', 10, 'minip', false], ['avg', 10, 'avg', false], [null, null, '', true]]);
  await page.selectOption('#slabMode', 'mip');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const slabText = await page.evaluate(() => Pexa_x.vp.sKey);
  assert.match(slabText, /mip10$/);

  await page.click('#bInv');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.vp.inv, bInv.classList.contains('on')]), [true, true]);
  await page.click('#bReset');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.vp.inv, Pexa_x.vp.wlSet]), [false, false]);

  await page.click('#tools [data-tool="laser"]');
  await page.mouse.move(700, 400);
  await page.mouse.move(760, 420);
  const laser = await page.evaluate(() => [Pexa_x.S.tool, Pexa_x.S.laser && Pexa_x.S.laser.pts.length, Pexa_x.vp.pane.canvas.style.cursor]);
  assert.deepEqual(laser, ['laser', 2, 'none']);
  await page.click('#tools [data-tool="wl"]');
  assert.equal(await page.evaluate(() => Pexa_x.S.laser), null, 'another tool clears the trail');

  // Without the 3D module (it is loaded on this page: take it away first).
  await page.evaluate(() => { delete window.Orvel3D; });
  await page.click('#b3d');
  assert.deepEqual(await page.evaluate(() => [cardH.textContent, cardP.textContent, cardB.textContent]),
    ['3D not available', 'The 3D module did not load.', 'OK']);
  await page.click('#cardB');
  assert.equal(await page.isVisible('#card'), false);
  const handed = await page.evaluate(() => {
    let got = null;
    window.Orvel3D = { open: (req) => { got = req; }, isOpen: () => false, close() {} };
    document.getElementById('b3d').click();
    return got && [got.vol === Pexa_x.vp.vol, got.ww === Pexa_x.vp.ww, got.stage === document.getElementById('stage')];
  });
  assert.deepEqual(handed, [true, true, true]);

  const pic = await page.evaluate(async () => {
    const idx = Pexa_x.sliceIdx(Pexa_x.vp);
    const blob = await Pexa_host.picture(idx + 3, 'image/png', 0.9, true);
    return [blob && blob.type, blob && blob.size > 1000, Pexa_x.sliceIdx(Pexa_x.vp) === idx, Pexa_x.S.overlays];
  });
  assert.deepEqual(pic, ['image/png', true, true, true]);
  const info = await page.evaluate(() => { const i = Pexa_host.exportInfo(); return [i.acq, i.srcOf(0) + i.srcOf(i.count - 1), i.count]; });
  assert.equal(info[0], true, 'the acquired plane walks the source images');
  assert.equal(info[1], info[2] - 1, 'its slices map onto the source images end to end');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

'use strict';
// The reading aids on the real viewer page in headless Chromium: the toolbar overflow and
// its pins, panels and toasts, the hand-off to the report or the clipboard, cine, the
// magnifier, key images, hanging protocols on a generated CT chest, and the per-frame
// headers of an enhanced multi-frame file.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pageSession, NO_HANGING } = require('../lib/browser');
const { sampleStudy, openFiles } = require('../lib/sample');
const gen = require('../../../tools/dicomgen');

const session = pageSession();
const sample = sampleStudy();
const chest = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'aids-chest', studyDescription: 'CT CHEST' });
  return [
    ...gen.makeCtSeries({ study, rows: 64, cols: 64, slices: 40, thickness: 1.25, seriesNumber: 2, seriesDesc: 'Lung 1.25mm', prefix: 'A/' }),
    ...gen.makeCtSeries({ study, rows: 64, cols: 64, slices: 20, thickness: 5, seriesNumber: 3, seriesDesc: 'Body 5mm', prefix: 'B/' }),
  ];
});
const spine = sampleStudy(() => {
  const study = gen.makeStudy({ seed: 'aids-spine', studyDescription: 'CT LS SPINE' });
  return [
    ...gen.makeCtSeries({ study, rows: 48, cols: 48, slices: 16, thickness: 3, seriesNumber: 2, seriesDesc: 'Bone 3mm', bodyPart: 'LSPINE', prefix: 'A/' }),
    ...gen.makeCtSeries({ study, rows: 48, cols: 48, slices: 64, thickness: 0.625, seriesNumber: 3, seriesDesc: 'Bone 0.625', bodyPart: 'LSPINE', prefix: 'B/' }),
  ];
});
const enhanced = sampleStudy(() => gen.makeEnhancedCt({ rows: 32, cols: 32, frames: 12, thickness: 2, perFrameRescale: true }));

async function open(page, study) {
  await openFiles(page, study.files(), { allWindows: true });
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Waits until the bar has been fitted again: size changes reach the observers by the next
// frames, and a timer set after theirs fires after their 60 ms one.
const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 120)))));

// The moved groups as keys, the compact flag, the badge and the More button's title.
function barState(page) {
  return page.evaluate(() => {
    const names = { 'Annotate': 'annot', 'Window': 'wl', 'Views & layout': 'view', 'Slab & 3D': 'slab', 'Display': 'misc' };
    const badge = document.querySelector('#bMore .zxbadge');
    return {
      moved: [...document.querySelectorAll('#morePanel h4')].map((h) => names[h.textContent] || h.textContent),
      compact: document.getElementById('tools').classList.contains('zxcompact'),
      badge: badge.hidden ? 0 : Number(badge.textContent),
      title: document.getElementById('bMore').title,
      fits: (() => { const b = document.getElementById('tools'); return b.scrollWidth - b.clientWidth <= 1; })(),
    };
  });
}

async function widthSweep(page, widths) {
  const seen = [];
  for (const w of widths) {
    await page.setViewportSize({ width: w, height: 800 });
    await settle(page);
    seen.push(Object.assign({ w }, await barState(page)));
  }
  return seen;
}

const MOVE_ORDER = ['slab', 'misc', 'annot', 'wl', 'view'];
// Every 50 px, so the sweep meets the narrow band where compact mode alone fits.
const WIDTHS = Array.from({ length: 33 }, (_, i) => 2100 - 50 * i);

test('narrowing the window moves groups in their order, compacts before annotations, and pins hold', async () => {
  const page = await session.open('/', { viewport: { width: 2100, height: 800 } });
  await open(page, sample);
  const seen = await widthSweep(page, WIDTHS);
  assert.deepEqual(seen[0].moved, [], 'a wide window moves nothing');
  assert.equal(seen[0].title, 'Toolbar settings (.)');
  for (const s of seen) {
    const inOrder = MOVE_ORDER.filter((k) => s.moved.includes(k));
    assert.deepEqual(inOrder, MOVE_ORDER.slice(0, inOrder.length), s.w + ': moved in order, got ' + s.moved);
    if (s.moved.includes('annot')) assert.ok(s.compact, s.w + ': compact before annotations move');
    if (s.compact) assert.ok(s.moved.includes('slab') && s.moved.includes('misc'), s.w + ': compact only after slab and display');
    if (s.moved.length) assert.match(s.title, /^More tools \(\.\): /);
  }
  assert.ok(seen.some((s) => s.compact && !s.moved.includes('annot')), 'some width fits by compact mode alone');
  assert.deepEqual(seen[seen.length - 1].moved.slice().sort(), MOVE_ORDER.slice().sort(), 'the narrowest moves every movable group');

  // The badge counts visible moved items only: hiding the 3D button takes one off.
  await page.setViewportSize({ width: 1100, height: 800 });
  await settle(page);
  const before = await barState(page);
  assert.ok(before.moved.includes('slab'));
  await page.evaluate(() => { document.getElementById('b3d').hidden = true; });
  await settle(page);
  assert.equal((await barState(page)).badge, before.badge - 1);
  await page.evaluate(() => { document.getElementById('b3d').hidden = false; });

  // Pinning the display group keeps it; the next in the order moves instead, and the pin is stored.
  await page.click('#bMore');
  await page.check('#morePanel input[data-pin="misc"]');
  await settle(page);
  const pinned = await barState(page);
  assert.ok(!pinned.moved.includes('misc'), 'a pinned group stays in the bar');
  assert.ok(pinned.moved.includes('annot') || pinned.moved.includes('wl') || pinned.fits);
  assert.equal(await page.evaluate(() => localStorage.getItem('pexa-pins')), '{"misc":1}');
  const again = await widthSweep(page, [900, 600]);
  for (const s of again) assert.ok(!s.moved.includes('misc'));
  assert.deepEqual(page.errors, []);
});

test('the More panel opens with "." and the button, closes with Escape and outside presses, and a dot typed in a field stays a dot', async () => {
  const page = await session.open('/', { viewport: { width: 800, height: 800 } });
  await open(page, sample);
  const hidden = () => page.evaluate(() => document.getElementById('morePanel').hidden);
  await page.keyboard.press('.');
  assert.equal(await hidden(), false);
  const box = await page.evaluate(() => {
    const p = document.getElementById('morePanel').getBoundingClientRect();
    const b = document.getElementById('bMore').getBoundingClientRect();
    return { top: p.top - b.bottom, right: p.right, innerWidth };
  });
  assert.equal(Math.round(box.top), 6);
  assert.ok(box.right <= box.innerWidth - 8 + 0.5);
  await page.keyboard.press('Escape');
  assert.equal(await hidden(), true);
  await page.click('#bMore');
  assert.equal(await hidden(), false);
  await page.mouse.click(500, 500);
  assert.equal(await hidden(), true, 'a press outside closes it');

  // The layout button inside the panel keeps it open, and its menu shows above the panel.
  await page.setViewportSize({ width: 480, height: 800 });
  await settle(page);
  assert.ok((await barState(page)).moved.includes('view'));
  await page.click('#bMore');
  await page.click('#morePanel #bLayout');
  const onTop = await page.evaluate(() => {
    const r = document.querySelector('#layMenu [data-layout="1x2"]').getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return !!hit && !!hit.closest('#layMenu');
  });
  assert.equal(onTop, true, 'the layout menu is not hidden behind the panel');
  assert.equal(await hidden(), false);
  await page.click('#layMenu [data-layout="1x2"]');
  assert.deepEqual(await page.evaluate(() => Pexa_x.S.layout), [1, 2]);
  await page.keyboard.press('Escape');
  assert.equal(await hidden(), true);
  await page.setViewportSize({ width: 800, height: 800 });
  await settle(page);

  await page.evaluate(() => { const ww = document.getElementById('ww'); document.getElementById('tools').appendChild(ww); });
  await page.fill('#ww', '');
  await page.focus('#ww');
  await page.keyboard.type('12.5');
  assert.equal(await page.inputValue('#ww'), '12.5');
  assert.equal(await hidden(), true, 'typing a dot in a field leaves the panel alone');
  assert.deepEqual(page.errors, []);
});

test('stored pins and hanging settings of the wrong JSON type are ignored at start-up', async () => {
  for (const bad of ['null', '[1,2]', '7', '"misc"']) {
    const page = await session.open('/__blank', { viewport: { width: 1700, height: 800 } });
    await page.evaluate((v) => { localStorage.setItem('pexa-pins', v); localStorage.setItem('pexa-hanging', v); }, bad);
    await page.goto(session.url + '/');
    await open(page, chest);
    const state = await page.evaluate(() => ({ more: !!document.getElementById('bMore'), esc: typeof Pexa_x.esc, layout: Pexa_x.S.layout }));
    assert.deepEqual(state, { more: true, esc: 'function', layout: [1, 2] }, bad + ': the defaults hold (the chest layout applied)');
    assert.deepEqual(page.errors, [], bad);
  }
});

test('panels dock in opening order and make room; toasts replace each other', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 800 } });
  const r = await page.evaluate(async () => {
    const a = Pexa_x.panel('zxPet', 'PET <b>');
    const same = Pexa_x.panel('zxPet', 'Other title') === a;
    const b = Pexa_x.panel('zxCac', 'Calcium');
    let shown = null;
    a.onshow = (on) => { shown = on; };
    a.show(true);
    b.show(true);
    const order1 = [...document.getElementById('zxDock').children].filter((p) => !p.hidden).map((p) => p.id);
    a.show(false);
    a.show();
    const order2 = [...document.getElementById('zxDock').children].filter((p) => !p.hidden).map((p) => p.id);
    const padding = document.getElementById('stage').style.paddingRight;
    a.show(false);
    b.show(false);
    Pexa_x.toast('first', 300);
    await new Promise((res) => setTimeout(res, 200));
    Pexa_x.toast('second', 300);
    await new Promise((res) => setTimeout(res, 200));
    const mid = document.getElementById('zxToast').className;
    await new Promise((res) => setTimeout(res, 250));
    return {
      same, title: a.el.querySelector('header b').textContent, order1, order2, padding, shown, open: a.open,
      after: document.getElementById('stage').style.paddingRight, text: document.getElementById('zxToast').textContent,
      mid, end: document.getElementById('zxToast').className,
    };
  });
  assert.deepEqual(r, {
    same: true, title: 'PET <b>', order1: ['zxPet', 'zxCac'], order2: ['zxCac', 'zxPet'], padding: '300px', shown: false,
    open: false, after: '', text: 'second', mid: 'show', end: '',
  });
  assert.deepEqual(page.errors, []);
});

test('the stage\'s own width decides the panels\' room; a new case closes the panels', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 800 } });
  await open(page, sample);
  const look = () => page.evaluate(() => {
    const stage = document.getElementById('stage');
    const boxes = Pexa_x.vps.map((vp) => vp.pane.canvas.getBoundingClientRect());
    const span = Math.max(...boxes.map((b) => b.right)) - Math.min(...boxes.map((b) => b.left));
    return { room: stage.style.paddingRight, stage: Math.round(stage.getBoundingClientRect().width), span: Math.round(span) };
  });
  await page.evaluate(() => Pexa_x.panel('zxPrior', 'Prior studies').show(true));
  await settle(page);
  assert.equal((await look()).room, '300px', 'a wide stage makes room');
  await page.keyboard.press('e');
  await page.waitForFunction(() => document.body.classList.contains('rp-open'));
  await settle(page);
  const narrow = await look();
  assert.ok(narrow.stage <= 820, 'the report panel narrows the stage: ' + narrow.stage);
  assert.equal(narrow.room, '', 'a narrow stage lends the images nothing: the panel floats over them');
  assert.ok(narrow.span > narrow.stage - 20, 'the images keep the stage\'s width: ' + JSON.stringify(narrow));
  await page.keyboard.press('e');
  await page.waitForFunction(() => !document.body.classList.contains('rp-open'));
  await settle(page);
  assert.equal((await look()).room, '300px', 'room again once the report panel closes');

  await page.click('#bCac');
  assert.equal(await page.isVisible('#zxCac'), true);
  await open(page, chest);
  assert.equal(await page.evaluate(() => Pexa_x.meta.study.description), 'CT CHEST');
  const open2 = await page.evaluate(() => [...document.getElementById('zxDock').children].filter((p) => !p.hidden).map((p) => p.id));
  assert.deepEqual(open2, [], 'no panel carries the old case into the new one');
  assert.equal((await look()).room, '');
  assert.deepEqual(page.errors, []);
});

test('tables and pictures go to the report when it takes them, else to the clipboard', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 800 } });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.url });
  const toast = () => page.evaluate(() => document.getElementById('zxToast').textContent);
  const clip = () => page.evaluate(async () => {
    const out = {};
    for (const item of await navigator.clipboard.read()) {
      for (const type of item.types) out[type] = type.startsWith('text/') ? await (await item.getType(type)).text() : (await item.getType(type)).size;
    }
    return out;
  });
  const html = '<p><b>Calcium</b></p><table><tr><td>LAD</td><td>12</td></tr></table>';
  assert.equal(await page.evaluate((h) => Pexa_x.toReport(h, 'Calcium\nLAD\t12'), html), true);
  const copied = await clip();
  assert.equal(copied['text/plain'], 'Calcium\nLAD\t12');
  assert.match(copied['text/html'], /<td>LAD<\/td>/);
  assert.equal(await toast(), 'Copied — paste it into your report (Ctrl+V / ⌘V)');

  const png = () => page.evaluate(() => new Promise((res) => {
    const c = document.createElement('canvas');
    c.width = 8; c.height = 8;
    c.toBlob((b) => Pexa_x.pictureToReport(b).then(res), 'image/png');
  }));
  assert.equal(await png(), true);
  assert.ok((await clip())['image/png'] > 0);
  assert.equal(await toast(), 'Picture copied — paste it into your report');

  await page.evaluate(() => {
    globalThis.got = [];
    globalThis.Pexa_report = { insert: async (h, p) => { got.push([h, p ? p.type : null]); return true; } };
  });
  assert.equal(await page.evaluate((h) => Pexa_x.toReport(h, 'x'), html), true);
  assert.equal(await toast(), 'Added to the report');
  assert.equal(await png(), true);
  assert.deepEqual(await page.evaluate(() => got), [[html, null], [null, 'image/png']]);

  await page.evaluate(() => { Pexa_report.insert = async () => false; });
  assert.equal(await page.evaluate(() => Pexa_x.toReport('<i>y</i>', 'y')), true);
  assert.equal((await clip())['text/plain'], 'y', 'a report that does not take it: the clipboard');
  assert.deepEqual(page.errors, []);
});

test('key images: marked and unmarked, starred, and sent to the report saying what happened', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 } });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.url });
  await open(page, sample);
  const toast = () => page.evaluate(() => document.getElementById('zxToast').textContent);
  assert.equal(await page.evaluate(() => Pexa_x.keysToReport()), 0);
  assert.equal(await toast(), 'Mark key images first (★ or *)');
  await page.keyboard.press('*');
  assert.equal(await toast(), 'Key image 1 marked (★). Film ▸ Key images, or send them to the report.');
  assert.equal(await page.evaluate(() => document.getElementById('bKey').classList.contains('on')), true);
  await page.keyboard.press('*');
  assert.equal(await toast(), 'Key image removed · 0 left');
  await page.keyboard.press('*');
  await page.keyboard.press('ArrowDown');
  await page.click('#bKey');
  await page.keyboard.press('v');
  await page.keyboard.press('*');
  const keys = await page.evaluate(() => Pexa_x.keyImages.map((k) => k.label));
  assert.equal(keys.length, 3, 'the same slice number in another plane is another key');
  assert.match(keys[0], /^Thorax Abdomen 2\.5mm · Im \d+$/);

  // A report panel without an editor: asked once (not once per image), then the first
  // picture goes to the clipboard and the toast says only it was copied.
  await page.evaluate(() => {
    globalThis.asked = 0;
    globalThis.Pexa_report = { insert: () => { asked++; return new Promise((res) => setTimeout(() => res(false), 300)); } };
  });
  assert.equal(await page.evaluate(() => Pexa_x.keysToReport()), 0);
  assert.equal(await page.evaluate(() => asked), 1);
  assert.match(await toast(), /only the first of 3 key images was copied/);
  assert.ok((await page.evaluate(async () => (await navigator.clipboard.read())[0].types)).includes('image/png'));

  await page.evaluate(() => { Pexa_report.insert = async (h, p) => { asked++; return !!p; }; });
  assert.equal(await page.evaluate(() => Pexa_x.keysToReport()), 3);
  assert.equal(await toast(), '3 key images added to the report');

  await page.evaluate(() => Pexa_x.setIdx(Pexa_x.vp, 0));
  await page.evaluate(() => Pexa_x.closed.forEach((f) => f()));
  assert.equal(await page.evaluate(() => Pexa_x.keyImages.length), 0, 'closing the case empties the list');
  assert.deepEqual(page.errors, []);
});

test('cine plays and stops with Space; the magnifier takes the wheel while held', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 }, storage: NO_HANGING });
  await open(page, sample);
  const idx = () => page.evaluate(() => Pexa_x.sliceIdx(Pexa_x.vp));
  const start = await idx();
  await page.keyboard.press(' ');
  const on = await page.evaluate(() => [Pexa_x.cine.on, !document.getElementById('zxCine').hidden, document.getElementById('bCine').classList.contains('on')]);
  assert.deepEqual(on, [true, true, true]);
  await page.waitForTimeout(400);
  await page.keyboard.press(' ');
  assert.notEqual(await idx(), start, 'the slices moved');
  assert.deepEqual(await page.evaluate(() => [Pexa_x.cine.on, document.getElementById('zxCine').hidden]), [false, true]);

  await page.click('#tools [data-tool="mag"]');
  const box = await page.evaluate(() => { const r = Pexa_x.vp.pane.canvas.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
  const before = await idx();
  await page.mouse.move(box[0], box[1]);
  await page.mouse.down();
  await page.mouse.move(box[0] + 20, box[1] + 10, { steps: 2 });
  await page.mouse.wheel(0, -100);
  await frames(page);
  assert.deepEqual(await page.evaluate(() => [Pexa_x.magnifier.held, Pexa_x.magnifier.power]), [true, 2.9]);
  assert.equal(await idx(), before, 'the wheel does not scroll while the glass is held');
  const ring = await page.evaluate(([x, y]) => {
    const c = Pexa_x.vp.pane.canvas;
    const r = c.getBoundingClientRect();
    const k = c.width / r.width;
    const R = Math.min(110, Math.min(r.width, r.height) / 4);
    const d = c.getContext('2d').getImageData(Math.round((x - r.left + R) * k), Math.round((y - r.top) * k), 1, 1).data;
    return [d[0], d[1], d[2]];
  }, [box[0] + 20, box[1] + 10]);
  assert.ok(ring[0] > 200 && ring[1] > 170 && ring[2] < 140, 'the yellow ring: ' + ring);
  await page.screenshot({ path: require('node:path').join(require('node:os').tmpdir(), 'orvel-magnifier.png') });
  await page.mouse.up();
  await page.mouse.wheel(0, 100);
  await frames(page);
  assert.equal(await idx(), before + 1, 'released, the wheel scrolls again');
  assert.deepEqual(page.errors, []);
});

test('a CT chest opens in lung and mediastinal windows; the layout menu saves and forgets the user\'s own layout', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 } });
  await open(page, chest);
  const state = () => page.evaluate(() => ({
    type: Pexa_x.studyType(), layout: Pexa_x.S.layout,
    windows: Pexa_x.gridVps.map((vp) => [Pexa_x.meta.series[vp.si].label, vp.ww, vp.wc, vp.wlSet]),
  }));
  assert.deepEqual(await state(), {
    type: 'ct_chest', layout: [1, 2],
    windows: [['Lung 1.25mm', 1500, -600, true], ['Lung 1.25mm', 350, 50, true]],
  });
  await page.click('#bLayout');
  const entries = () => page.evaluate(() => [...document.querySelectorAll('#layMenu .zxhang button')].map((b) => b.textContent));
  assert.deepEqual(await entries(), ['☑ Open each study in its layout', '↺ Layout for CT Chest / HRCT', '★ Save this as the layout for CT Chest / HRCT']);
  await page.click('#layMenu .zxhang button >> nth=0');
  assert.equal(await page.evaluate(() => document.getElementById('layMenu').hidden), false, 'the switch leaves the menu open');
  assert.equal((await entries())[0], '☐ Open each study in its layout');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('pexa-hanging'))).auto, false);
  await page.click('#layMenu .zxhang button >> nth=0');

  // Save a 1 x 3 arrangement; the apply entry brings it back.
  await page.click('#layMenu [data-layout="1x3"]');
  await page.evaluate(() => { const vp = Pexa_x.gridVps[2]; Pexa_x.showIn(vp, 1); vp.ww = 80; vp.wc = 40; });
  await page.click('#bLayout');
  await page.click('#layMenu .zxhang button >> nth=2');
  assert.equal(await page.evaluate(() => document.getElementById('zxToast').textContent), 'Saved: every CT Chest / HRCT opens like this');
  await page.evaluate(() => Pexa_x.setLayout(1, 1));
  await page.click('#bLayout');
  assert.equal((await entries())[3], '✕ Back to the built-in layout');
  await page.click('#layMenu .zxhang button >> nth=1');
  const mine = await state();
  assert.deepEqual(mine.layout, [1, 3]);
  assert.deepEqual(mine.windows[2].slice(0, 3), ['Body 5mm', 80, 40]);
  await page.click('#bLayout');
  await page.click('#layMenu .zxhang button >> nth=3');
  assert.deepEqual((await state()).layout, [1, 2], 'back to the built-in layout');
  assert.equal(Object.keys(JSON.parse(await page.evaluate(() => localStorage.getItem('pexa-hanging'))).mine).length, 0);

  // A PET/CT is handed to the PET/CT layout when it exists, and has no layout without it.
  assert.equal(await page.evaluate(() => { let ran = 0; Pexa_x.petCtLayout = () => { ran++; }; const r = Pexa_x.hang('pet_ct'); return [r, ran]; }).then((v) => v.join()), 'true,1');
  assert.equal(await page.evaluate(() => { delete Pexa_x.petCtLayout; return Pexa_x.hang('pet_ct'); }), false);
  assert.equal(await page.evaluate(() => Pexa_x.hang('generic')), false);
  assert.deepEqual(page.errors, []);
});

test('a CT spine opens on its thinnest series, sagittal beside axial, in the bone window', async () => {
  const page = await session.open('/', { viewport: { width: 1400, height: 860 } });
  await open(page, spine);
  const r = await page.evaluate(() => ({
    type: Pexa_x.studyType(), layout: Pexa_x.S.layout, act: Pexa_x.S.act,
    windows: Pexa_x.gridVps.map((vp) => [Pexa_x.meta.series[vp.si].label, vp.plane.name, vp.ww, vp.wc]),
  }));
  assert.deepEqual(r, {
    type: 'ct_spine', layout: [1, 2], act: 0,
    windows: [['Bone 0.625', 'Sagittal', 2000, 500], ['Bone 0.625', 'Axial', 2000, 500]],
  });
  assert.deepEqual(page.errors, []);
});

test('the headers of frames split from an enhanced multi-frame file are their own', async () => {
  const page = await session.open('/', { viewport: { width: 1000, height: 700 } });
  await open(page, enhanced);
  const h = await page.evaluate(() => Pexa_x.headers(0).map((T) => [T.ipp[2], T.instNum, T.frames, T.intercept, T.perFrame]));
  assert.equal(h.length, 12);
  assert.deepEqual(h.map((r) => r[2]), new Array(12).fill(1), 'one frame each');
  assert.equal(new Set(h.map((r) => r[0])).size, 12, 'each frame has its own position');
  assert.deepEqual(h.map((r) => r[1]).slice().sort((a, b) => a - b), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
  assert.equal(new Set(h.map((r) => r[3])).size, 12, 'each frame has its own rescale');
  assert.ok(h.every((r) => r[4] === null));
  const first = await page.evaluate(() => [Pexa_x.header(0).ipp[2], Pexa_x.headers(0)[0].ipp[2]]);
  assert.equal(first[0], first[1], 'header() is the first source image\'s header');
  assert.deepEqual(page.errors, []);
});

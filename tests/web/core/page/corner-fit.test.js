'use strict';
// Corner texts in panes of every size the layouts make: the orientation letters keep their
// place and are drawn once, and no two texts overlap; what does not fit is cut short (free
// text) or left out (values).
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCore, makeVol, drawableWindow } = require('../window-stub');

const core = loadCore();

// Monospace: every character is 0.6 of the font size wide.
const measure = (s, font) => Array.from(s).length * 0.6 * Number(/(\d+)px/.exec(font)[1]);

// The panes of the grid layouts (2 px gaps, rows and columns swapped in a window taller than
// wide) and of MPR (columns 3:2, the first pane spanning both rows), for browser windows from
// the smallest allowed to a full HD screen, beside the series list and with or without a
// side panel.
function paneSizes() {
  const sizes = new Set();
  for (const [winW, winH] of [[720, 480], [1024, 768], [1400, 900], [1920, 1080]]) {
    for (const side of [170, 170 + 360]) {
      const W = winW - side, H = winH - 90;
      for (const [r0, c0] of [[1, 1], [1, 2], [2, 1], [2, 2], [1, 3], [2, 3]]) {
        const [r, c] = H > W && c0 > r0 ? [c0, r0] : [r0, c0];
        sizes.add([Math.floor((W - 2 * (c - 1)) / c), Math.floor((H - 2 * (r - 1)) / r)].join('x'));
      }
      sizes.add([Math.floor((W - 2) * 0.6), H].join('x'));
      sizes.add([Math.floor((W - 2) * 0.4), Math.floor((H - 2) / 2)].join('x'));
    }
  }
  return [...sizes].map((s) => s.split('x').map(Number));
}

// The most a window can show at once, with the longest texts of each kind.
const CROWDED = [
  ['a CT reformat with a long label, hovered, loading', {
    planeName: 'Coronal', acq: false, label: 'Thorax Abdomen 2.5mm arterial phase with contrast', idx: 299, count: 300,
    ww: 1500, wc: -600, hover: { value: '\u22121000 HU', vox: [511, 511, 299] }, loading: 45,
    letters: { left: 'RA', right: 'LP', top: 'SA', bottom: 'IP' },
  }],
  ['an oblique SUV slab of another patient', {
    obl: true, acq: false, suv: true, ww: 12, wc: 6, slab: { mode: 'minip', mm: 12.5 },
    otherPatient: 'Other patient: Roe^Annabelle Margaret \u00b7 ID 7712345', hover: { value: 'SUV 12.35', vox: [127, 127, 37] },
    letters: { left: 'R', right: 'L', top: 'A', bottom: 'P' },
  }],
];
const BASE = {
  planeName: 'Axial', planeColour: '#f2b544', obl: false, acq: true, mpr: false, label: 'Thorax Abdomen 2.5mm',
  otherPatient: '', idx: 30, count: 60, slab: null, colourVol: false, thick: 2.5, calibrated: true, slices: 60,
  suv: false, ww: 400, wc: 40, zoom: 1, onScreen: true, loading: null, hover: null,
  letters: { left: 'R', right: 'L', top: 'A', bottom: 'P' },
};

function fitted(W, H, over) {
  const info = { ...BASE, W, H, ...over };
  const all = core.cornerTexts(info);
  return { all, kept: core.fitCornerTexts(all, W, measure) };
}

const overlap = (a, b) => a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;

test('in every pane the layouts make, the letters keep their place and no two corner texts overlap', () => {
  const sizes = paneSizes();
  assert.ok(sizes.some(([W]) => W < 120) && sizes.some(([W]) => W > 1000), sizes.join(' '));
  for (const [W, H] of sizes) {
    for (const mpr of [false, true]) {
      for (const [name, over] of CROWDED) {
        const where = `${W}x${H} ${mpr ? 'MPR' : 'grid'}: ${name}`;
        const { all, kept } = fitted(W, H, { ...over, mpr });
        const letters = (list) => list.filter((t) => t.kind === 'letter').map((t) => [t.s, t.x, t.y, t.align]);
        assert.deepEqual(letters(kept), letters(all), where);
        for (let i = 0; i < kept.length; i++) {
          const a = kept[i];
          assert.ok(a.box.x0 >= 0 && a.box.x1 <= W, `${where}: "${a.s}" leaves the pane`);
          for (let j = i + 1; j < kept.length; j++) {
            assert.ok(!overlap(a.box, kept[j].box), `${where}: "${a.s}" overlaps "${kept[j].s}"`);
          }
          const whole = all.find((t) => t.kind === a.kind && (t.kind !== 'letter' || (t.x === a.x && t.y === a.y)));
          if (a.s !== whole.s) {
            assert.equal(a.fit, 'cut', `${where}: a value was cut: "${a.s}"`);
            assert.ok(a.s.endsWith('\u2026') && whole.s.startsWith(a.s.slice(0, -1)), `${where}: "${a.s}"`);
          }
        }
      }
    }
  }
});

test('a narrow pane cuts the series label before the top letter and keeps every value', () => {
  // The PET/CT layout of the bundled sample in a 1400 px window: three panes 289 px wide.
  const { all, kept } = fitted(289, 770, { hover: { value: '40 HU', vox: [1, 2, 3] } });
  const label = kept.find((t) => t.kind === 'label');
  const top = kept.find((t) => t.kind === 'letter' && t.y === label.y);
  assert.match(label.s, /^Thorax Abdo.*\u2026$/);
  assert.ok(label.box.x1 < top.box.x0, 'the label ends before the letter');
  assert.deepEqual(kept.filter((t) => t.fit === 'whole').map((t) => t.s), all.filter((t) => t.fit === 'whole').map((t) => t.s));
  const wide = fitted(700, 600, {});
  assert.deepEqual(wide.kept.map((t) => t.s), wide.all.map((t) => t.s), 'a wide pane shows everything as it is');
  const tiny = fitted(163, 395, { suv: true, ww: 6, wc: 3 }).kept;
  assert.deepEqual(tiny.filter((t) => t.y >= 395 - 42).map((t) => [t.s, t.y]), [['SUV W 6.0  L 3.0', 395 - 42], ['P', 395 - 26]],
    'a window text that cannot sit beside the bottom letter takes the zoom row');
});

test('drawn on a narrow pane, each orientation letter is one text on a dark plate, not outlined', () => {
  const vol = makeVol(core, { n: [64, 64, 20], sp: [1, 1, 2.5], unit: 'HU' });
  const { viewer, vp } = drawableWindow(core, vol);
  vol.label = 'Thorax Abdomen 2.5mm';
  Object.assign(vp.pane.canvas, { clientWidth: 289, clientHeight: 770 });
  vp.pane.dpr = 1;
  const calls = vp.pane.canvas.calls;
  calls.length = 0;
  core.drawWindow(viewer, vp);
  const texts = calls.filter((k) => /Text$/.test(k.op));
  for (const letter of ['R', 'L', 'A', 'P']) {
    const drawn = texts.filter((k) => k.args[0] === letter);
    assert.deepEqual(drawn.map((k) => k.op), ['fillText'], letter);
    const [, x, y] = drawn[0].args;
    const plate = calls[calls.indexOf(drawn[0]) - 1];
    assert.equal(plate.op, 'fillRect', letter);
    const [px, py, pw, ph] = plate.args;
    assert.ok(px < x + 1 && x - 1 < px + pw && py < y - 8 && y < py + ph, `${letter} sits on its plate`);
  }
  const label = texts.find((k) => k.op === 'fillText' && k.args[0].startsWith('Thorax'));
  assert.ok(label.args[0].endsWith('\u2026'), label.args[0]);
  assert.deepEqual(texts.filter((k) => k.args[0] === 'AXIAL').map((k) => k.op), ['strokeText', 'fillText'], 'other texts stay outlined');
});

'use strict';
// The Cobb angle against angles computed from the same end points, and the level measures
// on a synthetic column whose disc heights, canal and body heights are known.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const S = loadPage(['js/spine.js']).PexaSpine;
const SEQ = S.sequence(12, 5);
const esc = (v) => String(v).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');

// A line of length len through centre c (in the y-z plane), tilted deg from the y axis;
// reversed when `back`.
function line(c, deg, back, len = 40) {
  const a = deg * Math.PI / 180;
  const h = [0, Math.cos(a) * len / 2, Math.sin(a) * len / 2];
  const p = [[c[0] - h[0], c[1] - h[1], c[2] - h[2]], [c[0] + h[0], c[1] + h[1], c[2] + h[2]]];
  return back ? p.reverse() : p;
}

test('the Cobb angle is the angle between the end plates as drawn, up to 180°, whichever way each line runs', () => {
  // [upper tilt, lower tilt] in degrees from square to the column (which runs along z).
  for (const [t1, t2] of [[0, 0], [10, -10], [0, 90], [55, -55], [70, -60], [-20, 35], [5, 5]]) {
    const want = Math.abs(t1 - t2);
    for (const [b1, b2] of [[false, false], [true, false], [false, true], [true, true]]) {
      const pts = [...line([0, 0, 100], t1, b1), ...line([0, 5, -100], t2, b2)];
      const got = S.cobbAngle(pts);
      assert.ok(Math.abs(got - want) < 1e-6, `${t1}/${t2} drawn ${b1}/${b2}: ${got} for ${want}`);
    }
  }
  assert.equal(S.cobbAngle([[0, 0, 0], [0, 0, 0], [0, 1, 0], [0, 2, 0]]), null, 'a first line without length');
  assert.equal(S.cobbAngle([[0, 0, 0], [0, 1, 0], [0, 5, 5], [0, 5, 5]]), null, 'a second line without length');
  assert.equal(S.cobbAngle([[0, 0, 0], [0, 1, 0]]), null, 'one line only');
});

// A straight column down the z axis on the sagittal plane x = 0: bodies (value `body`) and
// discs (`disc`) from the top down, given as [kind, height] runs from z = 0; behind them
// (y > 15 mm) a canal of `canal` mm of fluid (bright on T2) starting 20 mm behind the centre
// line, and with `lamina` an 8 mm band of that value behind the canal.
function column(runs, { body = 100, disc = 300, canal = 12, fluid = 800, behind = 100, lamina = null } = {}) {
  const parts = [];
  let z = 0;
  for (const [kind, h, name] of runs) {
    parts.push({ kind, top: z, bottom: z - h, name });
    z -= h;
  }
  const labels = parts.filter((p) => p.kind === 'body' && p.name).map((p) => ({ name: p.name, P: [0, 0, (p.top + p.bottom) / 2] }));
  const valueAt = (P) => {
    if (P[2] > 0 || P[2] < z) return null;
    if (P[1] > 15) {
      if (P[1] >= 20 && P[1] < 20 + canal) return fluid;
      return lamina !== null && P[1] >= 20 + canal && P[1] < 28 + canal ? lamina : behind;
    }
    const part = parts.find((p) => P[2] <= p.top && P[2] > p.bottom);
    return part && part.kind === 'disc' ? disc : body;
  };
  return { labels, valueAt };
}

const measure = (c) => S.measureRows(c.labels, SEQ, [0, 0, 0], [1, 0, 0], c.valueAt);

test('disc heights, canal diameters and the body height loss against the neighbours', () => {
  const c = column([['body', 20, 'L1'], ['disc', 8], ['body', 15, 'L2'], ['disc', 10], ['body', 20, 'L3'], ['disc', 6], ['body', 20, 'L4']]);
  const rows = measure(c);
  assert.deepEqual(rows.map((r) => r.name), ['L1-2', 'L2-3', 'L3-4']);
  const near = (a, b, tol = 0.3) => Math.abs(a - b) <= tol;
  assert.ok(near(rows[0].disc, 8) && near(rows[1].disc, 10) && near(rows[2].disc, 6), rows.map((r) => r.disc).join());
  for (const r of rows) assert.equal(r.canal, 12);
  assert.equal(rows[0].loss, undefined, 'L1 has no measured height (nothing above it)');
  assert.equal(rows[1].bodyName, 'L2');
  assert.ok(near(rows[1].body, 15) && near(rows[1].loss, 25, 2), `L2 ${rows[1].body} mm, ${rows[1].loss} %`);
  assert.equal(rows[2].loss, 0, 'a body taller than its neighbours has no loss');

  const { html, text } = S.levelsReport({ rows, series: 'SAG T2 <fs>' }, esc);
  assert.match(html, /^<p><b>Spine levels<\/b> \(measured on SAG T2 &#60;fs&#62;\)<\/p><table style="border-collapse:collapse">/);
  assert.equal((html.match(/border:1px solid #999;padding:2px 6px/g) || []).length, 16);
  assert.match(html, /<th style="[^"]+"><b>Disc height \(mm\)<\/b><\/th>/);
  assert.match(html, /<p>Vertebral body height loss: L2 2\d %\.<\/p>$/);
  const lines = text.split('\n');
  assert.equal(lines[0], 'Spine levels (measured on SAG T2 <fs>)');
  assert.equal(lines[1], 'Level\tDisc height (mm)\tCanal AP (mm)\tFindings');
  assert.equal(lines[2], 'L1-2\t' + rows[0].disc.toFixed(1) + '\t12.0\t');
  assert.match(lines[5], /^Vertebral body height loss: L2 2\d %\.$/);
});

test('dark discs (T1, CT) measure as well as bright ones; a loss under 20 % stays out of the report', () => {
  const c = column([['body', 20, 'T10'], ['disc', 5], ['body', 20, 'T11'], ['disc', 5], ['body', 16.6, 'T12'], ['disc', 5], ['body', 20, 'L1'], ['disc', 5], ['body', 20, 'L2']], { body: 250, disc: 40 });
  const rows = measure(c);
  assert.deepEqual(rows.map((r) => r.name), ['T10-11', 'T11-12', 'T12-L1', 'L1-2']);
  for (const r of rows) assert.ok(Math.abs(r.disc - 5) <= 0.3, r.name + ' ' + r.disc);
  assert.ok(rows[2].loss > 15 && rows[2].loss < 20, String(rows[2].loss));
  assert.equal(rows[0].loss, undefined, 'T10: no height of its own');
  assert.doesNotMatch(S.levelsReport({ rows, series: 's' }, esc).html, /height loss/);

  // Where the disc is darker than the bodies the canal's fluid is dark too: the bright band
  // behind the disc is bone (the lamina on CT), not the canal, so no canal is given.
  const ct = column([['body', 20, 'L4'], ['disc', 8], ['body', 20, 'L5']], { body: 250, disc: 80, fluid: 10, behind: 50, lamina: 700 });
  const [row] = measure(ct);
  assert.ok(Math.abs(row.disc - 8) <= 0.3, String(row.disc));
  assert.equal(row.canal, null, 'not the lamina\'s 8 mm');
  assert.equal(row.note, S.CANAL_NOTE);
});

test('the canal: runs of 30 mm or more and of 3 mm or less are refused with a note; 29.75 mm is kept', () => {
  for (const [canal, want] of [[29.75, 29.75], [30, null], [3, null], [3.25, 3.25], [12, 12]]) {
    const c = column([['body', 20, 'L4'], ['disc', 8], ['body', 20, 'L5']], { canal });
    const [row] = measure(c);
    assert.equal(row.canal, want, 'canal ' + canal);
    assert.equal(row.note, want === null ? S.CANAL_NOTE : '');
  }
});

test('labels that are not neighbours, or closer than 8 mm, give no row; a label missing makes no disc', () => {
  const c = column([['body', 20, 'L3'], ['disc', 8], ['body', 20], ['disc', 8], ['body', 20, 'L5']]);
  assert.deepEqual(measure(c), []);
  const close = [{ name: 'L4', P: [0, 0, 0] }, { name: 'L5', P: [0, 0, -7] }];
  assert.deepEqual(S.measureRows(close, SEQ, [0, 0, 0], [1, 0, 0], () => 1), []);
  assert.equal(S.measuredText(0), 'Nothing measured');
  assert.equal(S.measuredText(1), '1 level measured');
  assert.equal(S.measuredText(4), '4 levels measured');
});

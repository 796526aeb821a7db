'use strict';
// Synthetic sagittal spines for the tracker: vertebral bodies along a curved column
// (lordosis and kyphosis), discs between them, the spinal canal behind, and noise, in an
// MR-like (T2: bright canal, dark discs) or a CT-like (dense cortex, dark discs) contrast.
//
//   const sp = sagittalSpine({ first: 'T4', contrast: 'mr' });
//   sp.vals, sp.w, sp.h, sp.px (mm), sp.truth: [{name, x, y}] body centres in mm on the image
//
// The image is a sagittal plane: columns run anterior to posterior, rows head to feet.

// A small deterministic generator (mulberry32) and Gaussian noise from it.
function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function gauss(rand) {
  const u = Math.max(1e-12, rand()), v = rand();
  return Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * v);
}

const CONTRASTS = {
  //      background, body, cortex, disc, canal, noise
  mr: { bg: 250, body: 480, cortex: 430, disc: 140, canal: 720, noise: 28 },
  ct: { bg: 1064, body: 1290, cortex: 1750, disc: 1105, canal: 1034, noise: 18 },
};

const SACRAL_DISC = 4; // mm
const TILTS = [['C2', -15], ['C4', 0], ['C7', 15], ['T1', 15], ['T7', 0], ['T12', -8], ['L1', -8], ['L3', 0], ['L5', 25], ['S1', 35]];

function names(tc = 12, lc = 5) {
  const out = [];
  for (let i = 1; i <= 7; i++) out.push('C' + i);
  for (let i = 1; i <= tc; i++) out.push('T' + i);
  for (let i = 1; i <= lc; i++) out.push('L' + i);
  out.push('S1');
  return out;
}

// Spacing (mm) of each level: the cervical spine 17 mm, then from `thoracic` at T1 rising
// to `lumbar` at L5 (25 to 36 mm by default).
function spacingOf(name, seq, thoracic, lumbar) {
  if (name[0] === 'C') return 17;
  const t1 = seq.indexOf('T1'), l5 = seq.indexOf('L5');
  const i = Math.min(seq.indexOf(name), l5);
  return thoracic + (lumbar - thoracic) * (i - t1) / (l5 - t1);
}

/**
 * opts: first (top vertebra, 'T4'), w, h (512), px (mm per pixel, 0.9), contrast ('mr' or
 * 'ct'), bend (scale of the curves, 1), thoracic, lumbar (spacings), seed (noise), atlas
 * (C1 a ring without a body and C2 a tall body with its dens, as they are; else boxes),
 * coronal (a coronal image: bodies as wide as they are, their pedicles, no canal), tilts
 * ([[name, degrees]]: the column's tilt at named levels in place of the sagittal curves).
 */
// The value at (X, Y) mm: a body, the disc below it, the canal behind it, the spinous
// processes behind that, or soft tissue.
function tissueAt(X, Y, bodies, last, C) {
  let v = C.bg;
  for (let k = 0; k < bodies.length; k++) {
    const b = bodies[k];
    const dx = X - b.x, dy = Y - b.y;
    if (dx * dx + dy * dy > 80 * 80) continue;
    const u = dx * b.tx + dy * b.ty; // along the column, towards the feet
    const n = dx * b.ty - dy * b.tx; // across it, towards the back
    if (b.ring) {
      // The atlas: no body, an anterior arch in front of the dens and a posterior arch
      // behind the canal.
      if (((n + 11) / 4) ** 2 + (u / 5) ** 2 <= 1) return C.cortex;
      if (((n - 22) / 4) ** 2 + (u / 4) ** 2 <= 1) return C.cortex;
      if (Math.abs(u) <= 7 && n > 5 && n < 17) v = C.canal;
      continue;
    }
    if (b.dens && u < -b.hh && u >= -b.hh - b.dens && Math.abs(n - 1) <= 4.5 - Math.max(0, -b.hh - u - b.dens + 4)) {
      return C.body; // the dens rises from the axis's body with no disc between
    }
    if (Math.abs(n) <= b.hw && Math.abs(u) <= b.hh) {
      // On a coronal the pedicles show as rings near the body's sides.
      if (b.coronal && ((Math.abs(n) - (b.hw - 6)) / 3.5) ** 2 + ((u + 0.25 * b.hh) / (0.35 * b.hh)) ** 2 <= 1) return C.cortex;
      const edge = Math.min(b.hw - Math.abs(n), b.hh - Math.abs(u));
      return edge < 1.5 ? C.cortex : C.body;
    }
    if (k + 1 < bodies.length && Math.abs(n) <= b.hw * 0.95 && u > b.hh) {
      const nb = bodies[k + 1];
      const un = (X - nb.x) * nb.tx + (Y - nb.y) * nb.ty;
      if (un < -nb.hh) return C.disc;
    }
    // Below S1 the sacrum: a rudimentary S1-S2 disc, then fused segments tapering and
    // turning back.
    if (b === last && u > b.hh && u < b.hh + 70 && Math.abs(n + (b.coronal ? 0 : 0.3) * (u - b.hh)) <= b.hw * (1 - (u - b.hh) / 90)) {
      return u < b.hh + SACRAL_DISC ? C.disc : C.body;
    }
    if (!b.coronal && Math.abs(u) <= b.hh + 3) {
      if (n > b.hw + 2 && n < b.hw + 14) v = C.canal;
      else if (n >= b.hw + 18 && n < b.hw + 40 && Math.abs(u) <= b.hh * 0.6) v = C.cortex * 0.6 + C.body * 0.4;
    }
  }
  return v;
}

function sagittalSpine(opts = {}) {
  const seq = names();
  const first = opts.first || 'T4';
  const w = opts.w || 512, h = opts.h || 512, px = opts.px || 0.9;
  const C = CONTRASTS[opts.contrast || 'mr'];
  const thoracic = opts.thoracic ?? 25, lumbar = opts.lumbar ?? 36;
  const rand = rng(opts.seed ?? 7);
  const levels = seq.slice(seq.indexOf(first));
  // Arc positions of the body centres, starting one half spacing below the top margin.
  const top = opts.top ?? 24;
  const arcs = [];
  let s = top;
  // With the atlas: the axis's body 16 mm tall over a 4 mm disc, its dens rising 15 mm
  // above it, and the atlas's arches level with the dens.
  const gap = (a, b) => (opts.atlas && a === 'C1' ? 24.5 : opts.atlas && a === 'C2' ? 18.5
    : (spacingOf(a, seq, thoracic, lumbar) + spacingOf(b, seq, thoracic, lumbar)) / 2);
  for (let i = 0; i < levels.length; i++) {
    arcs.push(s);
    if (i + 1 < levels.length) s += gap(levels[i], levels[i + 1]);
  }
  const total = s + 40;
  // The column's tilt from the head-to-feet axis (degrees; positive: moving posterior going
  // down), interpolated along the arc between named levels: a cervical lordosis, a thoracic
  // kyphosis with its apex at T7, a lumbar lordosis with its apex at L3 and the sacrum
  // turning back. `bend` scales the curves.
  const bend = opts.bend ?? 1;
  const anchors = (opts.tilts || TILTS).filter(([n]) => levels.includes(n)).map(([n, deg]) => [arcs[levels.indexOf(n)], deg * bend]);
  const tiltAt = (a) => {
    if (!anchors.length) return 0;
    if (a <= anchors[0][0]) return anchors[0][1];
    for (let i = 1; i < anchors.length; i++) {
      if (a <= anchors[i][0]) {
        const [a0, t0] = anchors[i - 1], [a1, t1] = anchors[i];
        return t0 + (t1 - t0) * (a - a0) / (a1 - a0);
      }
    }
    return anchors[anchors.length - 1][1];
  };
  const pts = [];
  const ds = 0.25;
  let x = w * px * 0.5 - (opts.shift ?? 0), y = 0;
  for (let a = 0; a <= total + ds; a += ds) {
    const th = tiltAt(a) * Math.PI / 180;
    pts.push({ x, y });
    x += Math.sin(th) * ds;
    y += Math.cos(th) * ds;
  }
  // Centre the column across the image.
  const xs = pts.map((p) => p.x);
  const mid = (Math.min(...xs) + Math.max(...xs)) / 2;
  for (const p of pts) p.x += w * px * 0.45 - mid;
  const at = (arc) => {
    const i = Math.min(pts.length - 2, Math.max(0, Math.round(arc / ds)));
    const p = pts[i], q = pts[i + 1];
    const tl = Math.hypot(q.x - p.x, q.y - p.y) || 1;
    return { x: p.x, y: p.y, tx: (q.x - p.x) / tl, ty: (q.y - p.y) / tl };
  };
  const bodies = levels.map((name, i) => {
    const sp = spacingOf(name, seq, thoracic, lumbar);
    const c = at(arcs[i]);
    const depth = opts.coronal ? (name[0] === 'C' ? 20 : 22 + 0.7 * sp) : name[0] === 'C' ? 16 : 16 + 0.6 * sp;
    const b = { name, x: c.x, y: c.y, tx: c.tx, ty: c.ty, hh: 0.38 * sp, hw: depth / 2, coronal: !!opts.coronal };
    if (opts.atlas && name === 'C2') Object.assign(b, { hh: 8, dens: 15 });
    if (opts.atlas && name === 'C1') b.ring = true;
    return b;
  });
  // The sacrum below S1: a tapering bony mass that carries on along the column.
  const last = bodies[bodies.length - 1];
  const vals = new Float32Array(w * h);
  for (let r = 0; r < h; r++) {
    for (let c = 0; c < w; c++) {
      vals[r * w + c] = tissueAt(c * px, r * px, bodies, last, C) + C.noise * gauss(rand);
    }
  }
  return {
    vals, w, h, px, seq,
    // Each body's centre, its unit direction towards the feet (tx, ty), its half height along
    // the column and half depth (or width) across it, in mm on the image.
    truth: bodies.filter((b) => b.y >= 0 && b.y <= (h - 1) * px).map((b) => ({ name: b.name, x: b.x, y: b.y, tx: b.tx, ty: b.ty, hh: b.hh, hw: b.hw })),
  };
}

module.exports = { sagittalSpine, rng, gauss, names };

// The phantom as a sagittal MR series of Part 10 files (dicomgen's writer): `slices` images
// 2 mm apart around x = 0, each the same spine. Returns {files, truth, P(name)}, where P
// gives a body's true centre as a patient point.
function sagittalSeries(opts = {}) {
  const gen = require('../../../tools/dicomgen');
  const sp = sagittalSpine(opts);
  const study = opts.study || gen.makeStudy({ seed: 'spine-sag', studyDescription: 'MRI LUMBAR SPINE' });
  const slices = opts.slices || 5;
  const seriesUID = gen.uid(study.seed, 'sag');
  const y0 = -sp.w * sp.px / 2, z0 = sp.h * sp.px / 2;
  const pixels = new Uint16Array(sp.w * sp.h);
  for (let i = 0; i < pixels.length; i++) pixels[i] = Math.max(0, Math.min(4095, Math.round(sp.vals[i])));
  const files = [];
  for (let k = 0; k < slices; k++) {
    const x = (k - (slices - 1) / 2) * 2;
    const sop = gen.uid(seriesUID, k);
    const els = [
      [0x00080016, 'UI', '1.2.840.10008.5.1.4.1.1.4'], [0x00080018, 'UI', sop], [0x00080020, 'DA', study.studyDate],
      [0x00080030, 'TM', study.studyTime], [0x00080060, 'CS', 'MR'], [0x00081030, 'LO', study.studyDescription],
      [0x0008103e, 'LO', 'SAG T2'], [0x00100010, 'PN', study.patientName], [0x00100020, 'LO', study.patientID],
      [0x00180050, 'DS', 3], [0x0020000d, 'UI', study.studyUID], [0x0020000e, 'UI', seriesUID],
      [0x00200011, 'IS', 5], [0x00200013, 'IS', k + 1], [0x00200032, 'DS', [x, y0, z0]],
      [0x00200037, 'DS', [0, 1, 0, 0, 0, -1]], [0x00200052, 'UI', study.frameUID],
      [0x00280002, 'US', 1], [0x00280004, 'CS', 'MONOCHROME2'], [0x00280010, 'US', sp.h], [0x00280011, 'US', sp.w],
      [0x00280030, 'DS', [sp.px, sp.px]], [0x00280100, 'US', 16], [0x00280101, 'US', 12], [0x00280102, 'US', 11],
      [0x00280103, 'US', 0], [0x7fe00010, 'OW', pixels],
    ];
    files.push({ name: `SAG/IM${String(k + 1).padStart(4, '0')}.dcm`, bytes: gen.writePart10(els) });
  }
  const P = (name) => {
    const t = sp.truth.find((q) => q.name === name);
    return t ? [0, y0 + t.x, z0 - t.y] : null;
  };
  return { files, truth: sp.truth, P };
}

module.exports.sagittalSeries = sagittalSeries;

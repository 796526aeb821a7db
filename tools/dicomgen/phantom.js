'use strict';
// The synthetic patient: CT numbers (HU) and PET activity (Bq/ml) at any point
// in patient coordinates (mm; x to the patient's left, y posterior, z superior).
// A body ellipse with a fat rim, lungs above z = 0, a liver below it, the aorta
// and a vertebral body, and a few spherical lesions at known places.

const AIR_HU = -1000;
const BODY = { a: 150, b: 105 }; // semi-axes along x and y
const FAT_RIM = 12;
const BODY_Z = [-250, 250];
const LUNGS = [{ cx: -65, cy: -10, a: 50, b: 65 }, { cx: 65, cy: -10, a: 50, b: 65 }];
const LIVER = { cx: -55, cy: 0, a: 65, b: 60 };
const AORTA = { cx: 18, cy: 42, r: 12 };
const VERTEBRA = { cx: 0, cy: 68, r: 17, cortex: 2.5 };

const LESIONS = [
  { name: 'liver lesion', c: [-50, 5, -30], r: 12, hu: 110, bqml: 15000 },
  { name: 'liver cyst', c: [-75, 20, -60], r: 9, hu: 5, bqml: 200 },
  { name: 'lung nodule', c: [60, -20, 40], r: 6, hu: 30, bqml: 9000 },
  { name: 'bone lesion', c: [0, 66, 10], r: 7, hu: 950, bqml: 12000 },
];

function inEllipse(x, y, e, grow = 0) {
  const dx = (x - (e.cx || 0)) / (e.a + grow);
  const dy = (y - (e.cy || 0)) / (e.b + grow);
  return dx * dx + dy * dy <= 1;
}

function lesionAt(x, y, z) {
  for (const l of LESIONS) {
    const dx = x - l.c[0], dy = y - l.c[1], dz = z - l.c[2];
    if (dx * dx + dy * dy + dz * dz <= l.r * l.r) return l;
  }
  return null;
}

// Tissue class at a point: one of 'air', 'fat', 'soft', 'lung', 'liver', 'blood', 'bone', 'cortex', or a lesion.
function tissueAt(x, y, z) {
  if (z < BODY_Z[0] || z > BODY_Z[1] || !inEllipse(x, y, BODY)) return 'air';
  const lesion = lesionAt(x, y, z);
  if (lesion) return lesion;
  const dv = Math.hypot(x - VERTEBRA.cx, y - VERTEBRA.cy);
  if (dv <= VERTEBRA.r) return dv >= VERTEBRA.r - VERTEBRA.cortex ? 'cortex' : 'bone';
  if (Math.hypot(x - AORTA.cx, y - AORTA.cy) <= AORTA.r) return 'blood';
  if (z > 0 && LUNGS.some((l) => inEllipse(x, y, l))) return 'lung';
  if (z <= 0 && inEllipse(x, y, LIVER)) return 'liver';
  if (!inEllipse(x, y, BODY, -FAT_RIM)) return 'fat';
  return 'soft';
}

const HU = { air: AIR_HU, fat: -100, soft: 40, lung: -850, liver: 60, blood: 45, bone: 300, cortex: 1100 };
const BQML = { air: 0, fat: 600, soft: 1500, lung: 300, liver: 2500, blood: 2000, bone: 1500, cortex: 1000 };

function ctHU(x, y, z) {
  const t = tissueAt(x, y, z);
  return typeof t === 'string' ? HU[t] : t.hu;
}

function petBqml(x, y, z) {
  const t = tissueAt(x, y, z);
  return typeof t === 'string' ? BQML[t] : t.bqml;
}

module.exports = { ctHU, petBqml, tissueAt, LESIONS, BODY, AIR_HU };

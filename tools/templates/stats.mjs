// Prints the library's counts (records, labels, body lengths, folders, regions)
// and every folder and region pair whose count differs from the plan; run it
// after editing the sources: node tools/templates/stats.mjs [-v]
import { buildLibrary } from './library.mjs';
const recs = buildLibrary();
const tally = (key) => recs.reduce((m, r) => m.set(r[key], (m.get(r[key]) || 0) + 1), new Map());
const lens = recs.map((r) => r.h.length);
console.log('records', recs.length, 'labels', tally('d').size, 'normal', tally('d').get('Normal'));
console.log('body total', lens.reduce((a, b) => a + b, 0), 'min', Math.min(...lens), 'max', Math.max(...lens));
console.log('folders', Object.fromEntries(tally('m')));
console.log('regions', Object.fromEntries(tally('r')));
const combos = recs.reduce((m, r) => m.set(r.m + ' | ' + r.r, (m.get(r.m + ' | ' + r.r) || 0) + 1), new Map());
if (process.argv.includes('-v')) console.log(Object.fromEntries(combos));
// Planned records per folder and region (folder totals and region totals are fixed).
const PLAN = {
  MRI: { Brain: 151, Spine: 63, 'Urinary tract': 12, 'Hepatobiliary & Pancreas': 33, 'Pelvis (female)': 46, 'Bowel / GI tract': 4, 'Head & Neck': 22, Vascular: 8, Abdomen: 6, Knee: 27, 'MSK - other / Long bones & Soft tissue': 13, 'Temporal bone': 7, 'PNS & Face': 4, Shoulder: 14, 'Rectum & Perianal': 11, Breast: 12, Hip: 10, 'Obstetric / Fetal': 4, Orbit: 5, 'Pelvis (male) & Prostate': 7, Cardiac: 2, 'Ankle & Foot': 7, 'Wrist & Hand': 6, Elbow: 3, 'Whole body': 1 },
  CT: { Brain: 47, Chest: 42, Spine: 12, 'Urinary tract': 28, 'Hepatobiliary & Pancreas': 28, 'Pelvis (female)': 3, 'Bowel / GI tract': 11, 'Head & Neck': 16, Abdomen: 33, 'MSK - other / Long bones & Soft tissue': 5, 'Temporal bone': 9, 'PNS & Face': 10, Hip: 1, Orbit: 3 },
  'Fluoroscopy / Contrast study': { Spine: 2, 'Urinary tract': 34, 'Hepatobiliary & Pancreas': 4, 'Pelvis (female)': 12, 'Bowel / GI tract': 34, 'Head & Neck': 3, Vascular: 2, 'Rectum & Perianal': 2, Breast: 1 },
  'CT Angiography': { Brain: 10, Chest: 8, 'Urinary tract': 2, 'Head & Neck': 4, Vascular: 32, Cardiac: 5 },
  HRCT: { Chest: 31 }, Ultrasound: { 'Hepatobiliary & Pancreas': 1, 'Pelvis (female)': 1, Abdomen: 2, 'Obstetric / Fetal': 5 }, 'X-ray': { Chest: 2 },
};
const deltas = [];
for (const [m, regions] of Object.entries(PLAN)) {
  for (const [r, want] of Object.entries(regions)) {
    const have = combos.get(m + ' | ' + r) || 0;
    if (have !== want) deltas.push(`${m} | ${r}: ${have}/${want}`);
  }
}
for (const key of combos.keys()) {
  const [m, r] = key.split(' | ');
  if (!PLAN[m] || !(r in PLAN[m])) deltas.push('unplanned ' + key);
}
console.log(deltas.join('\n'));

// Builds the built-in template records from the examination sources.
//
// A source module exports an array of examinations:
//   { folder, region, exam (the name before the dash), title (the centred report
//     title), kw (search words), technique, sections: [[heading, normal text]],
//     normal: [impression points of the normal format], normals (the normal
//     formats, each optionally with q, tech, f, i, k, c, a; default one plain
//     format), table and tableTitle (a measurement table every format carries),
//     compact (findings and impression only, for radiographs), dx: [...] }
// and each diagnosis in `dx` is
//   { d (label), q (qualifier shown in brackets), k (search words), c (clinical
//     details), tech (technique), cmp (its comparison line, for a follow-up
//     that names what it is compared with), f: { heading: text } (replaces the normal
//     statement of that section; a heading may be a unique beginning, and
//     '+Heading' adds a section after the others), i: [impression points],
//     t / tt (its own table and title; t: null drops the examination's table),
//     a (recommendation; by default the diagnosis's line in sources/advice.mjs,
//     '' for none), v: [[qualifier, { placeholder: value }]] (one format
//     per variant, '{placeholder}' filled in its texts) }.
// So a pathology changes only its own sections and every format of an
// examination keeps the same order and wording elsewhere.
import { renderBody } from './render.mjs';
import { SOURCES } from './sources/index.mjs';
import { ADVICE } from './sources/advice.mjs';
import { contradictions, CONTRAST_GIVEN } from './consistency.mjs';

export const NAME_DASH = ' \u2013 ';
export const NORMAL = 'Normal';
export const KEYWORDS_MAX = 156;
const DEFAULT_COMPARISON = '[No previous imaging available for comparison / Compared with the previous examination of [date]].';

// Lines every report of a folder carries under the technique, as departments
// record them: the scanner and contrast given, the radiation dose for CT and
// fluoroscopy, and whether image quality limits the report.
const QUALITY = ['Image quality', 'Diagnostic[; limited by motion / body habitus].'];
const CONTRAST_IV = ['Contrast', '[None / [ ] mL of [agent] intravenously[ via pump injector at [ ] mL/s]]. No adverse reaction.'];
const CT_DOSE = ['Radiation dose', 'CTDIvol [ ] mGy; DLP [ ] mGy·cm.'];
export const FOLDER_LINES = {
  MRI: [['Scanner', '[1.5 / 3] T[ with dedicated surface coil].'], CONTRAST_IV, QUALITY],
  CT: [CONTRAST_IV, CT_DOSE, QUALITY],
  'CT Angiography': [['Contrast', '[ ] mL of [agent] at [ ] mL/s with bolus tracking[ and saline chaser]. No adverse reaction.'], CT_DOSE, QUALITY],
  HRCT: [CT_DOSE, QUALITY],
  'Fluoroscopy / Contrast study': [['Contrast', '[Agent, concentration and volume].'], ['Complications', 'None.']],
  Ultrasound: [['Equipment', '[Curvilinear / linear] transducer.'], QUALITY],
  'X-ray': [],
};

// The pages show the built-in folders in order of first appearance in the
// file, so the file runs folder by folder, largest first, and region by region.
export const FOLDER_ORDER = ['MRI', 'CT', 'Fluoroscopy / Contrast study', 'CT Angiography', 'HRCT', 'Ultrasound', 'X-ray'];
export const REGION_ORDER = ['Brain', 'Chest', 'Spine', 'Urinary tract', 'Hepatobiliary & Pancreas', 'Pelvis (female)',
  'Bowel / GI tract', 'Head & Neck', 'Vascular', 'Abdomen', 'Knee', 'MSK - other / Long bones & Soft tissue',
  'Temporal bone', 'PNS & Face', 'Shoulder', 'Rectum & Perianal', 'Breast', 'Hip', 'Obstetric / Fetal', 'Orbit',
  'Pelvis (male) & Prostate', 'Cardiac', 'Ankle & Foot', 'Wrist & Hand', 'Elbow', 'Whole body'];

function fail(exam, message) {
  throw new Error(`${exam.exam}: ${message}`);
}

// A heading may be given in full or by a unique beginning ('Cruciate' for
// 'Cruciate ligaments'), which keeps the diagnosis tables short to write.
function findSection(exam, sections, key) {
  const lower = key.toLowerCase();
  const exact = sections.findIndex(([h]) => h.toLowerCase() === lower);
  if (exact >= 0) return exact;
  const hits = sections.map(([h], i) => (h.toLowerCase().startsWith(lower) ? i : -1)).filter((i) => i >= 0);
  if (hits.length !== 1) fail(exam, `section "${key}" ${hits.length ? 'is ambiguous' : 'does not exist'}`);
  return hits[0];
}

// Marks the sections the format writes itself (`own`), which the
// consistency check reads against the examination's normal statements.
function applyFindings(exam, changes) {
  const sections = exam.sections.map(([h, t]) => [h, t]);
  const own = new Set();
  for (const [key, text] of Object.entries(changes || {})) {
    if (key.startsWith('+')) {
      own.add(sections.length);
      sections.push([key.slice(1), text]);
    } else {
      const at = findSection(exam, sections, key);
      own.add(at);
      sections[at][1] = text;
    }
  }
  return { sections, own };
}

function keywords(...parts) {
  const words = [];
  for (const word of parts.join(' ').toLowerCase().split(/[\s,;/()]+/)) {
    const clean = word.replace(/^[^a-z0-9]+|[^a-z0-9+]+$/g, '');
    if (clean.length > 1 && !words.includes(clean) && !STOP.has(clean)) words.push(clean);
  }
  let out = '';
  for (const word of words) {
    if ((out ? out.length + 1 : 0) + word.length > KEYWORDS_MAX) break;
    out = out ? out + ' ' + word : word;
  }
  return out;
}
const STOP = new Set(['of', 'the', 'and', 'with', 'without', 'in', 'on', 'for', 'to', 'or', 'a', 'an', 'by']);

// A study done with contrast records what was given, one done without says
// so, and only a technique that leaves it open offers the choice. A study with
// a non-contrast phase before its contrast phases was done with contrast.
const NO_CONTRAST = /without contrast|non-contrast|without gadolinium|no contrast/i;
const GIVEN_IV = '[ ] mL of [agent] intravenously[ via pump injector at [ ] mL/s]. No adverse reaction.';
// A pelvic or early pregnancy scan done (or offered) transvaginally records
// that probe; no other scan offers it.
const US_TRANSVAGINAL = ['Equipment', '[Curvilinear / transvaginal] transducer.'];
function folderLines(exam, technique) {
  let lines = exam.lines || FOLDER_LINES[exam.folder];
  if (!exam.lines && exam.folder === 'Ultrasound' && /\btransvaginal\b/i.test(technique)) {
    lines = lines.map((line) => (line[0] === US_TRANSVAGINAL[0] ? US_TRANSVAGINAL : line));
  }
  // Only the intravenous choice changes; an angiography or fluoroscopy
  // line always records the contrast the study is made of.
  const contrast = (text) => {
    if (text !== CONTRAST_IV[1]) return text;
    if (CONTRAST_GIVEN.test(technique)) return GIVEN_IV;
    return NO_CONTRAST.test(technique) ? 'None.' : text;
  };
  return lines.map(([label, text]) => (label === 'Contrast' ? [label, contrast(text)] : [label, text]));
}

function formatOf(exam, dx, problems) {
  const { sections, own } = applyFindings(exam, dx.f);
  const table = dx.t === null ? null : (dx.t || exam.table || null);
  const technique = dx.tech || exam.technique || '';
  const lines = exam.compact ? [] : folderLines(exam, technique);
  const impression = dx.i || exam.normal;
  const comparison = exam.compact ? '' : dx.cmp || exam.comparison || DEFAULT_COMPARISON;
  const n = exam.exam + NAME_DASH + dx.d + (dx.q ? ' (' + dx.q + ')' : '');
  problems.push(...contradictions({
    name: n,
    technique,
    lines,
    comparison,
    normal: sections.filter((s, i) => !own.has(i)),
    own: [...sections.filter((s, i) => own.has(i)), ['Clinical details', dx.c || ''], ['Impression', impression.join(' ')]],
    table: table && { title: (dx.t && dx.tt) || exam.tableTitle || 'Measurements', rows: table, own: Boolean(dx.t) },
  }));
  return {
    n,
    m: exam.folder,
    r: exam.region,
    d: dx.d,
    k: keywords(exam.kw, dx.d === NORMAL ? 'normal' : dx.d, dx.q || '', dx.k || ''),
    h: renderBody({
      compact: exam.compact,
      title: exam.title,
      clinical: dx.c || '',
      technique,
      lines,
      comparison,
      sections,
      table,
      tableTitle: (dx.t && dx.tt) || exam.tableTitle || 'Measurements',
      impression,
      advice: dx.a,
    }),
  };
}

// A diagnosis with variants (`v`: [qualifier, {placeholder: value}] pairs)
// gives one format per variant, its texts filled in: '{side}' becomes 'left'.
function fillVariant(exam, dx, q, values) {
  const fill = (text) => text.replace(/\{(\w+)\}/g, (whole, key) => {
    if (!(key in values)) fail(exam, `${dx.d} (${q}): no value for {${key}}`);
    return values[key];
  });
  const f = Object.fromEntries(Object.entries(dx.f || {}).map(([key, text]) => [fill(key), fill(text)]));
  const qualifier = [dx.q, q].filter(Boolean).join(', ');
  return { ...dx, v: undefined, q: qualifier, f, i: dx.i.map(fill), c: dx.c && fill(dx.c), a: dx.a && fill(dx.a), k: fill((dx.k || '') + ' ' + q) };
}

// The recommendation of a diagnosis that gives none itself: its label's line
// in the advice table, or the line for its examination or kind. `used`
// collects the keys met, so that keys matching no format can be reported.
function adviceOf(exam, dx, advice, used) {
  if (dx.a !== undefined) return dx.a;
  const entry = advice[dx.d];
  if (entry === undefined) return '';
  used.add(dx.d);
  if (typeof entry === 'string') return entry;
  const full = exam.exam + (dx.q ? ' (' + dx.q + ')' : '');
  for (const key of [full, dx.q, exam.exam, '*']) {
    if (key && key in entry) {
      used.add(dx.d + '\u0000' + key);
      return entry[key];
    }
  }
  return '';
}

function checkAdvice(advice, used) {
  const stale = [];
  for (const [label, entry] of Object.entries(advice)) {
    if (!used.has(label)) stale.push(label);
    else if (typeof entry !== 'string') {
      for (const key of Object.keys(entry)) if (!used.has(label + '\u0000' + key)) stale.push(label + ' / ' + key);
    }
  }
  if (stale.length) throw new Error('advice matching no format: ' + stale.join(', '));
}

function formatsOf(exam, advice, used, problems) {
  for (const key of ['folder', 'region', 'exam', 'title', 'kw', 'sections', 'normal']) {
    if (!exam[key]) fail(exam, `missing ${key}`);
  }
  if (!exam.compact && !exam.technique) fail(exam, 'missing technique');
  const normals = exam.normals || [{}];
  const list = normals.map((v) => ({ ...v, d: NORMAL, i: v.i || exam.normal }));
  for (const given of exam.dx || []) {
    let dx = given;
    if (!dx.d || !dx.i) fail(exam, `diagnosis without label or impression: ${JSON.stringify(dx).slice(0, 80)}`);
    if (dx.d === NORMAL) fail(exam, 'normal formats belong in `normals`');
    dx = { ...dx, a: adviceOf(exam, dx, advice, used) };
    if (dx.v) list.push(...dx.v.map(([q, values]) => fillVariant(exam, dx, q, values)));
    else list.push(dx);
  }
  return list.map((dx) => formatOf(exam, dx, problems));
}

// Returns the records in file order with ids "b0000" upwards; two formats of
// the same name get a counter, " (2)" for the second. A format that
// contradicts itself fails the build, unless the caller collects the
// contradictions in `problems` (to list them all while editing the sources).
export function buildLibrary(sources = SOURCES, advice = ADVICE, { problems: collect } = {}) {
  const formats = [];
  const used = new Set();
  const problems = collect || [];
  for (const exams of sources) {
    for (const exam of exams) {
      if (!FOLDER_ORDER.includes(exam.folder)) fail(exam, `unknown folder ${exam.folder}`);
      if (!REGION_ORDER.includes(exam.region)) fail(exam, `unknown region ${exam.region}`);
      formats.push(...formatsOf(exam, advice, used, problems));
    }
  }
  if (problems.length && !collect) throw new Error('formats that contradict themselves:\n  ' + problems.join('\n  '));
  checkAdvice(advice, used);
  const rank = (f) => FOLDER_ORDER.indexOf(f.m) * REGION_ORDER.length + REGION_ORDER.indexOf(f.r);
  formats.sort((a, b) => rank(a) - rank(b)); // stable: source order within a region
  const seen = new Map();
  return formats.map((format, index) => {
    const count = (seen.get(format.n) || 0) + 1;
    seen.set(format.n, count);
    const n = count > 1 ? format.n + ' (' + count + ')' : format.n;
    const id = 'b' + String(index).padStart(4, '0');
    return { id, n, m: format.m, r: format.r, d: format.d, k: format.k, h: format.h };
  });
}

// Finds report formats that contradict themselves. A diagnosis replaces only
// some sections of its examination's normal report; a normal statement left
// standing beside findings that deny it ("No restricted diffusion." above a
// splenial lesion with restricted diffusion) gives the radiologist a wrong
// report to start from. Each rule pairs a normal statement's claim with the
// words that deny it in the same format's own text.
//
// A format is seen as
//   { name, technique, lines: [[label, text]] (the folder's lines),
//     comparison (the comparison line, '' in a compact format),
//     normal: [[heading, text]] (sections as the examination states them),
//     own: [[heading, text]] (sections the format writes itself, its
//       clinical details and its impression),
//     table: { title, rows, own } or null }
// and a rule as
//   { id, why, claim (a pattern a normal section or folder line must match),
//     where (optional: the heading or label it must sit under), against (a
//     pattern asserted in the format's own text; raw: matched as written,
//     negated or not; scope 'technique': matched in the technique, 'all':
//     in every section; when: a pattern the technique must match) }
// or one of the structural rules: `deny` (a function that reads the claim
// and the own text, for claims naming their own sites), `table` (an
// examination's table the text says is empty), `sameSection` (a normal right
// or left organ section beside findings on that side), `organ` (a normal
// section about the organ the findings name, when the format writes no
// section of that organ itself), `sides` (an impression on the other side
// from the findings), `procedure` (a post-procedure impression above
// findings that all describe native anatomy), `ligament` (a ligament or
// tendon the examination calls smooth and the findings call buckled),
// `probe` (a transducer line offering a probe the examination is not done
// with) and `repeat` (a line under the technique said again in the
// technique or as a section). A rule that fires on a
// sound format is made narrower; there is no list of formats let off.

// Own text is read for what it asserts: a clause that negates ("No
// hydrocephalus", "without restricted diffusion", "[No] effusion") or calls a
// structure normal asserts nothing against a normal statement.
const NEGATION = /\b(?:no|not|without|nor|neither|none|absent|excluded?)\b|\bfree of\b|\brules? out\b/i;
const NORMAL_WORDS = /\b(?:normal|unremarkable|intact|preserved|patent|spared|clear|unchanged)\b|\bcomplete (?:[a-z]+ )?emptying\b/i;
// Nor does advice: "Cystoscopy is required for the bladder".
const ADVICE_WORDS = /\b(?:advised|recommended|required|suggested|should|monitor(?:ing)?)\b|\bfollow-up (?:CT|MRI|imaging|ultrasound)\b/i;

export function assertions(text) {
  const out = [];
  for (const clause of String(text).split(/[.;:]\s|[.;:]$|,\s*(?:but|while|with)\s|\s(?:but|while|whereas)\s/i)) {
    const at = clause.search(NEGATION);
    const kept = at >= 0 ? clause.slice(0, at) : clause;
    if (!/[a-z0-9]/i.test(kept)) continue;
    if (NORMAL_WORDS.test(kept) && !/\b(?:ab|sub)normal\b/i.test(kept)) continue;
    if (ADVICE_WORDS.test(kept)) continue;
    out.push(kept);
  }
  return out.join(' | ');
}

const SIDE = (heading) => (/^(right|left)\b/i.exec(heading) || [])[1];

// Organs and vessels: the heading that makes a section the organ's own (a
// noun, so "Peripancreatic vessels" or "Uterine vessels" are not the
// pancreas's or the uterus's sections), and the words that name it in findings.
export const ORGANS = [
  ['hippocampus', /\bhippocamp/i, /hippocamp/i],
  ['pituitary', /\bpituitary(?! stalk)/i, /pituitar/i],
  ['liver', /\bliver\b/i, /\bliver\b|\bhepatic (?:lesion|mass|metasta)|hepatomegaly/i],
  ['spleen', /\bspleen\b/i, /\bspleen\b|splenomegaly|\bsplenic (?:lesion|mass|infarct|laceration)/i],
  ['pancreas', /\bpancreas\b|^pancreatic duct/i, /pancrea/i],
  ['kidney', /\bkidneys?\b/i, /\bkidneys?\b|\brenal (?:mass|lesion|cyst|calcul|infarct|scar|atrophy)|hydronephrosis/i],
  ['adrenal', /\badrenals?\b/i, /adrenal/i],
  ['gallbladder', /\bgallbladder\b/i, /gallbladder(?! fossa)|cholecyst/i],
  ['uterus', /\buterus\b|^endometrium|^myometrium/i, /\buter(?:us|ine)\b|endometri(?!osis|oma|otic)|myometri|fibroid/i],
  ['ovary', /\bovar(?:y|ies)\b/i, /\bovar(?:y|ies|ian)\b(?! (?:veins?|arter(?:y|ies)|vessels?))/i],
  ['appendix', /\bappendix\b/i, /appendi/i],
  ['thyroid', /\bthyroid\b(?! cartilage)/i, /thyroid(?! cartilage)/i],
  ['aorta', /\baorta\b|^aortic root/i, /\baort(?:a|ic)\b/i],
  ['oesophagus', /^oesophagus\b/i, /(?<!gastro-|para-)oesophag/i],
  ['bladder', /(?<!gall)\bbladder\b/i, /(?<!gall)bladder(?! neck| outlet| base)/i],
  ['breast', /\bbreasts?\b(?! composition)/i, /\bbreast\b/i],
];

// A structure named only to place a finding ("fatty sparing near the
// gallbladder", "reflux to the mid oesophagus") is not what the finding is about.
const LOCATIVE = /\b(?:near|adjacent to|abutting|around|alongside|beside|over|below|above|towards?|from|entering|displacing|compressing|indenting|reflux(?:es)? (?:in)?to|inserting (?:[a-z]+ )?into|(?:anterior|posterior|lateral|medial|superior|inferior) to)(?: the)? (?:\[[^\]]*\] )?[a-z-]+/gi;

// The sites an enhancement claim names ("No labyrinthine enhancement"), each
// with the words that place an enhancing finding there. A claim naming none
// ("No enhancing lesion", "No abnormal enhancement") covers the whole study.
const ENHANCEMENT_SITES = [
  [/leptomening/i, /leptomening|meningitis|sulcal|pial/i],
  [/\bmening/i, /mening|dural|pachymening|subdural|empyema/i],
  [/\bdural/i, /\bdura|pachymening|subdural|empyema/i],
  [/ependym/i, /ependym|ventricul/i],
  [/parenchym/i, /parenchym|intra-axial|\blobe|hemisphere|cerebritis|abscess/i],
  [/labyrinth/i, /labyrinth|cochlea|vestibul(?:e|ar) (?!schwannoma)|semicircular/i],
  [/perineural/i, /perineural|along the (?:[a-z]+ )?nerve/i],
  [/\bnerve|\bneural/i, /\bnerves?\b|neural/i],
];
const ENHANCEMENT_CLAIM = /\bno ((?:[a-z]+, )*(?:[a-z]+ or )?(?:[a-z]+ )?)enhanc|\bno enhancing (?:lesion|mass|focus)/i;

function enhancementDenied(claimText, own) {
  // The sites are read from the whole sentence of the claim: "No enlargement
  // or enhancement of the trigeminal, facial or hypoglossal nerves".
  const sentence = claimText.split(/\.\s/).find((part) => ENHANCEMENT_CLAIM.test(part)) || '';
  const sites = ENHANCEMENT_SITES.filter(([named]) => named.test(sentence.replace(/^[^]*?\bno\b/i, '')));
  for (const clause of assertions(own).split(' | ')) {
    if (!/(?<!non-|un)enhanc(?:ing|es|ement)\b/i.test(clause)) continue;
    if (!sites.length || sites.some(([, placed]) => placed.test(clause))) return clause.trim();
  }
  return null;
}

// A technique that states contrast was given intravenously.
export const CONTRAST_GIVEN = /\b(?:after|following) (?:the )?(?:intravenous |iv |oral and intravenous )?(?:iodinated )?(?:contrast|gadolinium|gadoxetate)|contrast-enhanced|post-contrast|\bwith (?:intravenous )?(?:contrast|gadolinium|gadoxetate)|before and after|\b(?:portal venous|arterial|nephrographic|excretory|delayed|hepatobiliary)(?: and [a-z]+)? (?:\([^)]*\) )?phases?\b/i;

// Words that say a study follows surgery or other treatment.
// A recommendation ("Cystoscopy and resection", "surgical repair") is not
// a procedure done, so the nouns alone do not count.
const PROCEDURE = /post-?(?:operative|surgical|treatment|radiotherapy|prostatectomy)|\bafter (?:surgery|resection|repair|treatment|radiotherapy|chemotherapy)|\bresected\b|\bresection (?:cavity|bed|margin)|\brepaired\b|-ectomy\b|\banastomo|\bgraft\b|\bstent\b|\bablation\b|\bemboli[sz](?:ation|ed)\b|\bradiation (?:fibrosis|change|pneumonitis)|\btreatment field/i;

// An endocavitary transducer fits only an examination of the pelvis or a
// pregnancy: "transvaginal" on an abdominal or gallbladder scan is wrong.
const ENDOCAVITARY = /\b(?:transvaginal|transrectal|endocavit(?:ary|y))\b/i;
const PELVIC_EXAMINATION = /pelvi|transvaginal|transrectal|obstetric|pregnan|trimester|fetal|uter|ovar|cervi|adnex|endometri|prostat/i;

// What restates a line that sits under the technique: a comparison named in
// the technique ("... Comparison with [date].") or a section of its own
// ("Comparison with earlier imaging"), a transducer named in the technique.
const RESTATED = {
  Comparison: /\bcompar(?:ison|ed) with (?:the )?(?:earlier|previous|prior|baseline|pre-treatment|\[date\])/i,
  Equipment: /\b(?:transducer|probe)\b/i,
};

// A ligament's or tendon's short name as reports write it: "Posterior
// cruciate ligament" is also "PCL".
function structureNames(heading) {
  const name = heading.replace(/\s+(?:ligaments?|tendons?)$/i, '').trim();
  const words = heading.split(/\s+/).filter(Boolean);
  const initials = words.length > 1 ? words.map((w) => w[0]).join('').toUpperCase() : '';
  return new RegExp('\\b(?:' + name.replace(/[^a-z0-9 ]/gi, '') + (initials ? '|' + initials : '') + ')\\b', 'i');
}

export const RULES = [
  { id: 'enhancement', why: 'a normal statement of no enhancement beside enhancing findings',
    claim: ENHANCEMENT_CLAIM, deny: enhancementDenied },
  { id: 'diffusion', why: '"No restricted diffusion" beside restricted diffusion',
    claim: /\bno (?:[a-z]+ )?(?:restricted diffusion|diffusion restriction)/i,
    against: /restricted diffusion|diffusion restriction|restricts? diffusion|\brestricts\b/i },
  { id: 'contrast given', why: 'a contrast line offering "None" for a study done with contrast',
    claim: /\bNone\b/, where: /^Contrast$/, scope: 'technique',
    against: CONTRAST_GIVEN },
  // Read in every section, the examination's as well as the format's: a
  // normal statement written for the contrast study ("the portal veins are
  // patent") is wrong in its non-contrast variant.
  { id: 'no contrast', why: '"Contrast: None." beside findings that need contrast',
    claim: /^None\.$/, where: /^Contrast$/, raw: true, scope: 'all',
    against: /(?<!non-|un)enhanc(?:ing|es|ement)\b|post-contrast|gadolinium|excretory phase/i },
  // MRI shows flowing blood without contrast; CT does not.
  { id: 'no contrast (CT vessels)', why: 'a non-contrast CT that calls vessels patent or free of filling defects',
    claim: /^None\.$/, where: /^Contrast$/, raw: true, scope: 'all', when: /\bCT\b/,
    against: /filling defect in this phase|\b(?:arter(?:y|ies)|veins?|vena cava)\b[^.]*\b(?:is|are),? (?:all )?patent\b/i },
  { id: 'midline shift', why: '"No midline shift" beside a midline shift',
    claim: /\bno (?:[a-z-]+, )*(?:[a-z-]+ or )?midline shift/i, against: /midline shift/i },
  { id: 'hydrocephalus', why: '"No hydrocephalus" beside hydrocephalus',
    claim: /\bno (?:[a-z]+, )*(?:[a-z]+ or )?hydrocephalus/i, against: /hydrocephalus|ventriculomegaly/i },
  { id: 'ventriculitis', why: 'normal ventricles beside ventriculitis',
    claim: /\bno (?:[a-z]+, )*(?:[a-z]+ or )?(?:ventriculitis|hydrocephalus)|ventricles are of normal size/i, against: /ventriculitis|ependymal enhancement/i },
  { id: 'extra-axial collection', why: '"No subdural or extradural collection" beside an empyema or haematoma',
    claim: /\bno (?:subdural|extradural|extra-axial)(?: or (?:subdural|extradural))? collection/i,
    against: /\b(?:subdural|extradural|epidural) (?:empyema|haematoma|collection|effusion)/i },
  { id: 'nodule table', why: 'a nodule table under "no suspicious nodule"', table: /nodule/i,
    against: /\bno (?:[a-z]+, )*(?:[a-z]+ or )?(?:suspicious )?(?:pulmonary )?nodules?\b/i, raw: true },
  // "No X" in a normal statement beside X asserted in the format's findings.
  ...[
    ['pleural effusion', /pleural effusion|haemothorax|empyema/i],
    ['pericardial effusion', /pericardial effusion/i],
    ['ascites', /\bascites\b/i],
    ['free fluid', /\bfree fluid\b|haemoperitoneum/i],
    ['free gas', /\bfree (?:intraperitoneal )?gas\b|pneumoperitoneum/i],
    ['hydronephrosis', /hydronephrosis|hydroureteronephrosis/i],
    ['biliary dilatation', /(?:biliary|bile duct|duct) dilatation|dilated (?:common )?bile duct/i],
    ['lymphadenopathy', /lymphadenopathy|enlarged (?:[a-z]+ )?(?:lymph )?nodes?\b/i],
    ['fracture', /\bfractures?\b/i],
    ['hiatus hernia', /hiatus hernia/i],
    ['pneumothorax', /pneumothorax/i],
    ['haemorrhage', /haemorrhage|haematoma|\bbleed/i],
    // Traction bronchiectasis in fibrotic lung is bronchiectasis too.
    ['bronchiectasis', /bronchiectasis/i],
  ].map(([term, said]) => ({
    id: term, why: `"No ${term}" beside ${term}`,
    // "No fracture of the visualised ribs" speaks only of the ribs.
    claim: new RegExp(`\\bno (?:[a-z-]+, )*(?:[a-z-]+ or )?${term.replace(/ /g, ' (?:[a-z]+ )?')}(?!s? of\\b)`, 'i'),
    against: said,
  })),
  { id: 'subchondral oedema', why: '"No subchondral oedema" beside a bone contusion or marrow oedema',
    claim: /\bno (?:[a-z-]+, )*(?:[a-z-]+ or )?subchondral (?:bone )?(?:marrow )?oedema/i,
    against: /\bcontusions?\b|\bbone bruis|\b(?:bone|marrow|subchondral)(?: [a-z]+)? oedema\b/i },
  { id: 'buckled and smooth', why: 'a ligament with a smooth course beside the same ligament buckled', ligament: true },
  { id: 'probe', why: 'a transducer that does not fit the examination', probe: true },
  { id: 'repeated line', why: 'a line under the technique said again', repeat: true },
  { id: 'side', why: 'a normal right or left section beside findings on that side', sameSection: true },
  { id: 'impression side', why: 'an impression on one side above findings on the other', sides: true },
  { id: 'organ', why: 'a normal statement about the organ or vessel the findings are about', organ: true },
  { id: 'unoperated findings', why: 'a post-procedure impression above findings that read as never operated', procedure: true },
  { id: 'post-procedure', why: 'a native (never operated) statement beside post-procedure findings',
    claim: /\bno (?:[a-z]+ )?(?:post-?operative|post-?surgical|surgical)\b|\bnative\b(?! T1)|\bunoperated\b/i,
    against: /post-?operative|post-?surgical|resection|\banastomo|\bstent|-ectomy|\brepair(?:ed)?\b|\bgraft|\bshunt|\bclips?\b/i },
];

function ownText(format, rule) {
  if (rule.scope === 'technique') return format.technique;
  const sections = rule.scope === 'all' ? [...format.normal, ...format.own] : format.own;
  const text = sections.map(([, t]) => t).join(' \n ');
  return rule.raw ? text : assertions(text);
}

// Returns one message per contradiction found in the format.
export function contradictions(format, rules = RULES) {
  const found = [];
  const report = (rule, where, said, denied) => {
    found.push(`[${rule.id}] ${format.name}: ${rule.why} (${where}: "${said}" against "${denied}")`);
  };
  const claims = [...format.normal.map(([h, t]) => [h, t]), ...format.lines.map(([l, t]) => [l, t])];
  for (const rule of rules) {
    if (rule.table) {
      if (!format.table || format.table.own || !rule.table.test(format.table.title + ' ' + JSON.stringify(format.table.rows))) continue;
      const all = [...format.normal, ...format.own].map(([, t]) => t).join(' \n ');
      const hit = rule.against.exec(all);
      if (hit) report(rule, format.table.title, 'table', hit[0]);
      continue;
    }
    if (rule.sameSection) {
      const own = format.own.map(([, t]) => t).join(' \n ');
      for (const [heading, text] of format.normal) {
        const side = SIDE(heading);
        if (!side) continue;
        const organ = ORGANS.find(([, subject]) => subject.test(heading));
        if (!organ) continue;
        const near = new RegExp(`\\b${side}\\]? (?:[a-z-]+ ){0,3}?(?:${organ[2].source})`, 'i');
        const hit = near.exec(assertions(own));
        if (hit) report(rule, heading, text.slice(0, 60), hit[0]);
      }
      continue;
    }
    if (rule.organ) {
      // Only an organ the format writes no section of: where it rewrote the
      // organ's section it has said what it means about the organ.
      const ownSections = format.own.filter(([h]) => h !== 'Clinical details' && h !== 'Impression');
      const asserted = assertions(format.own.filter(([h]) => h !== 'Clinical details').map(([, t]) => t).join(' \n '));
      for (const [heading, text] of format.normal) {
        if (SIDE(heading)) continue;
        for (const [name, subject, named] of ORGANS) {
          if (!subject.test(heading) || ownSections.some(([h]) => subject.test(h))) continue;
          const clause = asserted.split(' | ').find((c) => named.test(c.replace(LOCATIVE, '')));
          if (clause) report(rule, heading, `${name}: ${text.slice(0, 50)}`, clause.trim());
        }
      }
      continue;
    }
    if (rule.sides) {
      // The side a placeholder offers ("[left]") in the findings and in the
      // impression: one side each, and not the same one.
      const sides = (text) => new Set([...text.matchAll(/\[(left|right)\b/gi)].map((m) => m[1].toLowerCase()));
      const found = sides(format.own.filter(([h]) => h !== 'Impression' && h !== 'Clinical details').map(([, t]) => t).join(' '));
      const said = sides((format.own.find(([h]) => h === 'Impression') || ['', ''])[1]);
      if (found.size === 1 && said.size === 1 && !found.has([...said][0])) report(rule, 'Impression', [...said][0], [...found][0]);
      continue;
    }
    if (rule.ligament) {
      const asserted = assertions(format.own.map(([, t]) => t).join(' \n ')).split(' | ');
      for (const [heading, text] of format.normal) {
        if (!/\b(?:ligament|tendon)s?$/i.test(heading) || !/\bsmooth\b/i.test(text)) continue;
        const named = structureNames(heading);
        const clause = asserted.find((c) => /\bbuckl(?:ed|ing)\b/i.test(c) && named.test(c));
        if (clause) report(rule, heading, text.match(/[^.]*\bsmooth\b[^.]*/i)[0].trim(), clause.trim());
      }
      continue;
    }
    if (rule.probe) {
      const line = format.lines.find(([, text]) => ENDOCAVITARY.test(text));
      if (line && !PELVIC_EXAMINATION.test(format.name + ' ' + format.technique)) {
        report(rule, line[0], line[1], format.name.split(' \u2013 ')[0]);
      }
      continue;
    }
    if (rule.repeat) {
      const labels = format.lines.map(([label]) => label).concat(format.comparison ? ['Comparison'] : []);
      const headings = [...format.normal, ...format.own].map(([h]) => h);
      for (const label of labels) {
        const restated = RESTATED[label];
        if (!restated) continue;
        const inTechnique = restated.exec(format.technique);
        const heading = headings.find((h) => restated.test(h));
        if (inTechnique) report(rule, 'Technique', label, inTechnique[0]);
        else if (heading) report(rule, heading, label, heading);
      }
      continue;
    }
    if (rule.procedure) {
      // An impression about a treated or operated study needs at least one
      // finding that describes the treatment; else every section still
      // describes native anatomy ("intact sellar floor" after surgery).
      const impression = (format.own.find(([h]) => h === 'Impression') || ['', ''])[1];
      const said = PROCEDURE.exec(assertions(impression));
      if (!said) continue;
      const described = [...format.own, ...format.normal]
        .some(([h, t]) => h !== 'Impression' && h !== 'Clinical details' && (PROCEDURE.test(h) || PROCEDURE.test(t)));
      if (!described) report(rule, 'Impression', impression, said[0]);
      continue;
    }
    if (rule.deny) {
      const own = format.own.map(([, t]) => t).join(' \n ');
      for (const [where, text] of claims) {
        if (!rule.claim.test(text)) continue;
        const denied = rule.deny(text, own);
        if (denied) {
          report(rule, where, text.match(rule.claim)[0], denied);
          break;
        }
      }
      continue;
    }
    if (rule.when && !rule.when.test(format.technique)) continue;
    const against = rule.against.exec(ownText(format, rule));
    if (!against) continue;
    const claim = claims.find(([where, text]) => (!rule.where || rule.where.test(where)) && rule.claim.test(text));
    if (claim) report(rule, claim[0], claim[1].match(rule.claim)[0], against[0]);
  }
  return found;
}

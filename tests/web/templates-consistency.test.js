'use strict';
// The generator's consistency check: each rule fires on a format whose normal
// statement its own findings deny, and stays quiet on a clean one, including
// the near misses the rules were narrowed for.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const TOOLS = path.resolve(__dirname, '../../tools/templates');
let check;
let library;
test.before(async () => {
  check = await import(pathToFileURL(path.join(TOOLS, 'consistency.mjs')).href);
  library = await import(pathToFileURL(path.join(TOOLS, 'library.mjs')).href);
});

const IV_CHOICE = ['Contrast', '[None / [ ] mL of [agent] intravenously]. No adverse reaction.'];
function format({ name = 'Exam \u2013 Case', technique = 'MRI of the brain.', lines = [], comparison = '', normal = [], own = [], table = null }) {
  return { name, technique, lines, comparison, normal, own, table };
}
const US_LINE = ['Equipment', '[Curvilinear / transvaginal] transducer.'];
const COMPARISON = 'Compared with the previous examination of [date].';

// [rule id, format that contradicts itself, clean format]
const CASES = [
  ['enhancement',
    format({ normal: [['Enhancement', 'No enhancing lesion. No leptomeningeal enhancement.']], own: [['Optic nerves', 'Long-segment enhancement of the [left] optic nerve.']] }),
    format({ normal: [['Enhancement', 'No enhancing lesion.']], own: [['Cerebral hemispheres', 'Non-enhancing T2 hyperintense lesion.']] })],
  ['enhancement',
    format({ normal: [['Leptomeninges', 'No leptomeningeal, ependymal or dural enhancement.']], own: [['Ventricles', 'Ependymal enhancement of the lateral ventricles.']] }),
    format({ normal: [['Inner ear', 'No labyrinthine enhancement.']], own: [['Internal auditory canals', 'Enhancing mass filling the [right] canal.']] })],
  ['diffusion',
    format({ normal: [['Diffusion', 'No restricted diffusion on the diffusion-weighted images.']], own: [['Midline structures', 'FLAIR hyperintensity and restricted diffusion in the splenium.']] }),
    format({ normal: [['Diffusion', 'No restricted diffusion.']], own: [['Cerebral hemispheres', 'Vasogenic oedema without restricted diffusion.']] })],
  ['contrast given',
    format({ technique: 'CT of the chest after intravenous contrast.', lines: [IV_CHOICE] }),
    format({ technique: 'Non-contrast CT of the chest.', lines: [['Contrast', 'None.']] })],
  ['no contrast',
    format({ lines: [['Contrast', 'None.']], own: [['Extra-axial spaces', 'Subdural collection with an enhancing rim.']] }),
    format({ lines: [['Contrast', 'None.']], own: [['Extra-axial spaces', 'Subdural collection of [ ] mm.']] })],
  ['no contrast (CT vessels)',
    format({ technique: 'Non-contrast CT of the chest.', lines: [['Contrast', 'None.']], normal: [['Great vessels', 'The superior vena cava and brachiocephalic veins are patent.']] }),
    format({ technique: 'Non-contrast MR angiography of the brain (time-of-flight).', lines: [['Contrast', 'None.']], normal: [['Posterior circulation', 'The basilar and posterior cerebral arteries are patent.']] })],
  ['midline shift',
    format({ normal: [['Ventricles and sulci', 'No hydrocephalus. No midline shift.']], own: [['Brain parenchyma', 'Mass with [ ] mm midline shift.']] }),
    format({ normal: [['Ventricles and sulci', 'No midline shift.']], own: [['Brain parenchyma', 'Mass without midline shift.']] })],
  ['hydrocephalus',
    format({ normal: [['Ventricles', 'No hydrocephalus.']], own: [['Impression', 'Cerebellar infarct with obstructive hydrocephalus.']] }),
    format({ normal: [['Ventricles', 'No hydrocephalus.']], own: [['Impression', 'Cerebellar infarct. Monitor for obstructive hydrocephalus.']] })],
  ['ventriculitis',
    format({ normal: [['Ventricles', 'The ventricles are of normal size. No hydrocephalus.']], own: [['Impression', 'Meningitis with ventriculitis.']] }),
    format({ normal: [['Ventricles', 'No hydrocephalus.']], own: [['Impression', 'Meningitis. No ventriculitis.']] })],
  ['extra-axial collection',
    format({ normal: [['Extra-axial spaces', 'No subdural or extradural collection.']], own: [['Impression', 'Small subdural empyema.']] }),
    format({ normal: [['Extra-axial spaces', 'No subdural or extradural collection.']], own: [['Impression', 'Meningitis. No subdural empyema.']] })],
  ['nodule table',
    format({ normal: [['Lungs', 'No consolidation or suspicious pulmonary nodule.']], table: { title: 'Pulmonary nodules', rows: [['Nodule', 'Lobe']], own: false } }),
    format({ own: [['Lungs', '[ ] mm solid nodule in the [ ] lobe.']], table: { title: 'Pulmonary nodules', rows: [['Nodule', 'Lobe']], own: true } })],
  ['pleural effusion',
    format({ normal: [['Pleura', 'No pleural effusion or pneumothorax.']], own: [['Impression', '[Right] lower lobe pneumonia with a parapneumonic pleural effusion.']] }),
    format({ normal: [['Pleura', 'No pleural effusion.']], own: [['Lungs', 'Consolidation of the [right] lower lobe.']] })],
  ['fracture',
    format({ normal: [['Vertebral bodies', 'Normal height. No fracture or bone destruction.']], own: [['Impression', 'Chance fracture of L2.']] }),
    format({ normal: [['Ribs (visualised)', 'No fracture of the visualised ribs, sacrum or pelvis.']], own: [['Impression', 'Odontoid fracture.']] })],
  ['side',
    format({ normal: [['Right kidney', 'Normal size and signal.'], ['Left kidney', 'Normal size and signal.']], own: [['Impression', '[Right] renal mass of [ ] cm.']] }),
    format({ normal: [['Right kidney', 'Normal size and signal.']], own: [['Left kidney', '[ ] cm mass.'], ['Impression', '[Left] renal mass of [ ] cm.']] })],
  ['side',
    format({ normal: [['Left ovary', 'Normal size and position.']], own: [['Impression', 'Complex [left] ovarian mass.']] }),
    format({ normal: [['Left ovary', 'Normal size and position.']], own: [['Adnexa', 'Dilated [left] ovarian vein of [ ] mm.']] })],
  ['impression side',
    format({ own: [['Posterior fossa', 'Infarct in the [right] cerebellar hemisphere.'], ['Impression', 'Acute [left] cerebellar infarct.']] }),
    format({ own: [['Posterior fossa', 'Infarct in the [right] cerebellar hemisphere.'], ['Impression', 'Acute [right] cerebellar infarct.']] })],
  ['organ',
    format({ normal: [['Liver', 'Normal size and attenuation.']], own: [['Gallbladder', '[ ] cm mass replacing the gallbladder.'], ['Impression', 'Gallbladder carcinoma invading the liver.']] }),
    format({ normal: [['Gallbladder and bile ducts', 'Normally distended gallbladder.']], own: [['Liver', 'Diffuse low attenuation with fatty sparing near the gallbladder.']] })],
  ['organ',
    format({ normal: [['Bladder', 'Smooth bladder outline with normal capacity.']], own: [['Impression', 'Intraperitoneal bladder rupture.']] }),
    format({ normal: [['Bladder', 'Smooth bladder outline.']], own: [['Impression', 'Open bladder neck with leakage on coughing. Cystoscopy is required for the bladder.']] })],
  ['unoperated findings',
    format({ normal: [['Sella', 'Normal size and shape with an intact floor.']], own: [['Impression', 'Post-operative sella without residual adenoma.']] }),
    format({ normal: [['Kidneys', 'Normal size and enhancement.']], own: [['Bladder', 'Papillary mass of the left wall.'], ['Impression', 'Bladder tumour. Cystoscopy and resection for staging.']] })],
  ['unoperated findings',
    format({ normal: [['Neck', 'Symmetric tonsils.']], own: [['Impression', 'Post-treatment changes without recurrence.']] }),
    format({ own: [['Sella', 'Surgical defect of the sellar floor with fat packing; post-operative mucosal thickening.'], ['Impression', 'Post-operative sella without residual adenoma.']] })],
  ['bronchiectasis',
    format({ normal: [['Airways', 'The bronchi are patent. No bronchiectasis, bronchial wall thickening or mucus plugging.']], own: [['Lung parenchyma', 'Subpleural reticulation with honeycombing and traction bronchiectasis.']] }),
    format({ normal: [['Airways', 'No bronchiectasis or bronchial wall thickening.']], own: [['Lung parenchyma', 'Subpleural reticulation without honeycombing or traction bronchiectasis.']] })],
  ['subchondral oedema',
    format({ normal: [['Articular cartilage', 'Normal thickness. No subchondral oedema.']], own: [['Bones', 'Pivot-shift pattern of bone contusion in the lateral femoral condyle.']] }),
    format({ normal: [['Articular cartilage', 'Normal thickness. No subchondral oedema.']], own: [['Bones', 'Normal marrow signal; no bone contusion or fracture.'], ['Medial meniscus', 'Oblique tear of the posterior horn.']] })],
  ['buckled and smooth',
    format({ normal: [['Posterior cruciate ligament', 'Intact, of uniform low signal with a smooth curved course.']], own: [['Anterior cruciate ligament', 'Complete tear. Buckling of the posterior cruciate ligament.']] }),
    format({ normal: [['Posterior cruciate ligament', 'Intact, of uniform low signal with a smooth curved course.']], own: [['Anterior cruciate ligament', 'Complete tear with a buckled residual stump.'], ['Medial collateral ligament', 'Buckled, wavy MCL fibres.']] })],
  ['probe',
    format({ name: 'Ultrasound Abdomen \u2013 Normal', technique: 'Transabdominal ultrasound of the upper abdomen after fasting.', lines: [US_LINE] }),
    format({ name: 'Ultrasound Pelvis \u2013 Normal', technique: 'Transabdominal and transvaginal ultrasound of the pelvis.', lines: [US_LINE] })],
  ['repeated line',
    format({ technique: 'MRI of the brain after gadolinium. Comparison with the previous examination of [date].', comparison: COMPARISON }),
    format({ technique: 'MRI of the brain after gadolinium.', comparison: COMPARISON, normal: [['Comparison with mammography and ultrasound', 'No MRI correlate.']] })],
  ['repeated line',
    format({ technique: 'Non-contrast CT of the head.', comparison: COMPARISON, normal: [['Comparison with earlier imaging', 'No interval change since [date].']] }),
    format({ technique: 'Non-contrast CT of the head.', comparison: COMPARISON, normal: [['Interval change', 'No interval change since [date].']] })],
  ['repeated line',
    format({ technique: 'Ultrasound of the thyroid with a linear transducer.', lines: [['Equipment', '[Linear] transducer.']] }),
    format({ technique: 'Ultrasound of the thyroid.', lines: [['Equipment', '[Linear] transducer.']] })],
  ['post-procedure',
    format({ normal: [['Abdomen', 'No post-operative change.']], own: [['Bowel', 'Post-operative appearances of a colorectal anastomosis.']] }),
    format({ normal: [['Abdomen', 'No post-operative change.']], own: [['Bowel', 'Diverticular disease of the sigmoid colon.']] })],
];

test('each contradiction rule fires on its contradicting format and not on the clean one', () => {
  for (const [id, bad, good] of CASES) {
    const fired = check.contradictions(bad).filter((m) => m.startsWith(`[${id}]`));
    assert.equal(fired.length > 0, true, `${id} should fire`);
    assert.deepEqual(check.contradictions(good), [], `${id}: clean format flagged`);
  }
});

test('own text is read for what it asserts, not for what it negates or calls normal', () => {
  assert.equal(check.assertions('No restricted diffusion.'), '');
  assert.equal(check.assertions('Swelling without restricted diffusion.').trim(), 'Swelling');
  assert.equal(check.assertions('[No] hydrocephalus. The optic nerves are normal.'), '');
  assert.match(check.assertions('No midline shift, but restricted diffusion in the splenium.'), /restricted diffusion in the splenium/);
});

test('a contradicting source fails the build with its format named, and a caller may collect instead', () => {
  const exam = {
    folder: 'MRI', region: 'Brain', exam: 'MRI Brain', title: 'MRI OF THE BRAIN', kw: 'mri brain',
    technique: 'MRI of the brain without contrast.', normal: ['Normal.'],
    sections: [['Diffusion', 'No restricted diffusion.'], ['Midline structures', 'Normal corpus callosum.']],
    dx: [{ d: 'Traumatic brain injury', f: { 'Midline structures': 'Restricted diffusion in the splenium.' }, i: ['Axonal injury.'], a: '' }],
  };
  assert.throws(() => library.buildLibrary([[exam]], {}), /MRI Brain \u2013 Traumatic brain injury: "No restricted diffusion"/);
  const problems = [];
  assert.equal(library.buildLibrary([[exam]], {}, { problems }).length, 2);
  assert.equal(problems.length, 1);
  const fixed = { ...exam, dx: [{ ...exam.dx[0], f: { ...exam.dx[0].f, Diffusion: 'Restricted diffusion in the splenium.' } }] };
  assert.equal(library.buildLibrary([[fixed]], {}).length, 2);
});

test('the contrast line records contrast given, none, or the choice, as the technique says', () => {
  const exam = (technique) => ({
    folder: 'CT', region: 'Chest', exam: 'CT Chest', title: 'CT OF THE CHEST', kw: 'ct chest', technique,
    normal: ['Normal.'], sections: [['Lungs', 'Clear.']],
  });
  const contrast = (technique) => /<b>Contrast:<\/b> ([^<]*)/.exec(library.buildLibrary([[exam(technique)]], {})[0].h)[1];
  assert.match(contrast('CT of the chest after intravenous iodinated contrast.'), /^\[ \] mL of \[agent\] intravenously/);
  assert.match(contrast('Multiphase CT: non-contrast, arterial and portal venous phases.'), /^\[ \] mL of \[agent\]/);
  assert.equal(contrast('Non-contrast CT of the chest.'), 'None.');
  assert.match(contrast('CT of the chest.'), /^\[None \/ /);
  const cta = { ...exam('Non-contrast calcium scoring, then prospectively gated coronary CT angiography.'), folder: 'CT Angiography', region: 'Cardiac' };
  assert.match(/<b>Contrast:<\/b> ([^<]*)/.exec(library.buildLibrary([[cta]], {})[0].h)[1], /bolus tracking/);
});

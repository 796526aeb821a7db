// CT of the head: further non-contrast and contrast-enhanced formats.
import ctHead from './ct-head.mjs';

const BRAIN = ctHead[0].sections;
const PLAIN = ctHead[0].technique;
const GAD = 'CT of the head before and after intravenous iodinated contrast, with multiplanar reformats.';
const P = 'Brain parenchyma';

export default [
  { folder: 'CT', region: 'Brain', exam: 'CT Brain with Contrast', title: 'CT OF THE HEAD WITH CONTRAST', kw: 'ct brain head contrast enhanced',
    technique: GAD, sections: BRAIN.concat([['Enhancement', 'No abnormal parenchymal or meningeal enhancement.']]),
    normal: ['Normal contrast-enhanced CT of the head.'],
    normals: [{}, { q: 'cancer staging', k: 'metastases staging', c: 'Known malignancy; staging.', i: ['No intracranial metastases on CT. MRI is more sensitive if clinical concern persists.'] }],
    dx: [
      { d: 'Glioma', q: 'glioblastoma', k: 'high grade glioma necrotic mass', f: { [P]: 'Heterogeneous mass of [ ] cm in the [left frontal lobe] crossing the corpus callosum, with extensive oedema.', 'Ventricles and sulci': 'Effacement of the adjacent sulci and the [left] frontal horn with [ ] mm midline shift to the [right]. No hydrocephalus.', Enhancement: 'Thick irregular rim enhancement around necrosis.' }, i: ['Necrotic rim-enhancing mass crossing the corpus callosum, most likely glioblastoma. MRI advised.'] },
      { d: 'Glioma', q: 'low-grade', k: 'non-enhancing hypodense mass', f: { [P]: 'Ill-defined hypodense expansile area in the [right temporal lobe] without surrounding oedema.', Enhancement: 'No enhancement.' }, i: ['Non-enhancing expansile lesion, possibly a low-grade glioma. MRI advised.'] },
      { d: 'Primary CNS lymphoma', k: 'hyperdense periventricular', f: { [P]: 'Hyperdense periventricular mass of [ ] cm with moderate oedema.', Enhancement: 'Homogeneous enhancement.' }, i: ['Hyperdense homogeneously enhancing periventricular mass, suggestive of lymphoma.'] },
      { d: 'Abscess', k: 'ring enhancing', f: { [P]: 'Hypodense lesion of [ ] cm in the [ ] lobe with extensive oedema.', Enhancement: 'Thin smooth ring enhancement.' }, i: ['Ring-enhancing lesion; abscess favoured. MRI with diffusion advised.'] },
      { d: 'Metastases', q: 'solitary', k: 'single metastasis', f: { [P]: 'Solitary [ ] mm lesion in the [right cerebellar hemisphere] with oedema; the fourth ventricle is [patent].', Enhancement: 'Ring enhancement.' }, i: ['Solitary enhancing lesion; metastasis most likely in the oncological context.'] },
      { d: 'Meningioma', q: 'sphenoid wing', k: 'skull base meningioma', f: { 'Extra-axial spaces': '[ ] cm extra-axial mass along the [left] sphenoid wing with hyperostosis.', Enhancement: 'Homogeneous enhancement with a dural tail.' }, i: ['[Left] sphenoid wing meningioma.'] },
      { d: 'Toxoplasmosis', k: 'hiv immunocompromised basal ganglia ring lesions', f: { [P]: 'Multiple lesions in the basal ganglia and at the grey-white junction with oedema.', Enhancement: 'Ring and eccentric target enhancement.' }, i: ['Multiple ring-enhancing basal ganglia lesions, in keeping with toxoplasmosis in an immunocompromised patient.'] },
      { d: 'Dural venous sinus thrombosis', k: 'empty delta sign', f: { Vessels: 'Hyperdense [superior sagittal] sinus (cord sign).', Enhancement: 'Filling defect of the [superior sagittal] sinus (empty delta sign).' }, i: ['[Superior sagittal] sinus thrombosis. CT venography advised.'] },
      { d: 'Subdural empyema', k: 'sinusitis complication', f: { 'Extra-axial spaces': 'Lentiform [left frontal] subdural collection with enhancing margins adjacent to frontal sinusitis.' }, i: ['Subdural empyema; urgent neurosurgical review.'] },
    ] },

  { folder: 'CT', region: 'Brain', exam: 'CT Brain', title: 'CT OF THE HEAD', kw: 'ct brain head non-contrast', technique: PLAIN, sections: BRAIN,
    normal: ['Normal CT of the head.'], normals: [],
    dx: [
      { d: 'Acute infarct', q: 'posterior circulation', k: 'cerebellar infarct basilar', f: { 'Posterior fossa': 'Hypodensity in the [right] cerebellar hemisphere with mass effect on the fourth ventricle.', Vessels: '[Hyperdense basilar artery.]' }, i: ['[Right] cerebellar infarct. Monitor for obstructive hydrocephalus.'] },
      { d: 'Acute infarct', q: 'lacunar', k: 'small deep infarct', f: { [P]: '[ ] mm hypodensity in the [left] internal capsule / thalamus, age indeterminate.' }, i: ['Lacunar infarct of indeterminate age; MRI diffusion would date it.'] },
      { d: 'Small vessel disease', k: 'leukoaraiosis white matter hypodensity', f: { [P]: 'Confluent periventricular and deep white matter hypodensity with old lacunes in the basal ganglia.' }, i: ['Moderate chronic small vessel ischaemic change. No acute abnormality.'] },
      { d: 'Intracerebral haemorrhage', q: 'lobar', k: 'amyloid angiopathy lobar bleed', f: { [P]: 'Acute lobar haematoma of [ ] mL in the [right parietal] lobe with finger-like projections and subarachnoid extension.' }, i: ['Acute lobar haemorrhage; cerebral amyloid angiopathy or an underlying lesion should be considered. CTA advised.'] },
      { d: 'Subarachnoid haemorrhage', q: 'perimesencephalic', k: 'non-aneurysmal', f: { 'Extra-axial spaces': 'Subarachnoid blood confined to the interpeduncular and ambient cisterns anterior to the midbrain.' }, i: ['Perimesencephalic subarachnoid haemorrhage; CTA to exclude a posterior circulation aneurysm.'] },
      { d: 'Traumatic brain injury', q: 'diffuse axonal injury', k: 'petechial haemorrhage grey-white junction', f: { [P]: 'Small petechial haemorrhages at the grey-white junction and in the corpus callosum.' }, i: ['Features suggestive of diffuse axonal injury; MRI advised.'] },
      { d: 'Hypoxic-ischaemic brain injury', k: 'reversal sign cardiac arrest', f: { [P]: 'Diffuse loss of grey-white differentiation with relative hyperdensity of the cerebellum (reversal sign) and effaced sulci.' }, i: ['Diffuse hypoxic-ischaemic injury.'] },
      { d: 'Normal pressure hydrocephalus', k: 'evans index ventriculomegaly', f: { 'Ventricles and sulci': 'Ventriculomegaly (Evans index [ ]) with tight high-convexity sulci and dilated Sylvian fissures.' }, i: ['Ventriculomegaly with features suggesting normal pressure hydrocephalus.'] },
      { d: 'Colloid cyst', k: 'hyperdense foramen of monro', f: { 'Ventricles and sulci': '[ ] mm hyperdense lesion at the foramen of Monro [with / without] lateral ventricular dilatation.' }, i: ['Colloid cyst of the third ventricle.'] },
      { d: 'Craniopharyngioma', k: 'calcified suprasellar cystic', f: { 'Basal cisterns': 'Calcified cystic suprasellar mass of [ ] cm effacing the suprasellar cistern.', 'Intracranial calcification': 'Peripheral and nodular calcification of the suprasellar mass; physiological calcification elsewhere.' }, i: ['Calcified cystic suprasellar mass, in keeping with craniopharyngioma.'] },
      { d: 'Pituitary adenoma', q: 'macroadenoma', k: 'sellar mass expanded sella', f: { 'Pituitary fossa': '[ ] cm soft tissue mass expanding the pituitary fossa, with erosion of the sellar floor and suprasellar extension filling the suprasellar cistern.' }, i: ['Sellar mass, likely pituitary macroadenoma. MRI advised.'] },
      { d: 'Medulloblastoma', k: 'hyperdense vermian mass child', f: { 'Posterior fossa': 'Hyperdense midline vermian mass of [ ] cm effacing the fourth ventricle.', 'Ventricles and sulci': 'Obstructive hydrocephalus.' }, i: ['Hyperdense posterior fossa mass with hydrocephalus, suggestive of medulloblastoma.'] },
      { d: 'Cavernoma', k: 'calcified hyperdense', f: { [P]: '[ ] mm well-defined hyperdense, partly calcified lesion in the [ ] lobe without oedema.' }, i: ['Probable cavernous malformation. MRI with SWI advised.'] },
      { d: 'Arachnoid cyst', k: 'csf density cyst', f: { 'Extra-axial spaces': 'Well-defined, CSF-density extra-axial lesion of [ ] x [ ] cm in the [left middle cranial fossa], displacing the temporal lobe without oedema, with thinning and remodelling of the overlying bone.' }, i: ['Arachnoid cyst of the [left middle cranial fossa]; an incidental finding.'] },
      { d: 'Non-accidental head injury', k: 'child abuse subdural', f: { 'Extra-axial spaces': 'Subdural haemorrhages of different densities over both convexities and along the falx.' }, i: ['Subdural haemorrhages of differing densities in an infant, concerning for non-accidental injury.'] },
    ] },
];

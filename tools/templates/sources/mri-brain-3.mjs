// MRI of the brain: stroke, dementia and demyelination protocols and the
// paediatric brain.
const STROKE = [
  ['Diffusion', 'No restricted diffusion on the diffusion-weighted images and ADC map. No acute infarct in any vascular territory.'],
  ['FLAIR', 'No cortical or subcortical FLAIR signal change. No hyperintense vessel sign.'],
  ['Haemorrhage', 'No intracranial haemorrhage, haemorrhagic transformation or cerebral microbleeds on susceptibility-weighted imaging. No susceptibility vessel sign.'],
  ['Intracranial arteries', 'Time-of-flight angiography shows patent intracranial internal carotid, anterior, middle and posterior cerebral, vertebral and basilar arteries with no occlusion, stenosis or aneurysm.'],
  ['Established changes', 'No old territorial or lacunar infarct. [Mild] white matter small vessel change (Fazekas [1]).'],
  ['Extracranial arteries (visualised)', 'Normal flow-related signal in the visualised distal cervical internal carotid and vertebral arteries.'],
  ['Other', 'No mass, hydrocephalus or extra-axial collection. The visualised orbits, sinuses and skull are unremarkable.'],
];
const STROKE_TECH = 'Stroke protocol MRI of the brain: axial diffusion-weighted imaging with ADC map, FLAIR, susceptibility-weighted imaging, T2 and 3D time-of-flight angiography of the circle of Willis.';

const DEM = [
  ['Global volume', 'Brain volume is within normal limits for age (global cortical atrophy score [0-1]). No lobar-predominant atrophy.'],
  ['Medial temporal lobes', 'Hippocampal volume is preserved (MTA score 0 to 1 bilaterally). The choroid fissures and temporal horns are not widened. Normal entorhinal cortex.'],
  ['Parietal and posterior cingulate', 'No disproportionate parietal, posterior cingulate or precuneus atrophy (Koedam score 0).'],
  ['Frontal and anterior temporal lobes', 'No focal frontal, insular or anterior temporal atrophy. The temporal poles are preserved.'],
  ['Basal ganglia and brainstem', 'Normal basal ganglia signal. Normal midbrain and pons proportions without midbrain atrophy.'],
  ['White matter', 'Minimal periventricular and deep white matter hyperintensity (Fazekas 1). No strategic infarct.'],
  ['Microbleeds and siderosis', 'No lobar or deep microbleeds. No cortical superficial siderosis.'],
  ['Ventricles', 'Proportionate to the sulci. Evans index below 0.3. Normal callosal angle.'],
  ['Other', 'No infarct, mass, subdural collection or hydrocephalus. Diffusion is normal.'],
];
const DEM_TECH = 'Dementia protocol MRI of the brain without contrast: 3D T1 volumetric with coronal reformats perpendicular to the hippocampi, axial T2, 3D FLAIR, diffusion and susceptibility-weighted imaging.';

const DEMY = [
  ['Periventricular white matter', 'No periventricular lesion. No lesion abutting the ventricles or perpendicular to them.'],
  ['Juxtacortical and cortical', 'No juxtacortical or cortical lesion on 3D FLAIR.'],
  ['Infratentorial', 'No lesion of the brainstem, cerebellar peduncles or cerebellum.'],
  ['Corpus callosum', 'Normal thickness and signal, including the callososeptal interface.'],
  ['Optic nerves', 'Normal calibre and signal of the visualised optic nerves and chiasm.'],
  ['Cervical cord (visualised)', 'No lesion in the visualised upper cervical cord.'],
  ['Enhancement', 'No enhancing lesion. No leptomeningeal enhancement.'],
  ['Diffusion and susceptibility', 'No restricted diffusion. No microbleeds.'],
  ['Other', 'Normal ventricles and brain volume for age. No central vein sign lesions. No other abnormality.'],
];
const DEMY_TECH = 'MRI of the brain for demyelination: sagittal and axial 3D FLAIR, axial T2, diffusion, susceptibility-weighted imaging, and 3D T1 after intravenous gadolinium.';

const PAED = [
  ['Supratentorial brain', 'Normal sulcation and myelination for age. Normal grey-white matter differentiation. No mass, signal abnormality or malformation of cortical development.'],
  ['Midline structures', 'The corpus callosum is completely formed and of normal thickness. The pituitary gland, optic chiasm, hypothalamus and pineal region are normal for age.'],
  ['Posterior fossa', 'The cerebellar vermis, hemispheres and brainstem are normally formed and of normal signal. The fourth ventricle is normal. The cerebellar tonsils are in normal position.'],
  ['Ventricles', 'Normal size and configuration. No hydrocephalus.'],
  ['Diffusion and susceptibility', 'No restricted diffusion. No haemorrhage or calcification.'],
  ['Extra-axial spaces', 'No collection. Normal extra-axial CSF spaces for age.'],
  ['Vessels', 'Normal flow voids of the major arteries and venous sinuses.'],
  ['Skull and orbits', 'Normal calvarium, sutures and marrow signal for age. Normal orbits. The paranasal sinuses and mastoids are aerated appropriately for age.'],
  ['Pituitary and hypothalamus', 'Pituitary size and signal appropriate for age; the posterior bright spot is in normal position.'],
  ['Craniocervical junction', 'Normal craniocervical junction; the foramen magnum is of normal size.'],
];
const PAED_TECH = 'MRI of the brain in a child: sagittal 3D T1, axial and coronal T2, axial FLAIR, diffusion and susceptibility-weighted imaging[, with post-gadolinium 3D T1]. [Performed under general anaesthesia / sedation.]';

export default [
  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Stroke Protocol', title: 'MRI OF THE BRAIN (STROKE PROTOCOL)', kw: 'mri brain stroke tia dwi ischaemia',
    technique: STROKE_TECH, sections: STROKE, normal: ['No acute infarct, haemorrhage or large vessel occlusion.'],
    normals: [{}, { q: 'TIA', c: 'Transient ischaemic attack.', k: 'transient ischaemic attack', i: ['No acute infarct or haemorrhage. No large vessel occlusion.'] }],
    dx: [
      { d: 'Acute infarct', q: 'embolic, multiple territories', k: 'cardioembolic multifocal', f: { Diffusion: 'Multiple small foci of restricted diffusion in the [right MCA, left MCA and right PCA] territories.', FLAIR: 'Some foci are FLAIR positive.' }, i: ['Acute infarcts in multiple vascular territories, suggesting a central (cardioembolic) source.'] },
      { d: 'Acute infarct', q: 'wake-up stroke, DWI-FLAIR mismatch', k: 'unknown onset thrombolysis window', f: { Diffusion: 'Restricted diffusion in the [left] [ ] territory.', FLAIR: 'No corresponding FLAIR hyperintensity (DWI-FLAIR mismatch), indicating onset probably within 4.5 hours.' }, i: ['Acute infarct with DWI-FLAIR mismatch, in keeping with onset probably within 4.5 hours.'] },
      { d: 'Haemorrhagic transformation', k: 'petechial haemorrhage infarct', f: { Diffusion: 'Infarct in the [right MCA] territory.', Haemorrhage: 'Petechial haemorrhage within the infarct (HI[1/2]) without mass effect.' }, i: ['Haemorrhagic transformation of the [right MCA] infarct, type HI[ ].'] },
      { d: 'Stroke mimic', q: 'no infarct', k: 'migraine seizure functional', f: { Diffusion: 'No restricted diffusion in the symptomatic territory or elsewhere.', FLAIR: 'No parenchymal FLAIR signal abnormality[; no cortical swelling or hyperintensity to suggest a post-ictal state].', Other: 'No structural cause for the symptoms: no tumour, subdural collection or demyelination.' }, i: ['No acute infarct or structural cause for the symptoms; consider a stroke mimic clinically.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Dementia Protocol', title: 'MRI OF THE BRAIN (DEMENTIA PROTOCOL)', kw: 'mri brain dementia memory cognitive decline atrophy',
    technique: DEM_TECH, sections: DEM, normal: ['No structural cause for cognitive decline. No disproportionate regional atrophy.'],
    table: [['Visual rating scale', 'Right', 'Left'], ['Medial temporal atrophy (MTA 0-4)', '', ''], ['Posterior atrophy (Koedam 0-3)', '', ''], ['Global cortical atrophy (GCA 0-3)', '', ''], ['White matter (Fazekas 0-3)', '', '']], tableTitle: 'Rating scales',
    dx: [
      { d: 'Dementia', q: 'Alzheimer pattern', k: 'mta hippocampal atrophy', f: { 'Medial temporal': 'Bilateral hippocampal atrophy, MTA score [3] right and [3] left.', 'Parietal and posterior': 'Parietal and precuneus atrophy (Koedam score [2]).' }, i: ['Medial temporal and parietal atrophy supporting Alzheimer disease.'] },
      { d: 'Dementia', q: 'frontotemporal', k: 'ftd knife-edge behavioural variant', f: { 'Frontal and anterior': 'Marked asymmetric atrophy of the [left] frontal and anterior temporal lobes with "knife-edge" gyri; relative sparing of the posterior temporal gyri.' }, i: ['Asymmetric frontal and anterior temporal atrophy, in keeping with frontotemporal lobar degeneration.'] },
      { d: 'Dementia', q: 'vascular', k: 'small vessel strategic infarcts', f: { 'White matter': 'Extensive confluent white matter hyperintensities (Fazekas 3).', Other: 'Multiple lacunes in the basal ganglia and thalami.' }, i: ['Severe small vessel disease with lacunes; a vascular contribution to cognitive impairment is likely.'] },
      { d: 'Normal pressure hydrocephalus', k: 'nph desh evans index callosal angle', f: { Ventricles: 'Ventriculomegaly, Evans index [0.35], callosal angle [70] degrees, with tight high-convexity sulci and dilated Sylvian fissures (DESH).' }, i: ['Features supporting normal pressure hydrocephalus.'] },
      { d: 'Dementia', q: 'Lewy body', k: 'dlb relative hippocampal sparing', f: { 'Global volume': 'Mild generalised atrophy.', 'Medial temporal': 'Relative preservation of the hippocampi (MTA 1).' }, i: ['Mild generalised atrophy with relative hippocampal sparing; DaT imaging may help if Lewy body disease is suspected.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Demyelination Protocol', title: 'MRI OF THE BRAIN (DEMYELINATION PROTOCOL)', kw: 'mri brain multiple sclerosis demyelination ms',
    technique: DEMY_TECH, sections: DEMY, normal: ['No demyelinating lesions.'],
    normals: [{}, { q: 'optic neuritis work-up', k: 'optic neuritis', c: 'Optic neuritis.', i: ['No brain lesions typical of demyelination.'] }],
    dx: [
      { d: 'Multiple sclerosis', q: 'follow-up, stable', k: 'no evidence of disease activity', cmp: 'Compared with the previous examination of [date].', f: { 'Periventricular white': 'Known periventricular lesions, unchanged in number and size.', 'Juxtacortical and': 'Known juxtacortical lesions, unchanged.', Enhancement: 'No enhancing lesion.' }, i: ['Stable demyelinating disease: no new or enlarging T2 lesions and no enhancing lesions.'] },
      { d: 'Multiple sclerosis', q: 'follow-up, active', k: 'new lesions enhancing disease activity', cmp: 'Compared with the previous examination of [date].', f: { 'Periventricular white': '[ ] new T2 lesions in the periventricular white matter.', Enhancement: '[ ] enhancing lesions.' }, i: ['Radiological disease activity: [ ] new T2 lesions, [ ] enhancing.'] },
      { d: 'Radiologically isolated syndrome', k: 'ris incidental demyelination', f: { 'Periventricular white': 'Ovoid periventricular lesions perpendicular to the ventricles.', 'Juxtacortical and': 'Juxtacortical lesions.' }, i: ['Incidental lesions with a demyelinating pattern in the absence of symptoms: radiologically isolated syndrome.'] },
      { d: 'Neuromyelitis optica spectrum disorder', k: 'nmosd aquaporin area postrema', f: { Infratentorial: 'Signal change in the area postrema and around the fourth ventricle.', 'Optic nerves': 'Long-segment signal change and swelling of the [left] optic nerve extending posteriorly to the chiasm.', Enhancement: 'Long-segment enhancement of the [left] optic nerve. [Cloud-like enhancement around the fourth ventricle.] No leptomeningeal enhancement.' }, i: ['Long-segment [left] optic neuritis reaching the chiasm with area postrema involvement: features suggestive of neuromyelitis optica spectrum disorder; aquaporin-4 antibody testing advised.'] },
      { d: 'Acute disseminated encephalomyelitis', k: 'adem post-infectious', f: { 'Juxtacortical and': 'Large, fluffy, bilateral asymmetric subcortical white matter lesions.', Infratentorial: 'Lesions in the pons and cerebellar peduncles.', Enhancement: 'Incomplete ring enhancement of several lesions, all of similar age.' }, i: ['Multifocal white matter lesions of similar age, in keeping with acute disseminated encephalomyelitis in the clinical setting.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Paediatric', title: 'MRI OF THE BRAIN (PAEDIATRIC)', kw: 'mri brain child paediatric developmental',
    technique: PAED_TECH, sections: PAED, normal: ['Normal MRI of the brain for age.'],
    normals: [{}, { q: 'developmental delay', k: 'developmental delay autism', c: 'Global developmental delay.', i: ['Normal MRI of the brain for age. No structural cause for developmental delay.'] }, { q: 'infant', k: 'infant myelination', f: { 'Supratentorial brain': 'Myelination appropriate for age, with myelin in the [posterior limbs of the internal capsules, corona radiata and occipital white matter]. No mass or signal abnormality.' } }],
    dx: [
      { d: 'Agenesis of the corpus callosum', k: 'colpocephaly probst bundles', f: { 'Midline structures': 'Complete absence of the corpus callosum with parallel lateral ventricles, colpocephaly, Probst bundles and a high-riding third ventricle.' }, i: ['Complete agenesis of the corpus callosum.'] },
      { d: 'Chiari II malformation', k: 'myelomeningocele small posterior fossa', f: { 'Posterior fossa': 'Small posterior fossa with downward herniation of the vermis and brainstem through the foramen magnum, beaked tectum and low-lying torcula.', Ventricles: 'Hydrocephalus [with shunt].' }, i: ['Chiari II malformation.'] },
      { d: 'Dandy-Walker malformation', k: 'vermian hypoplasia cystic fourth ventricle', f: { 'Posterior fossa': 'Enlarged posterior fossa with a cystic dilatation of the fourth ventricle, vermian hypoplasia with upward rotation and elevated torcula.' }, i: ['Dandy-Walker malformation.'] },
      { d: 'Glioma', q: 'diffuse midline', k: 'dipg pontine glioma h3 k27m', f: { 'Posterior fossa': 'Expansile T2 hyperintense mass centred in the pons, involving more than half its cross-section and encasing the basilar artery. [Minimal] enhancement.' }, i: ['Expansile pontine mass, in keeping with diffuse midline glioma.'] },
      { d: 'Ependymoma', k: 'fourth ventricle plastic tumour foramen luschka', f: { 'Posterior fossa': 'Heterogeneous mass in the fourth ventricle extending through the foramina of Luschka and Magendie, with calcification and heterogeneous enhancement.', Ventricles: 'Obstructive hydrocephalus.' }, i: ['Fourth ventricular mass extending through its foramina, in keeping with ependymoma.'] },
      { d: 'Neurofibromatosis type 1', k: 'nf1 focal abnormal signal intensity optic pathway glioma', f: { 'Supratentorial brain': 'Non-enhancing T2 hyperintense foci without mass effect in the globi pallidi and thalami (focal areas of signal intensity).', 'Skull and orbits': 'Fusiform enlargement of the [left] optic nerve (optic pathway glioma).' }, i: ['Findings of neurofibromatosis type 1 with [left] optic pathway glioma.'] },
      { d: 'X-linked adrenoleukodystrophy', k: 'leukodystrophy parieto-occipital white matter', f: { 'Supratentorial brain': 'Symmetric confluent T2 hyperintensity of the parieto-occipital white matter and splenium with an enhancing leading edge.' }, i: ['Parieto-occipital leukodystrophy with an enhancing edge, typical of X-linked adrenoleukodystrophy (Loes score [ ]).'] },
      { d: 'Leigh syndrome', k: 'mitochondrial basal ganglia brainstem', f: { 'Supratentorial brain': 'Symmetric T2 hyperintensity of the putamina and caudate nuclei.', 'Posterior fossa': 'Symmetric periaqueductal and brainstem signal change.' }, i: ['Symmetric basal ganglia and brainstem lesions, suggestive of Leigh syndrome; MR spectroscopy lactate peak and metabolic work-up advised.'] },
      { d: 'Non-accidental head injury', k: 'abusive head trauma subdural different ages', f: { 'Extra-axial spaces': 'Bilateral subdural collections of differing signal, suggesting different ages.', 'Diffusion and susceptibility': 'Restricted diffusion in [ ]. Retinal assessment and skeletal survey advised.' }, i: ['Subdural haemorrhages of differing ages, raising concern for non-accidental injury; follow safeguarding procedures.'] },
    ] },
];

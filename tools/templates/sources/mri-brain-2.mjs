// MRI of the brain: dedicated protocols (sella, epilepsy, angiography, venography,
// neonatal, dementia, demyelination, tumour follow-up).
const SELLA = [
  ['Pituitary gland', 'Normal size, with a height of [ ] mm and a flat or slightly convex upper margin. Homogeneous signal of the adenohypophysis with uniform early and delayed enhancement on the dynamic series; no focal hypoenhancing area. The posterior pituitary bright spot is in normal position.'],
  ['Pituitary stalk', 'Midline, of normal thickness (under 3 mm), tapering smoothly towards the gland, with normal enhancement.'],
  ['Suprasellar region', 'The optic chiasm, optic nerves and tracts are normal in position and signal. The hypothalamus, tuber cinereum and mammillary bodies are normal. The suprasellar cistern is clear.'],
  ['Cavernous sinuses', 'Symmetric with normal enhancement and normal flow voids of the cavernous internal carotid arteries. No tumour extension; Knosp grade 0. Meckel caves are normal.'],
  ['Sella and skull base', 'The sella turcica is of normal size and shape with an intact floor. The sphenoid sinus is clear and of [sellar] pneumatisation. The clivus has normal marrow signal.'],
  ['Brain', 'The visualised brain parenchyma, ventricles and extra-axial spaces are normal on the whole-brain FLAIR images.'],
  ['Skull base foramina and clivus', 'The clivus, petrous apices and skull base foramina are normal.'],
  ['Orbits', 'The orbits and optic nerves are unremarkable in the field of view.'],
  ['Sphenoid sinus and surgical access', 'The sphenoid septations are [midline]; the intersinus septum [inserts on the carotid canal / does not insert on the carotid canals].'],
];
const SELLA_TECH = 'Dedicated MRI of the sella: thin-section coronal and sagittal T1 and T2, dynamic coronal post-gadolinium T1 and delayed coronal and sagittal post-contrast T1, with axial FLAIR of the whole brain.';

const EPI = [
  ['Hippocampi', 'Symmetric in volume, shape and internal architecture with clearly visible digitations of the heads and normal T2 and FLAIR signal. The fornices, mammillary bodies and amygdalae are symmetric and normal.'],
  ['Cortex', 'Normal cortical thickness and gyral pattern in all lobes. No focal cortical dysplasia, blurring of the grey-white junction, transmantle sign or abnormal sulcation. No cortical signal abnormality.'],
  ['White matter', 'Normal signal and myelination. No periventricular or subcortical heterotopic grey matter. No white matter lesion.'],
  ['Deep grey matter and posterior fossa', 'Normal basal ganglia, thalami, brainstem and cerebellum. No cerebellar atrophy.'],
  ['Ventricles', 'Normal size and configuration with symmetric temporal horns and choroid fissures.'],
  ['Susceptibility-weighted imaging', 'No haemorrhage, cavernoma, calcification or superficial siderosis.'],
  ['Diffusion', 'No restricted diffusion.'],
  ['Postictal changes', 'No cortical or hippocampal signal change or swelling to suggest recent seizure activity. No pulvinar signal change.'],
  ['Other', 'No extra-axial collection or mass. The skull, orbits and visualised paranasal sinuses are normal.'],
];
const EPI_TECH = 'Epilepsy protocol MRI of the brain: 3D T1 volumetric, 3D FLAIR, coronal high-resolution T2 perpendicular to the hippocampi, axial T2, diffusion and susceptibility-weighted imaging.';

const MRA = [
  ['Internal carotid arteries', 'Normal flow-related signal and calibre of the petrous, cavernous and supraclinoid segments bilaterally, without stenosis or aneurysm.'],
  ['Anterior circulation', 'The A1 and A2 segments of the anterior cerebral arteries, the anterior communicating artery and the M1 and M2 segments of the middle cerebral arteries are patent with normal calibre and branching.'],
  ['Posterior circulation', 'The intradural vertebral arteries, basilar artery, superior cerebellar and posterior cerebral arteries are patent. The posterior communicating arteries are [present / hypoplastic]; [fetal-type posterior cerebral artery, a normal variant].'],
  ['Aneurysm', 'No intracranial aneurysm of 2 mm or more on source images, maximum intensity projections and 3D reformats.'],
  ['Vascular malformation', 'No arteriovenous malformation, dural fistula or abnormal arterialised venous signal.'],
  ['Brain', 'The brain parenchyma is unremarkable on the T2 and diffusion images. No acute infarct.'],
  ['Extracranial arteries (visualised)', 'The visualised cervical internal carotid and vertebral arteries show normal flow-related signal.'],
  ['Venous structures', 'No abnormal venous flow-related signal to suggest a dural arteriovenous fistula.'],
  ['Variants and limitations', '[No significant anatomical variant / Variant as described]. Time-of-flight angiography may miss aneurysms under 2 mm and overestimate stenosis where flow is slow or turbulent; infundibula at the origin of the posterior communicating artery are not counted as aneurysms.'],
];
const MRA_TECH = 'Time-of-flight MR angiography of the circle of Willis without contrast with maximum intensity projection and 3D reformats, with axial T2 and diffusion-weighted imaging of the brain.';

const MRV = [
  ['Superior sagittal sinus', 'Patent with normal flow signal and enhancement along its full length. No filling defect.'],
  ['Transverse and sigmoid sinuses', 'Patent bilaterally without filling defect or stenosis. [Right-dominant] drainage with a smaller left transverse sinus, a normal variant.'],
  ['Deep venous system', 'The internal cerebral veins, basal veins, vein of Galen and straight sinus are patent.'],
  ['Cortical veins', 'The superficial cortical veins, vein of Trolard and vein of Labbé opacify normally.'],
  ['Internal jugular veins', 'Patent at the jugular bulbs and in the upper neck.'],
  ['Brain', 'No venous infarction, haemorrhage, parenchymal oedema or cortical vein thrombosis on susceptibility-weighted imaging.'],
  ['Skull base and orbits', 'No skull base lesion. The optic nerve sheaths are not distended.'],
];
const MRV_TECH = 'MR venography: contrast-enhanced 3D T1 and 2D time-of-flight venography with maximum intensity projections, with axial T2, FLAIR, diffusion and susceptibility-weighted imaging.';

const NEO = [
  ['Myelination', 'Myelination is appropriate for the corrected gestational age, with myelin in the posterior limbs of the internal capsules, the ventrolateral thalami, the perirolandic white matter and the dorsal brainstem.'],
  ['Cortex and white matter', 'Normal sulcation and gyration for age. No white matter signal abnormality, cystic change, punctate white matter lesions or diffusion abnormality.'],
  ['Basal ganglia and thalami', 'Normal signal of the basal ganglia and thalami. Normal signal of the posterior limb of the internal capsule.'],
  ['Diffusion', 'No restricted diffusion in the cortex, white matter, basal ganglia or brainstem.'],
  ['Ventricles and extra-axial spaces', 'Normal ventricular size. No germinal matrix or intraventricular haemorrhage. No extra-axial collection. The extra-axial CSF spaces are normal for age.'],
  ['Posterior fossa and midline', 'The corpus callosum, cerebellar vermis, cerebellar hemispheres and brainstem are normally formed. The pituitary gland is normal for age.'],
  ['Venous sinuses and skull', 'Normal flow voids of the venous sinuses. No cephalohaematoma or skull abnormality.'],
  ['Orbits and face', 'Normal globes and orbits for age.'],
];
const NEO_TECH = 'MRI of the neonatal brain without contrast, performed with feed-and-wrap technique: axial and coronal T2, axial and sagittal T1, diffusion-weighted imaging and susceptibility-weighted imaging.';

const TUMOUR = [
  ['Resection cavity', 'Post-operative appearances of the [ ] resection cavity with thin, smooth marginal enhancement and no nodular or mass-like enhancement. Blood products are [resolving].'],
  ['Non-enhancing signal abnormality', 'Stable T2/FLAIR signal change around the cavity without new mass effect or cortical expansion.'],
  ['Perfusion', 'No elevated relative cerebral blood volume around the cavity or elsewhere.'],
  ['Diffusion', 'No new restricted diffusion.'],
  ['Remainder of the brain', 'No new lesion elsewhere in the brain. No hydrocephalus, midline shift or herniation.'],
  ['Leptomeninges', 'No leptomeningeal, ependymal or dural enhancement.'],
  ['Treatment-related change', 'Expected post-radiotherapy white matter change in the treatment field.'],
  ['Skull and scalp', 'Post-craniotomy changes with an intact bone flap. No scalp collection.'],
];
const TUMOUR_TECH = 'MRI of the brain before and after gadolinium with dynamic susceptibility contrast perfusion: 3D T1 pre- and post-contrast, T2, FLAIR, diffusion and susceptibility-weighted imaging.';

export default [
  { folder: 'MRI', region: 'Brain', exam: 'MRI Pituitary', title: 'MRI OF THE PITUITARY GLAND (SELLA)', kw: 'mri pituitary sella turcica hypophysis',
    technique: SELLA_TECH, sections: SELLA, normal: ['Normal MRI of the pituitary gland. No adenoma identified.'],
    normals: [{}, { q: 'adolescent', f: { 'Pituitary gland': 'The gland is of upper-normal size for age with a convex superior margin, a physiological appearance in adolescence. Homogeneous enhancement. Posterior bright spot normal.' }, i: ['Physiological pituitary enlargement for age. No adenoma.'] }],
    dx: [
      { d: 'Pituitary adenoma', q: 'microadenoma', k: 'prolactinoma cushing hyperprolactinaemia', f: { 'Pituitary gland': '[ ] mm focus in the [right] side of the adenohypophysis, hypoenhancing relative to the gland on the dynamic series, with subtle upward convexity of the gland margin. The stalk is [deviated to the left].' }, i: ['Pituitary microadenoma ([ ] mm) in the [right] side of the gland.'] },
      { d: 'Pituitary adenoma', q: 'macroadenoma', k: 'sellar suprasellar mass chiasm compression knosp', f: { 'Pituitary gland': 'Sellar and suprasellar mass measuring [ ] (AP) x [ ] (TR) x [ ] (CC) mm with a "snowman" configuration at the diaphragma sellae. Heterogeneous enhancement.', 'Suprasellar region': 'Upward displacement and compression of the optic chiasm.', 'Cavernous sinuses': 'Extension into the [right] cavernous sinus (Knosp grade [ ]).', 'Sella and skull base': 'Expanded sella with thinning of the floor.' }, i: ['Pituitary macroadenoma with chiasmatic compression and [right] cavernous sinus invasion (Knosp [ ]).'] },
      { d: 'Pituitary apoplexy', k: 'haemorrhage infarction adenoma acute headache', f: { 'Pituitary gland': 'Enlarged gland containing a macroadenoma with T1 hyperintense haemorrhagic content and a fluid level; peripheral rim enhancement only.', 'Suprasellar region': 'Mass effect on the optic chiasm.' }, i: ['Pituitary apoplexy of a macroadenoma. Urgent endocrine and neurosurgical review advised.'] },
      { d: 'Rathke cleft cyst', k: 'intrasellar cyst non-enhancing', f: { 'Pituitary gland': '[ ] mm non-enhancing midline cyst between the anterior and posterior lobes, T1 [hyperintense], with an intracystic T2 hypointense nodule and no solid component.' }, i: ['Rathke cleft cyst.'] },
      { d: 'Craniopharyngioma', k: 'suprasellar cystic calcified tumour', f: { 'Suprasellar region': 'Multilobulated cystic and solid suprasellar mass measuring [ ] cm with T1 hyperintense cyst content and enhancing solid components and wall, compressing the chiasm and third ventricle.', 'Pituitary gland': 'The gland is compressed but separate from the mass.' }, i: ['Cystic-solid suprasellar mass, in keeping with craniopharyngioma. CT to confirm calcification.'] },
      { d: 'Lymphocytic hypophysitis', k: 'stalk thickening autoimmune immune checkpoint', f: { 'Pituitary gland': 'Symmetric enlargement of the gland with homogeneous enhancement and loss of the posterior bright spot.', 'Pituitary stalk': 'Thickened stalk measuring [ ] mm, without deviation.' }, i: ['Symmetric pituitary enlargement with stalk thickening, suggestive of hypophysitis.'] },
      { d: 'Empty sella', k: 'partially empty sella csf', f: { 'Pituitary gland': 'The sella is largely filled with CSF, with the flattened gland lining the sellar floor (height [ ] mm). The stalk is midline and reaches the floor.' }, i: ['[Partially] empty sella, often incidental; may be associated with raised intracranial pressure.'] },
      { d: 'Ectopic posterior pituitary', k: 'growth hormone deficiency stalk interruption', f: { 'Pituitary gland': 'Small anterior pituitary. The posterior pituitary bright spot is absent from the sella and lies ectopically at the median eminence.', 'Pituitary stalk': 'The stalk is absent or thread-like.' }, i: ['Pituitary stalk interruption with ectopic posterior pituitary and anterior pituitary hypoplasia.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Epilepsy Protocol', title: 'MRI OF THE BRAIN (EPILEPSY PROTOCOL)', kw: 'mri brain epilepsy seizure hippocampus',
    technique: EPI_TECH, sections: EPI, normal: ['Normal epilepsy protocol MRI. No epileptogenic lesion identified.'],
    normals: [{}, { q: 'child', k: 'paediatric febrile seizure', f: { 'White matter': 'Myelination appropriate for age. No heterotopic grey matter.' } }],
    dx: [
      { d: 'Mesial temporal sclerosis', k: 'hippocampal sclerosis temporal lobe epilepsy', f: { Hippocampi: 'The [left] hippocampus is atrophic with increased T2/FLAIR signal and loss of internal architecture. Ipsilateral fornix and mammillary body atrophy. The right hippocampus is normal.', Ventricles: 'Mild dilatation of the [left] temporal horn.' }, i: ['[Left] hippocampal (mesial temporal) sclerosis.'] },
      { d: 'Malformation of cortical development', q: 'focal cortical dysplasia', k: 'fcd transmantle sign', f: { Cortex: 'Focal cortical thickening and blurring of the grey-white matter junction in the [right] [superior frontal gyrus] with subcortical FLAIR hyperintensity tapering towards the ventricle (transmantle sign).' }, i: ['Focal cortical dysplasia in the [right superior frontal gyrus], probably type II.'] },
      { d: 'Malformation of cortical development', q: 'heterotopia', k: 'periventricular nodular heterotopia neuronal migration', f: { 'White matter': 'Multiple subependymal nodules isointense to grey matter on all sequences lining the [bilateral] lateral ventricles.' }, i: ['Periventricular nodular heterotopia.'] },
      { d: 'Malformation of cortical development', q: 'polymicrogyria', k: 'malformation cortical development perisylvian', f: { Cortex: 'Irregular, finely undulating cortex with an irregular grey-white junction around the [bilateral] Sylvian fissures.' }, i: ['[Bilateral perisylvian] polymicrogyria.'] },
      { d: 'Tuberous sclerosis complex', k: 'tubers subependymal nodules sega', f: { Cortex: 'Multiple cortical and subcortical tubers in both hemispheres.', 'White matter': 'Radial migration lines.', Ventricles: 'Calcified subependymal nodules along the lateral ventricles. [No] enlarging nodule at the foramen of Monro to suggest giant cell astrocytoma.' }, i: ['Findings of tuberous sclerosis complex.'] },
      { d: 'Dysembryoplastic neuroepithelial tumour', k: 'dnet bubbly cortical tumour', f: { Cortex: 'Well-defined multicystic ("bubbly") cortical lesion in the [right temporal lobe] measuring [ ] cm with a FLAIR hyperintense rim, no surrounding oedema and no mass effect.' }, i: ['Cortically based multicystic lesion in keeping with a dysembryoplastic neuroepithelial tumour.'] },
      { d: 'Ganglioglioma', k: 'temporal lobe tumour cyst calcification', f: { Cortex: 'Cortically based cystic and solid lesion in the [left temporal lobe] measuring [ ] cm with a calcified, enhancing solid component and minimal oedema.' }, i: ['Cortically based cyst-solid temporal lesion, most in keeping with ganglioglioma.'] },
      { d: 'Sturge-Weber syndrome', k: 'leptomeningeal angiomatosis port wine', f: { Cortex: 'Atrophy and cortical calcification of the [right] parieto-occipital lobe with leptomeningeal enhancement and an enlarged ipsilateral choroid plexus.', 'Susceptibility-weighted imaging': 'Gyriform susceptibility from calcification; prominent deep medullary veins.' }, i: ['[Right] parieto-occipital leptomeningeal angiomatosis in keeping with Sturge-Weber syndrome.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MR Angiography Brain', title: 'MR ANGIOGRAPHY OF THE CIRCLE OF WILLIS', kw: 'mra brain intracranial arteries circle willis tof',
    technique: MRA_TECH, sections: MRA, normal: ['Normal intracranial MR angiography.'],
    normals: [{}, { q: 'aneurysm screening', k: 'family history polycystic kidney', c: 'Screening for intracranial aneurysm.', i: ['No intracranial aneurysm of 2 mm or more identified.'] }],
    dx: [
      { d: 'Aneurysm', k: 'saccular aneurysm berry', f: { Aneurysm: 'Saccular aneurysm arising from the [left middle cerebral artery bifurcation], measuring [ ] x [ ] mm with a neck of [ ] mm, projecting [laterally]. [No] daughter sac.' }, i: ['[ ] mm saccular aneurysm of the [left MCA bifurcation]. Neurovascular referral advised.'] },
      { d: 'Arteriovenous malformation', k: 'avm nidus draining vein', f: { 'Vascular malformation': 'Nidus of serpiginous flow voids in the [right parietal lobe] measuring [ ] cm, fed by branches of the [right MCA] and draining via [superficial cortical veins] to the [superior sagittal sinus].' }, i: ['[Right parietal] arteriovenous malformation (Spetzler-Martin grade [ ]).'] },
      { d: 'Intracranial stenosis', k: 'atherosclerosis middle cerebral narrowing', f: { 'Anterior circulation': 'Focal flow gap of the [left M1 segment] suggesting a high-grade stenosis. Distal branches remain visible with reduced signal.' }, i: ['High-grade stenosis of the [left M1 segment], probably atherosclerotic.'] },
      { d: 'Moyamoya', k: 'moyamoya collaterals terminal ica', f: { 'Internal carotid arteries': 'Progressive narrowing of both supraclinoid internal carotid arteries.', 'Anterior circulation': 'Occlusion of the proximal anterior and middle cerebral arteries with numerous basal collateral vessels.' }, i: ['Bilateral terminal internal carotid stenosis with basal collaterals, in keeping with moyamoya.'] },
      { d: 'Vessel occlusion', q: 'acute stroke', k: 'large vessel occlusion thrombus', f: { 'Anterior circulation': 'Absent flow-related signal in the [right] M1 segment and distal branches.', Brain: 'Restricted diffusion in the [right] MCA territory.' }, i: ['Occlusion of the [right] middle cerebral artery with acute infarction.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MR Venography', title: 'MR VENOGRAPHY OF THE BRAIN', kw: 'mrv venous sinus brain veins',
    technique: MRV_TECH, sections: MRV, normal: ['Normal MR venography. No venous sinus thrombosis.'],
    dx: [
      { d: 'Dural venous sinus thrombosis', k: 'cvst thrombus transverse sinus', f: { 'Transverse and sigmoid sinuses': 'Filling defect and absent flow signal in the [left transverse and sigmoid] sinuses extending into the jugular bulb.', Brain: '[Left temporal venous infarct.]' }, i: ['Thrombosis of the [left transverse and sigmoid] sinuses.'] },
      { d: 'Transverse sinus stenosis', k: 'idiopathic intracranial hypertension', f: { 'Transverse and sigmoid sinuses': 'Smooth bilateral stenoses of the lateral transverse sinuses.', 'Skull base and orbits': 'Distended optic nerve sheaths[ and a partially empty sella].' }, i: ['Bilateral transverse sinus stenoses, as seen with idiopathic intracranial hypertension.'] },
      { d: 'Arachnoid granulation', k: 'filling defect pseudothrombus variant', f: { 'Transverse and sigmoid sinuses': 'Well-defined round [ ] mm filling defect in the [right] transverse sinus of CSF signal, in keeping with an arachnoid granulation.' }, i: ['Arachnoid granulation in the [right] transverse sinus; no thrombosis.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Neonatal', title: 'MRI OF THE NEONATAL BRAIN', kw: 'mri neonate newborn brain infant',
    technique: NEO_TECH, sections: NEO, normal: ['Normal MRI of the neonatal brain for corrected gestational age.'],
    normals: [{}, { q: 'preterm at term-equivalent age', k: 'premature', f: { 'Cortex and white matter': 'Normal sulcation for term-equivalent age. Diffuse mild white matter T2 hyperintensity within the normal range for preterm birth. No cysts or punctate lesions.' } }],
    dx: [
      { d: 'Hypoxic-ischaemic brain injury', q: 'neonatal', k: 'hie birth asphyxia basal ganglia thalami', f: { 'Basal ganglia and thalami': 'Abnormal signal in the posterior putamina and ventrolateral thalami, with loss of the normal internal capsule signal.', Diffusion: 'Restricted diffusion in the basal ganglia, thalami and perirolandic cortex.' }, i: ['Basal ganglia-thalamus pattern of hypoxic-ischaemic injury.'] },
      { d: 'Germinal matrix haemorrhage', k: 'intraventricular haemorrhage preterm ivh', f: { 'Ventricles and extra-axial spaces': 'Haemorrhage in the [left] caudothalamic groove with intraventricular blood and [no] ventricular dilatation.' }, i: ['Germinal matrix haemorrhage with intraventricular extension (grade [ ]).'] },
      { d: 'Periventricular leukomalacia', k: 'pvl white matter injury preterm', f: { 'Cortex and white matter': 'Periventricular white matter volume loss with cystic change adjacent to the trigones and irregular ventricular margins.' }, i: ['Periventricular leukomalacia.'] },
      { d: 'Acute infarct', q: 'perinatal', k: 'neonatal infarct mca', f: { Diffusion: 'Restricted diffusion in the [left] middle cerebral artery territory.', 'Cortex and white matter': 'Loss of cortical ribbon in the same territory.' }, i: ['Acute perinatal arterial ischaemic stroke in the [left] MCA territory.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Brain Tumour Follow-up', title: 'MRI OF THE BRAIN (TUMOUR FOLLOW-UP)', kw: 'mri brain tumour glioma follow-up perfusion rano post-operative',
    technique: TUMOUR_TECH, comparison: 'Compared with the previous examination of [date].', sections: TUMOUR, normal: ['Stable post-operative appearances; no evidence of tumour recurrence.'],
    dx: [
      { d: 'Tumour recurrence', k: 'progression glioma enhancing nodular', f: { 'Resection cavity': 'New nodular enhancement along the [posterior] margin of the cavity measuring [ ] x [ ] mm (previously [ ]).', Perfusion: 'Elevated rCBV in the enhancing nodule ([ ] times contralateral white matter).' }, i: ['New enhancing nodule with elevated perfusion at the cavity margin, in keeping with tumour progression (RANO).'] },
      { d: 'Radiation necrosis', k: 'treatment related change pseudoprogression', f: { 'Resection cavity': 'Increased "soap-bubble" enhancement at the cavity margin in the radiation field.', Perfusion: 'Low rCBV in the enhancing tissue.' }, i: ['Enhancing tissue with low perfusion, favouring treatment-related change (radiation necrosis) over recurrence. Short-interval follow-up advised.'] },
      { d: 'Pseudoprogression', k: 'post chemoradiotherapy enhancement', f: { 'Resection cavity': 'Increase in marginal enhancement within 12 weeks of chemoradiotherapy.', Perfusion: 'No elevated rCBV.' }, i: ['Increased enhancement within 12 weeks of chemoradiotherapy without elevated perfusion: likely pseudoprogression.'] },
    ] },
];

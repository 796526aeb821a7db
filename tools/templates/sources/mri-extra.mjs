// MRI of the brain and spine: further protocols and pathology formats that
// share the sections of the main examinations.
import brain from './mri-brain.mjs';
import spine from './mri-spine.mjs';

const [BRAIN] = brain;
const [CERV, THOR, LUMB, WHOLE] = spine;
const GAD_BRAIN = 'Multiplanar, multisequence MRI of the brain before and after intravenous gadolinium: sagittal T1, axial T2, FLAIR, diffusion-weighted imaging with ADC map, susceptibility-weighted imaging, and post-contrast 3D T1 with axial, coronal and sagittal reformats.';
const ENH = '+Enhancement';
const CN = [
  ['Trigeminal nerves', 'Normal cisternal segments, Meckel caves and divisions bilaterally.'],
  ['Facial and vestibulocochlear nerves', 'Normal in the cerebellopontine angles and internal auditory canals.'],
  ['Lower cranial nerves', 'Normal in the cisterns and jugular foramina.'],
  ['Neurovascular relationships', 'No vascular contact at the root entry zones.'],
  ['Brainstem and brain', 'Normal.'],
  ['Cavernous sinuses and skull base foramina', 'Symmetric cavernous sinuses, Meckel caves, foramina ovale and rotundum and jugular foramina without mass or asymmetric enhancement.'],
  ['Parotid glands and stylomastoid foramina', 'Normal parotid glands; the extracranial facial nerve course is unremarkable.'],
];
const CN_TECH = 'MRI of the cranial nerves: high-resolution 3D heavily T2-weighted and time-of-flight sequences through the brainstem, with post-gadolinium 3D T1 and axial FLAIR and diffusion of the brain.';

export default [
  { ...BRAIN, normals: [
      { q: 'seizure', k: 'first seizure', c: 'First seizure.', i: ['Normal MRI of the brain. No epileptogenic lesion on this standard protocol.'] },
      { q: 'vertigo', k: 'dizziness vertigo', c: 'Vertigo.', i: ['Normal MRI of the brain and internal auditory canals.'] },
      { q: 'trauma', k: 'head injury', c: 'Head injury.', i: ['No traumatic brain injury, microhaemorrhage or collection.'] },
      { q: 'cognitive symptoms', k: 'memory', c: 'Memory complaints.', i: ['No structural cause for cognitive symptoms. Hippocampal volumes normal for age.'] },
      { q: 'with contrast, child', k: 'paediatric gadolinium', tech: GAD_BRAIN, f: { [ENH]: 'No abnormal enhancement.', 'Cerebral hemispheres': 'Myelination appropriate for age. No signal abnormality or mass.' }, i: ['Normal contrast-enhanced MRI of the brain for age.'] },
      { q: 'neurofibromatosis screening', k: 'nf1 nf2 screening', i: ['No intracranial manifestation of neurofibromatosis.'] },
      { q: '3T', k: '3 tesla', tech: 'MRI of the brain at 3 T: 3D T1, 3D FLAIR, axial T2, diffusion and susceptibility-weighted imaging.' },
      { q: 'pre-operative navigation', k: 'stereotactic navigation', tech: 'Volumetric 3D T1 after gadolinium and 3D FLAIR for neuronavigation with fiducials.', f: { '+Enhancement': 'No abnormal parenchymal, leptomeningeal or dural enhancement.' }, i: ['Navigation data set acquired; no new abnormality.'] },
      { q: 'pregnancy', k: 'pregnant non-contrast', tech: 'MRI of the brain without gadolinium in pregnancy: axial T2, FLAIR, diffusion and susceptibility-weighted imaging, with MR venography.', i: ['Normal MRI of the brain. No venous sinus thrombosis or PRES.'] },
    ], dx: [
      { d: 'Metastases', q: 'single', k: 'solitary metastasis radiosurgery', tech: GAD_BRAIN, f: { 'Cerebral hemispheres': 'Single [ ] mm lesion at the grey-white junction of the [ ] lobe with vasogenic oedema.', [ENH]: 'Ring enhancement. No other enhancing lesion on thin-section post-contrast images.' }, i: ['Solitary brain metastasis, [ ] mm, suitable for stereotactic radiosurgery discussion.'] },
      { d: 'Meningioma', q: 'parafalcine', k: 'falx meningioma', tech: GAD_BRAIN, f: { 'Extra-axial spaces': '[ ] cm dural-based parafalcine mass with a CSF cleft. The superior sagittal sinus is [patent / invaded].', [ENH]: 'Homogeneous enhancement with dural tail.' }, i: ['Parafalcine meningioma.'] },
      { d: 'Acute infarct', q: 'thalamic', k: 'artery of percheron', f: { 'Deep grey matter': 'Bilateral paramedian thalamic signal change.', Diffusion: 'Restricted diffusion in both paramedian thalami [and rostral midbrain].' }, i: ['Bilateral paramedian thalamic infarcts (artery of Percheron).'] },
      { d: 'Cavernoma', q: 'multiple', k: 'familial cavernous malformations', f: { 'Susceptibility-weighted imaging': 'Numerous punctate and larger blooming foci throughout both hemispheres.' }, i: ['Multiple cavernous malformations, suggesting the familial form.'] },
      { d: 'Subdural haematoma', q: 'acute', k: 'trauma sdh', f: { 'Extra-axial spaces': 'Crescentic acute subdural haematoma over the [right] convexity, maximal thickness [ ] mm[, extending along the tentorium and falx], T2 hypointense with blooming on susceptibility images.', 'Cerebral hemispheres': 'Effacement of the underlying sulci with [ ] mm midline shift to the [left]. [No] parenchymal contusion.', 'Susceptibility-weighted imaging': 'Blooming of the subdural haematoma. [No] parenchymal microhaemorrhages.' }, i: ['Acute [right] convexity subdural haematoma, [ ] mm, with [ ] mm midline shift.'] },
      { d: 'Multiple sclerosis', q: 'baseline', k: 'baseline ms', tech: GAD_BRAIN, f: { 'Cerebral hemispheres': 'Periventricular, juxtacortical and infratentorial T2 lesions.', [ENH]: 'No enhancing lesions.' }, i: ['Demyelinating disease meeting dissemination in space; no active lesions.'] },
      { d: 'Dural venous sinus thrombosis', q: 'cortical vein', k: 'cortical vein thrombosis', f: { 'Susceptibility-weighted imaging': 'Blooming cord-like thrombosed cortical vein over the [left] frontal convexity with adjacent sulcal haemorrhage.' }, i: ['Isolated cortical vein thrombosis.'] },
      { d: 'Posterior reversible encephalopathy syndrome', q: 'atypical', k: 'brainstem pres', f: { 'Posterior fossa': 'Vasogenic oedema in the pons and cerebellum.', 'Cerebral hemispheres': 'Patchy subcortical oedema in the frontal lobes.' }, i: ['Atypical (central) variant of PRES.'] },
      { d: 'Idiopathic intracranial hypertension', q: 'follow-up', k: 'iih follow-up', f: { 'Cranial nerves': 'Persistent distension of the optic nerve sheaths with tortuous optic nerves.', Vessels: 'Transverse sinus narrowing.' }, i: ['Persisting features of raised intracranial pressure.'] },
      { d: 'Meningitis', q: 'with complications', k: 'ventriculitis empyema', tech: GAD_BRAIN, f: { 'Ventricles and CSF spaces': 'Layering debris in the occipital horns with ependymal enhancement (ventriculitis). [Mild / No] hydrocephalus.', 'Extra-axial spaces': 'Sulcal FLAIR hyperintensity over the convexities. Subdural collection over the [left] convexity, maximal thickness [ ] mm, with an enhancing rim (subdural empyema).', Diffusion: 'Restricted diffusion of the intraventricular debris and of the subdural collection, in keeping with pus. No parenchymal restricted diffusion to suggest infarction or cerebritis.', [ENH]: 'Diffuse smooth leptomeningeal enhancement over the convexities and basal cisterns. Ependymal enhancement of the lateral ventricles. Rim enhancement of the subdural collection.' }, i: ['Meningitis complicated by ventriculitis and a [left] convexity subdural empyema.', '[No] hydrocephalus. No venous sinus thrombosis or infarct on the available sequences.'] },
      { d: 'Metastases', q: 'follow-up after radiosurgery', k: 'srs response', tech: GAD_BRAIN, cmp: 'Compared with the pre-treatment examination of [date].', f: { 'Cerebral hemispheres': 'Less vasogenic oedema around the treated lesions.', [ENH]: 'The treated lesions are smaller: [ ] in the [ ] lobe now [ ] mm (previously [ ] mm)[, now with thin rim enhancement]. No new enhancing lesion. No leptomeningeal enhancement.' }, i: ['Response of the treated metastases; no new lesions.'] },
    ] },

  { folder: 'MRI', region: 'Brain', exam: 'MRI Cranial Nerves', title: 'MRI OF THE CRANIAL NERVES', kw: 'mri cranial nerves trigeminal neuralgia',
    technique: CN_TECH, sections: CN, normal: ['Normal cranial nerve MRI. No neurovascular compression.'],
    normals: [{}, { q: 'facial palsy', k: 'bell palsy facial nerve', i: ['No structural cause for facial palsy.'] }],
    dx: [
      { d: 'Neurovascular compression', q: 'trigeminal neuralgia', k: 'superior cerebellar artery', f: { 'Neurovascular relationships': 'The [right] superior cerebellar artery contacts and indents the [right] trigeminal root entry zone.' }, i: ['Neurovascular compression of the [right] trigeminal nerve.'] },
      { d: 'Schwannoma', q: 'trigeminal', k: 'dumbbell meckel cave', f: { 'Trigeminal nerves': 'Dumbbell-shaped, T2 hyperintense, enhancing mass of [ ] x [ ] mm along the [left] trigeminal nerve from the cisternal segment through Meckel cave into the middle cranial fossa[, with cystic change].', 'Cavernous sinuses and skull base foramina': 'The mass [abuts / enters] the [left] cavernous sinus; the foramen [ovale] is [not] widened. The internal carotid artery is not narrowed.' }, i: ['[Left] trigeminal schwannoma spanning the posterior and middle cranial fossae.'] },
      { d: 'Bell palsy', k: 'facial nerve enhancement', f: { 'Facial and vestibulocochlear': 'Smooth, linear enhancement of the [left] facial nerve in the fundal canalicular and labyrinthine segments[ and geniculate ganglion], without nodularity or thickening. The vestibulocochlear nerves are normal.', 'Parotid glands and stylomastoid foramina': 'No parotid mass. The extracranial facial nerve course is unremarkable.' }, i: ['Smooth enhancement of the [left] intratemporal facial nerve without a mass, in keeping with Bell palsy. No lesion along the nerve course.'] },
    ] },

  { ...CERV, normals: [{ q: 'trauma', k: 'whiplash injury', c: 'Trauma.', i: ['No ligamentous, cord or disc injury.'] }, { q: 'with contrast', k: 'gadolinium', tech: 'MRI of the cervical spine before and after gadolinium.', i: ['Normal contrast-enhanced MRI of the cervical spine.'] }],
    dx: [
      { d: 'Disc herniation', q: 'C6-C7', k: 'c7 radiculopathy', f: { 'C6-C7 and C7-T1': 'Right foraminal disc protrusion at C6-C7 compressing the exiting right C7 nerve root.' }, i: ['C6-C7 right foraminal protrusion compressing the right C7 root.'] },
      { d: 'Disc herniation', q: 'C4-C5', k: 'c5 radiculopathy', f: { 'C2-C3 to C4-C5': 'Central disc extrusion at C4-C5 indenting the cord without signal change.' }, i: ['C4-C5 central disc extrusion indenting the cord.'] },
      { d: 'Spinal cord injury', k: 'cord contusion haemorrhage', f: { 'Spinal cord': 'Cord oedema from C[4] to C[6] with a central focus of haemorrhage.' }, i: ['Cord contusion with haemorrhage (poor prognostic sign).'] },
      { d: 'Ependymoma', q: 'spinal', k: 'intramedullary tumour', tech: 'MRI of the cervical spine before and after intravenous gadolinium: sagittal T1, T2 and STIR, axial T2, and sagittal and axial post-contrast T1.', f: { 'Spinal cord': 'Central expansile enhancing intramedullary mass from C[3] to C[5] with a haemosiderin cap and polar cysts.' }, i: ['Intramedullary tumour, most likely ependymoma.'] },
    ] },

  { ...THOR, normals: [{ q: 'with contrast', k: 'gadolinium', tech: 'MRI of the thoracic spine before and after gadolinium.', i: ['Normal contrast-enhanced MRI of the thoracic spine.'] }],
    dx: [
      { d: 'Spinal cord infarct', k: 'anterior spinal artery owl eyes', f: { 'Spinal cord': 'Anterior horn T2 hyperintensity ("owl eyes") from T[8] to the conus with restricted diffusion.' }, i: ['Spinal cord infarct in the anterior spinal artery territory.'] },
      { d: 'Schwannoma', q: 'spinal', k: 'dumbbell nerve sheath tumour', f: { 'Discs and canal': 'Dumbbell intradural-extradural mass at T[ ] extending through the neural foramen.' }, i: ['Spinal schwannoma.'] },
      { d: 'Vertebral haemangioma', q: 'aggressive', k: 'extraosseous extension', f: { 'Vertebral bodies': 'Haemangioma of T[ ] involving the whole body[ and pedicle], T1 iso- to hypointense (little fat), T2 hyperintense, with coarse vertical trabeculae, cortical expansion and extraosseous epidural soft tissue.', 'Spinal cord': 'The epidural component compresses the cord at T[ ][, with T2 signal change in the cord].' }, i: ['Aggressive vertebral haemangioma of T[ ] with epidural extension and cord compression.'] },
    ] },

  { ...LUMB, normals: [{ q: 'with contrast', k: 'gadolinium', tech: 'MRI of the lumbar spine before and after gadolinium.', i: ['Normal contrast-enhanced MRI of the lumbar spine.'] }, { q: 'child', k: 'paediatric back pain', i: ['Normal MRI of the lumbar spine for age.'] }, { q: 'trauma', k: 'injury', c: 'Trauma.', i: ['No fracture or ligamentous injury.'] }],
    dx: [
      { d: 'Disc herniation', q: 'L3-L4', k: 'l4 root femoral', f: { 'L3-L4': 'Left foraminal protrusion compressing the exiting left L3 root.' }, i: ['L3-L4 left foraminal protrusion compressing the left L3 root.'] },
      { d: 'Facet joint cyst', k: 'synovial cyst', f: { 'Facet joints': 'Synovial cyst of [ ] mm arising from the right L4-L5 facet joint, compressing the right L5 root in the lateral recess.' }, i: ['Right L4-L5 facet synovial cyst compressing the L5 root.'] },
      { d: 'Epidural lipomatosis', k: 'y sign fat', f: { 'L4-L5': 'Excess posterior epidural fat ([ ] mm thick) compresses the thecal sac into a Y shape, with [moderate] canal narrowing. No disc protrusion of significance.', 'L5-S1': 'Excess epidural fat also narrows the thecal sac at L5-S1.' }, i: ['Lumbar epidural lipomatosis with [moderate] thecal sac compression at L4-L5 and L5-S1.'] },
      { d: 'Vertebral haemangioma', k: 'incidental', f: { 'Vertebral bodies': '[ ] mm well-defined lesion in the L[ ] vertebral body, hyperintense on T1 and T2 with preserved fat signal and vertical trabeculae, without cortical breach or soft tissue. Normal marrow elsewhere.' }, i: ['Typical vertebral haemangioma of L[ ].'] },
      { d: 'Arachnoiditis', k: 'clumped roots empty sac', f: { 'Conus medullaris': 'The conus ends normally at L[1]. Below it, the cauda equina roots are clumped centrally[ or adherent peripherally to the thecal sac ("empty sac")] from L[2] to S[1][, with an intradural soft tissue mass of matted roots].' }, i: ['Lumbar arachnoiditis (clumped and peripherally adherent nerve roots).'] },
      { d: 'Baastrup disease', k: 'kissing spines interspinous bursitis', f: { 'Facet joints': 'The facet joints show [mild] arthropathy. The spinous processes of L[3] and L[4] abut ("kissing spines") with sclerosis and oedema of their opposing surfaces and fluid in an interspinous bursa[, which extends into the posterior epidural space].' }, i: ['Baastrup disease (interspinous bursitis) at L[3]-L[4].'] },
    ] },

  { ...WHOLE, normals: [{ q: 'child', k: 'paediatric', f: { 'Discs and canal': 'The intervertebral discs are of normal height and hydration throughout. No disc protrusion. The spinal canal and exit foramina are of normal calibre for age.' }, i: ['Normal MRI of the whole spine for age.'] }],
    dx: [
      { d: 'Abscess', q: 'spinal epidural', k: 'epidural collection infection', f: { 'Epidural and intradural': 'Rim-enhancing dorsal epidural collection from T[ ] to T[ ] compressing the cord.' }, i: ['Spinal epidural abscess with cord compression; urgent surgical review.'] },
      { d: 'Metastases', q: 'sclerotic', k: 'prostate', f: { 'Vertebral bodies': 'Multiple T1 and T2 hypointense marrow lesions in the [thoracic and lumbar] vertebral bodies[, sacrum and pelvis], the largest [ ] mm in [ ], without fracture or vertebral collapse.', 'Epidural and intradural spaces': '[No] epidural extension. No cord or cauda equina compression.' }, i: ['Multiple sclerotic spinal metastases without epidural disease or cord compression.'] },
    ] },
];

// CT of the head: brain, temporal bones, sinuses and face, orbits and neck.
const BRAIN = [
  ['Brain parenchyma', 'Normal grey-white matter differentiation in both cerebral hemispheres, including the insular ribbons and lentiform nuclei. No intra-axial haemorrhage, mass or established infarct. No area of hypoattenuation to suggest acute ischaemia. No abnormal calcification.'],
  ['Posterior fossa', 'The brainstem and cerebellar hemispheres are normal in attenuation. The fourth ventricle is midline and of normal size.'],
  ['Ventricles and sulci', 'The ventricles and cortical sulci are of normal size and configuration for age. No hydrocephalus. No midline shift.'],
  ['Extra-axial spaces', 'No extradural, subdural or subarachnoid haemorrhage. No extra-axial collection or mass.'],
  ['Basal cisterns', 'The suprasellar, ambient and quadrigeminal cisterns are patent. No uncal, subfalcine or tonsillar herniation.'],
  ['Intracranial calcification', 'Physiological calcification of the pineal gland, choroid plexuses and [basal ganglia] only.'],
  ['Vessels', 'No hyperdense vessel sign. The dural venous sinuses are not hyperdense. [Mild] calcification of the carotid siphons and vertebral arteries.'],
  ['Pituitary fossa and craniocervical junction', 'The pituitary fossa is of normal size. The craniocervical junction and visualised upper cervical spine are normally aligned.'],
  ['Skull and scalp', 'No fracture of the skull vault or skull base on bone windows. No scalp haematoma or soft tissue swelling.'],
  ['Sinuses, mastoids and orbits', 'The visualised paranasal sinuses and mastoid air cells are clear, without fluid levels. The orbits are unremarkable.'],
  ['Soft tissues of the face and neck', 'The visualised facial soft tissues, parotid glands and upper neck are unremarkable.'],
  ['Interval change', '[No interval change since [date] / not applicable].'],
];
const PLAIN = 'Non-contrast CT of the head: helical acquisition from the foramen magnum to the vertex, with axial 5 mm brain-window and 1 mm bone-window reconstructions and coronal and sagittal multiplanar reformats.';
const GAD = 'CT of the head before and after intravenous iodinated contrast, with multiplanar reformats.';
const TEMPORAL = [
  ['External auditory canals', 'Patent and of normal calibre bilaterally. No soft tissue or bony narrowing.'],
  ['Middle ear cavities', 'Clear and well aerated. The ossicular chains are intact and normally configured; the incudostapedial joints are normal. The scutum is sharp. Prussak space is clear.'],
  ['Mastoid air cells', 'Well pneumatised and clear. The tegmen tympani and tegmen mastoideum are intact. The sigmoid plate is intact.'],
  ['Inner ear', 'Normal cochlea with two and a half turns, normal modiolus, vestibule and semicircular canals. No dehiscence of the superior or posterior semicircular canals. The otic capsule is of normal density.'],
  ['Facial nerve canal', 'Normal course and calibre through the labyrinthine, tympanic and mastoid segments. No dehiscence.'],
  ['Internal auditory canals', 'Symmetric and of normal calibre.'],
  ['Petrous apices', 'Symmetric pneumatisation or marrow of the petrous apices without expansile lesion or erosion.'],
  ['Temporomandibular joints and skull base', 'Normal temporomandibular joints. The visualised skull base foramina are intact.'],
  ['Other', 'The jugular bulbs and carotid canals are normal. The visualised brain is unremarkable.'],
];
const TEMP_TECH = 'High-resolution CT of the temporal bones without contrast: 0.6 mm axial images with axial and coronal bone reformats of each side.';
const SINUS = [
  ['Maxillary sinuses', 'Clear and well aerated. The ostiomeatal units are patent bilaterally. No uncinate or infundibular obstruction.'],
  ['Ethmoid air cells', 'Clear. [No Haller or Onodi cells.]'],
  ['Frontal sinuses and recesses', 'Clear. The frontal recesses are patent.'],
  ['Sphenoid sinuses', 'Clear. The sphenoethmoidal recesses are patent.'],
  ['Nasal cavity and septum', 'The nasal septum is midline without a significant spur. The turbinates are normal; no concha bullosa. No nasal polyp or mass.'],
  ['Skull base and orbits', 'The lamina papyracea and cribriform plate are intact. Keros type [ ] olfactory fossae, symmetric. No dehiscence of the optic nerve or internal carotid canals. The anterior ethmoidal arteries [lie within the skull base].'],
  ['Dentition and palate', 'No periapical lucency or oroantral fistula related to the maxillary teeth. The hard palate is intact.'],
  ['Orbits and brain', 'The visualised orbits and frontal lobes are unremarkable.'],
];
const SINUS_TECH = 'Low-dose CT of the paranasal sinuses without contrast: axial acquisition with coronal and sagittal bone reformats.';
const FACE = [
  ['Orbits', 'The orbital rims, walls and floors are intact. The globes are intact. No retrobulbar haematoma or emphysema.'],
  ['Zygomatic complexes', 'The zygomatic arches, zygomaticomaxillary sutures and frontozygomatic sutures are intact bilaterally.'],
  ['Maxillae and nasal bones', 'The anterior and posterior maxillary walls, nasal bones, nasal septum and pterygoid plates are intact.'],
  ['Mandible and TMJs', 'The mandible is intact. The condyles are normally seated in the glenoid fossae. The dentition is [intact].'],
  ['Sinuses', 'No haemosinus or fluid level.'],
  ['Soft tissues', 'No significant facial soft tissue swelling, gas or radio-opaque foreign body.'],
  ['Skull base and cervical spine', 'The visualised skull base, craniocervical junction and upper cervical spine are intact.'],
  ['Intracranial (visualised)', 'No pneumocephalus or intracranial haemorrhage on the visualised brain.'],
];
const NECK = [
  ['Nasopharynx and oropharynx', 'The nasopharyngeal mucosa is symmetric with clear fossae of Rosenmüller. The palatine tonsils and tongue base are symmetric without mass or collection.'],
  ['Oral cavity', 'The floor of mouth, tongue and sublingual and submandibular spaces are normal. No dental abscess or collection.'],
  ['Larynx and hypopharynx', 'The supraglottis, glottis and subglottis are symmetric. The pyriform sinuses and postcricoid region are clear. The laryngeal cartilages are intact.'],
  ['Airway', 'The nasopharyngeal, oropharyngeal and laryngeal airway is patent without narrowing. The trachea is midline.'],
  ['Parapharyngeal and deep spaces', 'The parapharyngeal, masticator, carotid, retropharyngeal and perivertebral spaces are clear without collection or mass.'],
  ['Salivary glands', 'The parotid and submandibular glands are normal in size and enhancement. No mass or calculus. Normal ductal calibre.'],
  ['Thyroid', 'Normal size and enhancement of both thyroid lobes and the isthmus. No dominant nodule.'],
  ['Oesophagus', 'The cervical oesophagus is normal.'],
  ['Lymph nodes', 'No cervical lymphadenopathy at levels I to VI or in the retropharyngeal and supraclavicular regions. No necrotic or cystic node.'],
  ['Vessels', 'The common, internal and external carotid arteries and the internal jugular veins are patent.'],
  ['Upper mediastinum', 'No superior mediastinal lymphadenopathy or mass. The thyroid does not extend retrosternally.'],
  ['Skull base and cervical spine', 'No skull base erosion. No aggressive lesion of the cervical spine; [degenerative change only].'],
  ['Lung apices', 'The lung apices are clear.'],
];
const NECK_TECH = 'CT of the neck from the skull base to the aortic arch after intravenous iodinated contrast (split bolus for combined arterial and venous enhancement), with 1 mm soft tissue and bone reconstructions and coronal and sagittal reformats.';
const ORBIT = [
  ['Globes', 'Normal size and contour of both globes. The lenses are in normal position. No intraocular haemorrhage or foreign body.'],
  ['Orbital walls', 'Intact orbital roofs, floors and medial and lateral walls.'],
  ['Extraocular muscles and optic nerves', 'Normal size of the extraocular muscles. The optic nerves and sheaths are of normal calibre.'],
  ['Retrobulbar fat and lacrimal glands', 'Clear intraconal and extraconal fat. Normal lacrimal glands.'],
  ['Preseptal soft tissues', 'No preseptal swelling or collection.'],
  ['Paranasal sinuses', 'The adjacent ethmoid and maxillary sinuses are clear.'],
  ['Cavernous sinuses and brain (visualised)', 'Symmetric cavernous sinuses. The visualised brain is unremarkable.'],
];

export default [
  { folder: 'CT', region: 'Brain', exam: 'CT Brain', title: 'CT OF THE HEAD', kw: 'ct brain head non-contrast',
    technique: PLAIN, sections: BRAIN, normal: ['Normal CT of the head. No acute intracranial abnormality.'],
    normals: [{}, { q: 'with contrast', tech: GAD, k: 'contrast enhanced', f: { '+Enhancement': 'No abnormal parenchymal, meningeal or dural enhancement. The dural venous sinuses opacify normally.' } }, { q: 'head injury', k: 'trauma', c: 'Head injury.', i: ['No acute intracranial injury. No skull fracture.'] }, { q: 'older adult', k: 'elderly atrophy', f: { 'Brain parenchyma': 'Mild periventricular white matter hypodensity in keeping with small vessel change. No acute abnormality.', 'Ventricles and sulci': 'Age-appropriate generalised volume loss.' }, i: ['No acute intracranial abnormality.', 'Age-appropriate atrophy and mild small vessel change.'] }, { q: 'child', k: 'paediatric', f: { 'Ventricles and sulci': 'The ventricles and extra-axial CSF spaces are of normal size for age. No hydrocephalus. No midline shift.', 'Intracranial calcification': 'No intracranial calcification[ other than of the pineal gland].', Vessels: 'No hyperdense vessel sign. The dural venous sinuses are not hyperdense.', 'Skull and scalp': 'Age-appropriate sutures and fontanelles[; the sutures are patent]. No fracture of the skull vault or skull base on bone windows. No scalp haematoma.' }, i: ['Normal CT of the head for age.'] }],
    dx: [
      { d: 'Acute infarct', q: 'MCA territory', k: 'stroke aspects hypodensity', f: { 'Brain parenchyma': 'Loss of grey-white differentiation and hypodensity in the [left] insula, lentiform nucleus and frontal operculum (ASPECTS [ ]).', Vessels: 'Hyperdense [left] M1 segment.' }, i: ['Early acute [left] MCA territory infarct, ASPECTS [ ], with hyperdense [left] MCA.', 'No haemorrhage.'] },
      { d: 'Chronic infarct', k: 'old infarct encephalomalacia', f: { 'Brain parenchyma': 'Well-defined CSF-density area of encephalomalacia in the [right] [ ] territory with ex vacuo dilatation.' }, i: ['Old [right] [ ] infarct. No acute abnormality.'] },
      { d: 'Intracerebral haemorrhage', k: 'haematoma bleed abc/2', f: { 'Brain parenchyma': 'Acute haematoma of [ ] x [ ] x [ ] cm (volume approximately [ ] mL) in the [left] [basal ganglia / lobar] region with surrounding oedema.', 'Ventricles and sulci': '[Intraventricular extension.] Midline shift of [ ] mm.' }, i: ['Acute [left] intracerebral haemorrhage, [ ] mL.'] },
      { d: 'Subarachnoid haemorrhage', k: 'sah aneurysm thunderclap fisher', f: { 'Extra-axial spaces': 'Diffuse subarachnoid haemorrhage in the basal cisterns and Sylvian fissures (modified Fisher grade [ ]).', 'Ventricles and sulci': 'Dilated temporal horns.' }, i: ['Acute subarachnoid haemorrhage; CT angiography advised.', 'Early hydrocephalus.'] },
      { d: 'Subdural haematoma', q: 'acute', k: 'sdh trauma crescent', f: { 'Extra-axial spaces': 'Acute hyperdense crescentic subdural haematoma over the [left] convexity, maximal thickness [ ] mm.', 'Ventricles and sulci': 'Midline shift of [ ] mm to the right.' }, i: ['Acute [left] subdural haematoma with [ ] mm midline shift.'] },
      { d: 'Subdural haematoma', q: 'chronic', k: 'csdh hypodense elderly', f: { 'Extra-axial spaces': 'Hypodense [bilateral] subdural collections, maximal thickness [ ] mm [right] and [ ] mm [left], with [acute-on-chronic] components.' }, i: ['Chronic subdural haematomas.'] },
      { d: 'Extradural haematoma', k: 'edh lentiform skull fracture', f: { 'Extra-axial spaces': 'Lentiform hyperdense extradural collection in the [right temporal] region, [ ] mm thick.', 'Skull and scalp': 'Overlying [right temporal] fracture crossing the middle meningeal groove.' }, i: ['Acute [right temporal] extradural haematoma with underlying fracture. Urgent neurosurgical referral.'] },
      { d: 'Traumatic brain injury', q: 'contusions', k: 'traumatic brain injury coup contrecoup', f: { 'Brain parenchyma': 'Haemorrhagic contusions of the [frontal and temporal poles].', 'Skull and scalp': '[Right occipital] scalp haematoma.' }, i: ['Haemorrhagic contusions of the [frontal and temporal poles].'] },
      { d: 'Fracture', q: 'skull', k: 'depressed fracture vault', f: { 'Skull and scalp': '[Depressed] fracture of the [right parietal] bone, depressed by [ ] mm, with overlying scalp haematoma.' }, i: ['[Depressed right parietal] skull fracture.'] },
      { d: 'Metastases', k: 'enhancing lesions oedema cancer', tech: GAD, f: { 'Brain parenchyma': '[Multiple] enhancing lesions at the grey-white junction with vasogenic oedema, the largest [ ] mm in the [ ] lobe.' }, i: ['Multiple enhancing lesions, in keeping with metastases. MRI is more sensitive for staging.'] },
      { d: 'Meningioma', k: 'extra-axial calcified mass hyperostosis', f: { 'Extra-axial spaces': '[ ] cm hyperdense, [partially calcified] extra-axial mass along the [falx], with adjacent hyperostosis.' }, i: ['Extra-axial mass, most likely meningioma.'] },
      { d: 'Obstructive hydrocephalus', k: 'ventriculomegaly shunt', f: { 'Ventricles and sulci': 'Dilatation of the lateral and third ventricles with periventricular hypodensity and effaced sulci; fourth ventricle [normal / compressed].' }, i: ['Obstructive hydrocephalus.'] },
      { d: 'Ventriculoperitoneal shunt', q: 'shunt check', k: 'vp shunt malfunction', f: { 'Ventricles and sulci': '[Right frontal] shunt catheter tip in the [frontal horn]. Ventricular size [unchanged / increased] compared with [date].' }, i: ['[No] evidence of shunt malfunction.'] },
      { d: 'Cerebral oedema', q: 'diffuse', k: 'herniation brain swelling', f: { 'Brain parenchyma': 'Diffuse loss of grey-white differentiation and sulcal effacement.', 'Basal cisterns': 'Effaced basal cisterns with [descending transtentorial herniation].' }, i: ['Diffuse cerebral oedema with herniation.'] },
    ] },

  { folder: 'CT', region: 'Brain', exam: 'CT Perfusion Brain', title: 'CT PERFUSION OF THE BRAIN', kw: 'ct perfusion stroke core penumbra thrombectomy',
    technique: 'Whole-brain CT perfusion after a bolus of intravenous contrast, with automated maps of cerebral blood flow, volume, mean transit time and Tmax.', sections: [
      ['Cerebral blood flow', 'Symmetric.'], ['Tmax', 'No area of Tmax greater than 6 s.'], ['Core', 'No core infarct (rCBF under 30%).'], ['Mismatch', 'Not applicable.'],
    ], normal: ['No perfusion deficit.'],
    table: [['Measure', 'Value'], ['Core volume (rCBF < 30%)', '[ ] mL'], ['Hypoperfused volume (Tmax > 6 s)', '[ ] mL'], ['Mismatch volume', '[ ] mL'], ['Mismatch ratio', '[ ]']], tableTitle: 'Perfusion volumes',
    dx: [
      { d: 'Acute infarct', q: 'core-penumbra mismatch', k: 'salvageable tissue', f: { 'Cerebral blood flow': 'Reduced in the [left] MCA territory.', Tmax: 'Tmax greater than 6 s over [ ] mL in the [left] MCA territory.', Core: 'Core of [ ] mL in the [left] insula and lentiform nucleus.', Mismatch: 'Mismatch volume [ ] mL, ratio [ ].' }, i: ['[Left] MCA territory perfusion deficit with a small core and large mismatch, favourable for reperfusion therapy.'] },
    ] },

  { folder: 'CT', region: 'Temporal bone', exam: 'CT Temporal Bones', title: 'CT OF THE TEMPORAL BONES', kw: 'ct temporal bone petrous mastoid middle ear hrct',
    technique: TEMP_TECH, sections: TEMPORAL, normal: ['Normal CT of the temporal bones.'],
    normals: [{}, { q: 'cochlear implant work-up', k: 'cochlear implant candidacy', i: ['Normal temporal bone anatomy; no contraindication to cochlear implantation identified.'] }],
    dx: [
      { d: 'Cholesteatoma', k: 'pars flaccida prussak scutum erosion', f: { 'Middle ear cavities': 'Soft tissue in Prussak space with blunting of the scutum and erosion of the [long process of the incus].', 'Inner ear': 'Normal cochlea, vestibule and semicircular canals. [No] erosion of the lateral semicircular canal to suggest a fistula.', 'Mastoid air cells': 'Well pneumatised and clear. The tegmen tympani and tegmen mastoideum are intact.' }, i: ['Pars flaccida cholesteatoma with ossicular erosion.'] },
      { d: 'Chronic otitis media', k: 'mastoiditis sclerosis', f: { 'Middle ear cavities': 'Opacification without bony erosion.', 'Mastoid air cells': 'Sclerotic, underpneumatised mastoid.' }, i: ['Chronic otitis media. No erosion to suggest cholesteatoma.'] },
      { d: 'Acute mastoiditis', k: 'coalescent subperiosteal abscess', tech: 'CT of the temporal bones with intravenous contrast.', f: { 'Mastoid air cells': 'Opacified mastoid with loss of septa (coalescence) and cortical breach with a [ ] mm subperiosteal abscess.', Other: 'The sigmoid sinus is [patent].' }, i: ['Coalescent mastoiditis with subperiosteal abscess.'] },
      { d: 'Otosclerosis', k: 'fenestral otospongiosis conductive hearing loss', f: { 'Inner ear': 'Lucent focus anterior to the oval window (fissula ante fenestram) on the [right / both sides][, with pericochlear lucency ("double ring") indicating retrofenestral disease]. The stapes footplate is [not] thickened. The cochlea and vestibule are otherwise normal.' }, i: ['[Fenestral] otosclerosis ([right / bilateral]).'] },
      { d: 'Fracture', k: 'otic capsule sparing longitudinal', f: { 'Mastoid air cells': 'Fracture through the [right] mastoid and squamous temporal bone extending to the middle ear, otic capsule sparing.', 'Middle ear cavities': 'Haemotympanum. [Incudostapedial dislocation.]', 'Facial nerve canal': 'The fracture [involves the geniculate ganglion].' }, i: ['[Right] otic capsule-sparing temporal bone fracture.'] },
      { d: 'Superior semicircular canal dehiscence', k: 'minor syndrome third window', f: { 'Inner ear': 'Dehiscence of the bony roof of the [right] superior semicircular canal on Pöschl reformats.' }, i: ['[Right] superior semicircular canal dehiscence.'] },
      { d: 'Large vestibular aqueduct', k: 'enlarged vestibular aqueduct sensorineural hearing loss', f: { 'Inner ear': 'Bilateral enlarged vestibular aqueducts (midpoint width [ ] mm right and [ ] mm left; over 1 mm is enlarged)[, with a deficient modiolus and cochlear incomplete partition type II].' }, i: ['Bilateral large vestibular aqueducts[ with incomplete partition type II].'] },
    ] },

  { folder: 'CT', region: 'PNS & Face', exam: 'CT Paranasal Sinuses', title: 'CT OF THE PARANASAL SINUSES', kw: 'ct pns paranasal sinuses sinusitis fess',
    technique: SINUS_TECH, sections: SINUS, normal: ['Normal CT of the paranasal sinuses.'],
    normals: [{}, { q: 'pre-operative FESS', k: 'endoscopic sinus surgery planning', i: ['Clear sinuses. Anatomical variants as described for surgical planning.'] }],
    dx: [
      { d: 'Sinusitis', q: 'chronic', k: 'mucosal thickening lund-mackay', f: { 'Maxillary sinuses': 'Mucosal thickening of both maxillary sinuses with obstructed ostiomeatal units.', 'Ethmoid air cells': 'Opacification of the anterior ethmoid cells.' }, i: ['Chronic rhinosinusitis (Lund-Mackay score [ ]).'] },
      { d: 'Sinonasal polyposis', k: 'nasal polyps', f: { 'Nasal cavity and septum': 'Polypoid soft tissue filling both nasal cavities.', 'Ethmoid air cells': 'Pan-opacification with thinning of septa.' }, i: ['Extensive sinonasal polyposis.'] },
      { d: 'Sinusitis', q: 'acute', k: 'air fluid level', f: { 'Maxillary sinuses': 'Air-fluid level in the [left] maxillary sinus.' }, i: ['Acute [left] maxillary sinusitis.'] },
    ] },

  { folder: 'CT', region: 'PNS & Face', exam: 'CT Facial Bones', title: 'CT OF THE FACIAL BONES', kw: 'ct face facial bones trauma maxillofacial',
    technique: 'CT of the facial bones without contrast with axial, coronal, sagittal bone reformats and 3D volume rendering.', sections: FACE,
    normal: ['No facial bone fracture.'],
    dx: [
      { d: 'Fracture', q: 'orbital floor', k: 'blowout inferior rectus entrapment', f: { Orbits: 'Fracture of the [left] orbital floor with herniation of fat [and inferior rectus] into the maxillary sinus.', Sinuses: 'Haemosinus of the [left] maxillary sinus.' }, i: ['[Left] orbital floor blowout fracture[ with inferior rectus herniation].'] },
      { d: 'Fracture', q: 'zygomaticomaxillary complex', k: 'tripod zmc', f: { 'Zygomatic complexes': 'Fractures of the [right] zygomatic arch, lateral orbital wall, orbital floor and anterior and posterior maxillary walls, with [depression] of the zygoma.' }, i: ['[Right] zygomaticomaxillary complex fracture.'] },
      { d: 'Fracture', q: 'Le Fort', k: 'midface pterygoid plates', f: { 'Maxillae and nasal bones': 'Bilateral pterygoid plate fractures with fracture lines through [the nasal bridge, medial orbital walls and zygomatic arches].' }, i: ['Le Fort [ ] fractures.'] },
      { d: 'Fracture', q: 'mandible', k: 'angle parasymphyseal condylar', f: { 'Mandible and TMJs': 'Fractures of the [left angle], through the socket of the third molar, and of the [right parasymphysis], with [ ] mm displacement[ and step in the occlusal plane]. The condyles sit in the glenoid fossae.' }, i: ['Bifocal mandible fracture ([left angle and right parasymphysis]).'] },
    ] },

  { folder: 'CT', region: 'Orbit', exam: 'CT Orbits', title: 'CT OF THE ORBITS', kw: 'ct orbit eye',
    technique: 'CT of the orbits [with intravenous contrast], thin axial sections with coronal and sagittal reformats.', sections: ORBIT,
    normal: ['Normal CT of the orbits.'],
    dx: [
      { d: 'Orbital cellulitis', k: 'postseptal subperiosteal abscess', f: { 'Retrobulbar fat and': 'Stranding of the [left] extraconal fat.', 'Orbital walls': 'Subperiosteal abscess of [ ] mm along the [left] lamina papyracea with adjacent ethmoid sinusitis.' }, i: ['[Left] postseptal orbital cellulitis with subperiosteal abscess.'] },
      { d: 'Thyroid eye disease', k: 'graves muscle enlargement', f: { 'Extraocular muscles and': 'Bilateral enlargement of the inferior and medial rectus muscle bellies sparing their tendons. The optic nerves are of normal calibre[; crowding of the orbital apex].', 'Retrobulbar fat and': 'Increased retrobulbar fat with [bilateral] proptosis ([ ] mm beyond the interzygomatic line). The lacrimal glands are [enlarged].' }, i: ['Thyroid eye disease with [bilateral] proptosis[ and apical crowding].'] },
    ] },

  { folder: 'CT', region: 'Head & Neck', exam: 'CT Neck', title: 'CT OF THE NECK', kw: 'ct neck soft tissue contrast',
    technique: NECK_TECH, sections: NECK, normal: ['Normal CT of the neck.'],
    normals: [{}, { q: 'lump', k: 'neck lump mass', c: 'Neck lump.', i: ['Normal CT of the neck; no mass or lymphadenopathy.'] }],
    dx: [
      { d: 'Abscess', q: 'peritonsillar', k: 'quinsy', f: { 'Nasopharynx and oropharynx': 'Rim-enhancing collection of [ ] mm in the [left] peritonsillar space with airway narrowing.' }, i: ['[Left] peritonsillar abscess.'] },
      { d: 'Abscess', q: 'retropharyngeal', k: 'deep neck infection', f: { 'Nasopharynx and oropharynx': 'Rim-enhancing retropharyngeal collection from C[ ] to C[ ] with mass effect on the airway.' }, i: ['Retropharyngeal abscess; no mediastinal extension.'] },
      { d: 'Submandibular sialolithiasis', k: 'salivary stone wharton duct', f: { 'Salivary glands': '[ ] mm calculus in the [left] Wharton duct with duct dilatation and gland enhancement.' }, i: ['[Left] submandibular sialolithiasis with sialadenitis.'] },
      { d: 'Ludwig angina', k: 'floor of mouth cellulitis dental', f: { 'Oral cavity': 'Bilateral submandibular and sublingual space cellulitis with gas and small collections, arising from [a left lower molar].' }, i: ['Ludwig angina; airway at risk.'] },
      { d: 'Laryngeal carcinoma', k: 'supraglottic glottic staging', f: { 'Larynx and hypopharynx': '[ ] cm mass of the [right] supraglottic larynx infiltrating the pre-epiglottic space.', 'Lymph nodes': '[Right] level III node of [ ] mm.' }, i: ['Supraglottic carcinoma T[3] N[1].'] },
      { d: 'Cervical lymphadenopathy', q: 'necrotic nodes', k: 'metastatic squamous unknown primary', f: { 'Lymph nodes': 'Necrotic [right] level II and III nodes, largest [ ] mm, [with] extranodal extension.' }, i: ['Necrotic cervical nodes, likely metastatic squamous cell carcinoma; search for a primary.'] },
      { d: 'Thyroglossal duct cyst', k: 'midline neck cyst hyoid', f: { Thyroid: 'Normal gland.', 'Oral cavity': 'Midline cystic lesion of [ ] mm embedded in the strap muscles at the level of the hyoid.' }, i: ['Thyroglossal duct cyst.'] },
      { d: 'Thyroid mass', q: 'retrosternal goitre', k: 'multinodular goitre tracheal compression', f: { Thyroid: 'Enlarged multinodular thyroid extending [ ] cm retrosternally, deviating and narrowing the trachea to [ ] mm.' }, i: ['Retrosternal multinodular goitre with tracheal narrowing.'] },
    ] },
];

// MRI of the neck, temporal bone, sinuses, orbits and the breast, heart,
// vessels, fetus and whole body.
const NECK = [
  ['Nasopharynx', 'Symmetric nasopharyngeal mucosa with clear fossae of Rosenmüller and normal torus tubarius. No mass. Adenoidal tissue is appropriate for age.'],
  ['Oropharynx and oral cavity', 'The palatine tonsils, tongue base, soft palate and posterior pharyngeal wall are symmetric without mass or restricted diffusion. The oral tongue, floor of mouth and gingivobuccal regions are normal.'],
  ['Larynx and hypopharynx', 'The supraglottic, glottic and subglottic larynx are symmetric. The pre-epiglottic and paraglottic fat is preserved. The pyriform sinuses and postcricoid region are clear.'],
  ['Salivary glands', 'The parotid and submandibular glands are symmetric with normal signal. No intraglandular mass or duct dilatation. The sublingual glands are normal.'],
  ['Thyroid', 'Normal size and signal of both lobes and the isthmus.'],
  ['Lymph nodes', 'No lymphadenopathy by size, shape, signal or diffusion at levels I to VII or in the retropharyngeal and supraclavicular regions. No necrotic node.'],
  ['Deep spaces and skull base', 'The parapharyngeal, masticator, parotid, carotid, retropharyngeal and perivertebral spaces are clear. Normal skull base marrow signal. The carotid arteries and jugular veins are patent.'],
  ['Perineural spread', 'No enlargement or enhancement of the trigeminal, facial or hypoglossal nerves; the foramina ovale and rotundum, the pterygopalatine fossae and the stylomastoid foramina have normal fat.'],
  ['Bones and visualised brain', 'Normal marrow signal of the cervical spine and mandible. The visualised posterior fossa is unremarkable.'],
  ['Lung apices', 'The visualised lung apices are clear.'],
];
const NECK_TECH = 'MRI of the neck from the skull base to the thoracic inlet: axial T1, T2, T2 fat-saturated (Dixon), diffusion-weighted imaging, coronal STIR and post-gadolinium fat-saturated T1 in two planes.';
const IAC = [
  ['Internal auditory canals', 'Symmetric internal auditory canals of normal calibre. The facial, cochlear and superior and inferior vestibular nerves are identified bilaterally with normal calibre. No intracanalicular mass or enhancement.'],
  ['Cerebellopontine angles', 'No cerebellopontine angle mass. No vascular loop in contact with the cisternal eighth nerve of clinical significance.'],
  ['Inner ear', 'Normal fluid signal of the cochlea, vestibule and semicircular canals with normal cochlear partition and modiolus. No labyrinthine enhancement or fluid signal loss.'],
  ['Middle ear and mastoid', 'Clear middle ear cavities and mastoid air cells.'],
  ['Brainstem and brain', 'The brainstem and cerebellum are normal. No white matter lesion or acute infarct on the brain sequences.'],
  ['Vascular structures', 'Normal flow voids of the petrous internal carotid arteries, vertebrobasilar system and sigmoid sinuses. Normal jugular bulbs.'],
];
const IAC_TECH = 'MRI of the internal auditory canals: high-resolution 3D heavily T2-weighted sequence, axial T1 and post-gadolinium T1 of the IACs, with axial FLAIR and diffusion of the brain.';
const ORBIT = [
  ['Globes', 'Normal size, shape and signal of both globes. No retinal or choroidal detachment or intraocular mass.'],
  ['Optic nerves and sheaths', 'Normal calibre, course and signal of the intraorbital, canalicular and prechiasmatic optic nerves, without enhancement. The perioptic CSF spaces are not distended.'],
  ['Extraocular muscles', 'Normal size and signal of the recti and oblique muscles, without enlargement or inflammation. Normal tendons.'],
  ['Intraconal and extraconal fat', 'Clear, without mass, inflammation or vascular malformation. The superior ophthalmic veins are of normal calibre.'],
  ['Lacrimal glands', 'Normal size and signal.'],
  ['Optic chiasm and orbital apex', 'Normal optic chiasm, optic tracts and orbital apices. The cavernous sinuses are symmetric.'],
  ['Cavernous sinuses and brain', 'Symmetric cavernous sinuses. The visualised brain is unremarkable; no demyelinating lesion in the field of view.'],
  ['Paranasal sinuses', 'The ethmoid and maxillary sinuses adjacent to the orbits are clear.'],
];
const ORBIT_TECH = 'MRI of the orbits: coronal and axial STIR, axial T1 and T2, diffusion, and post-gadolinium fat-saturated T1 in two planes.';
const BREAST = [
  ['Breast composition', 'Amount of fibroglandular tissue: [b, scattered fibroglandular tissue]. Background parenchymal enhancement: [minimal], symmetric.'],
  ['Right breast', 'No suspicious mass, non-mass enhancement or focus with suspicious kinetics. No architectural distortion. The nipple-areolar complex is normal.'],
  ['Left breast', 'No suspicious mass, non-mass enhancement or focus with suspicious kinetics. No architectural distortion. The nipple-areolar complex is normal.'],
  ['Axillae', 'No enlarged or morphologically abnormal axillary, internal mammary or supraclavicular lymph nodes.'],
  ['Skin and chest wall', 'Normal skin thickness. The pectoral muscles and chest wall are normal.'],
  ['Comparison with mammography and ultrasound', 'No MRI correlate for [ ] on the recent mammogram / ultrasound.'],
  ['Other', 'The visualised liver, lungs, mediastinum and bones are unremarkable.'],
];
const BREAST_TECH = 'Bilateral breast MRI in the prone position: axial T2, diffusion-weighted imaging, and dynamic fat-saturated 3D T1 before and at [five] time points after intravenous gadolinium, with subtraction images and maximum intensity projections.';

export default [
  { folder: 'MRI', region: 'Head & Neck', exam: 'MRI Neck', title: 'MRI OF THE NECK', kw: 'mri neck soft tissue head and neck',
    technique: NECK_TECH, sections: NECK, normal: ['Normal MRI of the neck.'],
    normals: [{}, { q: 'post-treatment baseline', k: 'post radiotherapy surveillance', f: { 'Oropharynx and oral': 'Post-treatment symmetric T2 hypointense fibrosis without mass or restricted diffusion.' }, i: ['Expected post-treatment change; no evidence of residual or recurrent disease.'] }],
    dx: [
      { d: 'Nasopharyngeal carcinoma', k: 'npc skull base invasion', f: { Nasopharynx: 'Mass of [ ] cm in the [left] fossa of Rosenmüller extending into the parapharyngeal space.', 'Deep spaces': 'Invasion of the clivus [and the left petrous apex].', 'Lymph nodes': 'Bilateral retropharyngeal and level II nodes.' }, i: ['Nasopharyngeal carcinoma, MRI stage T[3] N[2].'] },
      { d: 'Oropharyngeal carcinoma', k: 'hpv tonsil base of tongue', f: { 'Oropharynx and oral': '[ ] cm mass of the [right] palatine tonsil extending to the tongue base, with restricted diffusion.', 'Lymph nodes': 'Cystic [right] level IIa node of [ ] mm.' }, i: ['[Right] tonsillar carcinoma with cystic nodal metastasis (stage T[ ] N[ ]).'] },
      { d: 'Oral tongue carcinoma', k: 'depth of invasion', f: { 'Oropharynx and oral': '[ ] cm mass of the [left] lateral oral tongue with depth of invasion [ ] mm, not crossing the midline.' }, i: ['[Left] oral tongue carcinoma, depth of invasion [ ] mm.'] },
      { d: 'Parotid tumour', q: 'pleomorphic adenoma', k: 'parotid tumour benign', f: { 'Salivary glands': '[ ] cm lobulated, markedly T2 hyperintense mass in the superficial lobe of the [right] parotid with a capsule and high ADC.' }, i: ['[Right] parotid mass, typical of pleomorphic adenoma.'] },
      { d: 'Parotid tumour', q: 'Warthin', k: 'parotid tail smoker bilateral', f: { 'Salivary glands': '[ ] cm T2 intermediate mass in the tail of the [left] parotid with low ADC and cystic areas.' }, i: ['Parotid tail mass, most likely Warthin tumour.'] },
      { d: 'Cervical lymphadenopathy', q: 'lymphoma', k: 'nodal lymphoma multiple nodes', f: { 'Lymph nodes': 'Multiple homogeneous enlarged nodes at bilateral levels II to V, largest [ ] mm, with very low ADC.' }, i: ['Bilateral homogeneous cervical lymphadenopathy with very low ADC, suggestive of lymphoma.'] },
      { d: 'Paraganglioma', q: 'carotid body', k: 'glomus salt and pepper', f: { 'Deep spaces': '[ ] cm enhancing mass at the [right] carotid bifurcation splaying the internal and external carotid arteries, with flow voids ("salt and pepper").' }, i: ['[Right] carotid body paraganglioma.'] },
      { d: 'Branchial cleft cyst', k: 'second branchial cyst lateral neck', f: { 'Deep spaces': '[ ] cm thin-walled cyst posterior to the [left] submandibular gland, anterior to the sternocleidomastoid.' }, i: ['Second branchial cleft cyst. In adults, exclude a cystic nodal metastasis.'] },
      { d: 'Perineural tumour spread', k: 'trigeminal v3 foramen ovale', f: { 'Perineural spread': 'Enlargement and enhancement of the [left] mandibular nerve through foramen ovale into Meckel cave.' }, i: ['Perineural spread along the [left] V3 to Meckel cave.'] },
    ] },

  { folder: 'MRI', region: 'Head & Neck', exam: 'MRI Larynx', title: 'MRI OF THE LARYNX', kw: 'mri larynx laryngeal cancer glottis',
    technique: 'MRI of the larynx: thin-section axial and coronal T2, T1, diffusion and post-gadolinium fat-saturated T1 through the larynx.', sections: [
      ['Supraglottis', 'The epiglottis, aryepiglottic folds, false vocal cords and laryngeal ventricles are symmetric and of normal signal.'],
      ['Glottis', 'Symmetric true vocal cords with normal thickness and signal. The anterior and posterior commissures are normal.'],
      ['Subglottis', 'Normal subglottic airway without mucosal thickening.'],
      ['Laryngeal cartilages', 'The thyroid, cricoid and arytenoid cartilages have normal signal without erosion, sclerosis or tumour infiltration.'],
      ['Paraglottic and pre-epiglottic spaces', 'Preserved fat in the paraglottic and pre-epiglottic spaces bilaterally.'],
      ['Hypopharynx', 'The pyriform sinuses, postcricoid region and posterior pharyngeal wall are clear.'],
      ['Lymph nodes', 'No cervical lymphadenopathy.'],
      ['Thyroid and other', 'Normal thyroid gland. The visualised oropharynx and cervical oesophagus are unremarkable.'],
    ], normal: ['Normal MRI of the larynx.'],
    dx: [
      { d: 'Laryngeal carcinoma', k: 'glottic cancer cartilage invasion', f: { Glottis: '[ ] mm mass of the [left] true cord involving the anterior commissure.', 'Paraglottic and': 'Infiltration of the [left] paraglottic space.', 'Laryngeal cartilages': '[Inner cortex of thyroid cartilage erosion.]' }, i: ['Glottic carcinoma, stage T[3].'] },
      { d: 'Vocal cord palsy', k: 'recurrent laryngeal nerve paralysis', f: { Glottis: 'Medialised, thin [left] vocal cord with an enlarged ipsilateral ventricle and pyriform sinus.' }, i: ['[Left] vocal cord palsy; image the course of the recurrent laryngeal nerve.'] },
    ] },

  { folder: 'MRI', region: 'Head & Neck', exam: 'MRI Salivary Glands', title: 'MRI OF THE SALIVARY GLANDS', kw: 'mri parotid submandibular salivary',
    technique: 'MRI of the salivary glands: axial and coronal T1, T2, STIR, diffusion and post-gadolinium fat-saturated T1.', sections: NECK,
    normal: ['Normal salivary glands.'],
    dx: [
      { d: 'Sjogren syndrome', k: 'salt pepper parotid sialadenitis', f: { 'Salivary glands': 'Bilateral parotid enlargement with innumerable small cysts and heterogeneous "honeycomb" signal.' }, i: ['Appearances of Sjögren syndrome; lymphoma should be considered if a dominant mass develops.'] },
      { d: 'Parotid tumour', q: 'malignant', k: 'mucoepidermoid carcinoma facial nerve', f: { 'Salivary glands': '[ ] cm ill-defined [left] parotid mass with low T2 signal and low ADC, involving the deep lobe.', 'Perineural spread': 'Enhancement of the [left] facial nerve in the mastoid segment.' }, i: ['Malignant [left] parotid tumour with perineural spread along the facial nerve.'] },
    ] },

  { folder: 'MRI', region: 'Temporal bone', exam: 'MRI Internal Auditory Canals', title: 'MRI OF THE INTERNAL AUDITORY CANALS', kw: 'mri iac internal auditory meatus hearing loss cpa',
    technique: IAC_TECH, sections: IAC, normal: ['Normal MRI of the internal auditory canals.'],
    normals: [{}, { q: 'non-contrast screening', k: 'asymmetric hearing loss tinnitus', tech: 'Non-contrast screening MRI of the internal auditory canals: high-resolution 3D heavily T2-weighted sequence with axial FLAIR and diffusion of the brain.', f: { 'Internal auditory canals': 'Symmetric internal auditory canals of normal calibre, filled with CSF. The facial, cochlear and superior and inferior vestibular nerves are identified bilaterally with normal calibre. No intracanalicular filling defect.', 'Inner ear': 'Normal fluid signal of the cochlea, vestibule and semicircular canals with normal cochlear partition and modiolus. No fluid signal loss.' }, i: ['No vestibular schwannoma or other cause for the symptoms on this non-contrast screening study.'] }],
    dx: [
      { d: 'Schwannoma', q: 'vestibular', k: 'acoustic neuroma koos', v: [['right', { s: 'right' }], ['left', { s: 'left' }]], f: { 'Internal auditory': 'Enhancing mass of [ ] mm filling the {s} internal auditory canal and extending [ ] mm into the cerebellopontine angle, with [no] fundal cap of CSF.', 'Cerebellopontine angles': '[No] contact with the brainstem.' }, i: ['{s} vestibular schwannoma (Koos grade [ ]).'] },
      { d: 'Labyrinthitis', k: 'labyrinthine enhancement sudden hearing loss', f: { 'Inner ear': 'Faint, diffuse enhancement of the [right] cochlea and vestibule[ and semicircular canals] without a nodular focus, with preserved T2 fluid signal in the labyrinth (no fibrosis or ossification). The left inner ear is normal.' }, i: ['[Right] labyrinthitis. No vestibular schwannoma or intralabyrinthine mass.'] },
      { d: 'Cholesteatoma', q: 'non-EPI diffusion', k: 'recurrent cholesteatoma diffusion', tech: 'Non-echo-planar diffusion-weighted MRI of the temporal bones with coronal T2 and delayed post-gadolinium T1.', f: { 'Middle ear and mastoid': '[ ] mm focus of marked restricted diffusion in the [right] mastoid cavity, non-enhancing.' }, i: ['[Right] cholesteatoma (recurrent/residual) of [ ] mm.'] },
      { d: 'Neurovascular compression', q: 'hemifacial spasm', k: 'anterior inferior cerebellar artery loop', f: { 'Cerebellopontine angles': 'A loop of the [left AICA] contacts the root exit zone of the [left] facial nerve.' }, i: ['Vascular contact at the [left] facial nerve root exit zone.'] },
    ] },

  { folder: 'MRI', region: 'PNS & Face', exam: 'MRI Paranasal Sinuses', title: 'MRI OF THE PARANASAL SINUSES AND SKULL BASE', kw: 'mri sinus sinonasal nasal cavity',
    technique: 'MRI of the paranasal sinuses and anterior skull base: axial and coronal T1, T2 and post-gadolinium fat-saturated T1, with diffusion.', sections: [
      ['Nasal cavity', 'No intranasal mass. The nasal septum and turbinates are normal.'],
      ['Maxillary sinuses', 'Clear, with normal mucosa. No mass or expansile lesion.'],
      ['Ethmoid, frontal and sphenoid sinuses', 'Clear, with normal mucosal signal.'],
      ['Anterior skull base and orbits', 'The cribriform plate, fovea ethmoidalis and planum sphenoidale are intact with no intracranial or dural extension. The lamina papyracea is intact and the orbits are normal.'],
      ['Pterygopalatine fossae', 'Normal fat in both pterygopalatine fossae. No perineural enhancement along the maxillary or vidian nerves.'],
      ['Masticator and parapharyngeal spaces', 'Clear.'],
      ['Lymph nodes and brain', 'No retropharyngeal or cervical lymphadenopathy. The visualised frontal lobes are normal.'],
    ],
    normal: ['Normal MRI of the paranasal sinuses.'],
    dx: [
      { d: 'Sinonasal malignancy', k: 'squamous cell carcinoma esthesioneuroblastoma', f: { 'Nasal cavity': '[ ] cm enhancing mass of the [left] nasal cavity and ethmoid sinus with intermediate T2 signal, distinguishable from retained T2 hyperintense secretions.', 'Anterior skull base': 'Erosion of the cribriform plate with dural enhancement; lamina papyracea [breached].' }, i: ['Sinonasal malignancy with anterior skull base and dural invasion.'] },
      { d: 'Inverted papilloma', k: 'convoluted cerebriform pattern', f: { 'Maxillary sinuses': 'Lobulated mass of the [left] middle meatus and maxillary sinus with a convoluted cerebriform pattern on T2 and enhanced images.' }, i: ['Inverted papilloma.'] },
      { d: 'Sinusitis', q: 'acute invasive fungal', k: 'mucormycosis diabetic immunocompromised', f: { 'Nasal cavity': 'Non-enhancing ("black turbinate") mucosa of the [left] middle turbinate.', 'Pterygopalatine fossae': 'Infiltration of the [left] pterygopalatine fossa and periantral fat.' }, i: ['Acute invasive fungal sinusitis; urgent ENT review.'] },
    ] },

  { folder: 'MRI', region: 'Orbit', exam: 'MRI Orbits', title: 'MRI OF THE ORBITS', kw: 'mri orbit optic nerve eye',
    technique: ORBIT_TECH, sections: ORBIT, normal: ['Normal MRI of the orbits.'],
    dx: [
      { d: 'Optic neuritis', k: 'demyelination visual loss', f: { 'Optic nerves': 'Swelling, STIR hyperintensity and enhancement of the [left] intraorbital optic nerve over [ ] cm.' }, i: ['[Left] optic neuritis; brain imaging for demyelination.'] },
      { d: 'Thyroid eye disease', k: 'graves orbitopathy muscle enlargement', f: { 'Extraocular muscles': 'Bilateral enlargement of the inferior and medial rectus muscles sparing the tendons, with STIR hyperintensity (active inflammation).', 'Intraconal and': 'Increased orbital fat with proptosis.', 'Optic chiasm': 'Apical crowding [without] optic nerve compression.' }, i: ['Active thyroid eye disease[ with apical crowding].'] },
      { d: 'Orbital cavernous venous malformation', k: 'cavernous haemangioma intraconal', f: { 'Intraconal and': 'Well-circumscribed oval intraconal mass of [ ] x [ ] mm in the [left] orbit, T2 hyperintense, with patchy early enhancement that fills in progressively on delayed images. It displaces the optic nerve [medially] without encasing it. [Mild] proptosis.', 'Optic chiasm and orbital apex': 'The orbital apex is [clear].' }, i: ['[Left] intraconal orbital cavernous venous malformation ([ ] mm) displacing the optic nerve.'] },
      { d: 'Optic nerve sheath meningioma', k: 'tram track', f: { 'Optic nerves': 'Circumferential enhancing tissue along the [right] optic nerve sheath (tram-track).' }, i: ['[Right] optic nerve sheath meningioma.'] },
    ] },

  { folder: 'MRI', region: 'Breast', exam: 'MRI Breasts', title: 'MRI OF THE BREASTS', kw: 'mri breast bi-rads',
    technique: BREAST_TECH, sections: BREAST, normal: ['No MRI evidence of malignancy (BI-RADS 1).'],
    normals: [{}, { q: 'high-risk screening', k: 'brca screening', c: 'High-risk screening.', i: ['Negative high-risk screening MRI (BI-RADS 1).'] }, { q: 'implants', k: 'implant integrity silicone', tech: 'MRI of the breast implants: axial and sagittal silicone-selective, water-suppressed and T2 sequences without contrast.', f: { 'Breast composition': 'Amount of fibroglandular tissue: [b, scattered fibroglandular tissue]. Lesions are not assessed on this non-contrast implant protocol.', 'Right breast': 'Subglandular silicone implant with an intact shell and a smooth fibrous capsule[; radial folds only]. No intracapsular or extracapsular silicone.', 'Left breast': 'Subglandular silicone implant with an intact shell and a smooth fibrous capsule[; radial folds only]. No intracapsular or extracapsular silicone.' }, i: ['Intact bilateral silicone implants.'] }],
    dx: [
      { d: 'Breast carcinoma', k: 'invasive cancer bi-rads 5 spiculated mass', v: [['right', { S: 'Right' }], ['left', { S: 'Left' }]], f: { '{S} breast': 'Irregular spiculated mass of [ ] mm at [ ] o\'clock, [ ] cm from the nipple, with rim enhancement and washout kinetics. [No] additional lesion. Pectoralis [not] involved.' }, i: ['{S} breast malignancy (BI-RADS 5), [ ] mm.'] },
      { d: 'Breast carcinoma', q: 'non-mass enhancement, DCIS', k: 'ductal carcinoma in situ clumped segmental', f: { 'Left breast': 'Segmental clumped non-mass enhancement over [ ] cm in the [upper outer] quadrant.' }, i: ['Segmental clumped non-mass enhancement (BI-RADS 4); biopsy advised.'] },
      { d: 'Fibroadenoma', k: 'benign oval mass dark septations', f: { 'Right breast': 'Oval circumscribed mass of [ ] mm with non-enhancing dark internal septations and persistent kinetics.' }, i: ['Fibroadenoma (BI-RADS 2/3).'] },
      { d: 'Neoadjuvant chemotherapy response', k: 'response assessment', f: { 'Left breast': 'The known [ ] mm mass has reduced to [ ] mm with [minimal] residual enhancement.' }, i: ['[Partial] response to neoadjuvant chemotherapy.'] },
      { d: 'Breast implant complication', q: 'rupture, intracapsular', k: 'linguine sign silicone', tech: 'MRI of the breast implants: axial and sagittal silicone-selective, water-suppressed and T2 sequences without contrast.', f: { 'Breast composition': 'Amount of fibroglandular tissue: [b, scattered fibroglandular tissue]. Lesions are not assessed on this non-contrast implant protocol.', 'Right breast': 'Multiple curvilinear low-signal lines floating within the silicone of the right implant (linguine sign)[, with a teardrop / keyhole sign]. No silicone outside the fibrous capsule or in the axillary nodes.', 'Left breast': 'Subglandular silicone implant with an intact shell. No intracapsular or extracapsular silicone.' }, i: ['Intracapsular rupture of the right implant; no extracapsular silicone.', 'Intact left implant.'] },
      { d: 'Breast implant complication', q: 'effusion and capsular mass', k: 'bia-alcl seroma', f: { 'Left breast': 'Large periprosthetic effusion with an enhancing capsular mass of [ ] mm.' }, i: ['Late periprosthetic effusion with capsular mass; aspirate for CD30 (BIA-ALCL).'] },
      { d: 'Breast carcinoma', q: 'occult primary', k: 'axillary metastasis unknown primary', f: { 'Right breast': '[ ] mm enhancing focus at [ ] o\'clock.', Axillae: 'Known [right] axillary nodal metastasis.' }, i: ['Possible occult primary in the right breast; second-look ultrasound and biopsy.'] },
    ] },

  { folder: 'MRI', region: 'Cardiac', exam: 'Cardiac MRI', title: 'CARDIAC MRI', kw: 'cmr cardiac heart mri function late gadolinium',
    technique: 'Cardiac MRI with ECG gating: cine balanced steady-state free precession in long-axis and short-axis stacks, T1 and T2 mapping, first-pass perfusion and late gadolinium enhancement imaging.', sections: [
      ['Left ventricle', 'Normal size, wall thickness and systolic function. No regional wall motion abnormality.'],
      ['Right ventricle', 'Normal size and function.'],
      ['Atria and valves', 'Normal atrial size. No significant valve dysfunction.'],
      ['Tissue characterisation', 'Normal native T1 and T2. No late gadolinium enhancement.'],
      ['Pericardium', 'Normal. No effusion.'],
      ['Extracardiac', 'No significant extracardiac findings.'],
    ], normal: ['Normal cardiac MRI.'],
    table: [['Parameter', 'LV', 'RV'], ['End-diastolic volume (mL / indexed)', '', ''], ['End-systolic volume (mL / indexed)', '', ''], ['Stroke volume (mL)', '', ''], ['Ejection fraction (%)', '', ''], ['Mass (g / indexed)', '', '']], tableTitle: 'Ventricular volumes and function',
    dx: [
      { d: 'Myocarditis', k: 'acute myocarditis lake louise', f: { 'Tissue characterisation': 'Raised native T1 and T2 with subepicardial late enhancement of the [basal inferolateral] wall.' }, i: ['Acute myocarditis (updated Lake Louise criteria met).'] },
    ] },

  { folder: 'MRI', region: 'Vascular', exam: 'MR Angiography', title: 'MR ANGIOGRAPHY', kw: 'mra contrast-enhanced angiography arteries',
    technique: 'Contrast-enhanced MR angiography of the [aorta and renal / peripheral] arteries after gadolinium bolus, with maximum intensity projections and multiplanar reformats.', sections: [
      ['Aorta', 'Normal calibre of the visualised thoracic and abdominal aorta (infrarenal diameter [ ] mm) without aneurysm, dissection flap, coarctation, mural thrombus or significant stenosis. Normal tapering to the bifurcation.'],
      ['Visceral and renal arteries', 'The coeliac axis, superior mesenteric artery and single renal arteries bilaterally are patent without ostial stenosis, post-stenotic dilatation or beading. No accessory renal arteries. The inferior mesenteric artery is patent.'],
      ['Iliac arteries', 'The common, internal and external iliac arteries are patent bilaterally with smooth walls, without stenosis, occlusion, aneurysm or dissection.'],
      ['Femoral and popliteal arteries', 'The common, superficial and deep femoral arteries and the popliteal arteries are patent without stenosis, occlusion or aneurysm. No medial deviation of the popliteal artery and no narrowing on the stress views where obtained.'],
      ['Run-off', 'Three-vessel run-off to the ankles bilaterally: the anterior tibial, posterior tibial and peroneal arteries are patent, with opacification of the dorsalis pedis and the plantar arch. No venous contamination limiting assessment.'],
      ['Kidneys and other', 'Both kidneys are of normal size (right [ ] cm, left [ ] cm) and symmetric enhancement. No incidental abnormality of the organs in the field of view on the source and localiser images, although MR angiography is not optimised for their assessment.'], ['Limitations', 'Stented segments and heavily calcified vessels may be over- or underestimated on MR angiography; [no stents are present].'],
    ], normal: ['Normal MR angiography.'],
    normals: [{}, { q: 'renal arteries', k: 'renal artery stenosis hypertension', i: ['No renal artery stenosis.'] }],
    dx: [
      { d: 'Renal artery stenosis', k: 'atherosclerotic ostial', f: { 'Visceral and renal': '[Greater than 70]% ostial stenosis of the [left] renal artery with post-stenotic dilatation.', 'Kidneys and other': 'The [left] kidney is small ([ ] cm, right [ ] cm) with [reduced / preserved] corticomedullary differentiation.' }, i: ['Significant [left] renal artery stenosis.'] },
      { d: 'Fibromuscular dysplasia', k: 'string of beads', f: { 'Visceral and renal': 'Beaded appearance of the mid and distal [right] renal artery.' }, i: ['Multifocal fibromuscular dysplasia of the [right] renal artery.'] },
      { d: 'Peripheral arterial disease', k: 'claudication occlusion superficial femoral', f: { 'Femoral and popliteal': 'Occlusion of the [right] superficial femoral artery over [ ] cm with reconstitution at the adductor canal.', 'Run-off': '[Two]-vessel run-off on the right.' }, i: ['[Right] SFA occlusion with distal reconstitution.'] },
      { d: 'Aortic coarctation', k: 'coarctation collaterals', f: { Aorta: 'Focal narrowing of the aortic isthmus distal to the left subclavian artery to [ ] mm (transverse arch [ ] mm, descending aorta at the diaphragm [ ] mm), with enlarged intercostal and internal mammary collaterals.', 'Visceral and renal': 'The visceral and renal arteries are patent.' }, i: ['Aortic coarctation at the isthmus ([ ] mm) with collateral circulation.'] },
      { d: 'Takayasu arteritis', k: 'large vessel vasculitis wall thickening', f: { Aorta: 'Smooth concentric wall thickening and enhancement of the aorta and [subclavian] arteries with [left subclavian] stenosis.' }, i: ['Large vessel vasculitis, in keeping with Takayasu arteritis.'] },
      { d: 'Popliteal artery entrapment', k: 'athlete gastrocnemius', f: { 'Femoral and popliteal': 'Medial deviation of the [right] popliteal artery around the medial head of gastrocnemius with occlusion on plantar flexion.' }, i: ['[Right] popliteal artery entrapment.'] },
    ] },

  { folder: 'MRI', region: 'Obstetric / Fetal', exam: 'Fetal MRI', title: 'FETAL MRI', kw: 'fetal mri pregnancy fetus brain',
    technique: 'Fetal MRI at [ ] weeks gestation: single-shot T2 in three orthogonal planes relative to the fetal brain and body, with T1, gradient-echo and diffusion-weighted imaging. No contrast.', sections: [
      ['Pregnancy', 'Singleton pregnancy in [cephalic] presentation. Fetal movement during the examination [limited / did not limit] the study.'],
      ['Fetal brain', 'Sulcation and gyration appropriate for gestational age. The corpus callosum is complete ([ ] mm long) and the cavum septi pellucidi is present. Normal cerebellar vermis (height [ ] mm) and transcerebellar diameter ([ ] mm); the fourth ventricle and cisterna magna ([ ] mm) are normal. Atrial width [ ] mm right and [ ] mm left. No haemorrhage on the T1 and gradient-echo images.'],
      ['Fetal body', 'Normal lungs of symmetric signal; the diaphragm is intact. Normal stomach, bowel signal (meconium-filled colon on T1) and anterior abdominal wall. Both kidneys are present with normal signal; the bladder fills.'],
      ['Placenta', '[Posterior fundal] placenta, not low-lying, of homogeneous signal with a preserved retroplacental myometrium and no features of invasion.'],
      ['Amniotic fluid', 'Normal amniotic fluid volume.'],
      ['Maternal', 'Normal cervix ([ ] mm long). No maternal adnexal mass or hydronephrosis beyond that expected in pregnancy.'],
    ], normal: ['Normal fetal MRI for gestational age.'],
    table: [['Measurement', 'Value', 'Normal range for gestation'], ['Biparietal diameter (mm)', '', ''], ['Transcerebellar diameter (mm)', '', ''], ['Vermis height (mm)', '', ''], ['Corpus callosum length (mm)', '', ''], ['Lateral ventricle atrium, right / left (mm)', '', 'under 10'], ['Cisterna magna (mm)', '', '2 to 10']], tableTitle: 'Fetal brain biometry',
    dx: [
      { d: 'Ventriculomegaly', k: 'fetal atrial width mild moderate', f: { 'Fetal brain': 'Atrial width of the lateral ventricles [ ] mm on the [right] and [ ] mm on the [left] (mild: 10 to 12 mm; moderate: 13 to 15 mm). The corpus callosum, cavum septi pellucidi, posterior fossa, cortical development and germinal matrix are [normal]. [No] haemorrhage on the T1 and gradient-echo images.' }, i: ['[Mild, isolated] fetal ventriculomegaly; no associated brain anomaly on MRI.'] },
      { d: 'Placenta accreta spectrum', k: 'placental invasion previa', t: null, f: { Placenta: 'Anterior placenta praevia [completely covering the internal os] and overlying the caesarean scar, with dark T2 intraplacental bands, a placental bulge, loss of the retroplacental T2-hypointense line and myometrial thinning to [ ] mm[, with a bladder bulge / interruption of the bladder wall]. [No] extension into the parametria.' }, i: ['Placenta praevia over the caesarean scar with features of placenta accreta spectrum[; suspected bladder involvement].'] },
      { d: 'Congenital diaphragmatic hernia', k: 'cdh lung volume', t: [['Measurement', 'Value'], ['Observed total fetal lung volume (mL)', ''], ['Expected total fetal lung volume (mL)', ''], ['O/E total fetal lung volume (%)', ''], ['Liver herniation (% of thoracic volume)', '']], tt: 'Lung volumes', f: { 'Fetal body': 'Left diaphragmatic defect with stomach and bowel [and liver] in the chest. Observed-to-expected total fetal lung volume [ ]%.' }, i: ['Left congenital diaphragmatic hernia, O/E TFLV [ ]%.'] },
    ] },

  { folder: 'MRI', region: 'Whole body', exam: 'Whole-body MRI', title: 'WHOLE-BODY MRI', kw: 'whole body mri myeloma metastases cancer predisposition',
    technique: 'Whole-body MRI from the vertex to the feet: coronal T1 and STIR, axial T2 and diffusion-weighted imaging (b 50 and 900) with ADC maps and 3D reconstructions, sagittal T1 and STIR of the spine.', sections: [
      ['Skull and brain (screening sequences)', 'Normal calvarial and skull base marrow signal. No focal lesion of the brain on the screening sequences. No extra-axial mass.'],
      ['Cervical spine', 'Normal vertebral marrow signal from C1 to C7 on T1 and STIR, with no focal lesion, fracture or diffuse infiltration. No epidural disease.'],
      ['Thoracic spine', 'Normal vertebral marrow signal from T1 to T12. No focal lesion, compression fracture or epidural disease. The cord is of normal calibre.'],
      ['Lumbar spine and sacrum', 'Normal vertebral and sacral marrow signal. No focal lesion, fracture or epidural disease. The conus ends at [L1].'],
      ['Shoulder girdles and humeri', 'Normal marrow signal of the clavicles, scapulae and humeri. No focal lesion or fracture.'],
      ['Ribs and sternum', 'No focal rib or sternal lesion. No pathological fracture.'],
      ['Pelvis', 'Normal marrow signal of the iliac bones, sacrum, acetabula, pubic rami and ischia. No focal lesion.'],
      ['Femora and lower limbs', 'Normal marrow signal of the femora, tibiae and fibulae. Red marrow distribution appropriate for age, symmetric. No focal lesion.'],
      ['Diffusion-weighted imaging', 'No focal area of restricted diffusion in the skeleton, lymph nodes or organs on the b 900 images and ADC maps. Background marrow ADC [ ] x 10-3 mm2/s.'],
      ['Neck', 'No cervical lymphadenopathy. The thyroid and salivary glands are unremarkable.'],
      ['Chest', 'No pleural effusion. No lung mass on the available sequences (MRI is insensitive to small lung nodules). No mediastinal or hilar lymphadenopathy.'],
      ['Liver, spleen and pancreas', 'No focal liver or splenic lesion. Normal spleen size. The pancreas is unremarkable.'],
      ['Kidneys and adrenal glands', 'No renal or adrenal mass. No hydronephrosis.'],
      ['Pelvic organs', 'The bladder and [uterus and ovaries / prostate] are unremarkable.'],
      ['Lymph nodes', 'No axillary, retroperitoneal, pelvic or inguinal lymphadenopathy.'],
      ['Soft tissues', 'No soft tissue mass. No paraspinal or paraosseous soft tissue disease.'],
    ], normal: ['No evidence of focal or diffuse marrow disease, metastases or extraskeletal disease.'],
    table: [['Region', 'Focal lesions (number, largest mm)', 'Diffuse pattern', 'ADC (x 10-3 mm2/s)', 'Fat fraction (%)'], ['Skull', '', '', '', ''], ['Cervical spine', '', '', '', ''], ['Thoracic spine', '', '', '', ''], ['Lumbar spine', '', '', '', ''], ['Sacrum and pelvis', '', '', '', ''], ['Ribs and sternum', '', '', '', ''], ['Shoulder girdles and humeri', '', '', '', ''], ['Femora', '', '', '', ''], ['Extraskeletal', '', '', '', ''], ['Response categories (where a prior study exists): 1 highly likely to respond, 2 likely to respond, 3 stable, 4 likely to progress, 5 highly likely to progress']], tableTitle: 'Regional assessment' },
];

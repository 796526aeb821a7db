// CT angiography: head and neck, pulmonary, aorta, visceral, peripheral and coronary arteries.
const HEAD = [
  ['Anterior circulation', 'The petrous, cavernous and supraclinoid internal carotid arteries, the A1 and A2 segments of the anterior cerebral arteries and the M1 and M2 segments of the middle cerebral arteries are patent with normal calibre and opacification. The anterior communicating artery is [present].'],
  ['Posterior circulation', 'The intracranial vertebral arteries, basilar artery, superior cerebellar and posterior cerebral arteries are patent. The posterior communicating arteries are [present bilaterally / hypoplastic].'],
  ['Aneurysm', 'No intracranial aneurysm identified on the source images, maximum intensity projections and 3D reconstructions.'],
  ['Vascular malformation', 'No arteriovenous malformation, dural fistula or abnormal early venous filling.'],
  ['Collaterals and perfusion', 'Symmetric opacification of the cortical vessels over both hemispheres.'],
  ['Venous sinuses', 'The dural venous sinuses and deep cerebral veins opacify normally on the delayed images.'],
  ['Brain', 'No acute haemorrhage, mass or established infarct on the source images.'],
  ['Extracranial arteries (visualised)', 'The visualised cervical internal carotid and vertebral arteries are patent.'],
];
const HEAD_TECH = 'CT angiography of the intracranial arteries after an intravenous bolus of iodinated contrast, with thin-section source images, maximum intensity projections and 3D reconstructions.';
const NECK = [
  ['Aortic arch and origins', 'Normal three-vessel (type [I]) aortic arch. The brachiocephalic, left common carotid and left subclavian arteries arise normally and are patent without ostial stenosis.'],
  ['Right carotid', 'The right common, internal and external carotid arteries are patent. No plaque or stenosis at the bifurcation. The cervical internal carotid artery is of normal calibre without dissection.'],
  ['Left carotid', 'The left common, internal and external carotid arteries are patent. No plaque or stenosis at the bifurcation. The cervical internal carotid artery is of normal calibre without dissection.'],
  ['Vertebral arteries', 'Both vertebral arteries are patent from their origins through the V1 to V4 segments, [co-dominant], without stenosis or dissection.'],
  ['Intracranial arteries', 'The circle of Willis is patent. No intracranial stenosis, occlusion or aneurysm.'],
  ['Aortic arch and subclavian arteries', 'No significant stenosis of the subclavian arteries proximal to the vertebral origins. No aneurysm of the arch.'],
  ['Lung apices and cervical spine', 'The lung apices are clear. No cervical spine lesion.'],
  ['Other', 'The visualised neck soft tissues, thyroid, lung apices, cervical spine and brain are unremarkable.'],
];
const NECK_TECH = 'CT angiography of the neck and circle of Willis from the aortic arch to the vertex after intravenous contrast, with MIP and curved reformats. Stenosis graded by NASCET criteria.';
const CTPA = [
  ['Pulmonary arteries', 'Good opacification of the pulmonary trunk (attenuation [ ] HU) and the main, lobar, segmental and subsegmental pulmonary arteries. No filling defect to indicate pulmonary embolism. The pulmonary trunk measures [ ] mm.'],
  ['Right heart', 'Normal right ventricular size; the RV/LV diameter ratio is under 1. The interventricular septum is not flattened. No reflux of contrast into the IVC or hepatic veins.'],
  ['Lungs', 'The lungs are clear. No infarct, consolidation, ground-glass opacity or suspicious nodule.'],
  ['Airways', 'The central airways are patent.'],
  ['Pleura', 'No pleural effusion or pneumothorax.'],
  ['Mediastinum', 'No mediastinal or hilar lymphadenopathy. Normal heart size without pericardial effusion. The thoracic aorta is of normal calibre.'],
  ['Upper abdomen and bones', 'The visualised upper abdomen is unremarkable. No suspicious bone lesion or rib fracture.'],
  ['Bronchial arteries and systemic veins', 'No bronchial artery hypertrophy. The superior vena cava and brachiocephalic veins are patent.'],
  ['Deep venous thrombosis (visualised)', 'No filling defect in the visualised IVC or pelvic veins.'],
];
const CTPA_TECH = 'CT pulmonary angiography after an intravenous bolus of iodinated contrast timed to the pulmonary trunk, with multiplanar and MIP reformats.';
const AORTA = [
  ['Aortic root and ascending aorta', 'Normal calibre (sinuses of Valsalva [ ] mm, ascending aorta [ ] mm at the level of the right pulmonary artery). No dissection flap, intramural haematoma or ulcer on the non-contrast and arterial phases.'],
  ['Thoracic aorta', 'Normal calibre of the arch ([ ] mm) and descending thoracic aorta ([ ] mm). No dissection, intramural haematoma, penetrating ulcer or aneurysm. Normal arch branch origins.'],
  ['Abdominal aorta', 'Normal calibre at the diaphragm ([ ] mm), the renal arteries ([ ] mm) and infrarenally ([ ] mm). No aneurysm or dissection. [Mild] atherosclerotic plaque.'],
  ['Branch vessels', 'The coeliac axis, superior and inferior mesenteric arteries and single renal arteries bilaterally are patent from the true lumen without significant ostial stenosis.'],
  ['Iliac arteries', 'The common, internal and external iliac arteries are patent without aneurysm, dissection or significant stenosis. The common femoral arteries are of adequate calibre for access.'],
  ['End-organ perfusion', 'Symmetric renal enhancement. Normal bowel wall enhancement. No splenic or renal infarct.'],
  ['Heart and pericardium', 'Normal heart size. No pericardial effusion. The aortic valve is [tricuspid / not assessable].'],
  ['Venous structures', 'The IVC, renal veins and iliac veins are patent. No retroaortic left renal vein [or a retroaortic left renal vein, a normal variant].'],
  ['Other', 'No periaortic haematoma, mediastinal or retroperitoneal haemorrhage. No pericardial or pleural effusion. The visualised lungs and solid organs are unremarkable.'],
];
const AORTA_TECH = 'CT angiography of the aorta from the thoracic inlet to the femoral heads, [ECG-gated,] with a non-contrast and arterial phase, centreline and multiplanar reformats.';
const PERIPH = [
  ['Aorta and iliac arteries', 'The infrarenal aorta, common and external iliac arteries are patent without significant stenosis or aneurysm. The internal iliac arteries are patent.'],
  ['Common and superficial femoral arteries', 'The common femoral arteries and the superficial femoral arteries are patent throughout with [mild] calcified plaque and no haemodynamically significant stenosis.'],
  ['Profunda femoris arteries', 'Patent bilaterally.'],
  ['Popliteal arteries', 'Patent bilaterally without aneurysm or stenosis.'],
  ['Run-off', 'Three-vessel run-off (anterior tibial, posterior tibial and peroneal arteries) to the ankles bilaterally. The dorsalis pedis and plantar arteries opacify.'],
  ['Soft tissues and bones', 'No soft tissue gas, collection or osteomyelitis in the feet in the field of view.'],
  ['Other', 'No arteriovenous fistula or pseudoaneurysm. The visualised soft tissues and bones are unremarkable.'],
];
const PERIPH_TECH = 'CT angiography of the lower limb arteries from the renal arteries to the feet after an intravenous bolus of contrast, with MIP and curved reformats.';
const MESENT = [
  ['Coeliac axis', 'Patent with normal branching into the common hepatic, splenic and left gastric arteries. No ostial stenosis.'],
  ['Superior mesenteric artery', 'Patent from its origin to its distal jejunal, ileal and ileocolic branches without stenosis, embolus or dissection.'],
  ['Inferior mesenteric artery', 'Patent from its origin to the left colic, sigmoid and superior rectal branches, without ostial stenosis.'],
  ['Mesenteric veins', 'The superior mesenteric, splenic and portal veins are patent on the portal venous phase.'],
  ['Bowel', 'Normal bowel wall thickness and enhancement. No pneumatosis, portal venous gas, free gas or free fluid.'],
  ['Collaterals', 'No prominent collateral pathways (arc of Riolan, pancreaticoduodenal arcades) to suggest chronic occlusive disease.'],
  ['Lung bases and bones', 'The lung bases are clear. No suspicious bone lesion.'],
  ['Other', 'The abdominal aorta is of normal calibre without dissection or mural thrombus. The liver, spleen, pancreas, kidneys and adrenal glands are unremarkable. No lymphadenopathy.'],
  ['Variants', 'Conventional coeliac and mesenteric anatomy; [replaced right hepatic artery from the SMA / no variant].'],
];
const CORONARY = [
  ['Calcium score', 'Agatston score 0 (0th percentile for age, sex and ethnicity).'],
  ['Dominance and anatomy', '[Right]-dominant circulation. Normal origins and courses of the coronary arteries from the appropriate sinuses.'],
  ['Left main', 'Normal calibre, without plaque or stenosis. Trifurcation: [no].'],
  ['Left anterior descending', 'The proximal, mid and distal LAD and the diagonal branches are free of plaque and stenosis. [No myocardial bridging.]'],
  ['Circumflex', 'The circumflex artery and obtuse marginal branches are free of plaque and stenosis.'],
  ['Right coronary', 'The proximal, mid and distal RCA, the posterior descending and posterolateral branches are free of plaque and stenosis.'],
  ['Cardiac structures', 'Normal cardiac chamber sizes. Normal myocardial thickness without hypoattenuation. No intracardiac thrombus. Normal aortic and mitral valves without significant calcification. No pericardial effusion.'],
  ['Extracardiac', 'The visualised lungs, mediastinum, aorta, pulmonary arteries and upper abdomen show no significant abnormality.'],
];
const CORONARY_TECH = 'Prospectively ECG-gated CT coronary angiography after [sublingual nitrate and beta-blocker], with a non-contrast calcium score acquisition; heart rate [ ] bpm; image quality [good].';
const RENAL = [
  ['Renal arteries', 'Single right and left renal arteries arising from the aorta at L[1], without stenosis, aneurysm or fibromuscular dysplasia. No early branching within 2 cm of the origin. No accessory or polar arteries.'],
  ['Renal veins', 'Single right and left renal veins, patent. The left renal vein passes anterior to the aorta and receives the gonadal, adrenal and lumbar veins normally.'],
  ['Kidneys', 'Normal size (right [ ] cm, left [ ] cm), cortical thickness and enhancement. No mass, calculus or scarring.'],
  ['Collecting systems', 'Normal excretory phase with a single collecting system and ureter on each side.'],
  ['Lung bases and bones', 'The lung bases are clear. No suspicious bone lesion.'],
  ['Other', 'The abdominal aorta is of normal calibre without aneurysm or dissection. The liver, spleen, pancreas and adrenal glands are unremarkable. No retroaortic or circumaortic left renal vein.'],
];

export default [
  { folder: 'CT Angiography', region: 'Brain', exam: 'CT Angiography Brain', title: 'CT ANGIOGRAPHY OF THE CIRCLE OF WILLIS', kw: 'cta brain intracranial circle willis',
    technique: HEAD_TECH, sections: HEAD, normal: ['Normal intracranial CT angiography.'],
    normals: [{}, { q: 'subarachnoid haemorrhage work-up', k: 'sah', i: ['No intracranial aneurysm or vascular malformation identified.'] }],
    dx: [
      { d: 'Aneurysm', q: 'ruptured', k: 'sah anterior communicating', f: { Aneurysm: 'Saccular aneurysm of the [anterior communicating artery], [ ] x [ ] mm, neck [ ] mm, with a daughter sac, at the centre of the subarachnoid blood.', Brain: 'Subarachnoid haemorrhage.' }, i: ['Ruptured [AComm] aneurysm.'] },
      { d: 'Aneurysm', q: 'posterior communicating', k: 'pcomm third nerve palsy', f: { Aneurysm: '[ ] x [ ] mm saccular aneurysm at the [left] ICA-posterior communicating artery junction, projecting posterolaterally, with a [ ] mm neck (dome-to-neck ratio [ ])[ and a daughter sac]. The posterior communicating artery arises from [the neck / the aneurysm].', Brain: '[No] subarachnoid or intraparenchymal haemorrhage.' }, i: ['[Left] posterior communicating artery aneurysm, [ ] mm[, in keeping with the third nerve palsy].', 'Urgent neurovascular referral.'] },
      { d: 'Vessel occlusion', q: 'M1', k: 'large vessel occlusion thrombectomy', f: { 'Anterior circulation': 'Occlusion of the [left] M1 segment with [good] leptomeningeal collaterals.' }, i: ['[Left] M1 occlusion with [good] collaterals; suitable for thrombectomy discussion.'] },
      { d: 'Vessel occlusion', q: 'basilar', k: 'basilar thrombosis', f: { 'Posterior circulation': 'Occlusion of the [mid] basilar artery over [ ] mm, with [reconstitution of the distal basilar artery via the posterior communicating arteries / no distal flow]. The vertebral arteries are patent to the vertebrobasilar junction.', Brain: '[No] established infarct in the brainstem or cerebellum on the source images. No haemorrhage.' }, i: ['[Mid] basilar artery occlusion; urgent stroke team review for thrombectomy.'] },
      { d: 'Arteriovenous malformation', k: 'nidus haemorrhage', f: { 'Vascular malformation': 'A [ ] cm nidus in the [left frontal lobe] supplied by branches of the [left middle cerebral artery], with early [superficial / deep] venous drainage into the [superior sagittal sinus]. [No] intranidal or flow-related aneurysm. [No] venous stenosis or varix.', Brain: '[No] haemorrhage around the nidus.' }, i: ['[Left frontal] arteriovenous malformation, [ ] cm, [superficial] venous drainage (Spetzler-Martin grade [ ]).', 'Catheter angiography for full assessment.'] },
      { d: 'Intracranial stenosis', k: 'atherosclerosis', f: { 'Posterior circulation': '[ ]% focal stenosis of the [mid basilar artery] by calcified and non-calcified plaque, with normal calibre beyond it.', Brain: '[No] established infarct in the territory supplied.' }, i: ['[ ]% intracranial atherosclerotic stenosis of the [mid basilar artery].'] },
      { d: 'Moyamoya', k: 'collaterals', f: { 'Anterior circulation': 'Progressive narrowing of both terminal internal carotid arteries and the proximal middle and anterior cerebral arteries[, occlusive on the left].', 'Collaterals and perfusion': 'Numerous small lenticulostriate and thalamoperforator collaterals at the base of the brain ("puff of smoke"), with leptomeningeal collaterals from the posterior cerebral arteries.' }, i: ['Moyamoya pattern of bilateral terminal ICA steno-occlusive disease with basal collaterals (Suzuki stage [ ]).'] },
      { d: 'Dural venous sinus thrombosis', q: 'CT venography', k: 'ctv venogram', tech: 'CT venography of the head after intravenous contrast with a delayed venous phase, with MIP reformats.', f: { 'Venous sinuses': 'Filling defect in the [left transverse and sigmoid] sinuses and jugular bulb.' }, i: ['[Left transverse-sigmoid] sinus thrombosis.'] },
    ] },

  { folder: 'CT Angiography', region: 'Head & Neck', exam: 'CT Angiography Carotids', title: 'CT ANGIOGRAPHY OF THE CAROTID AND VERTEBRAL ARTERIES', kw: 'cta neck carotid vertebral arteries',
    technique: NECK_TECH, sections: NECK, normal: ['Normal CT angiography of the neck vessels.'],
    table: [['Vessel', 'Right', 'Left'], ['Common carotid artery', '', ''], ['Internal carotid stenosis (NASCET %)', '', ''], ['Plaque type (calcified / mixed / soft)', '', ''], ['Vertebral artery origin', '', ''], ['Vertebral artery V2-V4', '', '']], tableTitle: 'Stenosis summary',
    dx: [
      { d: 'Carotid stenosis', k: 'internal carotid nascet plaque endarterectomy', f: { 'Right carotid': 'Mixed calcified and soft plaque at the bifurcation causing [ ]% (NASCET) stenosis of the proximal internal carotid artery; residual lumen [ ] mm.' }, i: ['[ ]% [right] internal carotid stenosis (NASCET).'] },
      { d: 'Arterial dissection', q: 'vertebral', k: 'vertebral artery dissection', f: { 'Vertebral arteries': 'Long, tapered narrowing of the [left] V2-V3 segment with a crescent of intramural haematoma expanding the outer diameter[ and a small pseudoaneurysm]. The contralateral vertebral artery is normal.', 'Intracranial arteries': 'The basilar artery and posterior cerebral arteries opacify normally.' }, i: ['[Left] vertebral artery dissection (V2-V3), without occlusion.'] },
      { d: 'Arterial dissection', q: 'carotid', k: 'internal carotid dissection flame', f: { 'Left carotid': 'Flame-shaped tapering of the cervical internal carotid artery with crescentic mural haematoma.' }, i: ['Left internal carotid artery dissection.'] },
    ] },

  { folder: 'CT Angiography', region: 'Chest', exam: 'CT Pulmonary Angiography', title: 'CT PULMONARY ANGIOGRAPHY', kw: 'ctpa pulmonary embolism pe chest',
    technique: CTPA_TECH, sections: CTPA, normal: ['No pulmonary embolism.'],
    normals: [{}, { q: 'pregnancy', k: 'pregnant low dose', tech: 'Low-dose CT pulmonary angiography with reduced field of view in pregnancy.', i: ['No pulmonary embolism.'] }],
    dx: [
      { d: 'Pulmonary embolism', q: 'acute', k: 'pe filling defect', f: { 'Pulmonary arteries': 'Filling defects in the [right lower lobe and left lower lobe segmental] arteries.' }, i: ['Acute [segmental] pulmonary emboli. No right heart strain.'] },
      { d: 'Pulmonary embolism', q: 'with right heart strain', k: 'saddle embolus massive submassive', f: { 'Pulmonary arteries': 'Saddle embolus at the bifurcation extending into both main pulmonary arteries.', 'Right heart': 'RV/LV ratio [ ], flattening of the interventricular septum and reflux into the hepatic veins.' }, i: ['Extensive pulmonary embolism with CT signs of right heart strain. Urgent clinical review.'] },
      { d: 'Pulmonary embolism', q: 'chronic', k: 'cteph webs mosaic', f: { 'Pulmonary arteries': 'Eccentric mural thrombus, webs and abrupt narrowing of [lower lobe] arteries. Enlarged pulmonary trunk ([ ] mm).', Lungs: 'Mosaic attenuation.' }, i: ['Chronic thromboembolic disease; assess for CTEPH.'] },
      { d: 'Pulmonary embolism', q: 'with infarction', k: 'wedge shaped consolidation', f: { 'Pulmonary arteries': 'Occlusive [right lower lobe] segmental embolus.', Lungs: 'Peripheral wedge-shaped consolidation with central lucency in the [right lower lobe].' }, i: ['Acute pulmonary embolism with pulmonary infarction.'] },
      { d: 'Pulmonary arteriovenous malformation', k: 'pavm hht feeding artery', f: { Lungs: '[ ] mm nodule in the [left lower lobe] with a feeding artery of [ ] mm and a draining vein.' }, i: ['Pulmonary AVM, feeding artery [ ] mm.'] },
    ] },

  { folder: 'CT Angiography', region: 'Vascular', exam: 'CT Angiography Aorta', title: 'CT ANGIOGRAPHY OF THE AORTA', kw: 'cta aorta aortic',
    technique: AORTA_TECH, sections: AORTA, normal: ['Normal CT angiography of the aorta.'],
    table: [['Level', 'Maximum diameter (mm, outer wall to outer wall)'], ['Sinuses of Valsalva', ''], ['Sinotubular junction', ''], ['Mid ascending aorta', ''], ['Proximal arch', ''], ['Distal arch (isthmus)', ''], ['Mid descending aorta', ''], ['Diaphragmatic hiatus', ''], ['Coeliac axis', ''], ['Renal arteries', ''], ['Infrarenal (maximum)', ''], ['Right / left common iliac', '']], tableTitle: 'Aortic diameters',
    normals: [{}, { q: 'pre-TAVI', k: 'tavi annulus access', i: ['Measurements for transcatheter valve planning as tabulated; iliofemoral access is [adequate].'], t: [['Measurement', 'Value'], ['Annulus perimeter / area', ''], ['Sinus of Valsalva', ''], ['Coronary heights (LM / RCA)', ''], ['Minimal iliofemoral diameters (R / L)', '']] }, { q: 'follow-up', k: 'surveillance', i: ['Normal aortic calibre throughout, unchanged since [date].'] }],
    dx: [
      { d: 'Acute aortic syndrome', q: 'type A dissection', k: 'stanford type a dissection emergency', f: { 'Aortic root and ascending aorta': 'Intimal flap arising in the ascending aorta ([ ] mm), [sparing / involving] the aortic root and coronary ostia.', 'Thoracic aorta': 'The dissection extends through the arch and descending aorta to [the iliac arteries].', 'Heart and pericardium': '[Haemopericardium / no pericardial effusion].', 'Branch vessels': 'The [coeliac axis] arises from the false lumen.' }, i: ['Stanford type A aortic dissection. Communicated immediately to cardiothoracic surgery.'] },
      { d: 'Acute aortic syndrome', q: 'type B dissection', k: 'stanford type b malperfusion', f: { 'Thoracic aorta': 'Intimal flap from distal to the left subclavian artery to [ ], true lumen compressed.', 'Branch vessels': '[No] visceral malperfusion.' }, i: ['Type B aortic dissection [without] malperfusion.'] },
      { d: 'Acute aortic syndrome', q: 'intramural haematoma', k: 'imh crescentic', f: { 'Thoracic aorta': 'Crescentic hyperdense mural thickening of [ ] mm in the descending aorta on the non-contrast images, without an intimal flap.' }, i: ['Intramural haematoma of the descending aorta.'] },
      { d: 'Acute aortic syndrome', q: 'penetrating ulcer', k: 'pau', f: { 'Thoracic aorta': 'Focal contrast outpouching of [ ] mm depth through calcified plaque in the descending aorta with adjacent intramural haematoma.' }, i: ['Penetrating atherosclerotic ulcer.'] },
      { d: 'Aneurysm', q: 'aortic, abdominal', k: 'aaa infrarenal evar', f: { 'Abdominal aorta': 'Infrarenal fusiform aneurysm, maximum diameter [ ] mm, neck length [ ] mm, neck angle [ ] degrees, with mural thrombus. [Extends into both common iliac arteries.]' }, i: ['[ ] mm infrarenal abdominal aortic aneurysm.'] },
      { d: 'Aneurysm', q: 'aortic, ruptured', k: 'rupture retroperitoneal haematoma emergency', f: { 'Abdominal aorta': '[ ] mm infrarenal aneurysm with a retroperitoneal haematoma and active extravasation.' }, i: ['Ruptured abdominal aortic aneurysm. Communicated immediately to vascular surgery.'] },
      { d: 'Aneurysm', q: 'aortic, thoracic', k: 'ascending aorta dilatation', f: { 'Aortic root and ascending aorta': 'Aneurysmal ascending aorta, [ ] mm at the level of the right pulmonary artery (sinuses of Valsalva [ ] mm, sinotubular junction [ ] mm), tapering to [ ] mm before the brachiocephalic artery. No dissection flap or intramural haematoma.', 'Thoracic aorta': 'The arch ([ ] mm) and descending thoracic aorta ([ ] mm) are of normal calibre.' }, i: ['[ ] mm ascending aortic aneurysm without dissection.'] },
      { d: 'Endoleak', k: 'evar stent graft type ii', tech: 'CT angiography of the aorta with non-contrast, arterial and delayed phases after endovascular repair.', f: { 'Abdominal aorta': 'Stent graft in satisfactory position. Sac diameter [ ] mm ([increased] from [ ]). Contrast in the sac on delayed images fed by [a lumbar artery / the IMA].' }, i: ['Type [II] endoleak with [increasing] sac diameter.'] },
      { d: 'Aortic coarctation', k: 'coarctation', f: { 'Thoracic aorta': 'Focal narrowing of the aortic isthmus distal to the left subclavian artery to [ ] mm (arch [ ] mm, descending aorta at the diaphragm [ ] mm), with post-stenotic dilatation.', 'Branch vessels': 'Enlarged internal mammary and intercostal arteries forming collaterals. The abdominal branches are patent.' }, i: ['Aortic coarctation at the isthmus ([ ] mm) with collateral circulation.', '[Bicuspid aortic valve / The aortic valve is not assessed on this study.]'] },
      { d: 'Takayasu arteritis', k: 'aortitis', f: { 'Thoracic aorta': 'Smooth, circumferential wall thickening of the arch and descending thoracic aorta up to [ ] mm, with [ ] mural enhancement on delayed images. No aneurysm.', 'Branch vessels': 'Long smooth stenosis of the [left subclavian] artery[ and of the proximal [ ] renal artery]. The other branches are patent.' }, i: ['Aortitis with branch vessel stenosis, consistent with Takayasu arteritis in a young patient.'] },
    ] },

  { folder: 'CT Angiography', region: 'Vascular', exam: 'CT Angiography Lower Limbs', title: 'CT ANGIOGRAPHY OF THE LOWER LIMB ARTERIES', kw: 'cta peripheral lower limb run-off arteries',
    technique: PERIPH_TECH, sections: PERIPH, normal: ['Normal lower limb CT angiography.'],
    table: [['Segment', 'Right', 'Left'], ['Common iliac artery', '', ''], ['External iliac artery', '', ''], ['Common femoral artery', '', ''], ['Profunda femoris artery', '', ''], ['Superficial femoral artery', '', ''], ['Popliteal artery', '', ''], ['Tibioperoneal trunk', '', ''], ['Anterior tibial artery', '', ''], ['Posterior tibial artery', '', ''], ['Peroneal artery', '', ''], ['Grading: patent, <50%, 50-99% stenosis, occluded (length)']], tableTitle: 'Segmental assessment',
    dx: [
      { d: 'Peripheral arterial disease', q: 'femoropopliteal', k: 'sfa occlusion claudication', v: [['right', { s: 'right' }], ['left', { s: 'left' }]], f: { 'Common and superficial': 'Occlusion of the {s} superficial femoral artery over [ ] cm with reconstitution of the above-knee popliteal artery.' }, i: ['{s} SFA occlusion ([ ] cm).'] },
      { d: 'Peripheral arterial disease', q: 'aortoiliac', k: 'iliac occlusion leriche', f: { 'Aorta and iliac': 'Occlusion of the [left] common iliac artery with reconstitution of the external iliac artery.' }, i: ['[Left] common iliac occlusion.'] },
      { d: 'Peripheral arterial disease', q: 'acute limb ischaemia', k: 'embolus thrombosis', f: { 'Popliteal arteries': 'Abrupt cut-off of the [right] popliteal artery with a meniscus-shaped filling defect and few collaterals, suggesting an embolus.', 'Run-off': 'No opacification of the [right] tibial arteries below the occlusion[, with faint reconstitution of the distal posterior tibial artery]. Three-vessel run-off on the left.' }, i: ['Acute [right] popliteal occlusion; urgent vascular review.'] },
      { d: 'Aneurysm', q: 'popliteal artery', k: 'popliteal aneurysm thrombus', f: { 'Popliteal arteries': '[ ] mm fusiform [right] popliteal aneurysm over [ ] cm with mural thrombus and a residual lumen of [ ] mm. The left popliteal artery is [normal / aneurysmal ([ ] mm)].', 'Run-off': 'Three-vessel run-off bilaterally[; no distal emboli].' }, i: ['[Right] popliteal artery aneurysm ([ ] mm) with mural thrombus; the contralateral popliteal artery and the aorta should be assessed for aneurysm.'] },
      { d: 'Arterial injury', q: 'limb trauma', k: 'vascular trauma extravasation', f: { 'Common and superficial': 'Contrast extravasation and abrupt narrowing of the [left] SFA adjacent to the fracture.' }, i: ['[Left] SFA injury with active bleeding.'] },
      { d: 'Peripheral arterial disease', q: 'bypass graft, surveillance', k: 'graft stenosis', f: { 'Common and superficial': '[Right] femoropopliteal bypass graft patent [with a [ ]% distal anastomotic stenosis].' }, i: ['Patent [right] femoropopliteal bypass.'] },
    ] },

  { folder: 'CT Angiography', region: 'Vascular', exam: 'CT Angiography Mesenteric', title: 'CT ANGIOGRAPHY OF THE MESENTERIC ARTERIES', kw: 'cta mesenteric ischaemia visceral arteries',
    technique: 'CT angiography of the abdomen with arterial and portal venous phases, with MIP reformats.', sections: MESENT, normal: ['Patent mesenteric vessels.'],
    dx: [
      { d: 'Mesenteric ischaemia', q: 'acute arterial', k: 'sma embolus bowel ischaemia', f: { 'Superior mesenteric artery': 'Occlusive embolus in the SMA [ ] cm from its origin.', Bowel: 'Reduced enhancement of [jejunal] loops with pneumatosis.' }, i: ['Acute SMA embolus with small bowel ischaemia.'] },
      { d: 'Mesenteric ischaemia', q: 'chronic', k: 'intestinal angina', f: { 'Coeliac axis': 'Severe ostial stenosis.', 'Superior mesenteric artery': 'Severe ostial stenosis.', Collaterals: 'Enlarged pancreaticoduodenal arcades and arc of Riolan.' }, i: ['Severe coeliac and SMA stenoses, supporting chronic mesenteric ischaemia.'] },
      { d: 'Mesenteric venous thrombosis', k: 'smv thrombosis', f: { 'Mesenteric veins': 'Thrombus in the SMV extending to the portal confluence.', Bowel: 'Thickened oedematous [ileal] loops.' }, i: ['SMV thrombosis with venous congestion of the bowel.'] },
      { d: 'Median arcuate ligament syndrome', k: 'coeliac compression', f: { 'Coeliac axis': 'Hooked narrowing of the proximal coeliac axis by the median arcuate ligament on expiration.' }, i: ['Coeliac axis compression by the median arcuate ligament.'] },
      { d: 'Aneurysm', q: 'splenic artery', k: 'splenic artery aneurysm', f: { 'Coeliac axis': '[ ] mm saccular [calcified] aneurysm of the [mid] splenic artery, [ ] cm from the coeliac origin. The coeliac trunk and hepatic artery are normal.' }, i: ['[ ] mm splenic artery aneurysm.', '[Treatment is advised if over 2 cm, enlarging or in a woman of childbearing age.]'] },
      { d: 'Active gastrointestinal bleeding', k: 'gi bleed extravasation', tech: 'CT angiography of the abdomen with non-contrast, arterial and portal venous phases.', f: { Bowel: 'Contrast blush in the [caecum] on the arterial phase increasing on the venous phase.' }, i: ['Active bleeding in the [caecum]; interventional radiology informed.'] },
    ] },

  { folder: 'CT Angiography', region: 'Urinary tract', exam: 'CT Angiography Renal', title: 'CT ANGIOGRAPHY OF THE RENAL ARTERIES', kw: 'cta renal arteries donor',
    technique: 'CT angiography of the renal arteries with arterial, nephrographic and excretory phases.', sections: RENAL, normal: ['Normal renal vascular anatomy.'],
    normals: [{ q: 'living donor assessment', k: 'living kidney donor', i: ['Single renal arteries and veins bilaterally; suitable vascular anatomy for donation.'] }],
    dx: [{ d: 'Renal artery stenosis', k: 'hypertension', f: { 'Renal arteries': '[ ]% ostial stenosis of the [right] renal artery by [calcified] atherosclerotic plaque, with post-stenotic dilatation.', Kidneys: 'The [right] kidney measures [ ] cm (left [ ] cm) with [preserved / thinned] cortex.' }, i: ['[Right] renal artery stenosis, [ ]%.'] }] },

  { folder: 'CT Angiography', region: 'Cardiac', exam: 'CT Coronary Angiography', title: 'CT CORONARY ANGIOGRAPHY', kw: 'ctca coronary cad-rads calcium score chest pain',
    technique: CORONARY_TECH, sections: CORONARY, normal: ['No coronary artery disease (CAD-RADS 0). Calcium score 0.'],
    table: [['Segment', 'Plaque', 'Stenosis'], ['Left main', '', ''], ['Proximal / mid / distal LAD', '', ''], ['Diagonal branches', '', ''], ['Proximal / distal circumflex', '', ''], ['Obtuse marginal branches', '', ''], ['Proximal / mid / distal RCA', '', ''], ['PDA / PLV', '', '']], tableTitle: 'Coronary segments',
    dx: [
      { d: 'Coronary artery disease', q: 'CAD-RADS 2', k: 'mild stenosis non-obstructive', f: { 'Calcium score': 'Agatston [ ] ([ ] percentile).', 'Left anterior descending': 'Mixed plaque in the proximal LAD with 25-49% stenosis.' }, i: ['Mild non-obstructive coronary artery disease (CAD-RADS 2).'] },
      { d: 'Coronary artery disease', q: 'CAD-RADS 4', k: 'severe stenosis obstructive', f: { 'Calcium score': 'Agatston [ ].', 'Left anterior descending': 'Non-calcified plaque with 70-99% stenosis of the mid LAD; [positive remodelling and low-attenuation plaque].' }, i: ['Severe mid LAD stenosis (CAD-RADS 4A[/HRP]).'] },
      { d: 'Coronary artery anomaly', k: 'anomalous origin interarterial', f: { 'Dominance and anatomy': 'The RCA arises from the left sinus and courses between the aorta and pulmonary trunk (interarterial) with a slit-like ostium.' }, i: ['Anomalous RCA from the left sinus with interarterial course.'] },
      { d: 'Coronary artery disease', q: 'bypass grafts', k: 'cabg graft patency', f: { 'Left anterior descending': 'Severe native proximal LAD disease. The LIMA graft to the mid LAD is patent, with a widely patent anastomosis and good run-off.', 'Right coronary': 'Occluded native proximal RCA. The saphenous vein graft to the [RCA] is [occluded from its origin]; the distal RCA fills by collaterals.' }, i: ['Patent LIMA to LAD graft.', '[Occluded] saphenous vein graft to the [RCA].'] },
    ] },
];

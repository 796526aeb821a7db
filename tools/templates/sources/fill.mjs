// Further formats of examinations defined elsewhere: extra normal variants
// (protocol or clinical setting) and pathology formats that reuse each
// examination's sections, so they read exactly like their siblings.
import mriBrain2 from './mri-brain-2.mjs';
import mriAbdomen from './mri-abdomen.mjs';
import mriHeadNeck from './mri-head-neck.mjs';
import mriMsk from './mri-msk.mjs';
import mriPelvis from './mri-pelvis.mjs';
import mriKnee from './mri-knee.mjs';
import mriBrain3 from './mri-brain-3.mjs';
import mriSpine from './mri-spine.mjs';
import ctHead from './ct-head.mjs';
import ctAbdomen from './ct-abdomen.mjs';
import chest, { CT_FIBROSIS_AIRWAYS } from './chest.mjs';
import cta from './cta.mjs';

const pick = (list, exam) => {
  const found = list.find((e) => e.exam === exam);
  if (!found) throw new Error('no examination ' + exam);
  return found;
};
const more = (list, exam, normals, dx) => ({ ...pick(list, exam), normals, dx });

export const MRI_FILL = [
  more(mriBrain3, 'MRI Brain Dementia Protocol', [{ q: 'subjective cognitive decline', k: 'worried well memory', i: ['No atrophy or vascular change beyond that expected for age.'] }], []),
  more(mriBrain2, 'MRI Brain Tumour Follow-up', [], [
    { d: 'Metastases', q: 'response to treatment', k: 'metastases follow-up systemic therapy', f: { 'Remainder of the brain': 'The known metastases have decreased in size (largest [ ] mm, previously [ ] mm). No new lesions.' }, i: ['Response of brain metastases; no new lesions.'] },
  ]),
  more(mriSpine, 'MRI Thoracic Spine', [{ q: 'scoliosis work-up', k: 'idiopathic scoliosis pre-operative', f: { Alignment: '[Right] thoracic scoliosis on the coronal localiser.' }, i: ['Scoliosis without an intraspinal cause (no syrinx, Chiari or tethered cord).'] }], []),
  more(mriAbdomen, 'MRI Pancreas', [], [
    { d: 'Acute pancreatitis', q: 'necrotising', k: 'necrosis collection', f: { Pancreas: 'Non-enhancing necrotic pancreatic body and tail with a heterogeneous acute necrotic collection containing debris.' }, i: ['Necrotising pancreatitis with an acute necrotic collection.'] },
    { d: 'Pancreatic pseudocyst', k: 'pseudocyst drainage', f: { Pancreas: '[ ] cm round collection adjacent to the pancreatic tail with a thin, smoothly enhancing wall and homogeneous fluid content without debris or solid component; [no] communication with the pancreatic duct[; disconnected duct not seen].' }, i: ['Pancreatic pseudocyst ([ ] cm), more than four weeks after pancreatitis.'] },
  ]),
  more(mriBrain2, 'MR Angiography Brain', [{ q: 'pulsatile tinnitus', k: 'tinnitus dural fistula', i: ['No arteriovenous shunt or aneurysm.'] }], [
    { d: 'Aneurysm', q: 'follow-up', k: 'surveillance growth', f: { Aneurysm: 'The known [ ] mm aneurysm of the [ ] is unchanged in size and shape since [date].' }, i: ['Stable unruptured intracranial aneurysm.'] },
    { d: 'Arterial dissection', q: 'intracranial vertebral', k: 'dissecting aneurysm', f: { 'Posterior circulation': 'Irregular narrowing and fusiform dilatation of the [left] V4 segment with mural haematoma on source images.' }, i: ['[Left] intracranial vertebral artery dissection.'] },
  ]),
  more(mriBrain2, 'MRI Pituitary', [{ q: 'post-operative', k: 'transsphenoidal surgery', f: { 'Pituitary gland': 'Post-transsphenoidal resection. The residual gland is [flattened along the [right] sellar floor] with normal enhancement on the dynamic series; no nodular or mass-like enhancing tissue in the sella.', 'Cavernous sinuses': 'Symmetric with normal flow voids of the cavernous internal carotid arteries. No residual tumour in either cavernous sinus.', 'Suprasellar region': 'The optic chiasm is free of the sella[ with mild descent towards the sellar defect]. The suprasellar cistern is clear.', 'Sella and skull base': 'Surgical defect of the anterior sphenoid wall and sellar floor[ with fat packing, smaller than on [date]]. Post-operative mucosal thickening of the sphenoid sinus. The clivus has normal marrow signal.' }, i: ['Post-operative sella without residual or recurrent adenoma.'] }], [
    { d: 'Pituitary adenoma', q: 'macroadenoma, residual after surgery', k: 'residual tumour', f: { 'Pituitary gland': 'Post-transsphenoidal resection. Residual enhancing tumour of [ ] mm in the [right] cavernous sinus.' }, i: ['Residual adenoma in the [right] cavernous sinus.'] },
  ]),
  more(mriBrain2, 'MRI Brain Neonatal', [{ q: 'term infant, seizures', k: 'neonatal seizures', c: 'Neonatal seizures.', i: ['No structural cause for neonatal seizures.'] }], [
    { d: 'Hypoxic-ischaemic brain injury', q: 'neonatal, watershed pattern', k: 'partial prolonged', f: { 'Cortex and white matter': 'Parasagittal watershed cortical and subcortical injury.', Diffusion: 'Restricted diffusion in the parasagittal watershed zones.' }, i: ['Watershed pattern of hypoxic-ischaemic injury.'] },
  ]),
  more(mriBrain2, 'MR Venography', [{ q: 'headache in pregnancy', k: 'pregnancy postpartum', i: ['No venous sinus thrombosis.'] }], []),
  more(mriAbdomen, 'MRI Liver', [{ q: 'hepatobiliary agent', k: 'gadoxetate primovist', tech: 'MRI of the liver with gadoxetate including a 20-minute hepatobiliary phase.' }], [
    { d: 'Metastases', q: 'pre-hepatectomy', k: 'colorectal liver metastases surgery planning', f: { Liver: '[Number] metastases in segments [ ], the largest [ ] mm; future liver remnant [ ]%.' }, i: ['Colorectal liver metastases mapped for surgical planning.'] },
    { d: 'Cirrhosis', k: 'chronic liver disease', f: { Liver: 'Nodular contour, caudate hypertrophy, expanded gallbladder fossa and right posterior notch. No LI-RADS observation.', Spleen: 'Splenomegaly ([ ] cm) with varices.' }, i: ['Cirrhosis with portal hypertension.'] },
  ]),
  more(mriAbdomen, 'MRCP', [{ q: 'child', k: 'paediatric', i: ['Normal MRCP for age.'] }], [
    { d: 'Acute pancreatitis', q: 'interstitial', k: 'gallstone pancreatitis', f: { Pancreas: 'Oedematous pancreas with peripancreatic fluid.', 'Common hepatic and': 'No choledocholithiasis.' }, i: ['Acute interstitial pancreatitis without choledocholithiasis.'] },
  ]),
  more(mriAbdomen, 'MRI Kidneys', [{ q: 'renal function', k: 'non-contrast renal impairment', tech: 'Non-contrast MRI of the kidneys with diffusion-weighted imaging.', f: { 'Right kidney': 'Normal size ([ ] cm), position and corticomedullary differentiation on T1. No solid or complex cystic mass on T2 and diffusion, scarring or hydronephrosis.', 'Left kidney': 'Normal size ([ ] cm), position and corticomedullary differentiation on T1. No solid or complex cystic mass on T2 and diffusion, scarring or hydronephrosis.', 'Renal vessels': 'Normal flow voids in the renal arteries and veins. The renal veins and IVC are not assessed for thrombus without contrast.' } }], []),
  more(mriHeadNeck, 'MRI Neck', [{ q: 'thyroid cancer', k: 'thyroid', i: ['No nodal or local recurrence.'] }], [
    { d: 'Cervical lymphadenopathy', q: 'tuberculous', k: 'tb lymphadenitis necrotic', f: { 'Lymph nodes': 'Matted necrotic [right] level V nodes with rim enhancement.' }, i: ['Necrotic matted nodes, suggestive of tuberculous lymphadenitis.'] },
    { d: 'Laryngeal carcinoma', q: 'nodal staging', k: 'laryngeal cancer neck nodes', f: { 'Larynx and hypopharynx': '[Left] transglottic mass of [ ] mm crossing the ventricle, with paraglottic fat infiltration[ and thyroid cartilage sclerosis]. The anterior commissure is [involved].', 'Lymph nodes': 'Enlarged, rounded [left] level III node of [ ] mm short axis with central necrosis. No contralateral or retropharyngeal nodes.' }, i: ['[Left] transglottic laryngeal carcinoma (T[3]) with an ipsilateral necrotic level III node (N[1]).'] },
  ]),
  more(mriHeadNeck, 'MRI Larynx', [{ q: 'hoarseness', k: 'dysphonia', c: 'Hoarseness.' }], []),
  more(mriHeadNeck, 'MRI Salivary Glands', [{ q: 'parotid swelling', k: 'swelling' }], []),
  more(mriHeadNeck, 'MRI Breasts', [], [
    { d: 'Breast carcinoma', q: 'extent of disease', k: 'pre-operative staging multifocal', f: { 'Left breast': 'Known [ ] mm carcinoma at [ ] o\'clock with [a second] satellite lesion [ ] mm away.', Axillae: '[ ] suspicious axillary nodes.' }, i: ['Multifocal left breast carcinoma spanning [ ] mm.'] },
  ]),
  more(mriMsk, 'MRI Shoulder', [{ q: 'post-operative', k: 'cuff repair', tech: 'MRI of the shoulder after rotator cuff repair.', f: { 'Rotator cuff': 'Repaired supraspinatus with suture anchors; the tendon is intact and attached.' }, i: ['Intact rotator cuff repair.'] }], [
    { d: 'Rotator cuff tear', q: 'full-thickness, re-tear after repair', k: 'failed repair', f: { 'Rotator cuff': 'Full-thickness re-tear at the footprint with [ ] mm retraction; anchors in situ.' }, i: ['Recurrent full-thickness supraspinatus tear.'] },
    { d: 'Labral tear', q: 'Bankart, bony', k: 'glenoid bone loss', f: { Bones: 'Bony Bankart fracture of the anteroinferior glenoid with [ ]% glenoid bone loss. Hill-Sachs lesion.' }, i: ['Bony Bankart lesion with [ ]% glenoid bone loss.'] },
  ]),
  more(mriKnee, 'MRI Knee', [], [
    { d: 'Meniscal tear', q: 'horizontal, degenerative', k: 'degenerative meniscus', f: { 'Medial meniscus': 'Horizontal cleavage tear of the posterior horn and body of the medial meniscus reaching the inferior surface.' }, i: ['Degenerative horizontal tear of the medial meniscus.'] },
  ]),
  more(mriPelvis, 'MRI Rectum', [{ q: 'surveillance after complete response', k: 'watch and wait', i: ['No regrowth on watch-and-wait surveillance.'] }], []),
  more(mriPelvis, 'MRI Female Pelvis', [], [
    { d: 'Endometrial carcinoma', q: 'with cervical invasion', k: 'figo ii', f: { Uterus: 'Anteverted uterus ([ ] x [ ] x [ ] cm) with [ ] cm endometrial tumour invading [less / more] than 50% of the myometrium.', Endometrium: 'Intermediate T2 signal tumour filling the cavity, with restricted diffusion and lower enhancement than the myometrium.', 'Cervix and vagina': 'Tumour extends into and disrupts the cervical stroma ([ ] mm). The vagina and parametria are not involved.' }, i: ['Endometrial carcinoma with cervical stromal invasion (FIGO II).', 'Myometrial invasion [less / more] than 50%.'] },
    { d: 'Cervical carcinoma', q: 'early stage', k: 'figo ib', f: { 'Cervix and vagina': '[ ] mm tumour confined to the cervix with an intact stromal ring.' }, i: ['Cervical carcinoma confined to the cervix (FIGO IB[1]).'] },
  ]),
];

export const CT_FILL = [
  more(chest, 'CT Chest', [{ q: 'haemoptysis', k: 'haemoptysis', c: 'Haemoptysis.', i: ['No cause for haemoptysis identified.'] }, { q: 'post-COVID follow-up', k: 'covid', i: ['Resolution of previous changes.'] }], [
    { d: 'Pulmonary embolism', q: 'incidental', k: 'unsuspected pe staging', f: { 'Great vessels': 'Incidental filling defect in a [right lower lobe] segmental artery.' }, i: ['Incidental segmental pulmonary embolism; clinical team informed.'] },
    { d: 'Pneumonia', q: 'aspiration', k: 'dependent consolidation', f: { Lungs: 'Consolidation and centrilobular nodules in the dependent segments: the posterior segments of both lower lobes[ and the posterior segment of the right upper lobe].', Airways: '[Debris in the right lower lobe bronchi.] No endobronchial mass.', Oesophagus: '[Dilated, fluid-filled oesophagus / Normal calibre. No hiatus hernia.]' }, i: ['Aspiration pneumonia in the dependent lower lobe segments.'] },
    { d: 'Lung cancer', q: 'post-treatment', k: 'radiotherapy fibrosis', f: { Airways: CT_FIBROSIS_AIRWAYS, Lungs: 'Radiation fibrosis in the [right upper lobe] conforming to the treatment field, with volume loss, traction bronchiectasis and straight margins, stable in size since [date]. No new or enlarging nodularity within or at the edge of the fibrosis. No new pulmonary nodule.' }, i: ['Post-radiotherapy fibrosis of the [right upper lobe], stable; no sign of local recurrence or new disease.'] },
    { d: 'Pulmonary tuberculosis', q: 'post-primary sequelae', k: 'old tb scarring', f: { Airways: CT_FIBROSIS_AIRWAYS, Lungs: 'Apical fibrosis with calcified granulomas and traction bronchiectasis, no tree-in-bud.' }, i: ['Inactive post-tuberculous scarring.'] },
    { d: 'Pneumothorax', q: 'tension', k: 'mediastinal shift', f: { Pleura: 'Large [left] pneumothorax with complete collapse of the [left] lung.', 'Mediastinum and hila': 'Mediastinal shift to the [right].', Diaphragm: 'Flattening and inversion of the [left] hemidiaphragm.' }, i: ['[Left] tension pneumothorax; immediate decompression. Clinical team informed at [time].'] },
    { d: 'Emphysema', q: 'lung volume reduction assessment', k: 'lvrs valves fissure integrity', f: { Lungs: 'Heterogeneous upper lobe predominant emphysema; fissures [complete].' }, i: ['Heterogeneous emphysema suitable for lung volume reduction assessment.'] },
    { d: 'Thymoma', q: 'myasthenia work-up', k: 'thymic hyperplasia', c: 'Myasthenia gravis.', f: { 'Mediastinum and hila': 'The thymus is of [normal size and shape for age / mildly enlarged] with [fatty involution / preserved soft tissue attenuation], a triangular arrowhead shape and straight margins, without a nodular or mass-like component. No mediastinal lymphadenopathy.' }, i: ['No thymoma.', '[Thymus within normal limits for age / Appearances in keeping with thymic hyperplasia.]'] },
  ]),
  more(ctHead, 'CT Neck', [{ q: 'thyroid cancer staging', k: 'thyroid', i: ['No cervical nodal metastases.'] }, { q: 'post-treatment', k: 'surveillance', f: { 'Nasopharynx and oropharynx': 'Post-treatment appearances of the [left] tonsillar fossa and tongue base: [smooth mucosal thickening / a surgical defect] without a focal enhancing mass.', 'Larynx and hypopharynx': 'Post-radiotherapy oedema of the epiglottis and aryepiglottic folds[, decreasing since [date]]; no mass. The laryngeal cartilages are intact.', 'Salivary glands': '[Small, hyperenhancing submandibular glands after radiotherapy.] No mass.', 'Lymph nodes': '[Post-[left] neck dissection changes.] No enlarged, necrotic or new node in the residual neck.' }, i: ['Post-treatment changes without local or nodal recurrence.', '[Baseline post-treatment study for later comparison.]'] }], [
    { d: 'Oropharyngeal carcinoma', k: 'tonsil', f: { 'Nasopharynx and oropharynx': '[ ] cm enhancing mass of the [left] tonsil.', 'Lymph nodes': 'Cystic [left] level II node.' }, i: ['[Left] tonsillar carcinoma with nodal disease.'] },
    { d: 'Nasopharyngeal carcinoma', k: 'npc', f: { 'Nasopharynx and oropharynx': 'Mass in the [right] fossa of Rosenmüller with skull base erosion.' }, i: ['Nasopharyngeal carcinoma; MRI for skull base extent.'] },
    { d: 'Parotid tumour', q: 'pleomorphic adenoma', k: 'parotid', f: { 'Salivary glands': '[ ] cm well-defined, lobulated [left] parotid mass in the [superficial lobe], of soft tissue attenuation with [mild] enhancement, without infiltrative margins or invasion of the deep lobe.', 'Lymph nodes': 'No cervical lymphadenopathy.' }, i: ['Well-defined [left] superficial lobe parotid mass, most likely a pleomorphic adenoma; ultrasound-guided biopsy.'] },
    { d: 'Branchial cleft cyst', k: 'cyst', f: { 'Lymph nodes': 'Thin-walled cyst anterior to the [left] sternocleidomastoid at the angle of the mandible.' }, i: ['Second branchial cleft cyst.'] },
  ]),
  more(ctAbdomen, 'CT Abdomen and Pelvis', [], [
    { d: 'Pancreatic adenocarcinoma', q: 'incidental', k: 'pancreatic mass', f: { Pancreas: '[ ] mm hypoattenuating mass in the [body] with upstream duct dilatation.' }, i: ['Pancreatic mass suspicious for adenocarcinoma; pancreatic protocol CT.'] },
    { d: 'Renal cell carcinoma', q: 'incidental', k: 'renal mass', f: { 'Kidneys and ureters': '[ ] cm solid, heterogeneously enhancing mass of the [right] kidney [lower pole] ([ ] HU), confined to the kidney. The renal vein is patent. The left kidney is normal.' }, i: ['Incidental [right] renal mass ([ ] cm), most likely renal cell carcinoma; no venous invasion or metastasis.', 'Urology referral.'] },
  ]),
  more(ctAbdomen, 'CT Colonography', [{ q: 'incomplete colonoscopy', k: 'failed colonoscopy', i: ['No polyp or mass in the colon beyond the point reached at colonoscopy.'] }], [
    { d: 'Colonic polyp', q: 'multiple', k: 'adenomas', f: { Colon: '[Three] soft tissue polyps of 6 to 9 mm, in the [sigmoid, transverse and ascending] colon, constant in position on prone and supine images and not tagged. No polyp of 10 mm or more and no mass.' }, i: ['[Three] polyps of 6 to 9 mm (C2); colonoscopy for removal.'] },
  ]),
  more(ctAbdomen, 'CT KUB', [], [
    { d: 'Pyelonephritis', q: 'non-contrast', k: 'perinephric stranding', f: { 'Right kidney': 'Swollen right kidney with perinephric stranding without calculus.' }, i: ['Appearances may reflect pyelonephritis; no calculus.'] },
  ]),
  more(cta, 'CT Pulmonary Angiography', [{ q: 'poor bolus', k: 'suboptimal', i: ['No central or lobar pulmonary embolism; segmental arteries not assessable.'] }], []),
  more(cta, 'CT Angiography Aorta', [], [
    { d: 'Aneurysm', q: 'aortic, thoracoabdominal', k: 'crawford', f: { 'Thoracic aorta': 'Thoracoabdominal aneurysm from [ ] to [ ], maximum diameter [ ] mm (Crawford type [ ]).' }, i: ['Thoracoabdominal aortic aneurysm, [ ] mm.'] },
    { d: 'Arterial injury', q: 'blunt aortic injury', k: 'aortic transection trauma', f: { 'Thoracic aorta': 'Pseudoaneurysm of [ ] mm at the aortic isthmus with an irregular contour and intimal flap, [ ] mm distal to the left subclavian artery origin, surrounded by periaortic mediastinal haematoma. No free rupture.' }, i: ['Blunt traumatic aortic injury with pseudoaneurysm at the isthmus (grade [III]); urgent vascular surgical review.'] },
  ]),
  more(cta, 'CT Angiography Lower Limbs', [], [
    { d: 'Peripheral arterial disease', q: 'below-knee', k: 'critical limb ischaemia tibial', f: { 'Run-off': 'Occlusion of the [right] anterior tibial and peroneal arteries; single-vessel run-off via the posterior tibial artery.' }, i: ['[Right] infrapopliteal disease with single-vessel run-off.'] },
  ]),
  more(cta, 'CT Angiography Mesenteric', [{ q: 'pre-operative mapping', k: 'vascular anatomy', i: ['Conventional mesenteric arterial anatomy.'] }], []),
];

export const HRCT_FILL = [
  more(chest, 'HRCT Chest', [{ q: 'follow-up', k: 'surveillance', i: ['No interstitial lung disease; stable appearances.'] }], [
    { d: 'Sarcoidosis', q: 'follow-up, improving', k: 'sarcoid follow-up', f: { 'Nodules and cysts': 'Fewer and smaller perilymphatic nodules along the bronchovascular bundles and fissures than on [date].', 'Mediastinum and hila': 'Smaller hilar and mediastinal nodes (largest [ ] mm, previously [ ] mm).', 'Lung parenchyma': '[No] fibrosis: no reticulation, traction bronchiectasis or architectural distortion.' }, i: ['Improving pulmonary sarcoidosis since [date], without fibrosis.'] },
  ]),
];

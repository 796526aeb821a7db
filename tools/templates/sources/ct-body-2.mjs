// CT of the spine, bones and joints, female pelvis, and further chest and neck formats.
import chest, { PLAIN_CHEST } from './chest.mjs';

const CT_CHEST = chest.find((e) => e.exam === 'CT Chest');
const SPINE = [
  ['Alignment', 'Normal sagittal and coronal alignment. No listhesis. The facet joints are congruent and not widened. Normal interspinous distances.'],
  ['Vertebral bodies', 'Normal vertebral body height and cortical outline at every level. No fracture, bone destruction or aggressive lesion. Normal bone density for age.'],
  ['Posterior elements', 'The pedicles, laminae, articular pillars, transverse and spinous processes are intact.'],
  ['Spinal canal', 'No retropulsed fragment or epidural haematoma on soft tissue windows. The spinal canal is of normal calibre.'],
  ['Discs and degenerative change', 'Disc heights are maintained. No significant osteophytosis or facet arthropathy. No canal or foraminal bony stenosis.'],
  ['Paraspinal soft tissues', 'No paraspinal or prevertebral haematoma or soft tissue swelling. The visualised lung apices, neck and retroperitoneum are unremarkable.'],
  ['Sacroiliac joints and ribs (visualised)', 'No fracture of the visualised ribs, sacrum or pelvis.'],
  ['Visualised organs', 'The visualised lungs, mediastinum and abdominal organs are unremarkable.'],
];
const MSK = [
  ['Bones', 'No acute fracture or dislocation. Normal cortical outline and trabecular pattern. No periosteal reaction, lytic or sclerotic lesion.'],
  ['Joints', 'Normal joint alignment and congruity. Joint spaces are preserved without erosion, loose body or significant effusion.'],
  ['Soft tissues', 'No soft tissue swelling, haematoma, gas, collection or radio-opaque foreign body. The visualised muscles and tendons are unremarkable.'],
  ['Neurovascular structures', 'The visualised vessels are patent on the available phase.'],
];
const FPELVIS = [
  ['Uterus', 'Normal size and homogeneous enhancement of the uterus. The endometrial stripe is not thickened for age. The cervix is unremarkable.'],
  ['Ovaries and adnexa', 'The ovaries are normal in size for age. No adnexal mass, complex cyst or hydrosalpinx.'],
  ['Bladder', 'Normally distended bladder with a smooth wall. The distal ureters are not dilated.'],
  ['Pelvic nodes and peritoneum', 'No pelvic sidewall or inguinal lymphadenopathy. No ascites, peritoneal nodularity or collection.'],
  ['Bones', 'The pelvic bones, sacrum and hips show no aggressive lesion or fracture.'],
  ['Bowel', 'The rectum, sigmoid colon and visualised small bowel loops are unremarkable.'],
  ['Abdominal wall', 'No hernia or collection.'],
];
const CAP = [
  ['Lungs', 'The lungs are clear. No consolidation, mass or suspicious pulmonary nodule.'],
  ['Airways', 'The trachea, main and lobar bronchi are patent.'],
  ['Pleura', 'No pleural effusion, thickening or nodularity.'],
  ['Mediastinum and hila', 'No mediastinal or hilar lymphadenopathy by size or morphology. No mediastinal mass.'],
  ['Heart and great vessels', 'Normal heart size. No pericardial effusion. The thoracic aorta and pulmonary arteries are of normal calibre.'],
  ['Chest wall and breasts', 'The chest wall soft tissues, breasts and axillae are unremarkable.'],
  ['Liver, biliary tree and pancreas', 'Normal size and attenuation of the liver without a focal lesion; the portal and hepatic veins are patent. The gallbladder is unremarkable and the bile ducts are not dilated. The pancreas is of normal bulk without a mass or duct dilatation.'],
  ['Spleen and adrenals', 'Normal size of the spleen ([ ] cm) without a focal lesion. Both adrenal glands are of normal thickness without nodule.'],
  ['Kidneys and bladder', 'Both kidneys enhance symmetrically without a mass, calculus or hydronephrosis. The ureters are not dilated. The bladder is unremarkable.'],
  ['Pelvic organs', 'The [uterus and adnexa / prostate and seminal vesicles] are unremarkable for age.'],
  ['Bowel and peritoneum', 'The stomach, small bowel and colon are of normal calibre without wall thickening or mass. No ascites, peritoneal nodularity or omental deposit.'],
  ['Lymph nodes', 'No supraclavicular, axillary, retroperitoneal, mesenteric, pelvic or inguinal lymphadenopathy by size or morphology.'],
  ['Bones', 'No suspicious lytic or sclerotic bone lesion. No fracture.'],
];

export default [
  { folder: 'CT', region: 'Spine', exam: 'CT Cervical Spine', title: 'CT OF THE CERVICAL SPINE', kw: 'ct cervical spine c-spine trauma',
    technique: 'Non-contrast CT of the cervical spine from the skull base to T2 with sagittal and coronal bone reformats.', sections: SPINE,
    normal: ['No cervical spine fracture or malalignment.'],
    normals: [{}, { q: 'older adult', k: 'elderly fall degenerative', f: { 'Discs and degenerative': 'Multilevel degenerative disc disease and facet arthropathy without fracture.' }, i: ['No acute cervical spine injury. Degenerative change.'] }],
    dx: [
      { d: 'Fracture', q: 'odontoid', k: 'dens peg type ii fracture', f: { 'Vertebral bodies': 'Fracture through the base of the odontoid (type [II]) with [ ] mm posterior displacement.' }, i: ['Type [II] odontoid fracture.'] },
      { d: 'Fracture', q: 'Jefferson', k: 'c1 burst ring fracture', f: { 'Vertebral bodies': 'Normal height and outline of the C2 to T2 vertebral bodies. The dens is intact. Normal bone density for age.', 'Posterior elements': 'Fractures of the anterior and posterior arches of C1 with combined lateral mass overhang of [ ] mm on the coronal reformat (over 7 mm suggests transverse ligament rupture).' }, i: ['C1 burst (Jefferson) fracture with [ ] mm combined lateral mass overhang.', 'MRI to assess the transverse ligament if the overhang approaches 7 mm.'] },
      { d: 'Fracture', q: 'facet dislocation', k: 'jumped locked facets', f: { Alignment: 'Anterolisthesis of C[5] on C[6] by [ ]%.', 'Posterior elements': '[Bilateral] perched/jumped facets at C[5]-C[6].' }, i: ['[Bilateral] facet dislocation at C5-C6; MRI for cord and disc.'] },
      { d: 'Ankylosing spondylitis', q: 'fracture', k: 'bamboo spine three-column', f: { 'Vertebral bodies': 'Fused "bamboo" spine with a transverse fracture through C[6]-C[7] involving all three columns.' }, i: ['Unstable three-column fracture of the ankylosed spine.'] },
    ] },

  { folder: 'CT', region: 'Spine', exam: 'CT Thoracolumbar Spine', title: 'CT OF THE THORACOLUMBAR SPINE', kw: 'ct thoracic lumbar spine trauma',
    technique: 'CT of the thoracolumbar spine with sagittal and coronal bone reformats.', sections: SPINE,
    normal: ['No thoracolumbar spine fracture.'],
    normals: [{}, { q: 'reformatted from trauma CT', k: 'polytrauma', tech: 'Sagittal and coronal bone reformats of the thoracolumbar spine from the trauma CT.' }],
    dx: [
      { d: 'Fracture', q: 'burst', k: 'retropulsion tlics ao a3', f: { 'Vertebral bodies': 'Burst fracture of L[1] with [ ]% height loss.', 'Spinal canal': 'Retropulsion narrowing the canal by [ ]%.', 'Posterior elements': '[Intact / fractured] posterior ligamentous complex.' }, i: ['L[1] burst fracture (AO A[3/4]) with [ ]% canal compromise.'] },
      { d: 'Fracture', q: 'Chance', k: 'flexion distraction seatbelt', f: { 'Posterior elements': 'Horizontal fracture through the spinous process, laminae and pedicles of L[2], with widening of the interspinous distance.', 'Vertebral bodies': 'The fracture extends horizontally through the L[2] vertebral body[ with mild anterior wedging]. The other vertebral bodies are of normal height.' }, i: ['Flexion-distraction (Chance) fracture of L[2]; assess for bowel injury.'] },
      { d: 'Fracture', q: 'osteoporotic compression', k: 'wedge insufficiency', f: { 'Vertebral bodies': 'Anterior wedge compression of T[12] with [ ]% anterior height loss (Genant grade [ ]), a [sclerotic band / fracture line] beneath the superior endplate and generalised osteopenia. No lytic lesion or soft tissue mass.', 'Spinal canal': 'The posterior vertebral body wall is intact; no retropulsion. The canal is of normal calibre.' }, i: ['Osteoporotic T[12] compression fracture with [ ]% height loss, without retropulsion or features of malignancy.'] },
      { d: 'Metastases', q: 'lytic', k: 'pathological', f: { 'Vertebral bodies': 'Lytic lesions in [ ], the largest [ ] mm in the [T10] body, with cortical breach of the [posterior wall / pedicle] at [ ]. [Pathological collapse of [ ] by [ ]%.]', 'Spinal canal': '[Soft tissue extending into the anterior epidural space at [ ]; MRI is needed for the cord.]' }, i: ['Lytic spinal metastases with cortical breach at [ ][ and pathological collapse]; MRI for epidural extent and SINS assessment.'] },
    ] },

  { folder: 'CT', region: 'MSK - other / Long bones & Soft tissue', exam: 'CT Bone and Joint', title: 'CT OF THE BONE AND JOINT', kw: 'ct musculoskeletal fracture joint',
    technique: 'Non-contrast CT of the [joint / bone] with multiplanar bone reformats and 3D volume rendering.', sections: MSK,
    normal: ['No fracture or dislocation.'],
    dx: [
      { d: 'Fracture', q: 'calcaneal', k: 'intra-articular sanders bohler', f: { Bones: 'Intra-articular calcaneal fracture with [ ] fragments of the posterior facet and Böhler angle [ ] degrees.' }, i: ['Intra-articular calcaneal fracture (Sanders [ ]).'] },
      { d: 'Fracture', q: 'tibial plateau', k: 'schatzker', f: { Bones: 'Split-depression fracture of the lateral tibial plateau: a [ ] mm split fragment with [ ] mm articular depression of the [central / posterior] plateau; the medial plateau and tibial spines are intact.', Joints: 'Lipohaemarthrosis. Normal alignment of the knee.' }, i: ['Lateral tibial plateau split-depression fracture (Schatzker [II]) with [ ] mm articular depression.'] },
      { d: 'Fracture', q: 'pelvic ring', k: 'pelvic ring acetabulum', f: { Bones: 'Fractures of the [right superior and inferior pubic rami] and [right sacral ala].' }, i: ['[Lateral compression] pelvic ring injury.'] },
      { d: 'Osteoid osteoma', k: 'nidus night pain', f: { Bones: '[ ] mm lucent nidus with central mineralisation and surrounding cortical thickening in the [femoral shaft].' }, i: ['Osteoid osteoma.'] },
    ] },

  { folder: 'CT', region: 'Hip', exam: 'CT Hip', title: 'CT OF THE HIP', kw: 'ct hip acetabulum', technique: 'Non-contrast CT of the [right] hip with reformats.', sections: MSK,
    normal: ['No hip fracture.'] },

  { folder: 'CT', region: 'Pelvis (female)', exam: 'CT Pelvis', title: 'CT OF THE PELVIS', kw: 'ct pelvis female gynaecological', technique: 'CT of the pelvis after intravenous contrast.', sections: FPELVIS,
    normal: ['Normal CT of the pelvis.'],
    dx: [
      { d: 'Ovarian carcinoma', q: 'staging', k: 'omental cake', f: { 'Ovaries and adnexa': 'Bilateral complex solid-cystic adnexal masses.', 'Pelvic nodes and peritoneum': 'Ascites and peritoneal nodules.' }, i: ['Bilateral adnexal masses with peritoneal disease.'] },
      { d: 'Uterine fibroids', k: 'enlarged uterus', f: { Uterus: 'Enlarged ([ ] x [ ] x [ ] cm), lobulated uterus with multiple well-defined [intramural and subserosal] masses, the largest [ ] cm in the [fundus], enhancing similarly to or less than the myometrium[, with coarse calcification]. [No] hydrometra.', Bladder: 'The bladder is indented by the uterus but has a smooth wall. The distal ureters are not dilated.' }, i: ['Enlarged fibroid uterus (largest fibroid [ ] cm).', 'Ultrasound or MRI for mapping if treatment is planned.'] },
    ] },

  { folder: 'CT', region: 'Chest', exam: 'CT Chest, Abdomen and Pelvis', title: 'CT OF THE CHEST, ABDOMEN AND PELVIS', kw: 'ct cap chest abdomen pelvis staging',
    technique: 'CT of the chest, abdomen and pelvis after intravenous iodinated contrast in the portal venous phase, with 1 mm lung and soft tissue reconstructions and coronal and sagittal reformats.', sections: CAP,
    normal: ['No evidence of malignancy or metastatic disease.'],
    normals: [{}, { q: 'follow-up', k: 'surveillance remission', tech: 'CT of the chest, abdomen and pelvis after intravenous contrast in the portal venous phase.', cmp: 'Compared with the previous examination of [date].', i: ['No evidence of recurrent or metastatic disease.'] }, { q: 'pyrexia of unknown origin', k: 'pyrexia sepsis source', c: 'Pyrexia of unknown origin.', i: ['No source of sepsis identified: no consolidation, collection, abscess, cholecystitis, pyelonephritis or bowel inflammation.'] }],
    dx: [
      { d: 'Lymphoma', q: 'staging', k: 'lugano nodes',
        f: { 'Mediastinum and hila': 'Enlarged [anterior mediastinal, paratracheal and hilar] nodes, the largest [ ] x [ ] mm. [No] bulky mass (10 cm or more).',
          'Lymph nodes': 'Enlarged [cervical base, axillary], retroperitoneal, mesenteric and [iliac] nodes, the largest [ ] x [ ] mm in the [ ].',
          'Spleen and adrenals': 'Splenomegaly ([ ] cm) [with focal hypoattenuating deposits]. Normal adrenal glands.' },
        i: ['Lymphadenopathy above and below the diaphragm with splenic involvement (Lugano stage [III / IV]).', 'Largest nodal mass [ ] mm in the [ ]; [no] extranodal disease other than the spleen.'] },
      { d: 'Carcinoma of unknown primary', k: 'metastases cup',
        f: { 'Liver, biliary tree and pancreas': 'Multiple hypoattenuating liver metastases in both lobes, the largest [ ] mm in segment [ ]. The pancreas and bile ducts are unremarkable.', Bones: 'Lytic lesions in [ ], the largest [ ] mm[, with cortical breach].' },
        i: ['Liver and bone metastases; no primary tumour identified on CT.', 'Consider [mammography / PET-CT / tumour markers] and biopsy of the most accessible lesion.'] },
      { d: 'Treatment response', q: 'RECIST', k: 'recist response assessment target lesions', tech: 'CT of the chest, abdomen and pelvis after intravenous contrast in the portal venous phase.', cmp: 'Compared with the baseline examination of [date] and the nadir examination of [date].',
        f: { Lungs: 'Target lesions measured as tabulated. Non-target lesions: [ ]. New lesions: [none].' },
        i: ['[Partial response / stable disease / progressive disease] by RECIST 1.1: sum of diameters [ ] mm against [ ] mm at baseline ([ ]%).'], t: [['Target lesion', 'Site', 'Baseline (mm)', 'Current (mm)'], ['1', '', '', ''], ['2', '', '', ''], ['Sum of diameters', '', '', '']], tt: 'RECIST target lesions' },
      { d: 'Lung cancer', q: 'metastatic', k: 'stage iv',
        f: { Lungs: 'Spiculated [ ] cm mass in the [left lower lobe].', 'Mediastinum and hila': 'Enlarged [left hilar and subcarinal] nodes ([ ] mm short axis).', 'Spleen and adrenals': 'Normal spleen. [ ] mm enhancing [left] adrenal mass, indeterminate on this phase and most likely a metastasis.', Bones: 'Sclerotic metastases in [ ].' },
        i: ['[Left lower lobe] lung cancer with hilar and mediastinal nodal disease and [left] adrenal and bone metastases (T[ ] N[2] M1c).'] },
    ] },

  // Further formats of the chest examination, filed here in their place.
  { ...CT_CHEST, kw: 'ct chest thorax', normals: [],
    dx: [
      { d: 'Sarcoidosis', k: 'hilar lymphadenopathy',
        f: { Lungs: 'Perilymphatic micronodules along the bronchovascular bundles, interlobular septa and fissures, predominantly in the upper and mid zones. [No / Early] fibrosis: [no] reticulation, traction bronchiectasis or upper lobe volume loss.',
          'Mediastinum and hila': 'Bilateral symmetric hilar and right paratracheal lymphadenopathy (largest [ ] mm short axis)[ with punctate calcification]. No mediastinal mass.',
          'Upper abdomen': 'The visualised liver and spleen are [unremarkable / of normal size with small hypoattenuating nodules].' },
        i: ['Bilateral symmetric hilar and mediastinal lymphadenopathy with upper zone perilymphatic nodules, in keeping with sarcoidosis (Scadding stage [II]).', '[No] pulmonary fibrosis.'] },
      { d: 'Bronchiectasis', k: 'dilated airways', tech: 'Non-contrast CT of the chest at full inspiration with 1 mm lung reconstructions and coronal and sagittal reformats[, with expiratory images].',
        f: { ...PLAIN_CHEST, Airways: '[Cylindrical / varicose / cystic] bronchiectasis of the [lower lobes]: internal bronchial diameter greater than the adjacent artery, lack of tapering and bronchi visible within 1 cm of the pleura. Bronchial wall thickening[ and mucus plugging]. The trachea and main bronchi are patent.',
          Lungs: '[Tree-in-bud opacities in the [ ] lobe.] [Mosaic attenuation with air trapping on expiration.] No consolidation, collapse, mass or suspicious pulmonary nodule.' },
        i: ['[Cylindrical] bronchiectasis of the [lower lobes], [with / without] features of active infection (mucus plugging, tree-in-bud).'] },
      { d: 'Lung collapse', k: 'atelectasis lobar collapse',
        f: { Lungs: 'Collapse of the [left lower lobe]: a triangular opacity against the [posterior mediastinum] with displacement of the [oblique] fissure and compensatory hyperinflation of the remaining lobes. [No mass is seen within the collapsed lobe, which enhances homogeneously.]',
          Airways: '[Mucus plugging / An abrupt cut-off] of the [left lower lobe] bronchus[ by an endobronchial lesion]. The trachea and main bronchi are otherwise patent.',
          Diaphragm: 'Elevation of the [left] hemidiaphragm from volume loss. No diaphragmatic hernia.' },
        i: ['[Left lower lobe] collapse due to [mucus plugging / a central obstructing lesion].', '[Bronchoscopy is advised if the collapse does not resolve with physiotherapy.]'] },
    ] },
];

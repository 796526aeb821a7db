// MRI of the joints other than the knee, and of long bones and soft tissues.
const SIDES = [['right', { side: 'right' }], ['left', { side: 'left' }]];
const MSK_TECH = (joint, seq) => `MRI of the ${joint} without contrast: ${seq}.`;

const SHOULDER = [
  ['Rotator cuff', 'The supraspinatus, infraspinatus, subscapularis and teres minor tendons are intact with normal signal and thickness at their footprints. No partial- or full-thickness tear. No muscle atrophy or fatty infiltration (Goutallier 0).'],
  ['Long head of biceps', 'Normally located in the bicipital groove with normal calibre and signal. The biceps pulley and rotator interval are intact. The biceps anchor is normal.'],
  ['Glenoid labrum', 'The anterior, posterior, superior and inferior labrum are intact with normal morphology. No paralabral cyst. [Sublabral foramen, a normal variant.]'],
  ['Glenohumeral joint', 'No effusion or synovitis. The capsule, glenohumeral ligaments and axillary recess are of normal thickness. The humeral head and glenoid cartilage is preserved. Normal humeral head centring.'],
  ['Acromioclavicular joint and subacromial space', 'No significant acromioclavicular joint arthropathy or inferior osteophyte. Type [II] acromion without os acromiale. No fluid in the subacromial-subdeltoid bursa.'],
  ['Bones', 'Normal marrow signal of the humeral head, glenoid, acromion and clavicle. No fracture, Hill-Sachs or bony Bankart lesion, or aggressive lesion.'],
  ['Muscles and nerves', 'Normal bulk and signal of the deltoid and rotator cuff muscles. The suprascapular and spinoglenoid notches and the quadrilateral space are clear.'],
  ['Visualised chest wall and axilla', 'No axillary lymphadenopathy or chest wall mass in the field of view.'],
  ['Rotator interval and coracohumeral ligament', 'Normal fat in the rotator interval. The coracohumeral and superior glenohumeral ligaments are intact.'],
];
const HIP = [
  ['Hip joint', 'No effusion or synovitis. The joint space is preserved. No loose body.'],
  ['Acetabular labrum', 'Intact, of normal triangular morphology and low signal. No tear or paralabral cyst.'],
  ['Articular cartilage', 'The femoral head and acetabular cartilage are of normal thickness without delamination or subchondral oedema.'],
  ['Femoral head and neck', 'Spherical femoral head with normal head-neck offset (alpha angle [ ] degrees). Normal acetabular coverage. Normal marrow signal. No avascular necrosis, bone marrow oedema or fracture.'],
  ['Tendons and muscles', 'The gluteus medius and minimus, iliopsoas, rectus femoris, hamstring and adductor origins are intact with normal signal. No trochanteric or iliopsoas bursitis. The sciatic nerve is normal.'],
  ['Pelvis', 'The visualised pelvic bones, sacroiliac joints and pubic symphysis are normal. No pelvic mass in the field of view.'],
  ['Sacroiliac joints and pubic symphysis', 'No sacroiliitis, osteitis pubis or adductor enthesopathy.'],
  ['Bursae and soft tissues', 'No fluid in the trochanteric, iliopsoas or ischiogluteal bursae. No soft tissue mass.'],
];
const ANKLE = [
  ['Lateral ligaments', 'The anterior and posterior talofibular and calcaneofibular ligaments are intact and of normal thickness.'],
  ['Medial ligaments', 'The superficial and deep deltoid ligament and the spring ligament complex are intact.'],
  ['Syndesmosis', 'The anterior and posterior inferior tibiofibular ligaments and the interosseous membrane are intact. Normal tibiofibular relationship.'],
  ['Tendons', 'The Achilles tendon is of normal thickness and signal without paratenonitis or retrocalcaneal bursitis. The tibialis posterior, flexor digitorum and flexor hallucis longus, peroneus longus and brevis and the extensor tendons are intact without tenosynovitis, split or subluxation.'],
  ['Bones and cartilage', 'Normal marrow signal of the distal tibia and fibula, talus, calcaneus and midfoot. No osteochondral lesion of the talar dome. No fracture or coalition. The tibiotalar and subtalar cartilage is preserved.'],
  ['Plantar fascia and sinus tarsi', 'Normal thickness of the plantar fascia at its calcaneal origin. The sinus tarsi fat is preserved with intact cervical and interosseous ligaments. The tarsal tunnel is clear.'],
  ['Joints', 'No tibiotalar or subtalar effusion or synovitis. No impingement lesion in the anterolateral gutter or posterior ankle. No os trigonum oedema.'],
  ['Neurovascular structures', 'The tibial nerve in the tarsal tunnel and the posterior tibial vessels are normal.'],
];
const WRIST = [
  ['Triangular fibrocartilage complex', 'The central disc, ulnar attachments and dorsal and volar radioulnar ligaments are intact. The ulnar styloid and distal radioulnar joint are normal. Ulnar variance: [neutral].'],
  ['Intrinsic ligaments', 'The scapholunate and lunotriquetral ligaments are intact. Normal carpal alignment without DISI or VISI.'],
  ['Carpal bones', 'Normal marrow signal of the distal radius and ulna, carpal bones and metacarpal bases. No occult fracture, bone bruise or avascular necrosis.'],
  ['Tendons', 'The flexor and extensor tendons in all compartments are intact without tenosynovitis. The extensor carpi ulnaris is stable in its groove.'],
  ['Carpal tunnel and Guyon canal', 'The median and ulnar nerves are of normal calibre and signal. No mass in the carpal tunnel or Guyon canal.'],
  ['Joints', 'No effusion, synovitis, erosion or ganglion of the radiocarpal, midcarpal and carpometacarpal joints.'],
  ['Distal radioulnar joint', 'Congruent without effusion or instability.'],
  ['Bones of the hand', 'The visualised metacarpal bases are normal.'],
];
const ELBOW = [
  ['Collateral ligaments', 'The anterior band of the ulnar collateral ligament, the radial collateral and lateral ulnar collateral ligaments and the annular ligament are intact.'],
  ['Common extensor and flexor origins', 'Normal thickness and signal of the common extensor and common flexor origins.'],
  ['Biceps and triceps tendons', 'The distal biceps tendon is intact to the radial tuberosity; the lacertus fibrosus is intact. The triceps tendon is intact. No bicipitoradial bursitis.'],
  ['Bones and cartilage', 'Normal marrow signal of the distal humerus, radial head and olecranon. No osteochondral lesion of the capitellum. No fracture.'],
  ['Joint and nerves', 'No effusion or loose body. The ulnar nerve in the cubital tunnel and the radial and median nerves are normal.'],
  ['Bursae and soft tissues', 'No olecranon bursitis. Normal muscles and subcutaneous tissues.'],
  ['Radiocapitellar and proximal radioulnar joints', 'Congruent, with preserved cartilage and no plica thickening.'],
];
const LIMB = [
  ['Lesion', 'No focal mass, fluid collection or abnormal enhancement at the site of concern, marked with a skin marker.'],
  ['Muscles', 'Normal bulk and signal of the muscle compartments. No oedema, tear, haematoma or fatty atrophy.'],
  ['Bone', 'Normal cortex and marrow signal of the visualised bones. No periosteal reaction, marrow oedema or focal lesion.'],
  ['Joints', 'The adjacent joints show no effusion or synovitis.'],
  ['Neurovascular bundle', 'The neurovascular structures are normal in course and calibre.'],
  ['Subcutaneous tissues and skin', 'Normal. No oedema, collection or subcutaneous mass.'],
  ['Lymph nodes', 'No enlarged regional lymph nodes in the field of view.'],
];

export default [
  { folder: 'MRI', region: 'Shoulder', exam: 'MRI Shoulder', title: 'MRI OF THE SHOULDER', kw: 'mri shoulder rotator cuff labrum glenohumeral',
    technique: MSK_TECH('shoulder', 'oblique coronal and oblique sagittal T1 and PD fat-saturated, axial PD fat-saturated sequences'), sections: SHOULDER,
    normal: ['Normal MRI of the shoulder.'],
    normals: [{}, { q: 'MR arthrogram', k: 'arthrography intra-articular gadolinium', tech: 'MR arthrography of the shoulder after fluoroscopically guided intra-articular injection of dilute gadolinium: fat-saturated T1 in three planes and ABER view, with oblique coronal T2.' }],
    dx: [
      { d: 'Rotator cuff tear', q: 'full-thickness', k: 'rotator cuff tear retraction', f: { 'Rotator cuff': 'Full-thickness tear of the supraspinatus tendon at the footprint measuring [ ] mm (AP) with retraction to [ ] (Patte grade [ ]). Goutallier grade [ ] fatty infiltration. Infraspinatus and subscapularis intact.', 'Acromioclavicular joint': 'Fluid in the subacromial-subdeltoid bursa.' }, i: ['Full-thickness supraspinatus tear with [ ] mm retraction and Goutallier [ ] fatty infiltration.'] },
      { d: 'Rotator cuff tear', q: 'partial-thickness', k: 'bursal articular surface supraspinatus', f: { 'Rotator cuff': 'Partial-thickness [articular-surface] tear of the anterior supraspinatus, involving about [ ]% of tendon thickness.' }, i: ['Partial-thickness [articular-surface] supraspinatus tear.'] },
      { d: 'Tendinopathy', q: 'supraspinatus', k: 'tendinopathy impingement', f: { 'Rotator cuff': 'Thickened supraspinatus tendon with increased intrasubstance signal, without fibre discontinuity.', 'Acromioclavicular joint': 'AC joint arthropathy with an inferior osteophyte. Mild subacromial bursitis.' }, i: ['Supraspinatus tendinosis and subacromial bursitis; no tear.'] },
      { d: 'Tendinopathy', q: 'calcific', k: 'hydroxyapatite calcification', f: { 'Rotator cuff': 'Low-signal calcific deposit of [ ] mm in the supraspinatus tendon with surrounding oedema.' }, i: ['Calcific tendinitis of the supraspinatus.'] },
      { d: 'Labral tear', q: 'Bankart', k: 'anterior dislocation instability hill-sachs labral tear', f: { 'Glenoid labrum': 'Detached anteroinferior labrum with torn periosteum.', Bones: 'Hill-Sachs impaction of the posterosuperior humeral head. [No] bony Bankart fragment.' }, i: ['Anteroinferior labral (Bankart) tear and Hill-Sachs lesion after anterior dislocation.'] },
      { d: 'Labral tear', q: 'SLAP', k: 'superior labrum biceps anchor', f: { 'Glenoid labrum': 'Superior labral tear extending from anterior to posterior through the biceps anchor (type [II]), with high signal extending laterally away from the glenoid on the coronal images. [No] paralabral cyst.', 'Long head of biceps': 'The intra-articular long head of biceps is intact[, with signal change at the anchor].' }, i: ['Type [II] SLAP tear involving the biceps anchor.'] },
      { d: 'Adhesive capsulitis', k: 'frozen shoulder rotator interval', f: { 'Glenohumeral joint': 'Thickening and oedema of the inferior glenohumeral ligament and axillary recess capsule ([ ] mm).', 'Rotator interval': 'Soft tissue thickening of the rotator interval and coracohumeral ligament obliterating the subcoracoid fat.' }, i: ['Features of adhesive capsulitis.'] },
      { d: 'Biceps tendon dislocation', k: 'subscapularis tear medial subluxation', f: { 'Long head of biceps': 'Medial dislocation of the long head of biceps out of the groove.', 'Rotator cuff': 'Tear of the upper subscapularis tendon.' }, i: ['Medial dislocation of the long head of biceps with subscapularis tear.'] },
      { d: 'Osteoarthritis', k: 'degenerative arthritis', f: { 'Glenohumeral joint': 'Full-thickness cartilage loss of the humeral head and glenoid with osteophytes, subchondral cysts and posterior glenoid wear.' }, i: ['Glenohumeral osteoarthritis.'] },
    ] },

  { folder: 'MRI', region: 'Hip', exam: 'MRI Hip', title: 'MRI OF THE HIP', kw: 'mri hip joint labrum femoral head',
    technique: MSK_TECH('hip', 'coronal T1 and STIR of the pelvis, and oblique axial, coronal and sagittal PD fat-saturated of the [right] hip'), sections: HIP,
    normal: ['Normal MRI of the hip.'],
    normals: [{}, { q: 'both hips', k: 'bilateral', tech: MSK_TECH('both hips', 'coronal T1 and STIR and axial T2 fat-saturated of the pelvis'), i: ['Normal MRI of both hips.'] }],
    dx: [
      { d: 'Osteonecrosis', q: 'femoral head', k: 'osteonecrosis double line sign steroids', v: SIDES, f: { 'Femoral head and neck': 'Serpiginous subchondral lesion of the {side} femoral head with a double-line sign, involving about [ ]% of the weight-bearing surface. [No] subchondral collapse. Marrow oedema of the neck.' }, i: ['Avascular necrosis of the {side} femoral head (ARCO stage [ ]).'] },
      { d: 'Labral tear', q: 'acetabular', k: 'femoroacetabular impingement cam pincer', f: { 'Acetabular labrum': 'Tear of the anterosuperior labrum with fluid extending into the base. [Paralabral cyst.]', 'Femoral head and neck': 'Reduced head-neck offset with an anterosuperior bump (alpha angle [ ] degrees), in keeping with cam morphology.' }, i: ['Anterosuperior labral tear with cam-type femoroacetabular impingement morphology.'] },
      { d: 'Fracture', q: 'femoral neck stress', k: 'insufficiency fracture compression side runner', f: { 'Femoral head and neck': 'Low-signal fracture line along the medial (compression side) femoral neck with surrounding marrow oedema; [incomplete].' }, i: ['Incomplete compression-side stress fracture of the femoral neck.'] },
      { d: 'Fracture', q: 'occult hip', k: 'neck of femur trauma elderly fall', f: { 'Femoral head and neck': 'Occult [intertrochanteric] fracture line with marrow oedema, not visible on radiographs.' }, i: ['Occult [intertrochanteric] fracture.'] },
      { d: 'Tendinopathy', q: 'gluteal', k: 'gluteus medius tendinopathy tear bursitis', f: { 'Tendons and muscles': 'Gluteus medius tendinopathy with a partial tear at the lateral facet.', 'Bursae and soft tissues': 'Fluid in the trochanteric bursa.' }, i: ['Gluteus medius tendinopathy with partial tear and trochanteric bursitis.'] },
      { d: 'Transient osteoporosis of the hip', k: 'bone marrow oedema syndrome pregnancy', f: { 'Femoral head and neck': 'Diffuse marrow oedema of the femoral head and neck extending to the intertrochanteric region, without a subchondral line or fracture.', 'Hip joint': 'Small effusion.' }, i: ['Bone marrow oedema syndrome (transient osteoporosis) of the hip.'] },
      { d: 'Osteoarthritis', k: 'degenerative cartilage loss', f: { 'Articular cartilage': 'Full-thickness superolateral cartilage loss with subchondral cysts and osteophytes.', 'Acetabular labrum': 'Degenerative labral tearing.' }, i: ['Hip osteoarthritis.'] },
    ] },

  { folder: 'MRI', region: 'Ankle & Foot', exam: 'MRI Ankle', title: 'MRI OF THE ANKLE', kw: 'mri ankle foot hindfoot tendons ligaments',
    technique: MSK_TECH('ankle', 'sagittal T1 and STIR, axial and coronal PD fat-saturated and axial T1 sequences'), sections: ANKLE,
    normal: ['Normal MRI of the ankle.'],
    dx: [
      { d: 'Tendon tear', q: 'Achilles', k: 'complete tear gap', f: { Tendons: 'Complete rupture of the Achilles tendon [ ] cm above the calcaneal insertion with a [ ] mm gap (in neutral). Other tendons intact.' }, i: ['Complete Achilles tendon rupture with a [ ] mm gap.'] },
      { d: 'Tendinopathy', q: 'Achilles', k: 'insertional non-insertional tendinosis', f: { Tendons: 'Fusiform thickening of the mid-portion Achilles tendon ([ ] mm AP) with intrasubstance signal and paratenon oedema. No tear.' }, i: ['Mid-portion Achilles tendinopathy.'] },
      { d: 'Ligament injury', q: 'lateral ligaments', k: 'atfl sprain inversion injury', f: { 'Lateral ligaments': 'Complete tear of the anterior talofibular ligament with sprain of the calcaneofibular ligament.' }, i: ['Anterior talofibular ligament tear and calcaneofibular sprain.'] },
      { d: 'Osteochondral lesion', q: 'talar dome', k: 'talar dome ocd', f: { 'Bones and cartilage': 'Osteochondral lesion of the [medial] talar dome measuring [ ] mm with [intact] overlying cartilage and no unstable fragment.' }, i: ['Osteochondral lesion of the [medial] talar dome, [stable].'] },
      { d: 'Tendinopathy', q: 'tibialis posterior', k: 'flatfoot spring ligament', f: { Tendons: 'Thickened tibialis posterior tendon with longitudinal split tear and tenosynovitis.', 'Medial ligaments': 'Spring ligament thinning and tear.' }, i: ['Tibialis posterior tendinopathy with split tear and spring ligament insufficiency.'] },
      { d: 'Plantar fasciitis', k: 'heel pain calcaneal', f: { 'Plantar fascia and sinus tarsi': 'Thickened proximal plantar fascia ([ ] mm) with perifascial oedema and calcaneal marrow oedema at the origin.' }, i: ['Proximal plantar fasciitis.'] },
    ] },

  { folder: 'MRI', region: 'Wrist & Hand', exam: 'MRI Wrist', title: 'MRI OF THE WRIST', kw: 'mri wrist hand carpal tfcc',
    technique: MSK_TECH('wrist', 'coronal T1, PD fat-saturated and 3D gradient-echo, axial PD fat-saturated and T1, sagittal PD fat-saturated'), sections: WRIST,
    normal: ['Normal MRI of the wrist.'],
    dx: [
      { d: 'Fracture', q: 'occult scaphoid', k: 'scaphoid waist fracture fall', f: { 'Carpal bones': 'Low T1 fracture line through the scaphoid waist with surrounding marrow oedema, undisplaced, without collapse or humpback deformity. The proximal pole shows normal T1 marrow signal. The other carpal bones are normal.' }, i: ['Undisplaced scaphoid waist fracture, occult on radiographs.'] },
      { d: 'Ligament injury', q: 'TFCC', k: 'triangular fibrocartilage ulnar-sided pain', f: { 'Triangular fibrocartilage': 'Fluid-signal tear of the [central articular disc / ulnar foveal attachment] of the triangular fibrocartilage (Palmer [ ]).', 'Distal radioulnar joint': '[Mild] effusion of the distal radioulnar joint; no subluxation. [Ulnar variance [ ] mm.]' }, i: ['TFCC tear (Palmer [ ]).'] },
      { d: 'Ligament injury', q: 'scapholunate', k: 'disi instability', f: { 'Intrinsic ligaments': 'Complete tear of the dorsal scapholunate ligament with widening of the interval to [ ] mm and dorsal tilt of the lunate.' }, i: ['Scapholunate ligament tear with DISI configuration.'] },
      { d: 'Osteonecrosis', q: 'lunate, Kienbock', k: 'lunate avascular necrosis', f: { 'Carpal bones': 'Diffuse low T1 signal of the lunate with [no] collapse; negative ulnar variance.' }, i: ['Kienböck disease of the lunate (Lichtman stage [ ]).'] },
      { d: 'Rheumatoid arthritis', q: 'wrist', k: 'synovitis erosions tenosynovitis', f: { Joints: 'Synovitis of the radiocarpal, midcarpal and distal radioulnar joints with erosions of the [ ].', Tendons: 'Extensor carpi ulnaris tenosynovitis.', 'Carpal bones': 'Bone marrow oedema in the [ ].' }, i: ['Active inflammatory arthritis with erosions, in keeping with rheumatoid arthritis.'] },
    ] },

  { folder: 'MRI', region: 'Elbow', exam: 'MRI Elbow', title: 'MRI OF THE ELBOW', kw: 'mri elbow',
    technique: MSK_TECH('elbow', 'coronal T1 and PD fat-saturated, axial PD fat-saturated and T1, sagittal PD fat-saturated'), sections: ELBOW,
    normal: ['Normal MRI of the elbow.'],
    dx: [
      { d: 'Tendinopathy', q: 'common extensor origin', k: 'tennis elbow common extensor', f: { 'Common extensor': 'Thickening and high signal of the common extensor origin with a partial-thickness tear of the ECRB component.' }, i: ['Lateral epicondylitis with partial tear of the common extensor origin.'] },
      { d: 'Tendon tear', q: 'distal biceps', k: 'biceps avulsion radial tuberosity', f: { 'Biceps and triceps': 'Complete rupture of the distal biceps tendon at the radial tuberosity with retraction of [ ] cm; the lacertus fibrosus is [torn].' }, i: ['Complete distal biceps tendon rupture with [ ] cm retraction.'] },
    ] },

  { folder: 'MRI', region: 'MSK - other / Long bones & Soft tissue', exam: 'MRI Soft Tissue Mass', title: 'MRI OF SOFT TISSUE MASS', kw: 'mri soft tissue lump mass sarcoma limb',
    technique: 'MRI of the [region] before and after gadolinium: T1, T2 fat-saturated or STIR in two planes, and post-contrast fat-saturated T1, with a skin marker over the lump.', sections: LIMB,
    normal: ['No soft tissue mass at the site of concern.'],
    dx: [
      { d: 'Lipoma', k: 'fatty mass benign', f: { Lesion: 'Well-circumscribed [subcutaneous] lesion of [ ] x [ ] x [ ] cm following fat signal on all sequences with complete fat suppression, a few thin septa and no enhancing nodularity.' }, i: ['Simple lipoma.'] },
      { d: 'Atypical lipomatous tumour', k: 'well-differentiated liposarcoma', f: { Lesion: 'Large deep intramuscular fatty mass of [ ] cm with thick enhancing septa and non-fatty nodular areas.' }, i: ['Deep fatty mass with thick septa and nodularity, suspicious for atypical lipomatous tumour; sarcoma centre referral advised.'] },
      { d: 'Soft tissue sarcoma', k: 'malignant mass sarcoma referral', f: { Lesion: 'Deep heterogeneous mass within the [ ] compartment measuring [ ] cm, with necrosis, peritumoral oedema and heterogeneous enhancement.', 'Neurovascular bundle': 'The neurovascular bundle is [displaced / encased].' }, i: ['Deep heterogeneous enhancing mass, suspicious for soft tissue sarcoma. Referral to a sarcoma centre before biopsy.'] },
      { d: 'Schwannoma', q: 'peripheral nerve', k: 'schwannoma neurofibroma target sign', f: { Lesion: 'Fusiform, well-defined mass of [ ] cm along the [ ] nerve, eccentric to the nerve, with entering and exiting nerve, a T2 target sign, split-fat sign and [heterogeneous] enhancement. No infiltrative margin, perilesional oedema or necrosis.' }, i: ['Benign peripheral nerve sheath tumour, probably schwannoma.'] },
      { d: 'Haematoma', k: 'muscle haematoma trauma', f: { Lesion: 'Intramuscular collection of [ ] cm with T1 hyperintense methaemoglobin and a haemosiderin rim, without solid enhancement.' }, i: ['Subacute intramuscular haematoma. Follow-up to resolution advised to exclude an underlying lesion.'] },
      { d: 'Abscess', q: 'intramuscular', k: 'pyomyositis collection', f: { Lesion: 'Rim-enhancing fluid collection of [ ] x [ ] x [ ] cm ([ ] mL) within the [ ] muscle, with restricted diffusion of its contents and surrounding muscle oedema and enhancement (pyomyositis).', Bone: '[No] adjacent osteomyelitis.' }, i: ['Intramuscular abscess of the [ ] muscle ([ ] mL) with surrounding pyomyositis; no osteomyelitis.'] },
    ] },

  { folder: 'MRI', region: 'MSK - other / Long bones & Soft tissue', exam: 'MRI Long Bone', title: 'MRI OF THE LONG BONE', kw: 'mri femur tibia humerus bone marrow',
    technique: 'MRI of the [femur / tibia / humerus]: coronal T1 and STIR of the whole bone, axial T1, T2 fat-saturated and post-contrast T1 of the lesion.', sections: LIMB,
    normal: ['Normal MRI of the long bone.'],
    dx: [
      { d: 'Osteomyelitis', k: 'bone infection periosteal abscess', f: { Bone: 'Marrow oedema and enhancement of the [tibial diaphysis] with cortical breach, periosteal reaction and a subperiosteal abscess of [ ] mm.' }, i: ['Acute osteomyelitis with subperiosteal abscess.'] },
      { d: 'Osteosarcoma', k: 'bone tumour sunburst skip lesion', f: { Bone: 'Aggressive metaphyseal lesion of the [distal femur] measuring [ ] cm with cortical destruction, soft tissue mass and periosteal reaction. [No] skip lesion. Intramedullary extent [ ] cm from the joint.' }, i: ['Aggressive metaphyseal bone tumour, in keeping with osteosarcoma; staging and referral to a bone tumour centre.'] },
      { d: 'Enchondroma', k: 'cartilage tumour chondroid', f: { Bone: 'Lobulated T2 hyperintense intramedullary lesion of [ ] cm in the [proximal humerus] with no endosteal scalloping, cortical breach or oedema.' }, i: ['Enchondroma; no features of chondrosarcoma.'] },
      { d: 'Fracture', q: 'stress, tibia', k: 'shin splints athlete', f: { Bone: 'Linear low-signal fracture line in the posteromedial tibial shaft with periosteal and marrow oedema.' }, i: ['Tibial stress fracture (grade [ ]).'] },
      { d: 'Muscle strain', k: 'hamstring tear injury', f: { Muscles: 'Feathery oedema at the myotendinous junction of the [biceps femoris] with a [ ] cm partial tear.' }, i: ['Grade [2] muscle strain of the [biceps femoris].'] },
    ] },
];

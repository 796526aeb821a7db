// MRI of the female pelvis: further gynaecological and pelvic floor formats.
const FLOOR = [
  ['Anterior compartment', 'At rest and at maximal strain the bladder base remains above the pubococcygeal line. No cystocele. No urethral hypermobility; the urethral axis changes by less than 30 degrees.'],
  ['Middle compartment', 'The cervix (or vaginal vault) remains above the pubococcygeal line at maximal strain. No uterine or vault prolapse.'],
  ['Posterior compartment', 'No rectocele (anterior rectal bulge under 2 cm). No intrarectal or intra-anal intussusception. No enterocele, sigmoidocele or peritoneocele. The anorectal angle narrows on squeeze and opens on strain and evacuation.'],
  ['Pelvic floor muscles', 'The levator ani, iliococcygeus and puborectalis are intact and symmetric without avulsion. The H-line (under 6 cm) and M-line (under 2 cm) are within normal limits at maximal strain.'],
  ['Evacuation', 'Complete and timely evacuation of the rectal gel within 30 seconds. No residual gel.'],
  ['Pelvic organs at rest', 'The bladder, uterus / vault and rectum are normal in morphology at rest. No urethral diverticulum.'],
  ['Anal sphincters', 'The internal and external anal sphincters are intact on the axial images.'],
];
const FLOOR_TECH = 'Dynamic MRI of the pelvic floor (MR defecography) after filling the rectum with [ ] mL of ultrasound gel: sagittal T2 at rest, squeeze and strain, and dynamic sagittal balanced steady-state imaging during evacuation.';
const FP = [
  ['Uterus', 'Anteverted uterus of normal size ([ ] x [ ] x [ ] cm) with preserved zonal anatomy. The junctional zone is of normal thickness ([ ] mm). No fibroid, adenomyosis or focal myometrial lesion.'],
  ['Endometrium', 'Normal thickness ([ ] mm) and signal for age and phase of the cycle. No intracavitary lesion or fluid collection.'],
  ['Cervix and vagina', 'The cervix has a normal low-signal stromal ring without mass. The vaginal walls, fornices and parametria are normal. The vulva and introitus are unremarkable in the field of view.'],
  ['Right ovary', 'Normal size ([ ] mL) and position with physiological follicles. No solid component, complex cyst, fat or haemorrhage.'],
  ['Left ovary', 'Normal size ([ ] mL) and position with physiological follicles. No solid component, complex cyst, fat or haemorrhage.'],
  ['Pouch of Douglas and adnexa', 'No free fluid beyond a physiological amount. The fallopian tubes are not dilated. No adnexal mass or deep endometriotic nodule. No pelvic varices.'],
  ['Bladder, urethra and rectum', 'The bladder is adequately distended with a smooth wall. The urethra and periurethral tissues are normal. The rectum and sigmoid colon are unremarkable.'],
  ['Lymph nodes and bones', 'No pelvic sidewall or inguinal lymphadenopathy. Normal bone marrow signal of the pelvis, sacrum and proximal femora. The hip joints are unremarkable.'],
  ['Ureters and abdominal wall', 'The distal ureters are not dilated. No anterior abdominal wall or inguinal abnormality.'],
  ['Pelvic floor and perineum', 'The levator ani and perineal body are intact. No perineal mass.'],
];
const TECH = 'MRI of the female pelvis: T2 in three planes, T1, diffusion-weighted imaging[ and post-gadolinium fat-saturated T1].';

export default [
  { folder: 'MRI', region: 'Pelvis (female)', exam: 'MRI Pelvis', title: 'MRI OF THE PELVIS', kw: 'mri pelvis female gynaecological adnexa',
    technique: TECH, sections: FP, normal: ['Normal MRI of the pelvis.'],
    table: [['Structure', 'Measurement'], ['Uterus (L x AP x W, cm)', ''], ['Endometrium (mm)', ''], ['Right ovary (volume, mL)', ''], ['Left ovary (volume, mL)', '']], tableTitle: 'Measurements',
    normals: [{}, { q: 'pelvic pain', k: 'pelvic pain', c: 'Pelvic pain.', i: ['Normal MRI of the pelvis. No cause for pelvic pain identified.'] }, { q: 'with contrast', k: 'gadolinium', tech: 'MRI of the female pelvis before and after gadolinium: T2 in three planes, T1, diffusion-weighted and dynamic post-contrast fat-saturated T1.', f: { '+Enhancement': 'Normal, homogeneous enhancement of the myometrium and cervical stroma. No abnormally enhancing lesion of the uterus, adnexa or peritoneum.' } }],
    dx: [
      { d: 'Ovarian torsion', k: 'adnexal torsion whirlpool enlarged ovary', v: [['right', { S: 'Right' }], ['left', { S: 'Left' }]], f: { '{S} ovary': 'Enlarged oedematous ovary ([ ] cm) with peripheral follicles, a twisted pedicle (whirlpool sign) and [absent] enhancement; displaced towards the midline.' }, i: ['{S} ovarian torsion[ with features of haemorrhagic infarction]. Urgent gynaecological review.'] },
      { d: 'Haemorrhagic ovarian cyst', k: 'corpus luteum cyst', f: { 'Right ovary': '[ ] cm cyst with T1 hyperintense content without T2 shading and a thin enhancing wall.' }, i: ['Haemorrhagic functional cyst of the right ovary; follow-up ultrasound in 6 to 12 weeks.'] },
      { d: 'Polycystic ovarian morphology', k: 'pcos follicles', f: { 'Right ovary': 'Enlarged ([ ] mL) with more than 20 peripheral follicles and central stroma.', 'Left ovary': 'Enlarged ([ ] mL) with more than 20 peripheral follicles.' }, i: ['Polycystic ovarian morphology.'] },
      { d: 'Ovarian tumour', q: 'fibroma', k: 'fibrothecoma meigs solid adnexal', f: { 'Left ovary': '[ ] cm solid mass, markedly T2 hypointense with low-risk (type 1) enhancement.' }, i: ['Ovarian fibroma/fibrothecoma (O-RADS MRI 2).'] },
      { d: 'Ovarian tumour', q: 'granulosa cell', k: 'sex cord stromal oestrogen', f: { 'Right ovary': '[ ] cm multicystic solid ("sponge-like") mass with haemorrhagic locules.', Endometrium: 'Thickened endometrium of [ ] mm.' }, i: ['Solid-cystic ovarian mass with endometrial thickening, suggestive of a granulosa cell tumour.'] },
      { d: 'Uterine sarcoma', k: 'leiomyosarcoma atypical fibroid', f: { Uterus: '[ ] cm heterogeneous myometrial mass with intermediate-high T2 signal, marked restricted diffusion, necrosis and irregular margins.' }, i: ['Myometrial mass with features suspicious for sarcoma.'] },
      { d: 'Nabothian cysts', k: 'cervical retention cysts', f: { 'Cervix and vagina': 'Several well-defined, simple T2 hyperintense cysts in the cervical stroma near the canal, up to [ ] mm, without solid or enhancing components. The stromal ring is intact; no cervical mass.' }, i: ['Nabothian cysts of the cervix, incidental and benign.'] },
      { d: 'Bartholin gland cyst', k: 'vulval cyst', f: { 'Cervix and vagina': 'The cervix is normal. A [ ] cm thin-walled cyst at the [left] posterolateral vaginal introitus, below the level of the pubic symphysis, [T1 hyperintense from proteinaceous content][, with a thick enhancing wall suggesting infection].' }, i: ['[Left] Bartholin gland cyst.'] },
      { d: 'Urethral diverticulum', k: 'saddle bag periurethral', f: { 'Bladder, urethra and rectum': 'Horseshoe-shaped fluid collection around the mid urethra communicating at [6] o\'clock. No solid component.' }, i: ['Urethral diverticulum without solid component.'] },
      { d: 'Gartner duct cyst', k: 'vaginal wall cyst', f: { 'Cervix and vagina': 'The cervix is normal. A [ ] cm simple, thin-walled cyst in the anterolateral wall of the upper vagina, above the level of the pubic symphysis.', 'Ureters and abdominal wall': 'The ureters insert normally[; the [ ] kidney is absent or dysplastic (associated anomaly)].' }, i: ['Gartner duct cyst of the upper vagina.'] },
      { d: 'Pelvic congestion syndrome', k: 'ovarian varices', f: { 'Pouch of Douglas and adnexa': 'Dilated, tortuous parauterine and periovarian veins up to [ ] mm, more than four in number, with a dilated [left] ovarian vein of [ ] mm (over 6 mm) and retrograde filling on the dynamic images.' }, i: ['Pelvic varices with a dilated [left] ovarian vein, supporting pelvic congestion syndrome in the appropriate clinical setting.'] },
      { d: 'Cervical carcinoma', q: 'post-treatment follow-up', k: 'recurrence radiotherapy', f: { 'Cervix and vagina': 'Post-radiotherapy T2 hypointense fibrosis of the cervix without intermediate signal mass or restricted diffusion.' }, i: ['No evidence of recurrent cervical carcinoma.'] },
      { d: 'Endometrial polyp', k: 'intracavitary lesion', f: { Endometrium: '[ ] mm intracavitary T2 intermediate lesion with a fibrous core and enhancing stalk, preserving the junctional zone.' }, i: ['Endometrial polyp.'] },
      { d: 'Vaginal carcinoma', k: 'vagina tumour', f: { 'Cervix and vagina': '[ ] cm mass of the [posterior upper] vaginal wall with restricted diffusion, [not] invading the paravaginal tissue.' }, i: ['Vaginal carcinoma, MRI stage [ ].'] },
    ] },

  { folder: 'MRI', region: 'Pelvis (female)', exam: 'MR Defecography', title: 'DYNAMIC MRI OF THE PELVIC FLOOR', kw: 'mr defecography pelvic floor prolapse dynamic',
    technique: FLOOR_TECH, sections: FLOOR, normal: ['Normal dynamic pelvic floor study.'],
    dx: [
      { d: 'Pelvic organ prolapse', k: 'cystocele uterine prolapse descent', f: { 'Anterior compartment': 'Cystocele descending [ ] cm below the pubococcygeal line at strain.', 'Middle compartment': 'Cervix descends [ ] cm below the pubococcygeal line.', 'Pelvic floor muscles': 'Widened H-line ([ ] cm) and M-line ([ ] cm) indicating pelvic floor relaxation.' }, i: ['Multicompartment pelvic organ prolapse with pelvic floor relaxation.'] },
      { d: 'Rectocele', k: 'anterior rectocele obstructed defecation', f: { 'Posterior compartment': 'Anterior rectocele of [ ] cm depth with contrast retention after evacuation.' }, i: ['[ ] cm anterior rectocele with incomplete emptying.'] },
      { d: 'Rectal intussusception', k: 'intra-anal intussusception', f: { 'Posterior compartment': '[Intra-rectal / intra-anal] intussusception of full-thickness rectal wall during evacuation.' }, i: ['[Intra-anal] rectal intussusception.'] },
      { d: 'Pelvic organ prolapse', q: 'enterocele', k: 'peritoneocele small bowel', f: { 'Posterior compartment': 'At maximal strain, small bowel loops descend into the widened rectovaginal space, [ ] cm below the pubococcygeal line, separating the vagina from the rectum. No rectocele or rectal intussusception.' }, i: ['Enterocele, descending [ ] cm below the pubococcygeal line at strain.'] },
      { d: 'Dyssynergic defecation', k: 'anismus paradoxical puborectalis', f: { Evacuation: 'Incomplete evacuation with paradoxical puborectalis contraction and failure of anorectal angle opening.' }, i: ['Features of dyssynergic defecation.'] },
    ] },
];

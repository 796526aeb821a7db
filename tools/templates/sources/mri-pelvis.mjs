// MRI of the female and male pelvis, prostate, rectum and perianal region.
const FPELVIS = [
  ['Uterus', 'Anteverted, anteflexed uterus of normal size ([ ] x [ ] x [ ] cm). Normal zonal anatomy; the junctional zone measures [ ] mm (under 12 mm). No fibroid, adenomyosis or other myometrial lesion.'],
  ['Endometrium', 'Normal thickness ([ ] mm) and signal for the [phase of the menstrual cycle / menopausal status]. No intracavitary lesion.'],
  ['Cervix and vagina', 'The cervical stromal ring is intact with normal signal. No cervical mass. The vaginal walls and parametria are normal.'],
  ['Right ovary', 'Normal size ([ ] mL) with physiological follicles. No solid or complex cystic lesion.'],
  ['Left ovary', 'Normal size ([ ] mL) with physiological follicles. No solid or complex cystic lesion.'],
  ['Pouch of Douglas and adnexa', 'Trace physiological free fluid only. No hydrosalpinx. No deep endometriotic nodule of the uterosacral ligaments, torus uterinus, rectovaginal septum or bladder.'],
  ['Bladder and rectum', 'Normal bladder wall. The rectum and sigmoid colon are unremarkable.'],
  ['Lymph nodes and bones', 'No pelvic sidewall or inguinal lymphadenopathy. Normal bone marrow signal of the pelvis and lower lumbar spine.'],
  ['Ureters and kidneys (visualised)', 'The distal ureters are not dilated. The visualised kidneys show no hydronephrosis.'],
  ['Abdominal wall and inguinal regions', 'No hernia. No subcutaneous endometriotic deposit in the anterior abdominal wall or scar.'],
  ['Uterine vessels and pelvic veins', 'No pelvic varices. The uterine and ovarian vessels are of normal calibre.'],
];
const FP_TECH = 'MRI of the female pelvis with a phased-array body coil: sagittal, axial and coronal T2, axial oblique T2 along the uterus, axial T1 and T1 fat-saturated, diffusion-weighted imaging (b 0 to 1000) with ADC map and dynamic post-gadolinium fat-saturated T1. Intravenous antispasmodic given.';
const PROSTATE = [
  ['Prostate', 'The gland measures [ ] x [ ] x [ ] cm (volume [ ] mL; PSA density [ ] ng/mL/mL). Benign hyperplasia of the transition zone.'],
  ['Peripheral zone', 'Homogeneous high T2 signal of the peripheral zone. No focal lesion with restricted diffusion or early focal enhancement. Minor wedge-shaped and band-like changes only.'],
  ['Transition zone', 'Encapsulated, circumscribed hyperplastic nodules. No lenticular or non-circumscribed homogeneous moderately T2 hypointense lesion. The anterior fibromuscular stroma is normal.'],
  ['Extraprostatic extension and seminal vesicles', 'The capsule is smooth and intact. The neurovascular bundles and rectoprostatic angles are preserved. Normal seminal vesicles.'],
  ['Lymph nodes and bones', 'No enlarged or morphologically suspicious pelvic lymph nodes. No focal bone marrow lesion in the pelvis or lower lumbar spine.'],
  ['Bladder and other', 'Normal bladder wall with no diverticulum. The rectum is unremarkable.'],
  ['Urethra and bladder neck', 'The prostatic urethra and bladder neck are normal. No median lobe protrusion into the bladder.'],
];
const PR_TECH = 'Multiparametric MRI of the prostate at [3] T: small field-of-view T2 in three planes, diffusion-weighted imaging (b-values up to 1400 s/mm2) with ADC map, and dynamic contrast-enhanced T1, with a large field-of-view T1 of the pelvis.';
const RECTUM = [
  ['Primary tumour', 'No rectal wall thickening or mass. The layers of the rectal wall are preserved.'],
  ['Mesorectal fascia', 'The mesorectal fascia is intact and thin.'],
  ['Mesorectal nodes and deposits', 'No mesorectal lymph nodes with irregular border, heterogeneous signal or round shape. No tumour deposits.'],
  ['Extramural venous invasion', 'Not present. The mesorectal veins are of normal calibre.'],
  ['Lateral pelvic nodes', 'No enlarged obturator or internal iliac lymph nodes.'],
  ['Other pelvic organs', 'The bladder and [uterus and ovaries / prostate and seminal vesicles] are normal. No free fluid or peritoneal nodularity. Normal pelvic bones.'],
  ['Anal sphincter complex', 'The internal and external sphincters and the intersphincteric plane are normal.'],
  ['Peritoneal reflection', 'The anterior peritoneal reflection is identified and clear.'],
];
const RE_TECH = 'MRI of the rectum: sagittal, high-resolution oblique axial and coronal T2 angled to the tumour, axial T2 and diffusion-weighted imaging of the pelvis.';
const FISTULA = [
  ['Internal anal sphincter', 'Intact, of normal thickness, without defect or inflammation.'],
  ['External anal sphincter and levators', 'The external sphincter, puborectalis and levator ani are intact without oedema or scarring.'],
  ['Intersphincteric and ischioanal spaces', 'No fistula tract, sinus or collection in the intersphincteric plane or in the ischioanal and ischiorectal fossae.'],
  ['Supralevator space', 'No supralevator extension or collection.'],
  ['Other', 'The rectum, bladder, [prostate / vagina] and visualised pelvic organs are normal. No inguinal lymphadenopathy. Normal sacrum and coccyx.'],
];
const FI_TECH = 'MRI of the anal canal and perineum: oblique axial and coronal T2 and STIR aligned to the anal canal, and post-gadolinium fat-saturated T1.';

export default [
  { folder: 'MRI', region: 'Pelvis (female)', exam: 'MRI Female Pelvis', title: 'MRI OF THE FEMALE PELVIS', kw: 'mri pelvis female uterus ovaries gynaecology',
    technique: FP_TECH, sections: FPELVIS, normal: ['Normal MRI of the female pelvis.'],
    table: [['Structure', 'Measurement'], ['Uterus (L x AP x W, cm)', ''], ['Junctional zone (maximum, mm)', ''], ['Endometrium (mm)', ''], ['Right ovary (cm / volume mL)', ''], ['Left ovary (cm / volume mL)', '']], tableTitle: 'Measurements',
    normals: [{}, { q: 'postmenopausal', k: 'postmenopausal', f: { Uterus: 'Small postmenopausal uterus. Indistinct zonal anatomy. No myometrial lesion.', Endometrium: 'Thin endometrium ([ ] mm).', 'Right ovary': 'Small, atrophic. No mass.', 'Left ovary': 'Small, atrophic. No mass.' }, i: ['Normal postmenopausal pelvis.'] }, { q: 'adolescent', k: 'mullerian anomaly primary amenorrhoea', f: { Endometrium: 'Normal thickness ([ ] mm) and signal for age and the [phase of the menstrual cycle]. No intracavitary lesion or haematometra.', 'Cervix and vagina': 'A single normal cervix. The vagina is patent throughout its length without a septum or haematocolpos.' }, i: ['Normal female pelvic anatomy. No Müllerian anomaly.'] }],
    dx: [
      { d: 'Uterine fibroids', k: 'leiomyoma figo myomectomy embolisation', f: { Uterus: 'Enlarged uterus ([ ] cm) containing multiple fibroids: [intramural] [ ] cm in the [fundus] (FIGO [4]); [submucosal] [ ] cm (FIGO [1]); [subserosal pedunculated] [ ] cm (FIGO [7]). The fibroids are T2 hypointense with [homogeneous] enhancement.' }, i: ['Multiple uterine fibroids, the dominant [ ] cm FIGO [ ].'], t: [['Fibroid', 'Location', 'Size (cm)', 'FIGO type', 'Enhancement'], ['1', '', '', '', ''], ['2', '', '', '', ''], ['3', '', '', '', '']], tt: 'Fibroid map' },
      { d: 'Uterine fibroids', q: 'red degeneration', k: 'red degeneration pregnancy haemorrhagic', f: { Uterus: '[ ] cm intramural fibroid with peripheral T1 hyperintense rim and no enhancement, in keeping with red (haemorrhagic) degeneration.' }, i: ['Fibroid with red degeneration.'] },
      { d: 'Adenomyosis', k: 'junctional zone thickening', f: { Uterus: 'Globular uterus with diffuse thickening of the junctional zone to [ ] mm and punctate T2 hyperintense foci.' }, i: ['Diffuse adenomyosis.'] },
      { d: 'Endometrial carcinoma', k: 'endometrial cancer figo staging myometrial invasion', f: { Uterus: 'Anteverted uterus ([ ] x [ ] x [ ] cm). The junctional zone is [intact / disrupted] beneath the tumour; the myometrium is otherwise normal. [No] fibroid.', Endometrium: 'Endometrial mass [ ] cm, intermediate T2 signal with restricted diffusion, invading [less / more] than 50% of the myometrium. Cervical stroma [not] involved.', 'Lymph nodes and bones': '[No] enlarged nodes.' }, i: ['Endometrial carcinoma, MRI stage FIGO [IA / IB].'] },
      { d: 'Cervical carcinoma', k: 'cervical cancer parametrial invasion figo', f: { 'Cervix and vagina': '[ ] cm cervical mass with restricted diffusion, disrupting the stromal ring [with / without] parametrial invasion; upper vagina [not] involved.', 'Lymph nodes and bones': '[ ] enlarged [external iliac] nodes.' }, i: ['Cervical carcinoma, MRI stage FIGO [IIB].'] },
      { d: 'Endometriosis', q: 'deep', k: 'endometrioma rectovaginal torus uterosacral kissing ovaries', f: { 'Pouch of Douglas and adnexa': 'Obliteration of the pouch of Douglas with T2 hypointense fibrotic plaques on the torus uterinus and [left] uterosacral ligament, tethering the anterior rectal wall ([ ] cm from the anal verge).', 'Left ovary': 'Endometrioma of [ ] mm with T2 shading.' }, i: ['Deep endometriosis involving the torus, [left] uterosacral ligament and anterior rectum.', '[Left] ovarian endometrioma.'] },
      { d: 'Endometriosis', q: 'endometrioma', k: 'chocolate cyst t2 shading', v: [['right', { S: 'Right' }], ['left', { S: 'Left' }]], f: { '{S} ovary': '[ ] cm cyst with marked T1 hyperintensity persisting after fat saturation and T2 shading; no enhancing component.' }, i: ['{S} ovarian endometrioma.'] },
      { d: 'Ovarian tumour', q: 'dermoid', k: 'dermoid cyst fat', f: { 'Right ovary': '[ ] cm cyst containing macroscopic fat (signal loss on fat saturation) and a Rokitansky nodule.' }, i: ['Mature cystic teratoma (dermoid) of the right ovary (O-RADS MRI 2).'] },
      { d: 'Ovarian tumour', q: 'indeterminate', k: 'o-rads adnexal cystadenoma', f: { 'Left ovary': '[ ] cm multilocular cyst with solid tissue showing [intermediate] time-intensity curve.' }, i: ['Adnexal mass, O-RADS MRI score [4]; gynaecological oncology review.'] },
      { d: 'Ovarian carcinoma', k: 'ovarian cancer peritoneal carcinomatosis', f: { 'Right ovary': '[ ] cm solid-cystic mass with high-risk time-intensity curve.', 'Pouch of Douglas and adnexa': 'Ascites with peritoneal nodules.' }, i: ['Adnexal mass with peritoneal disease, in keeping with ovarian carcinoma (O-RADS MRI 5).'] },
      { d: 'Mullerian duct anomaly', k: 'septate bicornuate didelphys uterus', v: [['septate', { t: 'a septate uterus: convex external fundal contour with a [fibrous] septum dividing the cavity to the [internal os]' }], ['bicornuate', { t: 'a bicornuate uterus: fundal cleft deeper than 1 cm with two divergent horns and a single cervix' }], ['didelphys', { t: 'uterus didelphys: two separate uterine horns and two cervices with a [longitudinal vaginal septum]' }]], f: { Uterus: 'The uterus has the configuration of {t}.' }, i: ['Müllerian duct anomaly: {t}.'] },
      { d: 'Hydrosalpinx', k: 'tubal dilatation', f: { 'Pouch of Douglas and adnexa': 'Tubular folded fluid-filled structure in the [left] adnexa with incomplete septa, separate from the ovary.' }, i: ['[Left] hydrosalpinx.'] },
      { d: 'Caesarean scar niche', k: 'isthmocele scar defect', f: { Uterus: 'Wedge-shaped defect at the lower segment scar with residual myometrial thickness of [ ] mm.' }, i: ['Caesarean scar niche (isthmocele).'] },
      { d: 'Abscess', q: 'tubo-ovarian', k: 'pelvic inflammatory disease pid', f: { 'Pouch of Douglas and adnexa': 'Complex thick-walled [left] adnexal collection with restricted diffusion and surrounding inflammation.' }, i: ['[Left] tubo-ovarian abscess.'] },
    ] },

  { folder: 'MRI', region: 'Pelvis (male) & Prostate', exam: 'MRI Prostate', title: 'MULTIPARAMETRIC MRI OF THE PROSTATE', kw: 'mri prostate pi-rads mpmri psa',
    technique: PR_TECH, sections: PROSTATE, normal: ['No clinically significant prostate cancer lesion identified (PI-RADS 1-2).'],
    table: [['Lesion', 'Zone / sector', 'Size (mm)', 'T2', 'DWI', 'DCE', 'PI-RADS'], ['1', '', '', '', '', '', ''], ['2', '', '', '', '', '', '']], tableTitle: 'Lesions',
    normals: [{}, { q: 'biparametric', k: 'bpmri non-contrast', tech: 'Biparametric MRI of the prostate: small field-of-view T2 in three planes and diffusion-weighted imaging with ADC map, without contrast.', f: { 'Peripheral zone': 'Homogeneous high T2 signal of the peripheral zone. No focal lesion with restricted diffusion. Minor wedge-shaped and band-like changes only.' } }],
    dx: [
      { d: 'Prostate cancer', q: 'PI-RADS 4', k: 'peripheral zone lesion biopsy', f: { 'Peripheral zone': '[ ] mm focal lesion in the [left posterolateral] peripheral zone at the [mid gland], markedly hypointense on ADC and hyperintense on high b-value, with early focal enhancement.' }, i: ['PI-RADS 4 lesion in the [left] peripheral zone ([ ] mm). Targeted biopsy advised.'] },
      { d: 'Prostate cancer', q: 'PI-RADS 5, extraprostatic extension', k: 'locally advanced t3', f: { 'Peripheral zone': '[ ] mm lenticular, homogeneously T2 hypointense lesion in the [right] [mid-gland to base] peripheral zone [at [ ] o\'clock], with marked restricted diffusion (ADC [ ]) and early focal enhancement (DCE positive).', 'Extraprostatic extension': 'Broad capsular contact with bulging and irregularity, in keeping with extraprostatic extension. [Right seminal vesicle invasion.]' }, i: ['PI-RADS 5 lesion with extraprostatic extension (T3a[/b]).'] },
      { d: 'Prostate cancer', q: 'transition zone, PI-RADS 4', k: 'anterior lenticular', f: { 'Transition zone': '[ ] mm lenticular, homogeneously T2 hypointense lesion with erased charcoal sign in the anterior transition zone, with marked restricted diffusion.' }, i: ['PI-RADS 4 transition zone lesion.'] },
      { d: 'Prostatitis', k: 'inflammation peripheral zone', f: { 'Peripheral zone': 'Diffuse, band-like and wedge-shaped T2 hypointensity with mild restricted diffusion and diffuse (non-focal) early enhancement, without a focal mass.' }, i: ['Changes of prostatitis (PI-RADS 2); no focal lesion suspicious for clinically significant cancer.'] },
      { d: 'Prostate cancer', q: 'local recurrence after prostatectomy', k: 'biochemical recurrence', f: { Prostate: 'Post-radical prostatectomy.', 'Peripheral zone': 'Enhancing nodule of [ ] mm at the vesicourethral anastomosis with restricted diffusion.' }, i: ['Local recurrence at the vesicourethral anastomosis.'] },
    ] },

  { folder: 'MRI', region: 'Rectum & Perianal', exam: 'MRI Rectum', title: 'MRI OF THE RECTUM (CANCER STAGING)', kw: 'mri rectum rectal cancer staging',
    technique: RE_TECH, sections: RECTUM, normal: ['No rectal tumour.'],
    dx: [
      { d: 'Rectal carcinoma', q: 'staging', k: 'tnm crm emvi mesorectal', f: { 'Primary tumour': '[Semi-annular] tumour of the [mid] rectum, lower edge [ ] cm from the anal verge, length [ ] cm, extending [ ] mm beyond the muscularis propria (T3[b]).', 'Mesorectal fascia': 'Closest distance to the mesorectal fascia [ ] mm, [clear].', 'Mesorectal nodes': '[ ] mesorectal nodes with irregular border and heterogeneous signal.', 'Extramural venous': '[Present, grade 3].' }, i: ['Mid rectal carcinoma, mrT3[b] N[1], CRM clear, EMVI [positive].'] },
      { d: 'Rectal carcinoma', q: 'restaging after chemoradiotherapy', k: 'tumour regression grade trg', f: { 'Primary tumour': 'Residual T2 hypointense fibrosis at the tumour site with [minimal] intermediate signal and [no] restricted diffusion.' }, i: ['Good response after chemoradiotherapy (mrTRG [2]).'] },
      { d: 'Low rectal carcinoma', k: 'anal sphincter levator', f: { 'Primary tumour': 'Tumour of the low rectum reaching the anorectal junction.', 'Anal sphincter complex': 'The tumour involves the [internal sphincter] but not the intersphincteric plane or external sphincter.' }, i: ['Low rectal carcinoma; intersphincteric plane clear.'] },
    ] },

  { folder: 'MRI', region: 'Rectum & Perianal', exam: 'MRI Fistula', title: 'MRI OF THE ANAL CANAL (PERIANAL FISTULA)', kw: 'mri perianal fistula anal canal abscess',
    technique: FI_TECH, sections: FISTULA, normal: ['No perianal fistula or abscess.'],
    dx: [
      { d: 'Perianal fistula', q: 'intersphincteric', k: 'parks classification', f: { 'Intersphincteric and': 'Fluid-filled tract from an internal opening at [6] o\'clock running in the intersphincteric space to the perianal skin.' }, i: ['Simple intersphincteric fistula (Parks 1).'] },
      { d: 'Perianal fistula', q: 'transsphincteric', k: 'ischioanal', f: { 'External anal sphincter': 'The tract crosses the external sphincter at [ ] o\'clock.', 'Intersphincteric and': 'Tract through the [left] ischioanal fossa to the skin.' }, i: ['Transsphincteric fistula (Parks 2).'] },
      { d: 'Perianal fistula', q: 'complex with abscess', k: 'horseshoe supralevator crohn', f: { 'Intersphincteric and': 'Horseshoe extension in the posterior intersphincteric space with a [ ] mL abscess.', 'Supralevator space': '[Supralevator extension.]' }, i: ['Complex fistula with horseshoe abscess.'] },
      { d: 'Abscess', q: 'ischioanal', k: 'collection sepsis', f: { 'Intersphincteric and': 'Rim-enhancing collection of [ ] x [ ] cm ([ ] mL) in the [right ischioanal] fossa, with restricted diffusion of its contents[ and gas], connected to the [ ] o\'clock external opening by a track.', 'Internal anal sphincter': '[Internal opening at [ ] o\'clock at the dentate line / No internal opening identified].' }, i: ['[Right] ischioanal abscess ([ ] mL) for drainage.'] },
      { d: 'Pilonidal sinus', k: 'natal cleft', f: { Other: 'Sinus tract in the natal cleft subcutaneous tissue, not communicating with the anal canal.' }, i: ['Pilonidal sinus; no perianal fistula.'] },
    ] },
];

// Fluoroscopic contrast studies of the gut, urinary tract, uterus and ducts.
const F = 'Fluoroscopy / Contrast study';
const SCREEN = (what) => `Fluoroscopic ${what}. Screening time [ ] s, dose-area product [ ] cGy·cm².`;
const SWALLOW = [
  ['Oral and pharyngeal phase', 'Normal oral bolus preparation and transfer. Timely swallow initiation with normal epiglottic inversion and laryngeal elevation. No laryngeal penetration or aspiration. No vallecular or pyriform sinus residue. The cricopharyngeus opens normally.'],
  ['Oesophagus', 'The cervical, thoracic and abdominal oesophagus is of normal calibre with a smooth mucosal outline on double-contrast views. No stricture, web, ring, diverticulum, ulcer or filling defect. No extrinsic compression.'],
  ['Motility', 'Normal primary peristaltic waves clear the oesophagus in the prone position, with no tertiary contractions or stasis.'],
  ['Gastro-oesophageal junction', 'The gastro-oesophageal junction lies at the diaphragmatic hiatus and opens normally. No hiatus hernia. No gastro-oesophageal reflux on provocation and on the water-siphon test. A 13 mm barium tablet passed without hold-up.'],
  ['Stomach', 'The fundus and visualised stomach are unremarkable in the views obtained. Prompt gastric emptying into the duodenum.'],
  ['Mediastinum', 'No extrinsic impression from the aortic arch, left atrium or an aberrant subclavian artery.'],
];
const MEAL = [
  ['Control image', 'The preliminary image of the upper abdomen shows no free gas, abnormal calcification or retained contrast from a previous study.'],
  ['Oesophagus', 'Normal calibre and mucosal outline with normal peristalsis.'],
  ['Gastro-oesophageal junction', 'No hiatus hernia. No gastro-oesophageal reflux demonstrated on provocation.'],
  ['Stomach', 'Normal position, size and distensibility of the fundus, body and antrum. Normal areae gastricae and fold pattern on double-contrast views. No ulcer niche, filling defect, rigidity or mass. The pylorus opens normally and gastric emptying is prompt.'],
  ['Duodenum', 'Normal duodenal cap without deformity or ulcer. Normal C-loop. The duodenojejunal flexure lies to the left of the left pedicle at the level of the duodenal bulb, indicating normal rotation.'],
  ['Proximal jejunum', 'Normal calibre and fold pattern of the proximal jejunal loops in the left upper quadrant.'],
  ['Extrinsic impressions', 'No extrinsic impression on the stomach or duodenum from an enlarged liver, spleen, pancreas or mass. No gastric or duodenal diverticulum.'],
];
const FT = [
  ['Control image', 'Normal bowel gas pattern on the preliminary abdominal image; no dilated loops, calcification or free gas.'],
  ['Jejunum and ileum', 'Normal calibre, mucosal fold pattern and distensibility of the jejunum and ileum. No stricture, ulceration, fistula, filling defect or separation of loops. Loops move freely on palpation.'],
  ['Terminal ileum', 'Normal calibre, mucosal pattern and distensibility on compression views. No ulceration, narrowing or mass effect from the caecal pole.'],
  ['Caecum and ileocaecal valve', 'Normal caecum and ileocaecal valve; the appendix [fills / does not fill].'],
  ['Transit time', 'Contrast reached the caecum at [ ] minutes, within normal limits.'],
  ['Extraluminal', 'No extraluminal contrast, sinus track or fistula to the colon, bladder or skin. No mass displacing the small bowel loops.'],
];
const ENEMA = [
  ['Control image', 'The preliminary abdominal image shows no free gas, no colonic dilatation and no abnormal calcification. Adequate bowel preparation with [minimal] residue.'],
  ['Rectum', 'Normal distensibility and smooth mucosal outline of the rectum. The presacral space is not widened. No mass, ulceration or stricture.'],
  ['Sigmoid and descending colon', 'Normal calibre and mucosal outline of the sigmoid and descending colon. No diverticula, stricture, polyp or mass.'],
  ['Transverse and ascending colon', 'Normal haustral pattern and mucosal outline of the transverse colon, hepatic and splenic flexures and ascending colon.'],
  ['Caecum and terminal ileum', 'The caecum is well distended and normal. Reflux into a normal terminal ileum. The appendix [fills / does not fill].'],
  ['Post-evacuation', 'Satisfactory evacuation of contrast on the post-evacuation image with no retained contrast outside the bowel lumen.'],
];
const MCU = [
  ['Bladder', 'Normal bladder capacity for age ([ ] mL) with a smooth outline on filling. No trabeculation, diverticulum, ureterocele or filling defect.'],
  ['Vesicoureteric reflux', 'No vesicoureteric reflux on either side during filling or voiding on cyclical filling.'],
  ['Urethra', 'Normal calibre of the bladder neck and the posterior and anterior urethra during voiding. No posterior urethral valves, stricture or diverticulum.'],
  ['Post-void residual', 'Complete bladder emptying after voiding. No contrast retained in the upper tracts.'],
  ['Catheter and procedure', 'Uncomplicated urethral catheterisation with a [6 / 8] Fr feeding tube under aseptic technique; the catheter was removed at the end of the study and the child voided spontaneously. Antibiotic prophylaxis as per the referring team.'],
  ['Views obtained', 'Frontal views during filling, oblique views of both vesicoureteric junctions, [oblique / frontal] views of the urethra during voiding and a final view of the renal areas.'],
  ['Spine and sacrum', 'The visualised lumbar spine and sacrum are normally formed.'],
];
const RGU = [
  ['Anterior urethra', 'Normal calibre and smooth mucosal outline of the penile and bulbar urethra. No stricture, diverticulum or false passage. The fossa navicularis is normal.'],
  ['Posterior urethra', 'The membranous and prostatic urethra fill normally with contrast passing into the bladder. The verumontanum is normally seen.'],
  ['Bladder', 'The bladder fills normally with a smooth outline.'],
  ['Extravasation', 'No extravasation of contrast, periurethral venous intravasation or fistula.'],
  ['Voiding view', 'Antegrade voiding images [not obtained / show a normal posterior urethra with a normal bladder neck and no proximal stricture].'],
  ['Bones and soft tissues', 'The visualised pelvic bones and symphysis pubis are intact with normal alignment. No radio-opaque calculus or foreign body.'],
];
const IVU = [
  ['Control film', 'No radio-opaque calculus projected over the renal areas, ureteric courses or bladder. Normal bowel gas pattern and bones.'],
  ['Kidneys', 'Prompt, symmetric nephrograms. Both kidneys are of normal size (right [ ] cm, left [ ] cm), position, axis and smooth outline without scarring.'],
  ['Pelvicalyceal systems', 'Normal sharp cupped calyces and renal pelves. No dilatation, filling defect or calyceal distortion.'],
  ['Ureters', 'Normal calibre, course and peristalsis of both ureters to the vesicoureteric junctions.'],
  ['Bladder', 'Smooth bladder outline without filling defect. Complete emptying on the post-micturition film.'],
  ['Delayed images', 'No delayed excretion or retained contrast in either collecting system on the late images. No extrarenal contrast.'],
];
const HSG = [
  ['Cervical canal', 'Normal calibre and smooth outline of the cervical canal.'],
  ['Uterine cavity', 'Normal-sized triangular uterine cavity with a smooth outline. No filling defect, synechia, septum or fundal indentation. No intravasation.'],
  ['Right fallopian tube', 'The right tube fills along its interstitial, isthmic and ampullary segments with normal calibre and free intraperitoneal spill that disperses freely around the bowel loops.'],
  ['Left fallopian tube', 'The left tube fills along its interstitial, isthmic and ampullary segments with normal calibre and free intraperitoneal spill that disperses freely around the bowel loops.'],
  ['Peritoneal spill', 'Free spread of contrast without loculation to suggest peritubal adhesions.'],
  ['Procedure', 'Uncomplicated cannulation with a [balloon catheter]. [ ] mL of water-soluble contrast was instilled. The patient tolerated the procedure well.'],
  ['Pelvic calcification and bones', 'No abnormal pelvic calcification on the control image. The visualised bones are normal.'],
  ['Post-procedure advice', 'The patient was advised to expect mild cramping and spotting for a day and to seek review if fever, worsening pain or offensive discharge develop.'],
];
const HSG_TECH = 'Hysterosalpingography in the [follicular] phase after cervical cannulation, with injection of water-soluble contrast under fluoroscopy.';

export default [
  { folder: F, region: 'Bowel / GI tract', exam: 'Barium Swallow', title: 'BARIUM SWALLOW', kw: 'barium swallow oesophagus dysphagia',
    technique: SCREEN('barium swallow with single- and double-contrast views of the oesophagus in several projections, with a water-siphon test'), sections: SWALLOW,
    normal: ['Normal barium swallow.'],
    normals: [{}, { q: 'dysphagia', k: 'dysphagia', c: 'Dysphagia.', i: ['Normal barium swallow; no structural cause for dysphagia.'] }],
    dx: [
      { d: 'Achalasia', k: 'bird beak aperistalsis', f: { Oesophagus: 'Dilated oesophagus ([ ] cm) with retained fluid and food.', Motility: 'Absent primary peristalsis.', 'Gastro-oesophageal': 'Smooth tapering "bird-beak" narrowing at the GOJ with delayed emptying.' }, i: ['Achalasia.'] },
      { d: 'Hiatus hernia', q: 'sliding', k: 'gord', f: { 'Gastro-oesophageal': 'Sliding hiatus hernia of [ ] cm. Reflux to the [mid] oesophagus on the water-siphon test.' }, i: ['Sliding hiatus hernia with gastro-oesophageal reflux.'] },
      { d: 'Hiatus hernia', q: 'para-oesophageal', k: 'rolling hernia', f: { 'Gastro-oesophageal': 'The GOJ is below the diaphragm with the gastric fundus herniated alongside the oesophagus.' }, i: ['Para-oesophageal hiatus hernia.'] },
      { d: 'Stricture', q: 'peptic', k: 'benign stricture', f: { Oesophagus: 'Smooth tapered stricture of the distal oesophagus over [ ] cm with a [ ] mm lumen.' }, i: ['Benign-appearing distal oesophageal stricture.'] },
      { d: 'Oesophageal carcinoma', k: 'shouldering malignant stricture', f: { Oesophagus: 'Irregular [ ] cm stricture of the [mid] oesophagus with shouldering and mucosal destruction.' }, i: ['Malignant-appearing oesophageal stricture; endoscopy advised.'] },
      { d: 'Pharyngeal pouch', k: 'zenker diverticulum', f: { 'Oral and pharyngeal': '[ ] cm posterior pouch arising at the Killian dehiscence above the cricopharyngeus, filling on swallowing and retaining contrast, which spills back into the pharynx[ with laryngeal penetration].' }, i: ['Pharyngeal (Zenker) pouch, [ ] cm.'] },
      { d: 'Oesophageal dysmotility', k: 'diffuse oesophageal spasm corkscrew presbyoesophagus', f: { Oesophagus: 'Normal calibre. The distal two-thirds are indented by simultaneous contractions; the mucosal outline is smooth between them. No stricture, diverticulum or filling defect.', Motility: 'Non-propulsive tertiary contractions producing a "corkscrew" appearance, with intermittent failure of primary peristalsis and stasis in the prone position.' }, i: ['Oesophageal dysmotility (spasm pattern).'] },
    ] },

  { folder: F, region: 'Bowel / GI tract', exam: 'Water-soluble Contrast Swallow', title: 'WATER-SOLUBLE CONTRAST SWALLOW', kw: 'gastrografin swallow post-operative leak perforation',
    technique: SCREEN('swallow with water-soluble iodinated contrast'), sections: [
      ['Oesophagus', 'Free passage of contrast through the oesophagus without hold-up.'],
      ['Anastomosis', 'The anastomosis is widely patent. No contrast extravasation on frontal, oblique and lateral views, including delayed images.'],
      ['Stomach / conduit', 'The gastric conduit / stomach is of normal position and empties promptly into the small bowel. No reflux.'],
      ['Aspiration', 'No laryngeal penetration or aspiration of contrast.'],
      ['Mediastinum', 'No extraluminal contrast or gas in the mediastinum or pleural spaces.'],
    ],
    normal: ['No leak or obstruction.'],
    normals: [{ q: 'post-oesophagectomy' , k: 'oesophagectomy'}, { q: 'post-fundoplication', k: 'fundoplication nissen', i: ['Intact fundoplication; no leak or obstruction.'] }],
    dx: [
      { d: 'Anastomotic leak', q: 'oesophageal', k: 'leak oesophagectomy', f: { Anastomosis: 'Contrast leaks from the [left lateral] aspect of the [cervical / intrathoracic] anastomosis into a [ ] cm contained cavity[ communicating with the pleural space]. The anastomosis is otherwise patent.' }, i: ['[Contained] anastomotic leak.', 'Surgical team informed at [time].'] },
      { d: 'Oesophageal perforation', k: 'boerhaave', f: { Oesophagus: 'Extravasation of water-soluble contrast from the [left lateral distal] oesophagus into the mediastinum[ and left pleural space], [ ] cm above the gastro-oesophageal junction.', Mediastinum: 'Contrast tracks along the [left] paraoesophageal mediastinum.' }, i: ['Distal oesophageal perforation (Boerhaave) into the mediastinum[ and left pleura].', 'Urgent upper GI surgical review; CT chest.'] },
    ] },

  { folder: F, region: 'Bowel / GI tract', exam: 'Barium Meal', title: 'BARIUM MEAL', kw: 'barium meal stomach duodenum upper gi',
    technique: SCREEN('double-contrast barium meal with effervescent granules'), sections: MEAL, normal: ['Normal barium meal.'],
    normals: [{}, { q: 'child, malrotation', k: 'paediatric bilious vomiting', i: ['Normal position of the duodenojejunal flexure. No malrotation.'] }],
    dx: [
      { d: 'Gastric ulcer', k: 'peptic ulcer', f: { Stomach: '[ ] mm ulcer crater on the lesser curve with radiating folds to the edge.' }, i: ['Benign-appearing lesser curve gastric ulcer; endoscopy to confirm healing.'] },
      { d: 'Gastric carcinoma', k: 'linitis plastica', f: { Stomach: 'Rigid, non-distensible stomach of small capacity with thickened, effaced folds and loss of peristalsis from the [antrum to the body][, with rapid emptying through a fixed, open pylorus].' }, i: ['Linitis plastica appearance of the stomach; endoscopy and deep biopsy.'] },
      { d: 'Malrotation', k: 'volvulus corkscrew duodenum', f: { Duodenum: 'The duodenojejunal flexure lies to the right of the spine [with a corkscrew duodenum].' }, i: ['Malrotation [with midgut volvulus]; urgent surgical referral.'] },
      { d: 'Gastric outlet obstruction', k: 'pyloric', f: { Stomach: 'Dilated stomach with retained food and fluid on the control image. Contrast passes slowly through a narrowed, [smooth / irregular] pyloric channel ([ ] mm over [ ] cm), with [ ]% emptying at [ ] minutes.', Duodenum: '[Deformed, scarred duodenal cap / Normal duodenal cap].' }, i: ['Gastric outlet obstruction at the pylorus[, most likely from peptic scarring].'] },
    ] },

  { folder: F, region: 'Bowel / GI tract', exam: 'Barium Follow-through', title: 'SMALL BOWEL FOLLOW-THROUGH', kw: 'barium follow-through small bowel',
    technique: SCREEN('small bowel follow-through with oral barium and compression views of the terminal ileum'), sections: FT, normal: ['Normal small bowel follow-through.'],
    dx: [
      { d: 'Crohn disease', q: 'terminal ileum', k: 'string sign cobblestone', f: { 'Terminal ileum': 'Narrowed terminal ileum over [ ] cm (string sign) with cobblestoning and separation of loops.' }, i: ['Terminal ileal Crohn disease.'] },
      { d: 'Fistula', q: 'enteroenteric', k: 'fistula crohn', f: { 'Jejunum and ileum': 'Early opacification of the [sigmoid colon] from the [distal ileum] through a [ ] cm fistulous track, before the contrast column reaches the caecum. [Skip segments of] ulceration, wall thickening and separation of loops in the [distal ileum].', 'Terminal ileum': '[Narrowed terminal ileum with a cobblestone mucosa / Normal terminal ileum].' }, i: ['[Ileosigmoid] fistula from active small bowel Crohn disease of the [distal ileum].', 'MR enterography to map the fistula and exclude an abscess.'] },
    ] },

  { folder: F, region: 'Bowel / GI tract', exam: 'Barium Enema', title: 'BARIUM ENEMA', kw: 'barium enema colon large bowel',
    technique: SCREEN('double-contrast barium enema after bowel preparation, with CO2 insufflation and intravenous hyoscine'), sections: ENEMA,
    normal: ['Normal barium enema.'],
    dx: [
      { d: 'Colorectal carcinoma', k: 'apple core stricture', f: { 'Sigmoid and descending': 'Short irregular annular ("apple-core") stricture of the [sigmoid] colon over [ ] cm with overhanging edges (shouldering) and mucosal destruction; contrast [passes / does not pass] proximally.' }, i: ['Annular [sigmoid] carcinoma.', 'Colonoscopy and biopsy, and staging CT.'] },
      { d: 'Diverticular disease', k: 'diverticulosis sawtooth', f: { 'Sigmoid and descending': 'Numerous diverticula of the sigmoid [and descending] colon with thickened, interdigitating circular muscle (sawtooth pattern) and segmental narrowing. The mucosa between the diverticula is smooth; no stricture with shouldering, mass or leak.' }, i: ['Sigmoid diverticular disease with muscular hypertrophy.', 'No stricture or mass; a narrowed segment that cannot be fully distended needs endoscopic assessment.'] },
      { d: 'Colitis', q: 'ulcerative', k: 'lead pipe collar button', f: { Rectum: 'Granular mucosa with collar-stud ulcers.', 'Sigmoid and descending': 'Continuous involvement to the splenic flexure with loss of haustra.' }, i: ['Left-sided ulcerative colitis.'] },
      { d: 'Colonic polyp', k: 'polyp', f: { 'Transverse and ascending': '[ ] mm [sessile / pedunculated] polyp in the [transverse] colon, seen as a constant filling defect etched in barium on double-contrast views and on a change of position. [No] further polyp.' }, i: ['[ ] mm [sessile] polyp of the [transverse] colon.', 'Colonoscopy for removal and histology.'] },
    ] },

  { folder: F, region: 'Bowel / GI tract', exam: 'Water-soluble Contrast Enema', title: 'WATER-SOLUBLE CONTRAST ENEMA', kw: 'contrast enema gastrografin anastomosis leak hirschsprung',
    technique: SCREEN('enema with water-soluble iodinated contrast'), sections: [ENEMA[0], ['Anastomosis', 'Not applicable.'], ...ENEMA.slice(1)],
    normal: ['Normal contrast enema.'],
    normals: [{}, { q: 'pre-stoma reversal', k: 'stoma reversal anterior resection', f: { Rectum: 'The rectal remnant is of normal distensibility with a smooth mucosal outline. The presacral space is not widened.', 'Sigmoid and descending': 'The [descending] colon above the anastomosis is of normal calibre and mucosal outline without stricture, polyp or mass.', Anastomosis: 'The [colorectal / coloanal] anastomosis [ ] cm from the anal verge is widely patent ([ ] mm) with a smooth outline. No leak, sinus or presacral collection on the filling, lateral and post-evacuation views.' }, i: ['Intact, widely patent [colorectal] anastomosis without leak, sinus or stricture; no contraindication to stoma reversal on imaging.'] }, { q: 'neonate', k: 'neonatal delayed meconium', i: ['Normal contrast enema; normal rectosigmoid ratio.'] }],
    dx: [
      { d: 'Anastomotic leak', q: 'colorectal', k: 'presacral collection', f: { Anastomosis: 'Contrast leaks from the posterior aspect of the colorectal anastomosis into a presacral cavity.', 'Post-evacuation': 'Contrast is retained in the presacral cavity after evacuation.' }, i: ['Colorectal anastomotic leak.'] },
      { d: 'Stricture', q: 'anastomotic', k: 'narrowing', f: { Anastomosis: 'Smooth, concentric narrowing of the [colorectal] anastomosis to [ ] mm over [ ] cm, with mild proximal dilatation and slow passage of contrast. No leak, sinus or mucosal irregularity.' }, i: ['Smooth anastomotic stricture ([ ] mm), without leak.', 'Endoscopic assessment and dilatation to be considered; recurrence cannot be excluded on contrast appearances alone.'] },
      { d: 'Hirschsprung disease', k: 'aganglionosis transition zone', f: { Rectum: 'Small-calibre rectum with a rectosigmoid ratio below 1 and a transition zone in the [sigmoid].' }, i: ['Appearances of Hirschsprung disease; rectal biopsy.'] },
      { d: 'Intussusception', q: 'air enema reduction', k: 'pneumatic reduction child', tech: 'Fluoroscopic air enema reduction of intussusception at a maximum pressure of 120 mmHg.', f: { 'Transverse and ascending': 'Intussusceptum met in the [transverse] colon, reduced with free flow of air into the small bowel.' }, i: ['Successful pneumatic reduction of ileocolic intussusception.'] },
    ] },


  { folder: F, region: 'Head & Neck', exam: 'Videofluoroscopic Swallow', title: 'VIDEOFLUOROSCOPIC SWALLOW STUDY', kw: 'vfss modified barium swallow aspiration speech therapy',
    technique: 'Videofluoroscopic swallow study with the speech and language therapist, lateral and AP views, with thin, mildly thick and solid consistencies.', sections: [
      ['Oral phase', 'Normal lip seal, bolus formation, control and anteroposterior transfer for all consistencies, without premature spillage or oral residue.'], ['Pharyngeal phase', 'Timely swallow trigger with the bolus head at the valleculae. Normal hyolaryngeal excursion, epiglottic inversion and tongue base retraction. No vallecular or pyriform sinus residue.'], ['Penetration and aspiration', 'No laryngeal penetration or aspiration of any consistency (PAS 1).'], ['Upper oesophageal sphincter', 'Normal opening of the pharyngo-oesophageal segment with no cricopharyngeal bar.'], ['Oesophageal phase', 'Normal clearance of the cervical oesophagus on screening.'], ['Strategies', 'Compensatory strategies were [not required / trialled as described by the speech and language therapist].'] ],
    normal: ['Safe swallow for all consistencies tested.'],
    dx: [
      { d: 'Aspiration', k: 'silent aspiration penetration scale', f: { 'Penetration and aspiration': 'Silent aspiration of thin fluids below the cords (PAS 8).', 'Pharyngeal phase': 'Delayed trigger and vallecular residue.' }, i: ['Silent aspiration of thin fluids.'] },
      { d: 'Cricopharyngeal dysfunction', k: 'cricopharyngeal bar', f: { 'Pharyngeal phase': 'Timely swallow initiation and normal laryngeal elevation. Residue in the pyriform sinuses after the swallow, cleared by [a second swallow / not cleared].', 'Upper oesophageal sphincter': 'A prominent posterior cricopharyngeal bar indents the pharyngo-oesophageal segment by [ ]% of its width on the lateral view, with incomplete and short opening. No pharyngeal pouch.' }, i: ['Cricopharyngeal dysfunction (prominent cricopharyngeal bar) with post-swallow pyriform residue[ and no aspiration].'] },
    ] },

  { folder: F, region: 'Urinary tract', exam: 'Micturating Cystourethrogram', title: 'MICTURATING CYSTOURETHROGRAM (MCU)', kw: 'mcu vcug micturating cystourethrogram reflux child',
    technique: SCREEN('micturating cystourethrogram after urethral catheterisation under aseptic technique, with cyclical filling'), sections: MCU,
    table: [['Finding', 'Right', 'Left'], ['Reflux (filling / voiding)', '', ''], ['Grade (I-V)', '', ''], ['Intrarenal reflux', '', '']], tableTitle: 'Reflux summary',
    normal: ['Normal MCU. No vesicoureteric reflux.'],
    normals: [{}, { q: 'infant', k: 'infant urinary tract infection', c: 'Urinary tract infection.', i: ['Normal MCU. No reflux or posterior urethral valves.'] }],
    dx: [
      { d: 'Vesicoureteric reflux', k: 'vur grade', v: [['right, grade II', { s: 'right', g: 'II', t: 'into a non-dilated ureter and pelvicalyceal system' }], ['right, grade IV', { s: 'right', g: 'IV', t: 'with moderate ureteric tortuosity and dilatation and blunting of the fornices' }], ['left, grade III', { s: 'left', g: 'III', t: 'with mild dilatation of the ureter and pelvicalyceal system' }], ['left, grade V', { s: 'left', g: 'V', t: 'with gross dilatation and tortuosity and loss of papillary impressions' }], ['bilateral', { s: 'bilateral', g: '[ ]', t: 'on [filling and voiding]' }]], f: { 'Vesicoureteric reflux': 'Grade {g} vesicoureteric reflux ({s}) {t}.', 'Post-void residual': 'Complete bladder emptying. [Refluxed contrast drains from the upper tract after voiding / Contrast is retained in the refluxing upper tract after voiding].' }, i: ['Grade {g} vesicoureteric reflux ({s}).'] },
      { d: 'Posterior urethral valves', k: 'puv boy', f: { Urethra: 'Dilated posterior urethra with abrupt calibre change at the valve.', Bladder: 'Trabeculated bladder with diverticula.' }, i: ['Posterior urethral valves.'] },
      { d: 'Neurogenic bladder', k: 'christmas tree trabeculated', f: { Bladder: 'Elongated, pointed, heavily trabeculated ("fir-tree") bladder with multiple small diverticula, [with / without] reflux.', 'Post-void residual': 'Large post-void residual ([ ] mL); [bladder neck open at rest].' }, i: ['Neurogenic bladder with trabeculation, diverticula and a large residual.'] },
      { d: 'Bladder diverticulum', k: 'hutch diverticulum', f: { Bladder: 'Smooth bladder outline without trabeculation. [ ] cm paraureteric (Hutch) diverticulum arising at the [left] ureteric orifice, which fills on early filling and enlarges on voiding.', 'Post-void residual': 'Contrast is retained in the diverticulum after voiding; the bladder otherwise empties.' }, i: ['[Left] paraureteric (Hutch) bladder diverticulum[ with associated reflux].'] },
      { d: 'Ureterocele', k: 'filling defect', f: { Bladder: 'A smooth, round, [ ] cm filling defect at the [right] trigone on early filling, effaced as the bladder fills[ and everting into a diverticulum during voiding]. The bladder wall is otherwise smooth.' }, i: ['[Right] ureterocele[, likely related to the upper moiety of a duplex kidney]; ultrasound of the upper tracts.'] },
    ] },

  { folder: F, region: 'Urinary tract', exam: 'Cystogram', title: 'CYSTOGRAM', kw: 'cystogram bladder leak post-operative',
    technique: SCREEN('retrograde cystogram via the urethral catheter with [ ] mL of water-soluble contrast'), sections: [
      ['Bladder', 'Smooth bladder outline with normal capacity ([ ] mL of dilute contrast instilled by gravity through the urethral catheter) and no filling defect, trabeculation or diverticulum. The bladder distends symmetrically.'],
      ['Leak', 'No extravasation on filling, on frontal and oblique views or on the post-drainage image. No contrast outlines bowel loops, the paracolic gutters or the perivesical fat.'],
      ['Reflux', 'No vesicoureteric reflux.'],
      ['Post-drainage', 'No residual contrast outside the bladder after drainage; the bladder empties completely through the catheter.'], ['Catheter and bones', 'The catheter balloon lies in the bladder base. The visualised pelvic bones are intact.'],
    ],
    normal: ['Intact bladder. No leak.'],
    normals: [{ q: 'post-prostatectomy', k: 'radical prostatectomy anastomosis', f: { Leak: 'No leak at the vesicourethral anastomosis.' }, i: ['Intact vesicourethral anastomosis.'] }],
    dx: [
      { d: 'Urinary tract injury', q: 'bladder rupture, extraperitoneal', k: 'pelvic fracture trauma', f: { Bladder: 'Teardrop-shaped bladder compressed by perivesical haematoma; [ ] mL instilled.', Leak: 'Flame-shaped extraperitoneal extravasation around the bladder base.', 'Post-drainage': 'Extravasated contrast persists in the perivesical space after drainage.' }, i: ['Extraperitoneal bladder rupture.'] },
      { d: 'Urinary tract injury', q: 'bladder rupture, intraperitoneal', k: 'dome rupture', f: { Bladder: 'Irregular outline of the bladder dome; [ ] mL instilled.', Leak: 'Contrast leaks from the dome, outlining bowel loops and the paracolic gutters.', 'Post-drainage': 'Contrast remains in the peritoneal cavity after drainage.' }, i: ['Intraperitoneal bladder rupture; surgical repair.'] },
      { d: 'Anastomotic leak', q: 'vesicourethral', k: 'prostatectomy leak', f: { Leak: 'Small leak at the vesicourethral anastomosis.', 'Post-drainage': 'A small amount of contrast persists at the anastomosis after drainage.' }, i: ['Small vesicourethral anastomotic leak; catheter to remain.'] },
      { d: 'Fistula', q: 'vesicovaginal', k: 'fistula', f: { Leak: 'A track from the posterior bladder base (trigone) to the vagina, which opacifies early in filling on the lateral view. No extravasation into the peritoneum or perivesical space.' }, i: ['Vesicovaginal fistula from the bladder base.'] },
    ] },

  { folder: F, region: 'Urinary tract', exam: 'Retrograde Urethrogram', title: 'RETROGRADE URETHROGRAM', kw: 'rgu ascending urethrogram stricture trauma',
    technique: SCREEN('retrograde urethrogram in the oblique position with water-soluble contrast via a Foley catheter in the fossa navicularis'), sections: RGU,
    normal: ['Normal retrograde urethrogram.'],
    dx: [
      { d: 'Stricture', q: 'urethral', k: 'stricture', v: [['bulbar', { p: 'bulbar' }], ['penile', { p: 'penile' }], ['membranous', { p: 'membranous' }]], f: { 'Anterior urethra': 'Stricture of the {p} urethra over [ ] cm with a lumen of [ ] mm.' }, i: ['{p} urethral stricture ([ ] cm).'] },
      { d: 'Urinary tract injury', q: 'urethra', k: 'trauma pelvic fracture', f: { Extravasation: 'Extravasation at the [bulbomembranous] junction with [partial] contrast entering the bladder.' }, i: ['[Partial] posterior urethral injury.'] },
      { d: 'Urethral diverticulum', q: 'male', k: 'diverticulum', f: { 'Anterior urethra': 'A [ ] cm saccular outpouching from the ventral wall of the [penile] urethra, filling through a [narrow / wide] neck. The urethral calibre is otherwise normal without stricture.', 'Voiding view': 'The diverticulum distends on voiding and empties slowly.' }, i: ['Ventral [penile] urethral diverticulum.'] },
    ] },

  { folder: F, region: 'Urinary tract', exam: 'Intravenous Urography', title: 'INTRAVENOUS UROGRAPHY (IVU)', kw: 'ivu ivp intravenous urogram',
    technique: 'Intravenous urography: control film, then films at [5, 15 minutes] and post-micturition after intravenous iodinated contrast.', sections: IVU, normal: ['Normal IVU.'],
    dx: [
      { d: 'Urolithiasis', q: 'ureteric', k: 'obstruction delayed nephrogram', f: { 'Control film': '[ ] mm calcific density along the course of the [left] ureter.', Kidneys: 'Delayed dense [left] nephrogram.', Ureters: 'Standing column of contrast to the calculus.' }, i: ['Obstructing [left] ureteric calculus.'] },
      { d: 'Pelviureteric junction obstruction', k: 'puj', f: { Kidneys: 'Delayed, dense [left] nephrogram. The right kidney is normal.', 'Pelvicalyceal systems': 'Dilated [left] renal pelvis and calyces with clubbed calyces and abrupt narrowing at the pelviureteric junction[; a crossing vessel cannot be assessed]. The right pelvicalyceal system is normal.', Ureters: 'The [left] ureter is of normal calibre and opacifies only on delayed images.' }, i: ['[Left] pelviureteric junction obstruction.', 'MAG3 renography to assess split function and drainage.'] },
      { d: 'Duplex kidney', k: 'drooping lily', f: { Kidneys: 'The [right] nephrogram is absent in the upper pole, which bulges the renal outline; the left kidney is normal.', 'Pelvicalyceal systems': 'On the [right], a reduced number of calyces of the lower moiety, displaced inferolaterally (drooping lily). The left pelvicalyceal system is normal.' }, i: ['[Right] duplex kidney with non-functioning upper moiety.'] },
    ] },

  { folder: F, region: 'Urinary tract', exam: 'Nephrostogram', title: 'ANTEGRADE NEPHROSTOGRAM', kw: 'nephrostogram nephrostomy antegrade',
    technique: SCREEN('antegrade nephrostogram via the [right] nephrostomy tube with water-soluble contrast'), sections: [
      ['Nephrostomy', 'The pigtail of the nephrostomy tube lies within the renal pelvis with all side holes in the collecting system. The tube is not kinked and the skin fixation is intact.'],
      ['Collecting system', 'The pelvicalyceal system is not dilated and has a normal outline without filling defect to suggest residual calculus, clot or tumour. All calyceal groups opacify.'],
      ['Ureter', 'Contrast drains freely down a normal-calibre ureter into the bladder without stricture, filling defect or hold-up at the pelviureteric or vesicoureteric junction, supporting a trial of clamping or removal of the nephrostomy.'],
      ['Ureteric stent', 'Not present.'],
      ['Leak', 'No extravasation from the collecting system, the ureter or along the nephrostomy tract.'],
    ],
    normal: ['Free antegrade drainage; the nephrostomy may be removed.'],
    dx: [
      { d: 'Ureteric obstruction', k: 'stricture calculus', f: { 'Collecting system': 'Dilated collecting system.', Ureter: 'The ureter is dilated to the [distal] ureter, where the contrast column stops [with a meniscus / tapering]; no contrast reaches the bladder after [ ] minutes.' }, i: ['Persistent [distal] ureteric obstruction[ by a calculus / a stricture]; the nephrostomy should remain on free drainage.'] },
      { d: 'Ureteric leak', k: 'urinoma', f: { Ureter: 'Extravasation of contrast from the [mid] ureter into a [ ] cm periureteric collection (urinoma); contrast [does / does not] pass into the bladder.', Leak: 'Leak from the [mid] ureter as above.' }, i: ['[Mid] ureteric leak with a urinoma.', 'Urological review: ureteric stenting or continued nephrostomy drainage.'] },
      { d: 'Nephrostomy tube displacement', k: 'dislodged', f: { Nephrostomy: 'The tube tip lies outside the collecting system in the perinephric space.' }, i: ['Displaced nephrostomy; replacement required.'] },
    ] },

  { folder: F, region: 'Urinary tract', exam: 'Urodynamic Cystography', title: 'VIDEO-URODYNAMIC CYSTOGRAPHY', kw: 'video urodynamics incontinence',
    technique: 'Video-urodynamic study with fluoroscopic cystography during filling and voiding with pressure measurement.', sections: [
      ['Filling phase', 'Stable detrusor pressure during filling with normal sensation and capacity ([ ] mL). No involuntary detrusor contractions.'],
      ['Bladder', 'Smooth bladder outline without trabeculation, sacculation or diverticulum, with normal compliance during filling.'],
      ['Vesicoureteric reflux', 'No vesicoureteric reflux during filling or voiding.'],
      ['Urethra', 'The bladder neck is closed at rest and with coughing; no leakage. Normal urethral calibre during voiding.'],
      ['Voiding phase', 'Voluntary voiding with normal detrusor pressure and flow (Qmax [ ] mL/s).'],
      ['Post-void residual', 'No significant post-void residual on the final fluoroscopic image ([ ] mL).'], ['Pelvic floor', 'Normal position of the bladder base at rest, with descent of less than [ ] cm on straining and no cystocele.'],
    ], normal: ['Normal video-urodynamic study.'],
    dx: [
      { d: 'Stress urinary incontinence', k: 'bladder neck hypermobility', f: { Urethra: 'The bladder neck descends [ ] cm and opens on coughing, with leakage of contrast without a detrusor contraction.', 'Pelvic floor': 'Bladder neck hypermobility with descent below the inferior margin of the symphysis on straining.' }, i: ['Urodynamic stress incontinence with bladder neck hypermobility; no detrusor overactivity.'] },
      { d: 'Detrusor overactivity', k: 'overactive bladder', f: { 'Filling phase': 'Involuntary detrusor contractions from [ ] mL, [ ] cmH2O, with urgency[ and leakage].', Bladder: 'Smooth bladder outline; [mild] trabeculation. No diverticulum.' }, i: ['Detrusor overactivity[ with urgency incontinence]. No outlet obstruction or stress leakage.'] },
      { d: 'Bladder outlet obstruction', k: 'prostatic', f: { Bladder: 'Trabeculated bladder wall with [small] diverticula.', Urethra: 'Narrowed prostatic urethra elevated by an enlarged prostate during voiding.', 'Voiding phase': 'High detrusor pressure ([ ] cmH2O) with low flow ([ ] mL/s).', 'Post-void residual': 'Post-void residual of [ ] mL.' }, i: ['Bladder outlet obstruction at the prostate, with trabeculation and a [ ] mL residual.'] },
    ] },

  { folder: F, region: 'Pelvis (female)', exam: 'Hysterosalpingogram', title: 'HYSTEROSALPINGOGRAM (HSG)', kw: 'hsg hysterosalpingogram fallopian tubes infertility',
    technique: HSG_TECH, sections: HSG, normal: ['Normal uterine cavity. Bilateral tubal patency.'],
    normals: [{}, { q: 'post-sterilisation check', k: 'essure sterilisation', i: ['Bilateral tubal occlusion confirmed.'] }],
    dx: [
      { d: 'Tubal occlusion', k: 'blocked tube infertility', v: [['right, proximal', { S: 'Right', w: 'at the cornual (proximal) end' }], ['left, proximal', { S: 'Left', w: 'at the cornual (proximal) end' }], ['right, distal', { S: 'Right', w: 'distally, with a dilated ampulla and no spill' }], ['left, distal', { S: 'Left', w: 'distally, with a dilated ampulla and no spill' }]], f: { '{S} fallopian': 'Occluded {w}.' }, i: ['{S} tubal occlusion {w}.'] },
      { d: 'Tubal occlusion', q: 'bilateral', k: 'bilateral blockage', f: { 'Right fallopian': 'No fill beyond the cornu.', 'Left fallopian': 'No fill beyond the cornu.', 'Peritoneal spill': 'No peritoneal spill.' }, i: ['Bilateral proximal tubal occlusion (spasm not excluded).'] },
      { d: 'Hydrosalpinx', k: 'dilated tube no spill', f: { 'Left fallopian': 'Dilated ampullary segment with loculated contrast and no free spill.', 'Peritoneal spill': 'Free spill from the right tube only; no spill from the left.' }, i: ['Left hydrosalpinx.'] },
      { d: 'Mullerian duct anomaly', k: 'bicornuate septate arcuate', f: { 'Uterine cavity': 'Two divergent horns with an intercornual angle of [ ] degrees.' }, i: ['Müllerian duct anomaly; MRI needed to distinguish septate from bicornuate uterus.'] },
      { d: 'Intrauterine adhesions', k: 'asherman syndrome synechiae', f: { 'Uterine cavity': 'Irregular, angular, fixed filling defects in the [fundus and body] of the cavity that do not change with distension, reducing the cavity volume [by about a third].' }, i: ['Intrauterine adhesions (Asherman syndrome), [moderate] extent.', 'Hysteroscopy for confirmation and adhesiolysis.'] },
      { d: 'Endometrial polyp', k: 'filling defect', f: { 'Uterine cavity': 'A [ ] mm smooth, round filling defect in the [fundus], constant on all views and outlined by contrast on early filling. Normal cavity outline otherwise.' }, i: ['Intrauterine filling defect, most likely an endometrial polyp; hysteroscopy.'] },
      { d: 'Uterine fibroids', k: 'submucosal', f: { 'Uterine cavity': 'Smooth, broad-based indentation of the [right lateral] wall of the cavity, in keeping with a [submucosal] fibroid; the cavity is [enlarged and] distorted.' }, i: ['Submucosal fibroid distorting the cavity; ultrasound or MRI to map it.'] },
    ] },

  { folder: F, region: 'Hepatobiliary & Pancreas', exam: 'T-tube Cholangiogram', title: 'T-TUBE CHOLANGIOGRAM', kw: 't-tube cholangiogram bile duct post-operative',
    technique: SCREEN('cholangiogram via the T-tube with dilute water-soluble contrast'), sections: [
      ['T-tube', 'The T-tube lies in the common bile duct with its limbs in the common hepatic and common bile ducts. Contrast injected by gentle hand injection, avoiding air bubbles that could mimic stones.'],
      ['Bile ducts', 'The right and left intrahepatic ducts, the common hepatic duct and the common bile duct are of normal calibre with a smooth outline. No filling defect to suggest a retained stone on early and late images. No stricture.'],
      ['Drainage', 'Free flow of contrast through the ampulla into the duodenum, with no hold-up at the sphincter on delayed images.'],
      ['Leak', 'No extravasation from the duct, the cystic duct stump or the T-tube track.'],
    ],
    normal: ['Normal T-tube cholangiogram; the tube may be removed.'],
    dx: [
      { d: 'Choledocholithiasis', q: 'retained', k: 'residual calculus', f: { 'Bile ducts': 'A [ ] mm mobile filling defect with a meniscus in the distal common bile duct; the ducts above are [mildly] dilated. Slow flow of contrast into the duodenum.' }, i: ['Retained [ ] mm distal common bile duct calculus.', 'Keep the T-tube; ERCP or percutaneous extraction along the T-tube track after [6] weeks.'] },
      { d: 'Bile leak', k: 'biloma', f: { Leak: 'Contrast leaks from the [cystic duct stump] into the gallbladder fossa[ and tracks to the subhepatic space].', 'Bile ducts': 'The bile ducts are of normal calibre without a filling defect; free flow into the duodenum.' }, i: ['Bile leak from the [cystic duct stump].'] },
      { d: 'Stricture', q: 'biliary', k: 'narrowing', f: { 'Bile ducts': 'Smooth, tapered stricture of the [common hepatic duct] over [ ] mm with dilatation of the intrahepatic ducts above. Contrast passes slowly into the duodenum.' }, i: ['Benign-appearing [common hepatic duct] stricture with upstream dilatation.', 'MRCP to assess the stricture and the ducts above it.'] },
    ] },


  { folder: F, region: 'Spine', exam: 'Myelogram', title: 'MYELOGRAM', kw: 'myelogram intrathecal contrast',
    technique: 'Lumbar puncture at [L3-L4] with intrathecal contrast, fluoroscopic and CT myelography.', sections: [['Procedure', 'Uncomplicated lumbar puncture at [L3-L4] with clear CSF (opening pressure [ ] cm H2O). [ ] mL of intrathecal iodinated contrast was instilled and distributed by tilting under fluoroscopy.'], ['Thecal sac', 'Normal calibre and contour of the thecal sac from the foramen magnum to its termination at [S2]. No extradural contrast, filling defect, block or extrinsic indentation.'], ['Nerve root sleeves', 'The cervical, thoracic and lumbar nerve root sleeves fill symmetrically. No root sleeve cut-off, meningeal diverticulum or pseudomeningocele.'], ['Cord', 'On post-myelographic CT the spinal cord is of normal calibre and position, with the conus medullaris at [L1]. No intradural mass or enlarged vessels.'], ['Bones and discs', 'No significant disc protrusion, osteophyte or ligamentous thickening narrowing the canal or foramina on the CT images.']],
    normal: ['Normal myelogram.'],
    dx: [{ d: 'CSF leak', k: 'spontaneous intracranial hypotension', f: { 'Thecal sac': 'Extradural contrast first appears at [T6] on early images and spreads cranially and caudally on delayed images, in keeping with a CSF leak at this level.', 'Bones and discs': '[Calcified disc osteophyte spicule projecting into the ventral epidural space at the level of the leak / No bony or disc spicule identified at the level of the leak]. No significant canal or foraminal narrowing.' }, i: ['CSF leak at [T6].'] }] },

  { folder: F, region: 'Vascular', exam: 'Venogram', title: 'CONTRAST VENOGRAM', kw: 'venogram veins dvt',
    technique: 'Contrast venography of the [left upper limb].', sections: [['Access', 'Cannulation of a [dorsal hand / antecubital] vein; [ ] mL of iodinated contrast injected with a tourniquet as required.'], ['Deep veins', 'The deep veins of the [forearm and arm] are patent and opacify fully, with normal calibre and smooth walls. No intraluminal filling defect to suggest thrombus.'], ['Superficial veins', 'Normal cephalic and basilic veins without stenosis or thrombus.'], ['Central veins', 'The subclavian and brachiocephalic veins and the superior vena cava are patent with prompt flow into the right atrium. No stenosis, occlusion or collateral circulation.'], ['Dialysis access', 'Not applicable.']],
    normal: ['Normal venogram.'],
    dx: [{ d: 'Central venous stenosis', k: 'dialysis fistula', f: { 'Central veins': '[ ]% stenosis of the [left brachiocephalic] vein over [ ] mm, with reflux into the [left internal jugular vein] and chest wall collaterals.', 'Dialysis access': 'The [left brachiocephalic] fistula is patent with a dilated outflow vein.' }, i: ['Haemodynamically significant [left brachiocephalic] vein stenosis with collaterals, in keeping with the arm swelling and fistula dysfunction.'] }] },

  { folder: F, region: 'Rectum & Perianal', exam: 'Evacuation Proctogram', title: 'EVACUATION PROCTOGRAM', kw: 'defecating proctogram evacuation',
    technique: SCREEN('evacuation proctography with rectal barium paste'), sections: [['Rest', 'Normal anorectal angle (about [ ] degrees) with the anorectal junction at the level of the ischial tuberosities. The anal canal is closed.'], ['Squeeze', 'Appropriate elevation of the anorectal junction with an acute anorectal angle on squeeze, indicating normal puborectalis function.'], ['Evacuation', 'Prompt initiation of evacuation with widening of the anorectal angle and opening of the anal canal. Complete emptying of the rectal contrast within [30] seconds.'], ['Rectal wall', 'No rectocele, intussusception or enterocele during straining.'], ['Pelvic floor', 'Normal descent of the anorectal junction during evacuation (less than 3 cm), with return to the resting position afterwards.']],
    normal: ['Normal evacuation proctogram.'],
    dx: [{ d: 'Rectocele', k: 'anterior rectocele', f: { Evacuation: 'A [ ] cm anterior rectocele (depth beyond the line of the anterior anal canal wall) fills on straining and retains contrast after evacuation. [Incomplete] evacuation in [ ] s.', 'Pelvic floor': 'Descent of the anorectal junction by [ ] cm on straining. No intussusception or enterocele.' }, i: ['[ ] cm anterior rectocele with contrast trapping.'] }] },

  { folder: F, region: 'Breast', exam: 'Galactogram', title: 'GALACTOGRAM (DUCTOGRAM)', kw: 'galactogram ductogram nipple discharge',
    technique: 'Galactography after cannulation of the discharging duct at the [ ] o\'clock position of the [left] nipple.', sections: [['Procedure', 'The discharging duct was cannulated without difficulty and [ ] mL of water-soluble contrast was injected until the patient felt fullness. No extravasation.'], ['Duct system', 'Normal arborisation of the cannulated duct system with smooth tapering branches. No filling defect, abrupt cut-off, irregular wall or ductal ectasia.'], ['Mammographic views', 'Craniocaudal and mediolateral magnified views show no mass or calcification related to the opacified ducts.']],
    normal: ['Normal galactogram.'] },
];

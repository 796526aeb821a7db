// Ultrasound: obstetric scans, abdomen and pelvis.
const FIRST = [
  ['Gestational sac', 'Single intrauterine gestational sac in the upper uterine body, mean sac diameter [ ] mm, with a normal decidual reaction.'],
  ['Embryo', 'Single live embryo with regular cardiac activity. Crown-rump length [ ] mm, corresponding to [ ] weeks [ ] days. Fetal heart rate [ ] bpm.'],
  ['Nuchal translucency', '[ ] mm at a crown-rump length of [ ] mm [ / not measured: outside the screening window].'],
  ['Number of fetuses', 'Singleton pregnancy.'],
  ['Yolk sac and amnion', 'Normal yolk sac ([ ] mm). The amnion is normal.'],
  ['Uterus', 'No fibroid or uterine anomaly. No subchorionic haematoma.'],
  ['Adnexa', 'Right ovary [ ] x [ ] x [ ] cm and left ovary [ ] x [ ] x [ ] cm, normal[ with a corpus luteum on the [right]]. No adnexal mass. No free fluid.'],
];
const FIRST_TABLE = [['Measurement', 'Value'], ['Mean sac diameter (mm)', ''], ['Crown-rump length (mm)', ''], ['Gestational age by CRL', '[ ] weeks [ ] days'], ['Fetal heart rate (bpm)', ''], ['Nuchal translucency (mm)', ''], ['Estimated date of delivery', '']];
const ANOMALY = [
  ['Pregnancy', 'Singleton intrauterine pregnancy. Fetal cardiac activity present (heart rate [ ] bpm). Fetal movements seen. Gestational age by first-trimester dating [ ] weeks [ ] days.'],
  ['Skull', 'Normal oval shape and complete ossification of the calvarium. No lemon sign, defect or abnormal compressibility.'],
  ['Brain', 'Normal midline echo, cavum septi pellucidi and falx. The lateral ventricles are of normal size (atrium [ ] mm). The choroid plexuses are symmetric without cysts of significance. The thalami are normal.'],
  ['Posterior fossa', 'The cerebellum has a normal shape and transcerebellar diameter ([ ] mm); the vermis appears intact. The cisterna magna measures [ ] mm. Nuchal fold [ ] mm.'],
  ['Face', 'Normal profile with normal nasal bone and chin. Both orbits and lenses are seen. The upper lip is intact on the coronal view. The palate appears intact where visible.'],
  ['Neck', 'No cystic hygroma or nuchal mass.'],
  ['Spine', 'Normal alignment and integrity of the cervical, thoracic, lumbar and sacral spine in sagittal, coronal and transverse planes, with intact skin covering. No open neural tube defect.'],
  ['Chest', 'Normal shape and size of the chest. The lungs are homogeneous in echogenicity. No pleural effusion or mass. The diaphragm is intact with the stomach and liver below it.'],
  ['Heart: situs and four-chamber view', 'Normal situs with the stomach and heart on the left. The heart occupies one third of the chest with a normal axis (about 45 degrees). Four-chamber view: two atria and two ventricles of similar size, intact interventricular septum, normal offset of the atrioventricular valves and foramen ovale flap in the left atrium.'],
  ['Heart: outflow tracts and vessels', 'Normal left and right ventricular outflow tracts with crossing of the great arteries. Normal three-vessel and three-vessel-trachea views with the aortic arch to the left of the trachea. No pericardial effusion. Normal rhythm.'],
  ['Abdominal wall and cord', 'Intact anterior abdominal wall with normal cord insertion. No omphalocele or gastroschisis. Three-vessel cord with two arteries seen either side of the bladder.'],
  ['Stomach and bowel', 'The stomach is seen in the left upper abdomen. Normal bowel echogenicity without dilatation. No ascites.'],
  ['Kidneys and bladder', 'Both kidneys are seen with normal echogenicity. Renal pelvis anteroposterior diameter: right [ ] mm, left [ ] mm. The bladder fills and empties normally.'],
  ['Upper limbs', 'Both humeri, radii and ulnae are present and of normal length and shape. Both hands are seen, open, with normal posture.'],
  ['Lower limbs', 'Both femora, tibiae and fibulae are present and of normal length and shape. Both feet are seen with normal orientation; no talipes.'],
  ['Skeleton', 'Normal bone mineralisation without fractures or bowing. Normal thoracic circumference relative to the abdomen.'],
  ['Placenta', '[Anterior / posterior / fundal] placenta, not low-lying (lower edge more than 20 mm from the internal os). Normal texture. The cord insertion into the placenta is [central].'],
  ['Amniotic fluid', 'Normal amniotic fluid volume (deepest vertical pool [ ] cm).'],
  ['Cervix', 'Transabdominal cervical length [ ] mm. [Transvaginal assessment not indicated.]'],
  ['Maternal structures', 'No adnexal mass. No significant uterine fibroid.'],
  ['Genitalia', '[Sex not determined / not requested.]'],
  ['Limitations', 'Views were [adequate / limited by fetal position or maternal habitus]; structures not seen: [none].'],
  ['Presentation and lie', '[Cephalic / breech / transverse] presentation with a [longitudinal] lie at the time of the scan. The fetal spine is [anterior / posterior].'],
  ['Soft markers', 'No soft markers: no echogenic bowel, echogenic intracardiac focus, choroid plexus cyst, mild renal pelvic dilatation, short long bones, ventriculomegaly or single umbilical artery.'],
  ['Doppler', 'Uterine artery Doppler [not performed / mean pulsatility index [ ]]. Umbilical artery Doppler [not indicated].'],
  ['Previous scans', 'The dating scan at [ ] weeks showed a singleton pregnancy with a crown-rump length of [ ] mm [and a low-risk combined screening result].'],
  ['Fetal wellbeing', 'Normal fetal tone and movements of the trunk and limbs. Fetal heart rate [ ] bpm with a regular rhythm. No hydrops: no skin oedema, ascites, pleural or pericardial effusion.'],
];
const ABDO = [
  ['Liver', 'Normal size ([ ] cm in the midclavicular line), smooth outline and homogeneous echotexture of normal echogenicity. No focal lesion. The hepatic veins are patent and the portal vein ([ ] mm) shows hepatopetal flow.'],
  ['Gallbladder and bile ducts', 'The gallbladder is well distended after fasting, with a wall of [ ] mm and no calculus, sludge or polyp. Negative sonographic Murphy sign. No intrahepatic duct dilatation; the common bile duct measures [ ] mm.'],
  ['Pancreas', 'The pancreatic head, body and tail are of normal size and echotexture[; the tail is obscured by bowel gas]. The pancreatic duct is not dilated.'],
  ['Spleen', 'Normal size ([ ] cm bipolar length) and echotexture. No focal lesion.'],
  ['Kidneys', 'Right kidney [ ] cm and left kidney [ ] cm in bipolar length, with normal cortical thickness and corticomedullary differentiation. No hydronephrosis, calculus, scar or mass.'],
  ['Aorta and IVC', 'The abdominal aorta is of normal calibre (maximum [ ] mm). The IVC is unremarkable.'],
  ['Retroperitoneum and peritoneum', 'No retroperitoneal mass or lymphadenopathy in the visible parts. No ascites or collection.'],
  ['Bladder (if filled)', 'Adequately filled bladder with a smooth, thin wall and no intraluminal lesion.'],
];
const ABDO_TABLE = [['Measurement', 'Value'], ['Liver (midclavicular line, cm)', ''], ['Portal vein (mm)', ''], ['Common bile duct (mm)', ''], ['Spleen (cm)', ''], ['Right kidney (cm)', ''], ['Left kidney (cm)', ''], ['Abdominal aorta (maximum, mm)', '']];
const GALLBLADDER = [
  ['Gallbladder', 'Well distended after fasting. Wall [ ] mm. No calculus, sludge or polyp. No pericholecystic fluid. Negative sonographic Murphy sign.'],
  ['Bile ducts', 'No intrahepatic duct dilatation. The common bile duct measures [ ] mm, without a visible calculus in its visualised course.'],
  ['Liver', 'Normal size and homogeneous echotexture. No focal lesion. Hepatopetal portal venous flow.'],
  ['Pancreas', 'The visualised pancreatic head is normal.'],
  ['Right kidney and free fluid', 'The right kidney is normal. No free fluid in the right upper quadrant.'],
];
const PELVIS = [
  ['Uterus', '[Anteverted / retroverted] uterus of normal size ([ ] x [ ] x [ ] cm), smooth outline.'],
  ['Myometrium', 'Homogeneous myometrial echotexture. No fibroid or features of adenomyosis.'],
  ['Endometrium', 'Endometrial thickness [ ] mm (double layer), appropriate for the [phase of the menstrual cycle / postmenopausal status]. No focal lesion or fluid in the cavity.'],
  ['Cervix', 'Normal cervix. [No Nabothian cyst of significance.]'],
  ['Right ovary', '[ ] x [ ] x [ ] cm (volume [ ] mL), normal follicular pattern. No cyst or mass.'],
  ['Left ovary', '[ ] x [ ] x [ ] cm (volume [ ] mL), normal follicular pattern. No cyst or mass.'],
  ['Adnexa', 'No adnexal mass or hydrosalpinx. Both ovaries are mobile without tenderness on transvaginal scanning.'],
  ['Pouch of Douglas', 'No free fluid beyond a physiological trace.'],
  ['Bladder', 'Smooth bladder wall. No intraluminal lesion.'],
];
const PELVIS_TABLE = [['Structure', 'Measurement'], ['Uterus (L x AP x W, cm)', ''], ['Endometrium (double layer, mm)', ''], ['Right ovary (cm / volume mL)', ''], ['Left ovary (cm / volume mL)', '']];
const GROWTH = [
  ['Presentation', '[Cephalic / breech / transverse] presentation. Fetal heart rate [ ] bpm with regular rhythm. Normal fetal movements.'],
  ['Growth', 'Biometry as tabulated. The abdominal circumference and estimated fetal weight lie on the [ ] centile, following the [previous] growth trajectory.'],
  ['Amniotic fluid', 'Normal amniotic fluid volume: deepest vertical pool [ ] cm [/ amniotic fluid index [ ] cm].'],
  ['Doppler', 'Umbilical artery pulsatility index [ ] ([ ] centile) with positive end-diastolic flow. Middle cerebral artery pulsatility index [ ]; cerebroplacental ratio [ ].'],
  ['Placenta', '[Anterior / posterior / fundal] placenta, not low-lying. Normal appearance.'],
];
const GROWTH_TABLE = [['Parameter', 'Measurement', 'Centile'], ['BPD (mm)', '', ''], ['HC (mm)', '', ''], ['AC (mm)', '', ''], ['FL (mm)', '', ''], ['Estimated fetal weight (g)', '', ''], ['Deepest vertical pool (cm)', '', ''], ['Umbilical artery PI', '', ''], ['Cerebroplacental ratio', '', '']];
const ANOMALY_BIOMETRY = [['Parameter', 'Measurement', 'Centile / Z-score', 'Normal range for gestation'], ['Biparietal diameter (mm)', '', '', ''], ['Head circumference (mm)', '', '', ''], ['Abdominal circumference (mm)', '', '', ''], ['Femur length (mm)', '', '', ''], ['Humerus length (mm)', '', '', ''], ['Transcerebellar diameter (mm)', '', '', ''], ['Lateral ventricle atrium (mm)', '', '', 'under 10'], ['Cisterna magna (mm)', '', '', '2 to 10'], ['Nuchal fold (mm)', '', '', 'under 6'], ['Renal pelvis AP diameter, right / left (mm)', '', '', 'under 7'], ['Estimated fetal weight (g)', '', '', ''], ['Umbilical artery pulsatility index (if measured)', '', '', ''], ['Uterine artery mean pulsatility index (if measured)', '', '', ''], ['Dating: by first-trimester crown-rump length unless stated otherwise.'], ['Anatomy checklist: seen and appears normal (N), seen and abnormal (A), not seen (NS)'], ['Structure', 'N / A / NS', 'Comment', 'Repeat view needed'], ['Skull shape and ossification', '', '', ''], ['Cavum septi pellucidi', '', '', ''], ['Lateral ventricles', '', '', ''], ['Cerebellum and vermis', '', '', ''], ['Cisterna magna', '', '', ''], ['Orbits and lenses', '', '', ''], ['Upper lip', '', '', ''], ['Nasal bone and profile', '', '', ''], ['Spine (sagittal, coronal, transverse)', '', '', ''], ['Skin over the spine', '', '', ''], ['Lungs and diaphragm', '', '', ''], ['Cardiac situs and axis', '', '', ''], ['Four-chamber view', '', '', ''], ['Left ventricular outflow tract', '', '', ''], ['Right ventricular outflow tract', '', '', ''], ['Three-vessel and trachea view', '', '', ''], ['Stomach', '', '', ''], ['Bowel', '', '', ''], ['Kidneys', '', '', ''], ['Bladder', '', '', ''], ['Abdominal wall and cord insertion', '', '', ''], ['Umbilical cord vessels', '', '', ''], ['Arms and hands', '', '', ''], ['Legs and feet', '', '', ''], ['Placental site and cord insertion', '', '', ''], ['Amniotic fluid', '', '', '']];

export default [
  { folder: 'Ultrasound', region: 'Obstetric / Fetal', exam: 'Ultrasound First Trimester', title: 'FIRST TRIMESTER ULTRASOUND', kw: 'us ultrasound early pregnancy dating nuchal',
    technique: 'Transabdominal [and transvaginal] ultrasound of the pelvis.', sections: FIRST, normal: ['Single live intrauterine pregnancy of [ ] weeks [ ] days by crown-rump length. Estimated date of delivery [date].'],
    table: FIRST_TABLE, tableTitle: 'Measurements',
    dx: [
      { d: 'Ectopic pregnancy', k: 'tubal ectopic', c: 'Positive pregnancy test[, serum beta-hCG [ ] IU/L]; [pain / bleeding].', t: null,
        f: { 'Gestational sac': 'No intrauterine gestational sac.', Uterus: 'Empty uterine cavity; the endometrium measures [ ] mm[ with a small central fluid collection without a yolk sac (pseudosac)]. No fibroid or uterine anomaly.', Embryo: 'No intrauterine embryo or yolk sac.', 'Nuchal translucency': 'Not applicable.', 'Number of fetuses': 'Not applicable.', 'Yolk sac and amnion': 'Not applicable.',
          Adnexa: '[ ] mm echogenic ring ("tubal ring") in the [left] adnexa, separate from the [left] ovary[, containing a yolk sac / an embryo with cardiac activity]. The corpus luteum lies in the [left] ovary. [Moderate] free fluid in the pouch of Douglas[ with echogenic content (haemoperitoneum)]. No fluid in Morison pouch.' },
        i: ['[Left] tubal ectopic pregnancy[ with haemoperitoneum].', 'No intrauterine pregnancy.'] },
    ] },
  { folder: 'Ultrasound', region: 'Obstetric / Fetal', exam: 'Ultrasound Fetal Anomaly Scan', title: 'FETAL ANOMALY ULTRASOUND (18-21 WEEKS)', kw: 'us ultrasound anomaly scan second trimester fetal',
    technique: 'Transabdominal ultrasound of a singleton pregnancy at [ ] weeks [ ] days, with systematic assessment of the fetal anatomy, biometry, placenta and amniotic fluid.', sections: ANOMALY,
    normal: ['No fetal structural anomaly detected at this examination. Some anomalies cannot be detected by ultrasound or develop later in pregnancy.', 'Fetal growth appropriate for dates.', 'Placenta not low-lying. Normal amniotic fluid volume.'],
    normals: [{ a: 'Routine antenatal care. A third-trimester growth scan is [not] indicated. [Referral to fetal medicine is not required.] The findings and the limits of ultrasound screening were discussed with the patient. [A copy of this report was given to the patient to keep in her maternity notes.]' }],
    table: ANOMALY_BIOMETRY, tableTitle: 'Biometry and measurements' },
  { folder: 'Ultrasound', region: 'Obstetric / Fetal', exam: 'Ultrasound Fetal Growth', title: 'FETAL GROWTH ULTRASOUND', kw: 'us growth scan third trimester doppler',
    technique: 'Transabdominal ultrasound of a singleton pregnancy at [ ] weeks [ ] days with umbilical and middle cerebral artery Doppler.', sections: GROWTH,
    normal: ['Fetal growth on the [ ] centile, following its trajectory. Normal amniotic fluid volume and umbilical artery Doppler.'], table: GROWTH_TABLE, tableTitle: 'Biometry and Doppler',
    dx: [{ d: 'Fetal growth restriction', k: 'fgr sga', f: { Growth: 'Biometry as tabulated. The abdominal circumference is below the 3rd centile[, with the head circumference on the [ ] centile (asymmetric growth)]; estimated fetal weight [ ] g ([ ] centile), [crossing centiles since [date]].', 'Amniotic fluid': '[Reduced] amniotic fluid volume: deepest vertical pool [ ] cm.', Doppler: 'Raised umbilical artery pulsatility index [ ] (above the 95th centile) with [reduced / absent / reversed] end-diastolic flow. Middle cerebral artery pulsatility index [ ]; cerebroplacental ratio [ ] (below the 5th centile).' }, i: ['Fetal growth restriction (estimated fetal weight [ ] centile) with abnormal umbilical artery Doppler ([absent] end-diastolic flow).', '[Reduced] amniotic fluid volume.'] }] },
  { folder: 'Ultrasound', region: 'Abdomen', exam: 'Ultrasound Abdomen', title: 'ULTRASOUND OF THE ABDOMEN', kw: 'us ultrasound abdomen', technique: 'Transabdominal ultrasound of the upper abdomen after fasting.', sections: ABDO, table: ABDO_TABLE, tableTitle: 'Measurements',
    normal: ['Normal abdominal ultrasound.'], normals: [{}, { q: 'child', k: 'paediatric', i: ['Normal abdominal ultrasound for age.'] }] },
  { folder: 'Ultrasound', region: 'Hepatobiliary & Pancreas', exam: 'Ultrasound Gallbladder', title: 'ULTRASOUND OF THE GALLBLADDER', kw: 'us ultrasound gallbladder biliary', technique: 'Ultrasound of the right upper quadrant after fasting.', sections: GALLBLADDER,
    normal: ['Normal gallbladder and bile ducts.'], normals: [],
    dx: [{ d: 'Cholecystitis', q: 'acute calculous', k: 'sonographic murphy', c: 'Right upper quadrant pain[ and fever].',
      f: { Gallbladder: 'Distended gallbladder ([ ] x [ ] cm) with diffuse wall thickening to [ ] mm[ and a layered, oedematous wall], pericholecystic fluid, a [ ] mm calculus impacted in the neck and a positive sonographic Murphy sign. [No intramural gas or wall defect.]', 'Right kidney and free fluid': 'The right kidney is normal. No free fluid beyond the pericholecystic fluid.' },
      i: ['Acute calculous cholecystitis with an impacted gallbladder neck calculus.', '[No] biliary dilatation; no sign of gangrene or perforation.'] }] },
  { folder: 'Ultrasound', region: 'Pelvis (female)', exam: 'Ultrasound Pelvis', title: 'ULTRASOUND OF THE PELVIS', kw: 'us ultrasound pelvis transvaginal', technique: 'Transabdominal ultrasound with a full bladder and transvaginal ultrasound of the pelvis[; transvaginal scanning declined].', sections: PELVIS,
    table: PELVIS_TABLE, tableTitle: 'Measurements', normal: ['Normal pelvic ultrasound: normal uterus, endometrium and ovaries.'] },
];

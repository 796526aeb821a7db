// MRI of the liver, biliary tree, pancreas, kidneys, bowel and abdomen.
const LIVER = [
  ['Liver', 'Normal size ([ ] cm craniocaudal in the midclavicular line) and smooth contour. Homogeneous signal on T1 and T2 with no signal loss on opposed-phase imaging to suggest steatosis and no signal loss on in-phase imaging to suggest iron overload. No focal liver lesion or restricted diffusion.'],
  ['Hepatic vessels', 'The main, right and left portal veins, the hepatic veins and the intrahepatic IVC are patent with normal enhancement. Conventional hepatic arterial anatomy.'],
  ['Biliary tree', 'No intrahepatic or extrahepatic bile duct dilatation. The common bile duct measures [ ] mm without filling defect.'],
  ['Gallbladder', 'Normally distended with a thin wall, without calculi, sludge or polyp.'],
  ['Pancreas', 'Normal size and T1 signal. The pancreatic duct is not dilated. No cystic or solid lesion.'],
  ['Spleen', 'Normal size ([ ] cm) and signal. No focal lesion. No varices.'],
  ['Adrenal glands and kidneys', 'Normal adrenal glands without nodule. The kidneys are normal in the field of view without mass or hydronephrosis.'],
  ['Bowel and peritoneum', 'The visualised stomach, duodenum and bowel loops are unremarkable. No peritoneal nodularity.'],
  ['Lung bases and bones', 'The lung bases are clear. No focal marrow lesion in the visualised spine and ribs.'],
  ['Other', 'No ascites or lymphadenopathy. The visualised bowel, lung bases and bone marrow are unremarkable.'],
];
const LIVER_TECH = 'MRI of the liver: T2 single-shot and fat-saturated, T1 in- and opposed-phase, diffusion-weighted imaging, and dynamic 3D T1 before and after intravenous [extracellular gadolinium / gadoxetate] in arterial, portal venous, transitional [and hepatobiliary] phases.';
const MRCP = [
  ['Intrahepatic ducts', 'Not dilated, with normal tapering and branching of the right and left hepatic ducts and their segmental tributaries. No stricture, beading or filling defect.'],
  ['Common hepatic and common bile duct', 'Normal calibre ([ ] mm), smoothly tapering to the ampulla. No filling defect, stricture or extrinsic compression. No choledochal dilatation.'],
  ['Gallbladder and cystic duct', 'Normal gallbladder without calculi, sludge or wall thickening. Normal cystic duct insertion.'],
  ['Pancreatic duct', 'Normal calibre and smooth course of the main pancreatic duct with normal side branches. No divisum, stricture or cystic lesion communicating with the duct.'],
  ['Ampulla', 'No ampullary mass. Normal common channel length.'],
  ['Pancreas', 'Normal signal and morphology of the pancreatic parenchyma. No peripancreatic fluid.'],
  ['Liver and other', 'The liver, spleen and kidneys are unremarkable in the field of view. No ascites.'],
  ['Duodenum and stomach', 'The duodenal C-loop and stomach are unremarkable; no periampullary diverticulum.'],
  ['Lymph nodes and vessels', 'No porta hepatis lymphadenopathy. The portal vein is patent.'],
];
const MRCP_TECH = 'MR cholangiopancreatography: coronal and axial T2 single-shot, thick-slab radial 2D MRCP and respiratory-triggered 3D MRCP with maximum intensity projections, axial T1 in- and opposed-phase and diffusion-weighted imaging.';
const KIDNEY = [
  ['Right kidney', 'Normal size ([ ] cm), position and corticomedullary differentiation. Homogeneous enhancement. No solid or complex cystic mass, scarring or hydronephrosis.'],
  ['Left kidney', 'Normal size ([ ] cm), position and corticomedullary differentiation. Homogeneous enhancement. No solid or complex cystic mass, scarring or hydronephrosis.'],
  ['Renal vessels', 'Single renal arteries and veins bilaterally, all patent. No tumour thrombus in the renal veins or IVC.'],
  ['Ureters and bladder', 'The ureters are not dilated and excrete normally. The bladder is normal.'],
  ['Adrenal glands', 'Normal, without nodule.'],
  ['Perinephric spaces', 'No perinephric collection, stranding or haematoma.'],
  ['Other', 'No retroperitoneal lymphadenopathy or ascites. The visualised liver, spleen and pancreas are unremarkable.'],
];
const KIDNEY_TECH = 'MRI of the kidneys: T2 coronal and axial, T1 in- and opposed-phase, diffusion-weighted imaging and dynamic contrast-enhanced 3D T1 in corticomedullary, nephrographic and excretory phases, with subtraction images.';
const ENTERO = [
  ['Small bowel', 'Adequate distension of the jejunum and ileum. Normal wall thickness (under 3 mm), fold pattern, signal and enhancement throughout. No stricture, fistula, sinus or prestenotic dilatation. Normal motility on cine imaging.'],
  ['Terminal ileum', 'Normal wall thickness and layered enhancement. No mural oedema, ulceration or restricted diffusion.'],
  ['Colon', 'The visualised colon is of normal calibre and wall thickness.'],
  ['Mesentery', 'No fibrofatty proliferation, engorged vasa recta, phlegmon or abscess. No mesenteric lymphadenopathy.'],
  ['Perianal region', 'No perianal fistula or collection in the field of view.'],
  ['Solid organs', 'The liver, biliary tree, spleen, pancreas and kidneys are unremarkable.'],
  ['Other', 'No free fluid. Normal sacroiliac joints without sacroiliitis.'],
];
const ENTERO_TECH = 'MR enterography after oral preparation with [1.5 L] of mannitol solution and intravenous hyoscine: coronal and axial T2 single-shot with and without fat saturation, balanced steady-state, diffusion-weighted imaging, cine motility and post-gadolinium fat-saturated 3D T1 in enteric and portal phases.';
const ADRENAL = [
  ['Adrenal glands', 'Normal size and limb thickness of both adrenal glands without nodule. No signal loss abnormality on chemical shift imaging.'],
  ['Kidneys', 'Normal size and signal. No mass.'],
  ['Liver, pancreas and spleen', 'Unremarkable. No focal lesion.'],
  ['Retroperitoneum', 'No lymphadenopathy, paraganglioma or retroperitoneal mass. The IVC and renal veins are patent.'],
  ['Vessels', 'The adrenal and renal veins and IVC are patent.'],
  ['Other', 'The visualised lung bases and bones are normal.'],
];

export default [
  { folder: 'MRI', region: 'Hepatobiliary & Pancreas', exam: 'MRI Liver', title: 'MRI OF THE LIVER', kw: 'mri liver hepatic focal lesion',
    technique: LIVER_TECH, sections: LIVER, normal: ['Normal MRI of the liver. No focal liver lesion.'],
    table: [['Observation', 'Segment', 'Size (mm)', 'T2', 'DWI', 'Arterial', 'Washout', 'Hepatobiliary phase', 'Category'], ['1', '', '', '', '', '', '', '', ''], ['2', '', '', '', '', '', '', '', '']], tableTitle: 'Liver observations',
    normals: [{}, { q: 'cirrhosis surveillance', k: 'hcc surveillance li-rads', f: { Liver: 'Cirrhotic morphology with nodular contour, caudate hypertrophy and widened fissures. No arterial phase hyperenhancing observation, washout or restricted diffusion.' }, i: ['Cirrhotic liver with no LI-RADS 3 or higher observation.'] }],
    dx: [
      { d: 'Hepatocellular carcinoma', k: 'hcc li-rads 5 washout capsule cirrhosis', f: { Liver: 'Cirrhotic liver. A [ ] mm observation in segment [ ] with non-rim arterial phase hyperenhancement, non-peripheral washout and an enhancing capsule, and restricted diffusion.', 'Hepatic vessels': '[No] tumour in vein.' }, i: ['LI-RADS 5 observation of [ ] mm in segment [ ]: hepatocellular carcinoma.', 'Multidisciplinary discussion advised.'] },
      { d: 'Metastases', k: 'hepatic secondaries colorectal staging', f: { Liver: '[Multiple] T2 mildly hyperintense lesions with restricted diffusion and rim enhancement, the largest [ ] mm in segment [ ]; hypointense on the hepatobiliary phase.' }, i: ['Multiple liver metastases, the largest [ ] mm in segment [ ].'] },
      { d: 'Hepatic haemangioma', k: 'cavernous haemangioma peripheral nodular', f: { Liver: '[ ] mm lesion in segment [ ], markedly T2 hyperintense, with peripheral discontinuous nodular enhancement and progressive centripetal fill-in.' }, i: ['Typical hepatic haemangioma; no follow-up needed.'] },
      { d: 'Focal nodular hyperplasia', k: 'fnh central scar gadoxetate', f: { Liver: '[ ] mm lesion in segment [ ], near isointense on T1 and T2, with homogeneous arterial hyperenhancement, a T2 hyperintense central scar with delayed enhancement, and iso- or hyperintensity on the hepatobiliary phase.' }, i: ['Focal nodular hyperplasia.'] },
      { d: 'Hepatic adenoma', k: 'hepatocellular adenoma oral contraceptive fat', f: { Liver: '[ ] mm lesion in segment [ ] with signal drop on opposed-phase imaging, arterial enhancement and hypointensity on the hepatobiliary phase.' }, i: ['Hepatocellular adenoma, [HNF1a-inactivated] subtype suspected.'] },
      { d: 'Hepatic steatosis', t: null, k: 'fatty liver proton density fat fraction', f: { Liver: 'Diffuse signal loss on opposed-phase imaging. Proton density fat fraction [ ]%. No focal lesion.' }, i: ['Hepatic steatosis, fat fraction [ ]% ([moderate]).'] },
      { d: 'Iron overload', t: null, k: 'haemochromatosis haemosiderosis r2 star', f: { Liver: 'Diffuse signal loss of the liver on in-phase relative to opposed-phase images; R2* [ ] s-1, estimated liver iron concentration [ ] mg/g.', Spleen: '[Spleen and marrow also involved (reticuloendothelial pattern) / spared (parenchymal pattern)].' }, i: ['Hepatic iron overload, [parenchymal] pattern.'] },
      { d: 'Simple hepatic cyst', k: 'benign cyst incidental', f: { Liver: 'Several simple cysts, the largest [ ] mm in segment [ ], with no wall thickening, septation or enhancement.' }, i: ['Simple hepatic cysts.'] },
      { d: 'Cholangiocarcinoma', q: 'intrahepatic', k: 'mass-forming delayed enhancement capsular retraction', f: { Liver: 'Mass of [ ] cm in segment [ ] with rim arterial enhancement, progressive central delayed enhancement, capsular retraction and peripheral duct dilatation.' }, i: ['Mass-forming intrahepatic cholangiocarcinoma.'] },
    ] },

  { folder: 'MRI', region: 'Hepatobiliary & Pancreas', exam: 'MRCP', title: 'MR CHOLANGIOPANCREATOGRAPHY (MRCP)', kw: 'mrcp biliary bile ducts cholangiography pancreatic duct',
    technique: MRCP_TECH, sections: MRCP, normal: ['Normal MRCP. No choledocholithiasis or biliary dilatation.'],
    table: [['Duct', 'Calibre (mm)'], ['Right hepatic duct', ''], ['Left hepatic duct', ''], ['Common hepatic duct', ''], ['Common bile duct (proximal / distal)', ''], ['Main pancreatic duct (head / body / tail)', '']], tableTitle: 'Duct calibres',
    normals: [{}, { q: 'post-cholecystectomy', k: 'cholecystectomy', f: { 'Gallbladder and cystic duct': 'Post-cholecystectomy. Short cystic duct remnant.', 'Common hepatic and': 'Common bile duct of [7] mm, within normal limits after cholecystectomy, tapering smoothly. No filling defect.' }, i: ['Post-cholecystectomy appearances. No choledocholithiasis or stricture.'] }],
    dx: [
      { d: 'Choledocholithiasis', k: 'cbd stones bile duct calculi', f: { 'Common hepatic and': 'Dilated common bile duct ([ ] mm) with [two] filling defects in the distal duct, the largest [ ] mm.', 'Intrahepatic ducts': 'Mild intrahepatic duct dilatation.', 'Gallbladder and cystic duct': 'Multiple gallbladder calculi.' }, i: ['Choledocholithiasis with biliary dilatation; ERCP advised.', 'Cholelithiasis.'] },
      { d: 'Primary sclerosing cholangitis', k: 'psc beaded strictures', f: { 'Intrahepatic ducts': 'Multifocal short strictures and beading of the intrahepatic ducts with pruned peripheral ducts.', 'Common hepatic and': 'Irregularity and a [dominant] stricture of the common hepatic duct.' }, i: ['Features of primary sclerosing cholangitis[ with a dominant stricture].'] },
      { d: 'Cholangiocarcinoma', q: 'hilar', k: 'klatskin tumour bismuth', f: { 'Intrahepatic ducts': 'Dilated intrahepatic ducts with non-union of the right and left ducts.', 'Common hepatic and': 'Stricture at the hepatic duct confluence with an enhancing periductal mass, extending into the [right] secondary confluence (Bismuth-Corlette type [ ]).' }, i: ['Hilar stricture with mass, in keeping with perihilar cholangiocarcinoma (Bismuth-Corlette [ ]).'] },
      { d: 'Choledochal cyst', k: 'todani biliary cyst', f: { 'Common hepatic and': 'Fusiform dilatation of the common hepatic and common bile duct to [ ] mm over [ ] cm, tapering to a normal-calibre distal duct. [No] filling defect.', 'Intrahepatic ducts': '[No] intrahepatic duct dilatation (type [I] rather than IV-A).', 'Pancreatic duct': 'The pancreatic duct joins the common bile duct [ ] mm above the ampulla, forming a long common channel. No pancreas divisum.' }, i: ['Choledochal cyst, Todani type [I], with a long common pancreaticobiliary channel.'] },
      { d: 'Intraductal papillary mucinous neoplasm', k: 'ipmn branch duct pancreatic cyst', f: { 'Pancreatic duct': 'Multiple cystic lesions communicating with the pancreatic duct, the largest [ ] mm in the [head]. Main duct [ ] mm. No enhancing mural nodule.' }, i: ['Branch-duct IPMN without worrisome features; surveillance as per guidelines.'] },
      { d: 'Mirizzi syndrome', k: 'cystic duct stone extrinsic compression', f: { 'Gallbladder and cystic duct': 'Calculus impacted in the cystic duct / gallbladder neck.', 'Common hepatic and': 'Extrinsic narrowing of the common hepatic duct with upstream dilatation.' }, i: ['Mirizzi syndrome.'] },
      { d: 'Pancreas divisum', k: 'dorsal duct santorini variant', f: { 'Pancreatic duct': 'The dorsal duct drains the body and tail through the minor papilla without communication with the ventral duct. [Santorinicele.]' }, i: ['Pancreas divisum.'] },
      { d: 'Stricture', q: 'biliary, post-operative', k: 'anastomotic stricture liver transplant', f: { 'Common hepatic and': 'Short smooth stricture at the [biliary anastomosis] with upstream dilatation.' }, i: ['Smooth biliary stricture at the [anastomosis], probably benign.'] },
    ] },

  { folder: 'MRI', region: 'Hepatobiliary & Pancreas', exam: 'MRI Pancreas', title: 'MRI OF THE PANCREAS', kw: 'mri pancreas pancreatic mass cyst',
    technique: 'MRI of the pancreas: T2 single-shot and fat-saturated, T1 fat-saturated, in- and opposed-phase, diffusion-weighted imaging, 3D MRCP and dynamic post-gadolinium 3D T1 in pancreatic, portal and delayed phases.', sections: [
      ['Pancreas', 'Normal size, T1 signal and enhancement. No focal lesion.'],
      ['Pancreatic duct', 'Normal calibre. No stricture.'],
      ['Peripancreatic vessels', 'The SMA, SMV, portal vein, coeliac axis and splenic vessels are patent without encasement.'],
      ['Biliary tree', 'Not dilated.'],
      ['Liver', 'No focal lesion.'],
      ['Other', 'No lymphadenopathy or ascites.'],
    ], normal: ['Normal MRI of the pancreas.'],
    dx: [
      { d: 'Pancreatic adenocarcinoma', k: 'pancreatic cancer resectability', f: { Pancreas: 'Hypoenhancing mass of [ ] mm in the pancreatic head with restricted diffusion and upstream atrophy.', 'Pancreatic duct': 'Double-duct sign.', 'Peripancreatic vessels': 'SMV abutment of [less than 180] degrees; the SMA is clear.' }, i: ['Pancreatic head adenocarcinoma, [borderline resectable].'] },
      { d: 'Chronic pancreatitis', k: 'atrophy duct dilatation calcification', f: { Pancreas: 'Atrophic gland with reduced T1 signal and delayed enhancement.', 'Pancreatic duct': 'Irregular dilatation of the main duct with dilated side branches ("chain of lakes").' }, i: ['Chronic pancreatitis (Cambridge [ ]).'] },
      { d: 'Serous cystadenoma', k: 'microcystic central scar', f: { Pancreas: 'Lobulated microcystic (honeycomb) lesion of [ ] cm in the [body], made of innumerable small T2 hyperintense cysts with thin enhancing septa and a central stellate scar[ with calcification], not communicating with the pancreatic duct. No enhancing nodule or duct dilatation.' }, i: ['Serous cystadenoma of the pancreatic [body]; no follow-up needed if typical and asymptomatic.'] },
      { d: 'Pancreatic neuroendocrine tumour', k: 'pnet insulinoma arterial hyperenhancing', f: { Pancreas: 'Arterially hyperenhancing, T2 hyperintense lesion of [ ] mm in the [tail] with restricted diffusion.' }, i: ['Pancreatic neuroendocrine tumour.'] },
    ] },

  { folder: 'MRI', region: 'Urinary tract', exam: 'MRI Kidneys', title: 'MRI OF THE KIDNEYS', kw: 'mri kidney renal mass',
    technique: KIDNEY_TECH, sections: KIDNEY, normal: ['Normal MRI of the kidneys.'],
    table: [['Measure', 'Right', 'Left'], ['Length (cm)', '', ''], ['Lesion (size, Bosniak / solid)', '', ''], ['Renal vein', '', '']], tableTitle: 'Summary',
    dx: [
      { d: 'Renal cell carcinoma', q: 'clear cell', k: 'rcc solid renal mass nephrectomy', v: [['right', { side: 'Right', s: 'right' }], ['left', { side: 'Left', s: 'left' }]], f: { '{side} kidney': 'Exophytic solid mass of [ ] cm at the [upper pole], T2 hyperintense and heterogeneous with avid corticomedullary enhancement and signal loss on opposed phase; renal sinus fat [not] involved.', 'Renal vessels': 'The {s} renal vein and IVC are patent.' }, i: ['{side} renal mass, most in keeping with clear cell renal cell carcinoma; clinical stage T[ ].'] },
      { d: 'Bosniak cyst', q: 'IIF', k: 'complex renal cyst follow-up', f: { 'Right kidney': '[ ] cm cyst with [multiple thin / minimally thickened] enhancing septa, no nodule.' }, i: ['Bosniak IIF cyst; follow-up imaging advised.'] },
      { d: 'Bosniak cyst', q: 'III', k: 'complex renal cyst surgical', f: { 'Left kidney': '[ ] cm cystic mass of the [interpolar] left kidney with [ ] thick (4 mm or more) enhancing septa and an irregularly thickened enhancing wall, without an enhancing nodule. Normal size and cortex of the rest of the kidney.' }, i: ['Bosniak III cystic mass of the left kidney ([ ] cm); urology referral.'] },
      { d: 'Angiomyolipoma', k: 'aml macroscopic fat tuberous sclerosis', f: { 'Right kidney': '[ ] cm lesion with macroscopic fat (India-ink artefact on opposed phase and signal loss with fat saturation).' }, i: ['Renal angiomyolipoma.'] },
      { d: 'Autosomal dominant polycystic kidney disease', k: 'adpkd total kidney volume', f: { 'Right kidney': 'Enlarged ([ ] cm) and replaced by innumerable cysts of varying size[, some T1 hyperintense from haemorrhage or protein], with thin residual enhancing parenchyma; kidney volume [ ] mL. No solid enhancing component.', 'Left kidney': 'Enlarged ([ ] cm) and replaced by innumerable cysts of varying size, with thin residual enhancing parenchyma; kidney volume [ ] mL. No solid enhancing component.', Other: 'Multiple simple liver cysts[, the largest [ ] cm]. [No] pancreatic cysts.' }, i: ['ADPKD, total kidney volume [ ] mL (Mayo class [ ]).'] },
    ] },

  { folder: 'MRI', region: 'Urinary tract', exam: 'MR Urography', title: 'MR UROGRAPHY', kw: 'mru mr urography urinary tract',
    technique: 'MR urography: T2-weighted static fluid urography with thick-slab and 3D sequences, and excretory-phase 3D T1 after gadolinium and furosemide.', sections: KIDNEY,
    normal: ['Normal MR urography.'],
    normals: [{}, { q: 'child', k: 'paediatric functional', i: ['Normal MR urography for age. Symmetric function.'] }],
    dx: [
      { d: 'Pelviureteric junction obstruction', k: 'puj obstruction hydronephrosis crossing vessel', f: { 'Left kidney': 'Marked pelvicalyceal dilatation (pelvis AP [ ] mm) with abrupt narrowing at the PUJ and a crossing lower pole vessel; delayed excretion.', 'Ureters and bladder': 'Normal calibre distal ureter.' }, i: ['Left PUJ obstruction with a crossing vessel.'] },
      { d: 'Duplex kidney', k: 'duplication ectopic ureter ureterocele', f: { 'Right kidney': 'Duplex right kidney with a hydronephrotic upper moiety.', 'Ureters and bladder': 'The upper moiety ureter is dilated and ends in a ureterocele.' }, i: ['Right duplex kidney with obstructed upper moiety and ureterocele.'] },
    ] },

  { folder: 'MRI', region: 'Bowel / GI tract', exam: 'MR Enterography', title: 'MR ENTEROGRAPHY', kw: 'mr enterography small bowel crohn',
    technique: ENTERO_TECH, sections: ENTERO, normal: ['Normal MR enterography. No active small bowel inflammation.'],
    dx: [
      { d: 'Crohn disease', q: 'active', k: 'terminal ileitis inflammatory bowel', f: { 'Terminal ileum': 'Mural thickening of [ ] mm over a [ ] cm segment of the terminal ileum with mural oedema, mucosal hyperenhancement and restricted diffusion.', Mesentery: 'Engorged vasa recta (comb sign) and reactive nodes.' }, i: ['Active terminal ileal Crohn disease over [ ] cm, without stricture or penetrating complication.'] },
      { d: 'Crohn disease', q: 'stricture and fistula', k: 'stricturing penetrating', f: { 'Terminal ileum': 'Thickened terminal ileum with a stricture and prestenotic dilatation to [ ] mm.', 'Small bowel': 'Enteroenteric fistula between the ileum and [sigmoid].', Mesentery: '[No] abscess.' }, i: ['Stricturing and penetrating Crohn disease of the terminal ileum.'] },
      { d: 'Small bowel tumour', k: 'neuroendocrine carcinoid mesenteric mass', f: { 'Small bowel': 'Enhancing mural nodule in the distal ileum.', Mesentery: 'Spiculated mesenteric mass with desmoplastic reaction.' }, i: ['Ileal tumour with mesenteric mass, suggestive of a neuroendocrine tumour.'] },
    ] },

  { folder: 'MRI', region: 'Abdomen', exam: 'MRI Adrenals', title: 'MRI OF THE ADRENAL GLANDS', kw: 'mri adrenal gland nodule incidentaloma',
    technique: 'MRI of the adrenal glands: axial T1 in- and opposed-phase, T2, diffusion-weighted imaging and post-gadolinium T1.', sections: ADRENAL,
    normal: ['Normal adrenal glands.'],
    dx: [
      { d: 'Adrenal adenoma', k: 'lipid-rich chemical shift incidentaloma', f: { 'Adrenal glands': '[ ] mm [left] adrenal nodule with marked signal loss on opposed-phase images.' }, i: ['Lipid-rich [left] adrenal adenoma; no further imaging required.'] },
      { d: 'Phaeochromocytoma', k: 'light bulb catecholamine', f: { 'Adrenal glands': '[ ] cm [right] adrenal mass, markedly T2 hyperintense, with avid heterogeneous enhancement and no signal loss on opposed phase.' }, i: ['Adrenal mass suggestive of phaeochromocytoma; correlate with metanephrines.'] },
      { d: 'Metastases', q: 'adrenal', k: 'secondary lung cancer', f: { 'Adrenal glands': '[ ] cm [left] adrenal mass without signal loss on opposed phase, with restricted diffusion.' }, i: ['Lipid-poor adrenal mass; metastasis in the known oncological context.'] },
      { d: 'Adrenal myelolipoma', k: 'macroscopic fat', f: { 'Adrenal glands': '[ ] cm well-circumscribed [right] adrenal mass composed largely of macroscopic fat (signal loss on fat-saturated images and India ink artefact at its margins) with strands of soft tissue, without haemorrhage. The [left] adrenal gland is normal.' }, i: ['[Right] adrenal myelolipoma ([ ] cm).'] },
    ] },

  { folder: 'MRI', region: 'Abdomen', exam: 'MRI Abdomen', title: 'MRI OF THE ABDOMEN', kw: 'mri abdomen upper abdomen',
    technique: 'MRI of the abdomen: T2, T1 in- and opposed-phase, diffusion-weighted imaging and dynamic post-gadolinium 3D T1.', sections: LIVER,
    normal: ['Normal MRI of the abdomen.'],
    dx: [
    ] },
];

// MRI of the spine: cervical, thoracic, lumbar, whole spine and sacroiliac joints.
const T2T1 = 'sagittal T1, T2 and STIR, and axial T2 through each disc level with 3 to 4 mm sections';
const CERV = [
  ['Alignment', 'Normal cervical lordosis. No anterolisthesis or retrolisthesis. The atlantoaxial and atlanto-occipital articulations are normally aligned.'],
  ['Vertebral bodies', 'Normal vertebral body height and marrow signal on T1 and STIR at every level. No fracture, marrow oedema, infiltration or aggressive focal lesion.'],
  ['Craniocervical junction', 'Normal. The cerebellar tonsils lie above the foramen magnum. No basilar invagination or pannus.'],
  ['Spinal cord', 'Normal calibre and signal of the cervical and upper thoracic cord from the medulla to T2. No intramedullary lesion, syrinx, myelomalacia or cord compression.'],
  ['C2-C3 to C4-C5', 'Normal disc height and hydration. No disc protrusion or uncovertebral hypertrophy. The spinal canal and neural foramina are patent.'],
  ['C5-C6', 'Normal disc height and hydration. No disc protrusion or osteophyte. Patent spinal canal and neural foramina; the exiting C6 nerve roots are free.'],
  ['C6-C7 and C7-T1', 'No disc protrusion. Patent spinal canal and neural foramina; the exiting C7 and C8 nerve roots are free.'],
  ['Paraspinal soft tissues', 'Normal prevertebral and paraspinal soft tissues. No ligamentous oedema. The vertebral artery flow voids are present bilaterally. The visualised posterior fossa and thyroid are unremarkable.'],
  ['Posterior ligamentous complex', 'The anterior and posterior longitudinal ligaments, ligamenta flava and interspinous and supraspinous ligaments are intact without oedema.'],
  ['Brachial plexus and neural foramina', 'The exiting nerve roots are symmetric and of normal calibre within the foramina.'],
  ['Visualised brain and posterior fossa', 'No abnormality of the visualised posterior fossa or brainstem.'],
  ['Thyroid and neck soft tissues', 'The visualised thyroid gland and neck soft tissues are unremarkable.'],
];
const THOR = [
  ['Alignment', 'Normal thoracic kyphosis. No scoliosis or listhesis.'],
  ['Vertebral bodies', 'Normal vertebral body height and marrow signal from T1 to T12 on T1 and STIR. No fracture, marrow oedema or focal lesion.'],
  ['Spinal cord', 'Normal calibre and signal of the thoracic cord. The conus medullaris ends at [L1] with normal signal. No syrinx, intramedullary lesion or intradural extramedullary mass. No abnormal perimedullary flow voids.'],
  ['Discs and canal', 'No significant disc protrusion. The spinal canal and neural foramina are patent at all levels. No epidural collection or mass.'],
  ['Posterior elements and costovertebral joints', 'Normal facet and costovertebral joints. No ligamentum flavum hypertrophy.'],
  ['Paraspinal soft tissues', 'Normal paraspinal muscles and soft tissues. No paravertebral mass or collection. The visualised lungs, mediastinum and upper abdomen are unremarkable.'],
  ['Costovertebral and paravertebral regions', 'No paravertebral soft tissue mass or collection along the rib heads. No rib lesion in the field of view.'],
  ['Visualised cervical and lumbar spine', 'The visualised cervicothoracic and thoracolumbar junctions are unremarkable.'],
  ['Ligaments', 'The anterior and posterior longitudinal ligaments and the interspinous ligaments are intact.'],
];
const LUMB = [
  ['Alignment', 'Normal lumbar lordosis. No spondylolisthesis or scoliosis. [Five] lumbar-type vertebrae are assumed, with the lowest rib-bearing vertebra at T12.'],
  ['Vertebral bodies', 'Normal vertebral body height and marrow signal on T1 and STIR. No fracture, Modic endplate change, marrow oedema or aggressive focal lesion.'],
  ['Conus medullaris', 'The conus terminates at [L1] with normal signal. The cauda equina nerve roots are normally distributed without clumping or thickening. The filum terminale is of normal calibre.'],
  ['L1-L2 and L2-L3', 'Normal disc height and hydration. No disc protrusion. The spinal canal, lateral recesses and neural foramina are patent.'],
  ['L3-L4', 'Normal disc height and hydration. No protrusion. The spinal canal, lateral recesses and neural foramina are patent; the traversing L4 and exiting L3 nerve roots are free.'],
  ['L4-L5', 'Normal disc height and hydration. No protrusion. The spinal canal, lateral recesses and neural foramina are patent; the traversing L5 and exiting L4 nerve roots are free.'],
  ['L5-S1', 'Normal disc height and hydration. No protrusion. The spinal canal, lateral recesses and neural foramina are patent; the traversing S1 and exiting L5 nerve roots are free.'],
  ['Facet joints', 'No significant facet arthropathy, joint effusion or synovial cyst. The ligamenta flava are of normal thickness.'],
  ['Paraspinal soft tissues', 'Normal paraspinal muscles. The visualised retroperitoneum, kidneys, abdominal aorta and sacroiliac joints are unremarkable.'],
  ['Sacrum and sacroiliac joints', 'Normal sacral marrow signal. No insufficiency fracture. The visualised sacroiliac joints show no sacroiliitis.'],
  ['Thoracolumbar junction', 'No disc protrusion, canal narrowing or cord signal change at the thoracolumbar junction on the sagittal images.'],
];
const WHOLE = [
  ['Alignment', 'Normal cervical lordosis, thoracic kyphosis and lumbar lordosis. No scoliosis or listhesis.'],
  ['Vertebral bodies', 'Normal marrow signal for age from C1 to the sacrum on T1 and STIR. No focal marrow lesion, diffuse infiltration, fracture or vertebral collapse.'],
  ['Spinal cord and conus', 'Normal calibre and signal of the cord throughout. The conus ends at [L1]. No syrinx or intramedullary lesion.'],
  ['Epidural and intradural spaces', 'No epidural mass, collection or cord compression. No intradural lesion.'],
  ['Discs and canal', 'Age-related disc changes without significant canal or foraminal narrowing.'],
  ['Paraspinal soft tissues', 'No paraspinal or paravertebral mass. The visualised thoracic and abdominal organs are unremarkable.'],
  ['Craniocervical junction', 'The cerebellar tonsils are in normal position. No basilar invagination.'],
  ['Sacrum and sacroiliac joints', 'Normal sacral marrow signal. No insufficiency fracture or sacroiliitis in the field of view.'],
  ['Cauda equina', 'The cauda equina roots are normally distributed without thickening, clumping or nodularity.'],
];
const SIJ = [
  ['Sacroiliac joints', 'Normal joint width and cortical outline of the iliac and sacral surfaces. No subchondral bone marrow oedema (osteitis), erosion, sclerosis, fat metaplasia, backfill or ankylosis.'],
  ['Enthesis and ligaments', 'No enthesitis of the interosseous ligaments, iliolumbar ligaments or at the pubic symphysis.'],
  ['Lumbar spine (visualised)', 'No corner inflammatory lesions, spondylodiscitis or facet joint inflammation in the visualised lumbar spine.'],
  ['Hips and pelvis (visualised)', 'No hip effusion or synovitis. Normal marrow signal of the pelvis and proximal femora. No insufficiency fracture.'],
];

export default [
  { folder: 'MRI', region: 'Spine', exam: 'MRI Cervical Spine', title: 'MRI OF THE CERVICAL SPINE', kw: 'mri cervical spine neck c-spine',
    technique: 'MRI of the cervical spine without contrast: ' + T2T1 + ' and axial gradient-echo.', sections: CERV,
    normal: ['Normal MRI of the cervical spine.'],
    normals: [{}, { q: 'age-related', k: 'spondylosis mild', f: { 'C5-C6': 'Mild disc desiccation and a small posterior disc osteophyte complex without cord contact. Patent foramina.' }, i: ['Mild age-related spondylosis without cord or nerve root compression.'] }],
    dx: [
      { d: 'Disc herniation', k: 'radiculopathy foraminal protrusion', f: { 'C5-C6': 'Left paracentral and foraminal disc extrusion indenting the thecal sac and compressing the exiting left C6 nerve root. No cord signal change.' }, i: ['C5-C6 left paracentral and foraminal disc extrusion compressing the left C6 nerve root.'] },
      { d: 'Spinal canal stenosis', q: 'with myelopathy', k: 'canal stenosis cord compression myelopathy', f: { 'C5-C6': 'Disc osteophyte complex with ligamentum flavum thickening causing severe canal stenosis (AP diameter [ ] mm) and cord compression.', 'Spinal cord': 'Focal T2 hyperintensity within the cord at C5-C6, in keeping with myelopathy.' }, i: ['Severe canal stenosis at C5-C6 with cord compression and myelopathic signal change.'] },
      { d: 'Fracture', q: 'with ligamentous injury', k: 'cervical spine trauma ligamentous injury', f: { 'Vertebral bodies': 'Fracture of [ ] with marrow oedema and [ ] mm retropulsion.', 'Paraspinal soft tissues': 'Prevertebral oedema.', 'Posterior ligamentous complex': 'Oedema and disruption of the [interspinous ligament / ligamentum flavum] at the fracture level.', 'Spinal cord': '[No] cord contusion or haematoma.' }, i: ['Acute [ ] fracture with posterior ligamentous complex injury; [no] cord injury.'] },
      { d: 'Syringomyelia', k: 'syrinx hydromyelia', f: { 'Spinal cord': 'Central CSF-signal cavity within the cord from C[ ] to T[ ], maximal diameter [ ] mm.', 'Craniocervical junction': '[Tonsillar ectopia of [ ] mm (Chiari I).]' }, i: ['Cervicothoracic syrinx[, associated with Chiari I malformation].'] },
      { d: 'Myelitis', q: 'longitudinally extensive', k: 'longitudinally extensive myelitis cord inflammation', tech: 'MRI of the cervical spine before and after gadolinium: ' + T2T1 + ', with axial T2 through the cord lesion and sagittal and axial post-contrast T1.', f: { 'Spinal cord': 'Central T2 hyperintensity with mild cord expansion from C[ ] to C[ ], involving more than two thirds of the cross-sectional area, with patchy enhancement.' }, i: ['Longitudinally extensive transverse myelitis; consider NMOSD, MOGAD and infective causes.'] },
      { d: 'Myelitis', q: 'demyelinating', k: 'multiple sclerosis short segment', f: { 'Spinal cord': 'Short-segment (less than two vertebral segments) peripheral T2 hyperintense lesion in the [dorsolateral] cord at C[ ].' }, i: ['Short-segment peripheral cord lesion typical of demyelination.'] },
      { d: 'Ossification of the posterior longitudinal ligament', k: 'opll canal stenosis', f: { 'C2-C3 to C4-C5': 'Continuous low-signal ossification of the posterior longitudinal ligament from C2 to C5 narrowing the canal to [ ] mm.' }, i: ['Ossification of the posterior longitudinal ligament with canal stenosis. CT recommended to characterise.'] },
    ] },

  { folder: 'MRI', region: 'Spine', exam: 'MRI Thoracic Spine', title: 'MRI OF THE THORACIC SPINE', kw: 'mri thoracic spine dorsal t-spine',
    technique: 'MRI of the thoracic spine without contrast: ' + T2T1 + ' of interest.', sections: THOR,
    normal: ['Normal MRI of the thoracic spine.'],
    dx: [
      { d: 'Fracture', q: 'osteoporotic compression', k: 'insufficiency fracture wedge collapse', f: { 'Vertebral bodies': 'Wedge compression of T[ ] with [ ]% height loss, band-like marrow oedema beneath the endplate and a fluid sign. No posterior cortex retropulsion. Other vertebrae show normal fatty marrow.' }, i: ['Acute osteoporotic compression fracture of T[ ] without retropulsion.'] },
      { d: 'Fracture', q: 'pathological', k: 'malignant collapse metastasis convex', f: { 'Vertebral bodies': 'Collapse of T[ ] with diffuse T1 hypointense marrow replacement, convex posterior margin and pedicle involvement. Additional lesions at [ ].', 'Spinal cord': 'Epidural tumour [abuts / compresses] the cord.' }, i: ['Pathological fracture of T[ ] with features of malignancy.'] },
      { d: 'Disc herniation', k: 'calcified disc protrusion', f: { 'Discs and canal': 'Central disc protrusion at T[ ]-T[ ] indenting the ventral cord without signal change.' }, i: ['Central T[ ]-T[ ] disc protrusion contacting the cord.'] },
      { d: 'Meningioma', q: 'spinal', k: 'intradural extramedullary mass', f: { 'Spinal cord': 'Intradural extramedullary mass at T[ ] measuring [ ] mm, isointense to cord, with a dural tail, displacing and compressing the cord; capping CSF meniscus.' }, i: ['Intradural extramedullary mass, most in keeping with meningioma.'] },
      { d: 'Spinal dural arteriovenous fistula', k: 'sdavf venous congestion flow voids', f: { 'Spinal cord': 'Long-segment central T2 hyperintensity of the lower thoracic cord and conus with a peripheral hypointense rim and serpiginous perimedullary flow voids along the dorsal surface.' }, i: ['Venous congestive myelopathy with perimedullary flow voids, suggestive of a spinal dural arteriovenous fistula; spinal angiography advised.'] },
    ] },

  { folder: 'MRI', region: 'Spine', exam: 'MRI Lumbar Spine', title: 'MRI OF THE LUMBOSACRAL SPINE', kw: 'mri lumbar spine lumbosacral back pain l-spine sciatica',
    technique: 'MRI of the lumbar spine without contrast: ' + T2T1 + ' from L1 to S1.', sections: LUMB,
    normal: ['Normal MRI of the lumbar spine.'],
    normals: [{}, { q: 'early degeneration', k: 'desiccation', f: { 'L4-L5': 'Disc desiccation with a minor diffuse bulge. No nerve root compression.', 'L5-S1': 'Disc desiccation. No protrusion or nerve root compression.' }, i: ['Early degenerative disc desiccation at L4-L5 and L5-S1 without nerve root compression.'] }],
    dx: [
      { d: 'Disc herniation', q: 'L4-L5', k: 'sciatica extrusion l5 root', f: { 'L4-L5': 'Left paracentral disc extrusion extending [caudally] behind the L5 body, compressing the traversing left L5 nerve root in the lateral recess. The exiting L4 root is free.' }, i: ['L4-L5 left paracentral disc extrusion compressing the traversing left L5 nerve root.'] },
      { d: 'Disc herniation', q: 'L5-S1', k: 'sciatica protrusion s1 root', f: { 'L5-S1': 'Right paracentral disc protrusion compressing the traversing right S1 nerve root in the lateral recess.' }, i: ['L5-S1 right paracentral disc protrusion compressing the right S1 nerve root.'] },
      { d: 'Disc herniation', q: 'foraminal L4-L5', k: 'far lateral extraforaminal exiting root', f: { 'L4-L5': 'Left foraminal and extraforaminal protrusion compressing the exiting left L4 nerve root.' }, i: ['Left foraminal L4-L5 protrusion compressing the exiting left L4 root.'] },
      { d: 'Spinal canal stenosis', q: 'lumbar', k: 'spinal stenosis neurogenic claudication redundant roots', f: { 'L3-L4': 'Diffuse bulge, facet and ligamentum flavum hypertrophy causing moderate canal stenosis.', 'L4-L5': 'Diffuse disc bulge with facet and ligamentum flavum hypertrophy causing severe central canal stenosis (Schizas grade [C]) and bilateral lateral recess stenosis. Redundant nerve roots above.', 'Facet joints': 'Moderate facet arthropathy at L3-L4 and L4-L5.' }, i: ['Multilevel lumbar canal stenosis, severe at L4-L5 and moderate at L3-L4.'] },
      { d: 'Spondylolisthesis', q: 'degenerative', k: 'anterolisthesis facet', f: { Alignment: 'Grade [I] degenerative anterolisthesis of L4 on L5.', 'L4-L5': 'Unroofing of the disc, facet effusions and moderate canal stenosis with bilateral foraminal narrowing.' }, i: ['Degenerative grade [I] L4-L5 anterolisthesis with moderate canal stenosis.'] },
      { d: 'Spondylolysis', k: 'pars defect isthmic spondylolisthesis', f: { Alignment: 'Grade [I] anterolisthesis of L5 on S1.', 'Vertebral bodies': 'Bilateral L5 pars interarticularis defects [with / without] marrow oedema.', 'L5-S1': 'Bilateral foraminal narrowing with compression of the exiting L5 roots.' }, i: ['Bilateral L5 spondylolysis with grade [I] isthmic spondylolisthesis and foraminal stenosis.'] },
      { d: 'Disc herniation', q: 'with cauda equina compression', k: 'cauda equina syndrome massive disc urgent', f: { 'L4-L5': 'Large central disc extrusion occupying [ ]% of the canal and severely compressing the cauda equina.' }, i: ['Large central L4-L5 disc extrusion compressing the cauda equina. Findings conveyed urgently to the referring team.'] },
      { d: 'Spondylodiscitis', k: 'discitis osteomyelitis infection epidural abscess', tech: 'MRI of the lumbar spine before and after gadolinium: ' + T2T1 + ', and fat-saturated post-contrast T1.', f: { 'Vertebral bodies': 'Marrow oedema and enhancement of the L[ ] and L[ ] bodies with endplate erosion.', 'L3-L4': 'Fluid signal and enhancement of the disc.', 'Paraspinal soft tissues': 'Paravertebral phlegmon [and psoas abscess of [ ] mL]. [Epidural abscess.]' }, i: ['Spondylodiscitis at L[ ]-L[ ] with paravertebral inflammation[ and epidural abscess].'] },
      { d: 'Modic endplate changes', k: 'modic type 1 degenerative endplate', f: { 'L4-L5': 'Disc degeneration with loss of height.', 'Vertebral bodies': 'Modic type [1] endplate changes at L4-L5.' }, i: ['Degenerative L4-L5 disc with Modic type [1] endplate change.'] },
      { d: 'Post-operative lumbar spine', q: 'recurrent disc vs scar', k: 'failed back surgery laminectomy fibrosis', tech: 'MRI of the lumbar spine before and after gadolinium with fat-saturated T1.', f: { 'L4-L5': 'Post-operative changes of left hemilaminotomy. Epidural tissue around the left L5 root enhances [homogeneously, in keeping with scar / peripherally around a non-enhancing core, in keeping with recurrent disc].' }, i: ['Post-operative L4-L5: [epidural fibrosis / recurrent disc herniation] around the left L5 root.'] },
      { d: 'Tarlov cyst', k: 'perineural cyst sacral', f: { 'L5-S1': 'No disc protrusion.', 'Paraspinal soft tissues': 'Perineural (Tarlov) cysts along the [S2] nerve roots, the largest [ ] mm.' }, i: ['Sacral perineural (Tarlov) cysts, usually incidental.'] },
      { d: 'Tethered cord', k: 'low-lying conus filum lipoma', f: { 'Conus medullaris': 'Low-lying conus terminating at [L3]. Thickened filum terminale ([ ] mm) with a fatty filum.' }, i: ['Low-lying conus with thickened fatty filum, in keeping with tethered cord.'] },
    ] },

  { folder: 'MRI', region: 'Spine', exam: 'MRI Whole Spine', title: 'MRI OF THE WHOLE SPINE', kw: 'mri whole spine screening metastases cord compression',
    technique: 'MRI of the whole spine: sagittal T1 and STIR of the cervical, thoracic and lumbar spine, with axial T2 through levels of interest.', sections: WHOLE,
    normal: ['No spinal metastases or cord compression.'],
    normals: [{}, { q: 'cancer staging', k: 'oncology staging', c: 'Known malignancy. Bone pain.', i: ['No evidence of spinal metastases. No cord or cauda equina compression.'] }],
    dx: [
      { d: 'Metastases', q: 'with spinal cord compression', k: 'mscc epidural disease oncology emergency', f: { 'Vertebral bodies': 'Multiple T1 hypointense, STIR hyperintense deposits at [ ]. Pathological collapse of T[ ].', 'Epidural and intradural': 'Epidural tumour at T[ ] causing cord compression (ESCC grade [3]).', 'Spinal cord and conus': 'Cord signal change at T[ ].' }, i: ['Metastatic spinal cord compression at T[ ] (ESCC grade [ ]). Findings communicated urgently to the acute oncology team.', 'Further spinal metastases as described.'] },
      { d: 'Metastases', q: 'spine', k: 'vertebral deposits secondary', f: { 'Vertebral bodies': 'Multiple focal T1 hypointense marrow lesions at [ ], without collapse.', 'Epidural and intradural': 'No epidural extension. No cord compression.' }, i: ['Multiple spinal bone metastases without cord compression.'] },
      { d: 'Multiple myeloma', k: 'myeloma marrow infiltration plasma cell', f: { 'Vertebral bodies': 'Diffuse [micronodular / nodular] marrow infiltration with multiple focal lesions, the largest at [ ] measuring [ ] mm. Compression fracture of [ ].' }, i: ['Diffuse and focal marrow infiltration in keeping with myeloma.'] },
      { d: 'Metastases', q: 'leptomeningeal', k: 'drop metastases sugar coating', tech: 'MRI of the whole spine before and after gadolinium.', f: { 'Epidural and intradural': 'Nodular and smooth leptomeningeal enhancement coating the cord surface.', 'Cauda equina': 'Thickened, nodular enhancing cauda equina roots.' }, i: ['Leptomeningeal metastatic disease of the spine.'] },
      { d: 'Ankylosing spondylitis', k: 'axial spondyloarthritis romanus syndesmophytes', f: { 'Vertebral bodies': 'Corner inflammatory lesions (Romanus) at several thoracolumbar levels with fatty corner lesions.', Alignment: 'Loss of lumbar lordosis with syndesmophytes.' }, i: ['Active axial spondyloarthritis of the spine.'] },
    ] },

  { folder: 'MRI', region: 'Spine', exam: 'MRI Sacroiliac Joints', title: 'MRI OF THE SACROILIAC JOINTS', kw: 'mri sacroiliac joints sij sacroiliitis spondyloarthritis',
    technique: 'MRI of the sacroiliac joints: oblique coronal T1 and STIR along the sacrum, and axial oblique T2 fat-saturated sequences.', sections: SIJ,
    normal: ['No sacroiliitis or structural changes of spondyloarthritis.'],
    dx: [
      { d: 'Sacroiliitis', k: 'active inflammatory axial spondyloarthritis asas', f: { 'Sacroiliac joints': 'Subchondral bone marrow oedema on the iliac and sacral sides of both joints, on more than one slice, with erosions and fat metaplasia.' }, i: ['Bilateral active sacroiliitis with structural change, meeting the ASAS MRI definition.'] },
      { d: 'Osteitis condensans ilii', k: 'iliac sclerosis triangular postpartum', f: { 'Sacroiliac joints': 'Triangular subchondral sclerosis of the iliac side of both joints with minor oedema; no erosion; the sacrum is spared.' }, i: ['Osteitis condensans ilii; no sacroiliitis.'] },
      { d: 'Fracture', q: 'sacral insufficiency', k: 'honda sign osteoporosis', f: { 'Sacroiliac joints': 'Normal joints.', 'Hips and pelvis': 'Vertical fracture lines with marrow oedema in both sacral alae.' }, i: ['Bilateral sacral insufficiency fractures.'] },
    ] },
];

// The examination source modules. The library files their formats folder by
// folder and region by region (see library.mjs), so the order here only
// decides the order within a region.
import mriBrain from './mri-brain.mjs';
import mriBrain2 from './mri-brain-2.mjs';
import mriBrain3 from './mri-brain-3.mjs';
import mriSpine from './mri-spine.mjs';
import mriMsk from './mri-msk.mjs';
import mriAbdomen from './mri-abdomen.mjs';
import mriPelvis from './mri-pelvis.mjs';
import mriPelvis2 from './mri-pelvis-2.mjs';
import mriHeadNeck from './mri-head-neck.mjs';
import mriKnee from './mri-knee.mjs';
import mriExtra from './mri-extra.mjs';
import ctHead from './ct-head.mjs';
import ctBrain2 from './ct-brain-2.mjs';
import cta from './cta.mjs';
import chest from './chest.mjs';
import ctAbdomen from './ct-abdomen.mjs';
import fluoro from './fluoro.mjs';
import ctBody2 from './ct-body-2.mjs';
import ultrasound from './ultrasound.mjs';
import { MRI_FILL, CT_FILL, HRCT_FILL } from './fill.mjs';

export const SOURCES = [mriBrain, mriBrain2, mriBrain3, mriSpine, mriMsk, mriAbdomen, mriPelvis, mriPelvis2, mriHeadNeck, mriKnee, mriExtra, ctHead, ctBrain2, cta, chest, ctAbdomen, fluoro, ctBody2, ultrasound, MRI_FILL, CT_FILL, HRCT_FILL];

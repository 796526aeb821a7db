'use strict';
// Builds image header records as the header reader returns them, with defaults for a
// plain 64 x 64 axial CT image, so a test names only the fields its case is about.

function imageHeader(over = {}) {
  return {
    rows: 64, cols: 64, frames: 1,
    iop: [1, 0, 0, 0, 1, 0], ipp: [0, 0, 0],
    studyUID: '1.2.3', frameUID: '1.2.3.9', seriesUID: '1.2.3.1', sopUID: '',
    seriesNumber: 1, seriesDesc: 'Axial', modality: 'CT',
    spp: 1, photometric: 'MONOCHROME2', ps: [0.5, 0.5], thick: 2.5, frameTime: null,
    instNum: 1, acqNum: 0, tempPos: 0,
    bitsStored: 16, bitsAlloc: 16, pixRep: 1,
    slope: 1, intercept: -1024, ww: null, wc: null, planar: 0,
    patName: 'Probe Synthetic', patID: 'P1', patAge: '', patSex: 'M',
    studyDesc: '', studyDate: '20240101', perFrame: null, bodyPart: '',
    ...over,
  };
}

function petHeader(over = {}) {
  return {
    units: 'BQML', decay: 'START', weight: 70, height: null,
    serDate: '20240101', serTime: '090000', acqDate: '20240101', acqTime: '090000', studyTime: '085000',
    dose: 370e6, half: 6586.2, start: '080000', startDT: '', tracer: 'Fluorodeoxyglucose', philipsSuv: null,
    ...over,
  };
}

// A PET image header; `pet` overrides the PET fields, the rest the image fields.
function petImage(pet = {}, over = {}) {
  return imageHeader({
    modality: 'PT', pixRep: 0, slope: 0.25, intercept: 0, thick: 3, seriesDesc: 'PET AC',
    pet: petHeader(pet), ...over,
  });
}

let nextFileId = 1;
// A case item (one image of one file) around a header.
function caseItem(T, frame = 0, file = null) {
  return { file: file || { id: nextFileId++, ent: { name: 'f' + nextFileId } }, frame, T };
}

module.exports = { imageHeader, petHeader, petImage, caseItem };

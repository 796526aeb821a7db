'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../../lib/page');
const { petImage, imageHeader } = require('../header-record');

const { petCalc } = loadPage(['js/core/series/suv.js']).PexaCore;

// Expected factors worked out by hand from SUV = Bq/ml x weight(g) / dose decayed to the scan,
// dose at scan = dose x 2^(-delay / half-life), lean body mass by Janmahasatian.
const DOSE = 370e6;
const BW_AS_INJECTED = 70000 / DOSE; // 0.000189189...
const BW_ONE_HOUR = 0.00027633668171764324; // 370 MBq, 3600 s of F-18 (6586.2 s)
const LBM_MALE_KG = 55.857107722577474; // 70 kg, 1.75 m
const LBM_FEMALE_KG = 45.19701492537313;

function close(actual, want, what) {
  assert.ok(Math.abs(actual - want) <= Math.abs(want) * 1e-9, `${what}: ${actual} != ${want}`);
}

// [case, PET fields, sex, expected: bw, why and (optionally) delay, lbmKg, native]
const cases = [
  ['units GML are SUV already', { units: 'GML' }, 'M', { bw: 1, why: '', native: 'SUV', lbm: null }],
  ['counts with the private factor use it', { units: 'CNTS', philipsSuv: 0.0005 }, 'M', { bw: 0.0005, why: '' }],
  ['counts without it stay raw', { units: 'CNTS' }, 'M', { bw: null, why: 'values are counts (no SUV factor in the file)' }],
  ['other units are named', { units: 'PROPCNTS' }, 'M', { bw: null, why: 'units are PROPCNTS' }],
  ['empty units are read as Bq/ml', { units: '' }, 'M', { bw: BW_ONE_HOUR, why: '', delay: 3600 }],
  ['no weight', { weight: null }, 'M', { bw: null, why: 'no patient weight in the file' }],
  ['zero weight', { weight: 0 }, 'M', { bw: null, why: 'no patient weight in the file' }],
  ['no dose', { dose: null }, 'M', { bw: null, why: 'no injected dose in the file' }],
  ['decay to the administration needs no half-life nor times',
    { decay: 'ADMIN', half: null, start: '', serTime: '', acqTime: '' }, 'M', { bw: BW_AS_INJECTED, why: '', delay: undefined, doseScan: DOSE }],
  ['no half-life', { half: 0 }, 'M', { bw: null, why: 'no half-life in the file' }],
  ['no injection time', { start: '', startDT: '' }, 'M', { bw: null, why: 'no injection time in the file' }],
  ['an injection time without any scan time', { serTime: '', acqTime: '' }, 'M', { bw: null, why: 'no injection time in the file' }],
  ['an injection date-time without any scan time',
    { startDT: '20240101080000', serTime: '', acqTime: '' }, 'M', { bw: null, why: 'no scan time in the file' }],
  ['one hour after injection, times with colons', { start: '08:00:00', serTime: '09:00:00', acqTime: '09:00:00' }, 'M',
    { bw: BW_ONE_HOUR, why: '', delay: 3600, doseScan: DOSE * Math.pow(2, -3600 / 6586.2) }],
  ['injection at 23:30 and series at 00:40 without dates wrap to the day before',
    { start: '233000', serDate: '', serTime: '004000', acqDate: '', acqTime: '004000' }, 'M', { delay: 4200, why: '' }],
  ['injection at 21:00 and series at 08:00 on one date count from the evening before',
    { start: '210000', serTime: '080000', acqTime: '080000' }, 'M', { delay: 39600, why: '' }],
  ['an injection date-time with a fraction', { start: '', startDT: '20240101080000.5' }, 'M', { delay: 3599.5, why: '' }],
  ['an injection date-time exactly one day before fits', { startDT: '20231231090000' }, 'M', { delay: 86400, why: '' }],
  ['an injection date-time two days before does not fit',
    { startDT: '20231230090000' }, 'M', { bw: null, why: 'injection and scan times do not fit' }],
  ['an injection date-time after the scan does not fit',
    { startDT: '20240101091000' }, 'M', { bw: null, why: 'injection and scan times do not fit' }],
  ['images not decay-corrected still get factors, with the reason',
    { decay: 'NONE' }, 'M', { bw: BW_ONE_HOUR, why: 'images are not decay-corrected; SUV uses the series start' }],
  ['height in centimetres, male', { decay: 'ADMIN', height: 175 }, 'M', { bw: BW_AS_INJECTED, lbmKg: LBM_MALE_KG }],
  ['height in metres, female', { decay: 'ADMIN', height: 1.75 }, 'F', { lbmKg: LBM_FEMALE_KG }],
  ['any sex text beginning with f is female', { decay: 'ADMIN', height: 1.75 }, 'female', { lbmKg: LBM_FEMALE_KG }],
  ['other sex texts use the male constants', { decay: 'ADMIN', height: 1.75 }, 'O', { lbmKg: LBM_MALE_KG }],
  ['an empty sex uses the male constants', { decay: 'ADMIN', height: 1.75 }, '', { lbmKg: LBM_MALE_KG }],
  ['height 2.6 m gives no lean body mass', { decay: 'ADMIN', height: 2.6 }, 'M', { bw: BW_AS_INJECTED, lbm: null }],
  ['height 0.4 m gives no lean body mass', { decay: 'ADMIN', height: 0.4 }, 'M', { bw: BW_AS_INJECTED, lbm: null }],
  ['height exactly 2.5 m gives no lean body mass', { decay: 'ADMIN', height: 2.5 }, 'M', { lbm: null }],
  ['counts never get a lean body mass', { units: 'CNTS', philipsSuv: 0.0005, height: 1.75 }, 'M', { lbm: null }],
];

for (const [name, pet, sex, want] of cases) {
  test(`petCalc: ${name}`, () => {
    const f = petCalc([petImage(pet)], sex);
    for (const [field, value] of Object.entries(want)) {
      if (typeof value === 'number' && value !== 0 && field !== 'delay') close(f[field], value, field);
      else assert.equal(f[field], value, field);
    }
  });
}

test('petCalc keeps the PET header fields and starts with mode empty', () => {
  const f = petCalc([petImage({ height: 1.8 })], 'M');
  assert.equal(f.tracer, 'Fluorodeoxyglucose');
  assert.equal(f.height, 1.8);
  assert.equal(f.mode, '');
  assert.equal(f.lbm, f.lbmKg * 1000 / f.doseScan);
});

test('petCalc lean-body-mass factor decays with the dose', () => {
  const f = petCalc([petImage({ height: 1.75 })], 'M');
  close(f.lbm, 0.00022050525426288575, 'lbm');
});

test('petCalc: weight 70 kg and 370 MBq at the scan give about 0.000189 g/Bq', () => {
  const f = petCalc([petImage({ decay: 'ADMIN' })], 'M');
  assert.equal(f.bw.toFixed(6), '0.000189');
});

test('petCalc takes the earliest acquisition as the scan start when the series time is later', () => {
  const slices = [
    petImage({ serTime: '091000', acqTime: '090500' }),
    petImage({ serTime: '091000', acqTime: '090000' }),
    petImage({ serTime: '091000', acqTime: '090200' }),
  ];
  assert.equal(petCalc(slices, 'M').delay, 3600);
  // Within one second the series time still counts.
  const near = [petImage({ serTime: '090001', acqTime: '090000' })];
  assert.equal(petCalc(near, 'M').delay, 3601);
});

test('petCalc reads an acquisition without a date on the series date', () => {
  const slices = [petImage({ serTime: '093000', acqDate: '', acqTime: '090000' })];
  assert.equal(petCalc(slices, 'M').delay, 3600);
});

test('petCalc returns null for an image that is not PET', () => {
  assert.equal(petCalc([imageHeader()], 'M'), null);
});

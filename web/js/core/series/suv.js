// PET SUV factors: turn a PET series' Bq/ml into standardised uptake values.
// SUV = activity (Bq/ml) x body weight (g) / injected dose decayed to the scan start (Bq).
(function (core) {
  'use strict';

  const SECONDS_PER_DAY = 86400;
  const HALF_DAY = 43200;
  // A series time this close after the first acquisition still counts as the scan start.
  const SERIES_START_SLACK = 1;
  // Heights above this are taken to be centimetres.
  const HEIGHT_CM_ABOVE = 3;
  const HEIGHT_MIN_M = 0.5;
  const HEIGHT_MAX_M = 2.5;

  const WHY = {
    counts: 'values are counts (no SUV factor in the file)',
    units: 'units are ',
    weight: 'no patient weight in the file',
    dose: 'no injected dose in the file',
    half: 'no half-life in the file',
    injection: 'no injection time in the file',
    scan: 'no scan time in the file',
    misfit: 'injection and scan times do not fit',
    notDecayed: 'images are not decay-corrected; SUV uses the series start',
  };

  // Seconds of the day of a DICOM time ("HHMMSS.frac", colons allowed), or null.
  function timeSeconds(text) {
    const t = String(text ?? '').replace(/:/g, '').trim();
    const m = /^(\d\d)(\d\d)?(.*)$/.exec(t);
    if (!m) return null;
    const rest = m[3] === '' ? 0 : Number(m[3]);
    if (!Number.isFinite(rest)) return null;
    return Number(m[1]) * 3600 + (m[2] ? Number(m[2]) * 60 : 0) + rest;
  }

  // Seconds from 1970-01-01 to the UTC midnight of a YYYYMMDD date, or null.
  function dateSeconds(text) {
    const t = String(text ?? '');
    if (!/^\d{8}$/.test(t)) return null;
    return Date.UTC(Number(t.slice(0, 4)), Number(t.slice(4, 6)) - 1, Number(t.slice(6, 8))) / 1000;
  }

  function moment(date, time) {
    const tod = timeSeconds(time);
    if (tod === null) return null;
    const day = dateSeconds(date);
    return day === null ? tod : day + tod;
  }

  function decayText(p) {
    return String(p.decay ?? '').trim().toUpperCase();
  }

  function positive(x) {
    return typeof x === 'number' && x > 0;
  }

  function scanStartOf(headers, p) {
    let a0 = null;
    for (const h of headers) {
      const hp = h && h.pet;
      if (!hp) continue;
      const a = moment(hp.acqDate || p.serDate, hp.acqTime);
      if (a !== null && (a0 === null || a < a0)) a0 = a;
    }
    const s = moment(p.serDate, p.serTime);
    if (s !== null && (a0 === null || s <= a0 + SERIES_START_SLACK)) return s;
    return a0;
  }

  // Injection moment from the start date-time: date, then HHMMSS (or HHMM) and an optional fraction.
  function injectionFromDateTime(dt) {
    const t = String(dt ?? '');
    if (t.length < 12) return null;
    const frac = /^\.\d+/.exec(t.slice(14));
    return moment(t.slice(0, 8), t.slice(8, 14) + (frac ? frac[0] : ''));
  }

  // Works out the decay to the scan start; returns the dose at scan, or a reason text.
  function decayToScan(p, headers, out) {
    if (!positive(p.half)) return WHY.half;
    let scan = scanStartOf(headers, p);
    let injection = injectionFromDateTime(p.startDT);
    if (injection === null) {
      const tod = timeSeconds(p.start);
      if (tod === null || scan === null) return WHY.injection;
      const acqDate = headers[0].pet.acqDate;
      const day = dateSeconds(p.serDate) ?? dateSeconds(acqDate);
      if (day === null) {
        injection = tod;
        scan = ((scan % SECONDS_PER_DAY) + SECONDS_PER_DAY) % SECONDS_PER_DAY;
      } else {
        injection = day + tod;
      }
      // Injected before midnight, scanned after it.
      if (injection - scan > HALF_DAY) injection -= SECONDS_PER_DAY;
    }
    if (scan === null) return WHY.scan;
    const delay = scan - injection;
    if (delay < 0 || delay > SECONDS_PER_DAY) return WHY.misfit;
    out.delay = delay;
    if (decayText(p) === 'NONE') out.why = WHY.notDecayed;
    return p.dose * Math.pow(2, -delay / p.half);
  }

  function leanBodyMass(weight, height, sex) {
    if (typeof height !== 'number' || !Number.isFinite(height)) return null;
    const m = height > HEIGHT_CM_ABOVE ? height / 100 : height;
    if (!(m > HEIGHT_MIN_M && m < HEIGHT_MAX_M)) return null;
    const bmi = weight / (m * m);
    const female = /^f/i.test(String(sex ?? ''));
    return female ? 9270 * weight / (8780 + 244 * bmi) : 9270 * weight / (6680 + 216 * bmi);
  }

  // Returns the SuvFactors of one PET series (headers in slice order), or null when it is not PET.
  function petCalc(headers, sex) {
    const p = headers && headers[0] && headers[0].pet;
    if (!p) return null;
    const out = Object.assign({}, p, { bw: null, lbm: null, why: '', mode: '' });
    const units = String(p.units ?? '').trim().toUpperCase();

    if (units === 'GML') {
      out.bw = 1;
      out.native = 'SUV';
      return out;
    }
    if (units === 'CNTS') {
      if (positive(p.philipsSuv)) out.bw = p.philipsSuv;
      else out.why = WHY.counts;
      return out;
    }
    if (units !== '' && units !== 'BQML') {
      out.why = WHY.units + units;
      return out;
    }
    if (!positive(p.weight)) { out.why = WHY.weight; return out; }
    if (!positive(p.dose)) { out.why = WHY.dose; return out; }

    let doseScan = p.dose;
    if (decayText(p) !== 'ADMIN') {
      const r = decayToScan(p, headers, out);
      if (typeof r === 'string') { out.why = r; return out; }
      doseScan = r;
    }
    out.doseScan = doseScan;
    out.bw = p.weight * 1000 / doseScan;

    const lbmKg = leanBodyMass(p.weight, p.height, sex);
    if (lbmKg !== null) {
      out.lbmKg = lbmKg;
      out.lbm = lbmKg * 1000 / doseScan;
    }
    return out;
  }

  Object.assign(core, { petCalc });
})(globalThis.PexaCore ??= {});

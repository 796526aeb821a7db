// The case on screen as the report side sees it (`Tavik`) and the case
// opener's hook (`Pexa_onOpen`). Only the answer for the latest case is ever
// taken: a slow read of an earlier case never gives a new report the wrong
// patient.
(function (g) {
  'use strict';

  g.Tavik = { patient: null, key: '' };

  // The case key: the patient ID, date and name that are present, joined by
  // "|"; else "uid:" and the Study Instance UID; else a fresh "case-" key.
  function caseKey(patient, now) {
    const p = patient || {};
    const parts = [p.pid, p.date, p.name].filter((v) => typeof v === 'string' && v !== '');
    if (parts.length) return parts.join('|');
    if (p.uid) return 'uid:' + p.uid;
    return 'case-' + (now === undefined ? Date.now() : now);
  }

  let generation = 0;

  // Called with the files of each case (or prior study) before the viewer
  // reads them; never throws.
  async function onOpen(files) {
    const mine = ++generation;
    // Until this case's details are in, nothing describes it.
    g.Tavik.patient = {};
    g.Tavik.key = '';
    let patient = {};
    try {
      patient = (await g.Orvel.dicom.readPatient(files)) || {};
    } catch (err) {
      console.warn('[patient]', err);
      patient = {};
    }
    if (mine !== generation) return; // another case was opened meanwhile
    try {
      g.Tavik.patient = patient;
      g.Tavik.key = caseKey(patient);
      const doc = g.document;
      if (doc && typeof g.CustomEvent === 'function') {
        doc.dispatchEvent(new g.CustomEvent('orvel-study', { detail: patient }));
      }
    } catch (err) {
      console.warn('[patient]', err);
    }
  }

  g.Pexa_onOpen = onOpen;
  g.Orvel = g.Orvel || {};
  g.Orvel.reportCase = { caseKey, onOpen };
})(globalThis);

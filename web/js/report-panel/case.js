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
  let reading = Promise.resolve();

  function publish(patient) {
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

  // Called with the files of each case (or prior study) before the viewer
  // reads them; never throws.
  function onOpen(files) {
    const mine = ++generation;
    // Until this case's details are in, nothing describes it.
    g.Tavik.patient = {};
    g.Tavik.key = '';
    reading = (async () => {
      let patient = {};
      try {
        patient = (await g.Orvel.dicom.readPatient(files)) || {};
      } catch (err) {
        console.warn('[patient]', err);
        patient = {};
      }
      if (mine !== generation) return; // another case was opened meanwhile
      publish(patient);
    })();
    return reading;
  }

  const HEAD_BYTES = 98304;

  // Once the viewer has read the case: opened together with its priors, the
  // case is the latest study's, whichever file came first. When the details
  // read at once are of another study, they are read again from the first
  // file of the viewer's default series.
  async function onViewerOpened(meta) {
    const mine = generation;
    await reading;
    const uid = meta && meta.study && meta.study.uid;
    const host = g.Pexa_host;
    if (mine !== generation || !uid || (g.Tavik.patient && g.Tavik.patient.uid === uid)) return;
    if (!host || typeof host.sources !== 'function') return;
    let patient = null;
    try {
      const source = host.sources(meta.default_series)[0];
      const bytes = source ? await source.read(HEAD_BYTES) : null;
      if (bytes) patient = await g.Orvel.dicom.readPatient([new g.Blob([bytes])]);
    } catch (err) {
      console.warn('[patient]', err);
    }
    if (mine !== generation || !patient || patient.uid !== uid) return;
    publish(patient);
  }

  g.Pexa_onOpen = onOpen;
  const x = g.Pexa_x;
  if (x && Array.isArray(x.opened)) x.opened.push((meta) => { onViewerOpened(meta); });
  g.Orvel = g.Orvel || {};
  g.Orvel.reportCase = { caseKey, onOpen, onViewerOpened };
})(globalThis);

// Who a film shows. Every page names the patient and study of its own images: its header,
// the output's file name and the Secondary Capture's patient all come from here, so a film
// made in a case that holds two patients never names one patient over the other's images.
//
// A box shows its series and, when fused, the fused series: both count. Patients are told
// apart as the viewer tells them apart when it opens a case (the name and the ID, trimmed).
// A page with images of more than one patient names no one (its header says so) and no
// output takes it; an output holds one patient, so a film of several is refused whole.
//
// `header(si)` is the viewer's `Pexa_x.header`: the ImageHeader of series si, or null.
(function (film) {
  'use strict';

  const MIXED_PAGE_LINE = 'Images of more than one patient on this page';
  const MIXED_FILM = 'One film holds one patient: this film shows images of more than one. Make a film per patient.';
  const mixedPage = (page) => 'Page ' + page + ' shows images of more than one patient: a film page holds one patient. ' +
    'Put each patient on their own pages.';

  const text = (v) => String(v == null ? '' : v).trim();

  /** The key two headers of one patient share. */
  const patientKey = (T) => JSON.stringify([text(T && T.patID), text(T && T.patName)]);

  /** The series a box draws: its own, and the fused one. */
  function boxSeries(spec) {
    const list = [spec.si];
    if (spec.fuse && spec.fuse.si != null && spec.fuse.si !== spec.si) list.push(spec.fuse.si);
    return list;
  }

  /** The headers of a page's images, in box order (a box's own series before its fused one). */
  function pageHeadersOf(page, header) {
    const out = [];
    for (const c of (page && page.cells) || []) {
      if (!c || !c.spec) continue;
      for (const si of boxSeries(c.spec)) {
        const T = header(si);
        if (T) out.push(T);
      }
    }
    return out;
  }

  /** The header line's patient and study for a list of one patient's headers. */
  function metaOf(headers) {
    const T = headers[0];
    const studies = [];
    const seen = new Set();
    for (const h of headers) {
      const key = h.studyUID || '';
      if (seen.has(key)) continue;
      seen.add(key);
      studies.push(h);
    }
    const one = studies.length === 1;
    return {
      patient: { name: T.patName || '', id: T.patID || '', age: T.patAge || '', sex: T.patSex || '' },
      // Images of two studies of one patient (a comparison film): no description, both dates.
      study: one ? { description: T.studyDesc || '', date: T.studyDate || '' } : { description: '', dates: studies.map((h) => h.studyDate || '') },
    };
  }

  /**
   * Who page pi shows: {meta} for one patient's images ({patient, study} as the header line
   * reads it), {mixed: true} for several patients. A page without images names the film's
   * one patient, else the case's (caseMeta) when the film has no images at all, else no one.
   */
  function pageWho(state, pi, header, caseMeta) {
    const own = pageHeadersOf(state.pages[pi], header);
    if (own.length) {
      return new Set(own.map(patientKey)).size > 1 ? { mixed: true } : { meta: metaOf(own) };
    }
    const all = [];
    for (const page of state.pages) all.push(...pageHeadersOf(page, header));
    if (!all.length) return { meta: caseMeta || null };
    return new Set(all.map(patientKey)).size > 1 ? { meta: null } : { meta: metaOf([all[0]]) };
  }

  /**
   * The one patient of a whole film for an output: {meta, header} from its first image
   * (the case's meta and no header for a film of text boxes only). Throws the sentence the
   * user reads when a page, or the film, shows more than one patient.
   */
  function filmWho(state, header, caseMeta) {
    const keys = new Set();
    let first = null;
    state.pages.forEach((page, pi) => {
      const own = pageHeadersOf(page, header);
      const mine = new Set(own.map(patientKey));
      if (mine.size > 1) throw new Error(mixedPage(pi + 1));
      for (const k of mine) keys.add(k);
      if (!first && own.length) first = own[0];
    });
    if (keys.size > 1) throw new Error(MIXED_FILM);
    return first ? { meta: metaOf([first]), header: first } : { meta: caseMeta || null, header: null };
  }

  Object.assign(film, {
    filmPatientKey: patientKey, boxSeries, pageHeadersOf, pageWho, filmWho,
    PATIENT_TEXTS: { MIXED_PAGE_LINE, MIXED_FILM, mixedPage },
  });
})(globalThis.PexaFilm ??= {});

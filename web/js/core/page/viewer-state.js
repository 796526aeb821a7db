// The viewer's shared state, the hook registry the add-ons attach to, and the texts the
// page shell shows for a case (title, dates, series buttons). Pure: no DOM here.
(function (core) {
  'use strict';

  const TITLE_SEPARATOR = '  ·  ';
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  // `layMenu` runs with the layout menu element each time the menu opens, so add-ons can add to it.
  const HOOK_LISTS = ['paint', 'draw', 'hit', 'keys', 'opened', 'closed', 'ui', 'moved', 'layMenu'];

  // One per page; add-ons read tool, mode, layout, hover and meas.
  class ViewerState {
    constructor() {
      this.meta = null;
      this.tool = 'wl';
      this.mode = 'grid';
      this.layout = [1, 1];
      this.act = 0;
      this.max = null;
      this.meas = [];
      this.sel = null;
      this.pend = null;
      this.hover = null;
      this.overlays = true;
      this.sync = true;
      this.lines = true;
      this.mark = null;
      this.seq = 0;
      this.anon = false; // patient details hidden (the anonymous switch)
    }
  }

  /** A fresh hook registry: the eight hook lists and the tool table. */
  function makeHooks() {
    const zx = { tools: {} };
    for (const name of HOOK_LISTS) zx[name] = [];
    return zx;
  }

  function warn(label, err) {
    try {
      console.warn(label, err);
    } catch (ignored) {
      // a console that fails must not stop the viewer either
    }
  }

  /** Calls every function of the list in turn; a throw is logged and the next one still runs. */
  function zxCall(list, ...args) {
    for (const fn of (list || []).slice()) {
      try {
        fn(...args);
      } catch (err) {
        warn('[viewer] extension', err);
      }
    }
  }

  /** One guarded call (for the hooks whose answers count); a throw is logged and gives undefined. */
  function guarded(fn, args, label = '[viewer] extension') {
    try {
      return fn(...args);
    } catch (err) {
      warn(label, err);
      return undefined;
    }
  }

  /** The first answer of a list that `accept` takes (hit: a Drag, keys: true), else null. */
  function firstAnswer(list, args, accept) {
    for (const fn of (list || []).slice()) {
      const answer = guarded(fn, args);
      if (accept(answer)) return answer;
    }
    return null;
  }

  /** "20240315" -> "15 Mar 2024"; any other text unchanged (empty when missing). */
  function formatDicomDate(text) {
    const s = text == null ? '' : String(text);
    const m = /^(\d{4})(\d{2})(\d{2})$/.exec(s);
    if (!m) return s;
    const month = MONTHS[Number(m[2]) - 1] || '';
    return Number(m[3]) + ' ' + month + ' ' + m[1];
  }

  /** The case title's parts: bold name, the details line, and the document title. */
  function caseTitle(meta, anon, appTitle) {
    const p = (meta && meta.patient) || {};
    const study = (meta && meta.study) || {};
    const name = anon ? 'Anonymous' : p.name || 'Unnamed';
    const ageSex = [p.age, p.sex].filter(Boolean).join(' / ');
    const details = [
      !anon && p.id ? 'ID ' + p.id : '',
      ageSex,
      study.description || '',
      anon ? '' : formatDicomDate(study.date),
    ].filter(Boolean).join(TITLE_SEPARATOR);
    const docName = anon || !p.name ? 'Case' : p.name;
    return { name, details, doc: docName + ' · ' + (appTitle || 'Viewer') };
  }

  // A series without a number has 0 in its plan; such a series shows no number.
  function seriesNumberText(number) {
    return number === 0 || number == null ? '' : String(number);
  }

  /** The lines of a series button, the first line's tooltip and the button's (notes); `anon` hides names. */
  function seriesButtonText(series, anon = false) {
    const number = seriesNumberText(series.number);
    const label = series.label || '';
    const slices = series.dims ? series.dims[2] : 0;
    const second = [
      series.modality || '',
      slices + (slices === 1 ? ' image' : ' images'),
      series.dims ? series.dims[0] + '×' + series.dims[1] : '',
    ].filter(Boolean).join(' · ');
    const notes = series.notes || [];
    return {
      first: (number ? number + '  ' : '') + label,
      second,
      labelTip: label,
      notesTip: notes.join('\n'),
      otherPatient: otherPatientText(series.otherPatient, anon),
    };
  }

  /**
   * "Other patient: NAME · ID x" for a series or volume of another patient than the case's
   * (only "Other patient" while patient details are hidden), else ''.
   */
  function otherPatientText(patient, anon = false) {
    if (!patient) return '';
    if (anon) return 'Other patient';
    return 'Other patient: ' + [patient.name || 'Unnamed', patient.id ? 'ID ' + patient.id : ''].filter(Boolean).join(' · ');
  }

  Object.assign(core, {
    ViewerState, HOOK_LISTS, makeHooks, zxCall, guarded, firstAnswer, formatDicomDate, caseTitle,
    seriesButtonText, otherPatientText, TITLE_SEPARATOR,
  });
})(globalThis.PexaCore ??= {});

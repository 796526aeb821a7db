// The Export dialog: the image on screen, a range of its images, its series or the whole
// case, as DICOM (anonymised or as it is) or as pictures, one file or one ZIP archive.
//
// What it keeps for the page's life, so exports of one case fit together again:
// - one map of old to new UIDs: series exported one by one (as a large case must be)
//   keep one study and one frame of reference;
// - an anonymous name and ID per patient: two patients never share one, and a name or ID
//   typed in the dialog is for the patient of the active window only.
// Each file is anonymised under its own patient's pseudonym, so a case of several patients
// stays several patients in the copy; the dialog says how many the export holds.
// Names made from DICOM values never climb out of the archive's folder ("..", "/").
// Each anonymised copy goes into the archive as soon as it is made, so the copies are
// never all held at once.
(function (ex) {
  'use strict';

  const YIELD_EVERY = 25;
  const CLOSE_AFTER_MS = 1200;
  const DOWNLOAD_KEEP_MS = 30000;
  const PICTURE_QUALITY = 0.92;
  const SAFE_MAX = 60;
  const SCREEN_MODALITIES = new Set(['US', 'SC', 'OT', 'XC', 'ES']);

  const AS_ANON = 'anon';
  const AS_RAW = 'raw';
  const AS_PNG = 'png';
  const AS_JPEG = 'jpeg';
  const DEFAULT_NAME = 'Anonymous';

  const TEXTS = {
    NOTHING_TITLE: 'Nothing to export',
    NOTHING_TEXT: 'Open a case first.',
    SCREEN_WARNING: 'Ultrasound and screen-capture images often have the name written into the picture itself; check them before sharing.',
    PICTURE_NOTE: 'Arrows, labels and drawings are always included. The patient\'s name is not on the pictures.',
    FAILED: 'Could not export: ',
    holds: (n) => 'This export holds ' + n + (n === 1 ? ' patient.' : ' patients.'),
    each: (n) => 'Each of the ' + n + ' patients gets an anonymous ID of their own; the name and ID above are for ' +
      'the patient in the active window.',
    sharedId: (id) => 'two patients of this export would share the patient ID "' + id + '": give each an ID of their own.',
  };

  // ---- Names ----

  /**
   * A text made safe for a file or folder name: runs of characters other than ASCII
   * letters, digits, "_", "-", "." and space become "_", white space "_", "_" runs one
   * "_", cut to 60 characters, "case" when empty. Dot runs ("..") and a leading dot
   * become "_" so that no name means a parent folder or hides.
   */
  function safe(text) {
    let s = String(text == null ? '' : text)
      .replace(/[^A-Za-z0-9_\-. ]+/g, '_')
      .replace(/\s+/g, '_')
      .replace(/\.{2,}/g, '_')
      .replace(/^\./, '_')
      .replace(/_+/g, '_')
      .slice(0, SAFE_MAX);
    if (s === '.' || s === '..') s = '_';
    return s || 'case';
  }

  const pad = (n, width) => String(n).padStart(width, '0');

  /** The folder of a series inside a DICOM archive. */
  function seriesFolder(series) {
    return series.number ? safe('S' + series.number + '_' + series.label) : safe(series.label);
  }

  function pictureName(who, label, idx, ext) {
    return safe(who) + '_' + safe(label) + '_' + pad(idx + 1, 4) + '.' + ext;
  }

  /** The patient of the active window: the one the dialog's name and ID fields are for. */
  function activePatient(info) {
    const s = info.series && info.series[info.si];
    return (s && s.patient) || info.patient || {};
  }

  /** Who the files of one patient are named after. */
  function whoOf(info, as, opts) {
    if (as === AS_ANON) return opts.name;
    return activePatient(info).name || 'case';
  }

  // ---- Choices ----

  const isDicom = (as) => as === AS_ANON || as === AS_RAW;

  /** Which of "image", "range", "series", "case" are offered. */
  function offered(info, as) {
    const single = !isDicom(as) || !!info.acq;
    return { image: single, range: single, series: true, case: isDicom(as) };
  }

  /** The choice after a change: a disabled one falls to "image" when offered, else "series". */
  function settle(what, info, as) {
    const o = offered(info, as);
    if (o[what]) return what;
    return o.image ? 'image' : 'series';
  }

  /** From and To kept within 1..count, To at least From. */
  function clampRange(from, to, count) {
    let f = Math.floor(Number(from));
    if (!Number.isFinite(f) || String(from).trim() === '') f = 1;
    f = Math.max(1, Math.min(count, f));
    let t = Math.floor(Number(to));
    if (!Number.isFinite(t) || String(to).trim() === '') t = f;
    t = Math.max(f, Math.min(count, t));
    return [f, t];
  }

  /** The slice indices (from 0) of the window's plane that the choice covers. */
  function sliceList(info, what, from, to) {
    if (what === 'image') return [info.idx];
    if (what === 'range') {
      const out = [];
      for (let q = from - 1; q < to; q++) out.push(q);
      return out;
    }
    const out = [];
    for (let q = 0; q < info.count; q++) out.push(q);
    return out;
  }

  /**
   * The source files of a DICOM export, each once: [{ref, si}]. sourcesOf(si) lists a
   * series' SourceRefs (a multi-frame file once per frame, with one id).
   */
  function dicomSources(info, what, from, to, sourcesOf) {
    const out = [];
    const seen = new Set();
    const take = (ref, si) => {
      if (!ref || seen.has(ref.id)) return;
      seen.add(ref.id);
      out.push({ ref, si });
    };
    if (what === 'case') {
      for (const s of info.series) if (!s.stack) for (const ref of sourcesOf(s.i)) take(ref, s.i);
      return out;
    }
    const refs = sourcesOf(info.si);
    if (what === 'series') {
      for (const ref of refs) take(ref, info.si);
      return out;
    }
    for (const q of sliceList(info, what, from, to)) {
      const k = info.srcOf(q);
      if (k >= 0) take(refs[k], info.si);
    }
    return out;
  }

  /** The archive's name for a DICOM export of several files. */
  function dicomZipName(who, what, series) {
    return safe(who) + '_' + (what === 'case' ? 'case' : safe(series.label)) + '.zip';
  }

  // ---- Anonymous IDs and UIDs for the page's life ----

  /** A new "ANON-" number for each patient, remembered; a typed ID stays with its patient. */
  function patientIds(random) {
    const byPatient = new Map();
    const used = new Set();
    const rand = random || Math.random;
    const make = () => {
      for (let tries = 0; tries < 100; tries++) {
        const id = 'ANON-' + (1000 + Math.floor(rand() * 9000));
        if (!used.has(id)) return id;
      }
      return 'ANON-' + (1000 + Math.floor(rand() * 9000));
    };
    return {
      of(key) {
        if (!byPatient.has(key)) {
          const id = make();
          used.add(id);
          byPatient.set(key, id);
        }
        return byPatient.get(key);
      },
      set(key, id) {
        byPatient.set(key, id);
        used.add(id);
      },
    };
  }

  const trimmed = (v) => String(v == null ? '' : v).trim();
  const patientKey = (patient) => JSON.stringify([trimmed(patient && patient.id), trimmed(patient && patient.name)]);

  /** A source's patient: its file's, else its series', else the case's. */
  function sourcePatient(info, src) {
    const s = info.series[src.si];
    return (src.ref && src.ref.patient) || (s && s.patient) || info.patient || {};
  }

  /** The distinct patients of the sources, in order of meeting: [{key, patient}]. */
  function patientsOf(info, sources) {
    const out = new Map();
    for (const src of sources) {
      const patient = sourcePatient(info, src);
      const key = patientKey(patient);
      if (!out.has(key)) out.set(key, { key, patient });
    }
    return [...out.values()];
  }

  /** How many patients an export of the choice holds. */
  function patientCount(info, what, as, from, to, sourcesOf) {
    if (!isDicom(as)) return 1; // pictures of the active window
    return patientsOf(info, dicomSources(info, what, from, to, sourcesOf)).length;
  }

  /**
   * The anonymous name and ID of each patient of an export: the typed ones (job.opts) for
   * the active window's patient, job.pseudonym(key) for the others (else "Anonymous" and a
   * new ID). Throws when two patients would share an ID.
   */
  function pseudonyms(info, patients, job) {
    const typedFor = patientKey(activePatient(info));
    const fresh = patientIds();
    fresh.set(typedFor, job.opts.id);
    const out = new Map();
    const byId = new Map();
    for (const { key } of patients) {
      const p = key === typedFor ? { name: job.opts.name, id: job.opts.id }
        : (job.pseudonym && job.pseudonym(key)) || { name: DEFAULT_NAME, id: fresh.of(key) };
      if (byId.has(p.id) && byId.get(p.id) !== key) throw new Error(TEXTS.sharedId(p.id));
      byId.set(p.id, key);
      out.set(key, p);
    }
    return out;
  }

  // ---- Running ----

  /**
   * Makes the export's file: {blob, name}. env: {host (Pexa_host), anonymize, uidMap,
   * status(text), zipStream, pause()}; job: {info, what, as, from, to, opts, corners,
   * pseudonym(key) -> {name, id} of patients other than the active window's}.
   */
  async function buildExport(env, job) {
    const { info, what, as } = job;
    const series = info.series[info.si];
    const who = whoOf(info, as, job.opts);
    if (!isDicom(as)) {
      const ext = as === AS_PNG ? 'png' : 'jpg';
      const type = as === AS_PNG ? 'image/png' : 'image/jpeg';
      const list = sliceList(info, what, job.from, job.to);
      const files = [];
      for (let i = 0; i < list.length; i++) {
        env.status('Making pictures\u2026 ' + (i + 1) + ' of ' + list.length);
        const blob = await env.host.picture(list[i], type, PICTURE_QUALITY, !job.corners);
        if (!blob) throw new Error('The picture could not be made.');
        files.push({ name: pictureName(who, series.label, list[i], ext), blob });
      }
      if (files.length === 1) return { blob: files[0].blob, name: files[0].name };
      const zip = env.zipStream();
      for (const f of files) await zip.add({ name: f.name, bytes: new Uint8Array(await f.blob.arrayBuffer()), store: true });
      return { blob: zip.blob(), name: safe(who) + '_pictures.zip' };
    }

    const sources = dicomSources(info, what, job.from, job.to, (si) => env.host.sources(si));
    if (!sources.length) throw new Error('These images have no DICOM files.');
    // Each patient keeps a name of their own: the pseudonym, or the real name as it is.
    const patients = patientsOf(info, sources);
    const anon = as === AS_ANON ? pseudonyms(info, patients, job) : null;
    const keyOf = (src) => patientKey(sourcePatient(info, src));
    const nameOf = (key) => (anon ? anon.get(key).name : patients.find((p) => p.key === key).patient.name || 'case');
    const idOf = (key) => (anon ? anon.get(key).id : patients.find((p) => p.key === key).patient.id || '');
    const many = patients.length > 1;
    const whole = many ? patients.length + ' patients' : nameOf(patients[0].key);
    // One patient: their folder as ever; several: a folder each, by name and ID.
    const rootOf = (key) => (many ? safe([nameOf(key), idOf(key)].filter(Boolean).join(' ')) : safe(whole));
    const verb = as === AS_ANON ? 'Anonymising\u2026 ' : 'Collecting\u2026 ';
    const total = sources.length;
    const copy = async (k) => {
      env.status(verb + (k + 1) + ' of ' + total);
      const raw = new Uint8Array(await sources[k].ref.read());
      if (!anon) return raw;
      return env.anonymize(raw, Object.assign({}, job.opts, anon.get(keyOf(sources[k]))), env.uidMap);
    };
    if (total === 1) {
      return { blob: new Blob([await copy(0)], { type: 'application/dicom' }), name: safe(whole) + '.dcm' };
    }
    const zip = env.zipStream();
    for (let k = 0; k < total; k++) {
      const bytes = await copy(k);
      env.status('Packing\u2026 ' + (k + 1) + ' of ' + total);
      const folder = seriesFolder(info.series[sources[k].si]);
      await zip.add({ name: rootOf(keyOf(sources[k])) + '/' + folder + '/IM' + pad(k + 1, 5) + '.dcm', bytes });
      if ((k + 1) % YIELD_EVERY === 0) await env.pause();
    }
    return { blob: zip.blob(), name: dicomZipName(whole, what, series) };
  }

  // ---- The dialog on the page ----

  const STYLE = `
#orvelx{position:fixed;inset:0;z-index:30;background:rgba(0,0,0,.55);display:flex;justify-content:center;align-items:flex-start;padding-top:6vh}
#orvelx[hidden]{display:none}
#orvelx .ox{width:min(560px,94vw);max-height:88vh;overflow:auto;background:var(--panel,#15191e);color:var(--text,#e6e9ed);border:1px solid var(--line,#2a3038);border-radius:12px;box-shadow:0 10px 40px rgba(0,0,0,.6);font-size:13px}
#orvelx header{display:flex;align-items:center;padding:10px 14px;border-bottom:1px solid var(--line,#2a3038)}
#orvelx header b{flex:1;font-size:15px}
#orvelx header button{background:none;border:0;color:var(--dim,#8a96a5);font:inherit;cursor:pointer;padding:2px 6px}
#orvelx section{padding:10px 14px;border-bottom:1px solid var(--line,#2a3038);display:flex;flex-direction:column;gap:6px}
#orvelx section[hidden]{display:none}
#orvelx h4{margin:0 0 2px;font-size:11px;color:var(--dim,#8a96a5);text-transform:uppercase;letter-spacing:.04em}
#orvelx label{display:flex;align-items:center;gap:6px;flex-wrap:wrap}
#orvelx label.off{opacity:.4}
#orvelx input[type=text],#orvelx input[type=number]{background:var(--bg,#0b0d10);color:inherit;border:1px solid var(--line,#2a3038);border-radius:4px;font:inherit;padding:2px 5px}
#orvelx input[type=number]{width:64px}
#orvelx .warn{color:#f2b544}
#orvelx .hint{color:var(--dim,#8a96a5)}
#orvelx footer{display:flex;align-items:center;gap:8px;padding:10px 14px}
#orvelx footer .st{flex:1;color:var(--dim,#8a96a5)}
#orvelx footer .st.err{color:#ff7b72}
#orvelx footer button{background:var(--panel2,#1c2229);color:inherit;border:1px solid var(--line,#2a3038);border-radius:6px;padding:5px 12px;font:inherit;cursor:pointer}
#orvelx footer button.pri{background:var(--accent,#4aa3ff);color:var(--accent-ink,#00131f);border-color:var(--accent,#4aa3ff)}
#orvelx button:disabled{opacity:.45;cursor:default}
`;

  function installDialog(win) {
    const doc = win.document;
    const ids = patientIds();
    const names = new Map(); // the anonymous name typed for each patient
    const uidMap = new Map();
    const state = { what: 'image', as: AS_ANON, busy: false, run: 0, patient: null };
    let ui = null;
    const host = () => win.Pexa_host;

    function el(tag, props, kids) {
      const e = doc.createElement(tag);
      if (props) Object.assign(e, props);
      for (const k of kids || []) e.append(k);
      return e;
    }

    function radio(group, value, text) {
      const input = el('input', { type: 'radio', name: group, value });
      const span = el('span', { textContent: text });
      const label = el('label', {}, [input, span]);
      return { input, span, label };
    }

    function build() {
      const style = el('style', { id: 'orvelxStyle', textContent: STYLE });
      doc.head.appendChild(style);
      const u = {};
      u.root = el('div', { id: 'orvelx', hidden: true });
      const box = el('div', { className: 'ox' });
      box.setAttribute('role', 'dialog');
      box.setAttribute('aria-label', 'Export');
      u.close = el('button', { type: 'button', textContent: '\u2715', title: 'Close (Esc)' });
      box.append(el('header', {}, [el('b', { textContent: 'Export' }), u.close]));

      u.what = {
        image: radio('oxWhat', 'image', ''),
        range: radio('oxWhat', 'range', 'Images'),
        series: radio('oxWhat', 'series', ''),
        case: radio('oxWhat', 'case', ''),
      };
      u.from = el('input', { type: 'number', min: 1, value: 1, title: 'From' });
      u.to = el('input', { type: 'number', min: 1, value: 1, title: 'To' });
      u.of = el('span');
      u.what.range.label.append(u.from, el('span', { textContent: ' to ' }), u.to, u.of);
      u.count = el('div', { className: 'hint' });
      box.append(el('section', {}, [el('h4', { textContent: 'What' }),
        u.what.image.label, u.what.range.label, u.what.series.label, u.what.case.label, u.count]));

      u.as = {
        [AS_ANON]: radio('oxAs', AS_ANON, 'DICOM, anonymised'),
        [AS_RAW]: radio('oxAs', AS_RAW, 'DICOM, as it is (with the patient\'s details)'),
        [AS_PNG]: radio('oxAs', AS_PNG, 'Pictures (PNG) \u2014 as on screen, with annotations'),
        [AS_JPEG]: radio('oxAs', AS_JPEG, 'Pictures (JPEG)'),
      };
      box.append(el('section', {}, [el('h4', { textContent: 'As' }), ...Object.values(u.as).map((r) => r.label)]));

      u.name = el('input', { type: 'text', value: 'Anonymous' });
      u.id = el('input', { type: 'text', value: '' });
      u.keepAgeSex = el('input', { type: 'checkbox', checked: true });
      u.keepDates = el('input', { type: 'checkbox', checked: false });
      u.warn = el('div', { className: 'warn', textContent: TEXTS.SCREEN_WARNING });
      u.each = el('div', { className: 'hint' });
      u.anon = el('section', {}, [el('h4', { textContent: 'Anonymise' }),
        el('label', {}, [el('span', { textContent: 'Patient name' }), u.name]),
        el('label', {}, [el('span', { textContent: 'Patient ID' }), u.id]),
        u.each,
        el('label', {}, [u.keepAgeSex, el('span', { textContent: 'Keep age and sex' })]),
        el('label', {}, [u.keepDates, el('span', { textContent: 'Keep study dates' })]),
        u.warn]);
      box.append(u.anon);

      u.corners = el('input', { type: 'checkbox', checked: true });
      u.pics = el('section', {}, [el('h4', { textContent: 'Pictures' }),
        el('label', {}, [u.corners, el('span', { textContent: 'Include the text in the corners and measurements' })]),
        el('div', { className: 'hint', textContent: TEXTS.PICTURE_NOTE })]);
      box.append(u.pics);

      u.status = el('span', { className: 'st' });
      u.status.setAttribute('role', 'status');
      u.cancel = el('button', { type: 'button', textContent: 'Cancel' });
      u.go = el('button', { type: 'button', className: 'pri', textContent: 'Export' });
      box.append(el('footer', {}, [u.status, u.cancel, u.go]));
      u.root.append(box);
      doc.body.appendChild(u.root);

      u.close.addEventListener('click', () => close());
      u.cancel.addEventListener('click', () => close());
      u.root.addEventListener('mousedown', (ev) => { if (ev.target === u.root) close(); });
      u.go.addEventListener('click', () => run());
      for (const r of Object.values(u.what)) r.input.addEventListener('change', () => { state.what = r.input.value; refresh(); });
      for (const r of Object.values(u.as)) r.input.addEventListener('change', () => { state.as = r.input.value; refresh(); });
      u.from.addEventListener('focus', () => { if (!u.what.range.input.disabled) { state.what = 'range'; refresh(); } });
      u.to.addEventListener('focus', () => { if (!u.what.range.input.disabled) { state.what = 'range'; refresh(); } });
      u.id.addEventListener('input', () => { if (state.patient != null) ids.set(state.patient, u.id.value); });
      u.name.addEventListener('input', () => { if (state.patient != null) names.set(state.patient, u.name.value); });
      u.as[AS_ANON].input.checked = true;
      return u;
    }

    function refresh(info) {
      info = info || (host() && host().exportInfo());
      if (!info) return null;
      const s = info.series[info.si] || { label: '', n: 0 };
      state.what = settle(state.what, info, state.as);
      const o = offered(info, state.as);
      for (const key of Object.keys(ui.what)) {
        const r = ui.what[key];
        r.input.disabled = !o[key];
        r.label.classList.toggle('off', !o[key]);
        r.input.checked = state.what === key;
      }
      ui.from.disabled = ui.to.disabled = !o.range;
      ui.what.image.span.textContent = 'This image (' + info.plane + ' ' + (info.idx + 1) + ' of ' + info.count + ')';
      ui.of.textContent = ' of ' + info.count;
      ui.what.series.span.textContent = 'This series (' + s.label +
        (isDicom(state.as) ? ', ' + s.n + ' images)' : ', ' + info.count + ' pictures)');
      const images = info.series.filter((x) => !x.stack).reduce((n, x) => n + x.n, 0);
      ui.what.case.span.textContent = 'The whole case (' + info.series.length + ' series' +
        (isDicom(state.as) ? ', ' + images + ' images' : '') + ')';
      for (const key of Object.keys(ui.as)) ui.as[key].input.checked = state.as === key;
      ui.anon.hidden = state.as !== AS_ANON;
      ui.pics.hidden = isDicom(state.as);
      ui.warn.hidden = !info.series.some((x) => SCREEN_MODALITIES.has(x.modality));
      const [from, to] = clampRange(ui.from.value, ui.to.value, info.count);
      const n = patientCount(info, state.what, state.as, from, to, (si) => host().sources(si));
      ui.count.textContent = TEXTS.holds(n);
      ui.each.textContent = TEXTS.each(n);
      ui.each.hidden = n < 2;
      return info;
    }

    function setStatus(text, error) {
      ui.status.textContent = text || '';
      ui.status.classList.toggle('err', !!error);
    }

    function setButtons(on) {
      for (const b of ui.root.querySelectorAll('button,input')) b.disabled = !on;
      if (on) refresh();
    }

    function openDialog() {
      const info = host() && host().exportInfo();
      if (!info) {
        if (host()) host().say(TEXTS.NOTHING_TITLE, TEXTS.NOTHING_TEXT, { text: 'OK', onclick: () => host().say(null) });
        return false;
      }
      if (!ui) ui = build();
      if (!state.busy) setStatus('');
      const key = patientKey(activePatient(info));
      if (key !== state.patient) {
        state.patient = key;
        ui.id.value = ids.of(key);
        ui.name.value = names.has(key) ? names.get(key) : DEFAULT_NAME;
      }
      ui.from.value = Math.min(info.idx + 1, info.count);
      ui.to.value = info.count;
      refresh(info);
      ui.root.hidden = false;
      return true;
    }

    function close() {
      if (!ui || state.busy) return;
      ui.root.hidden = true;
    }

    async function save(blob, name) {
      const mac = win.OrvelMac;
      if (mac && mac.available) {
        const path = await mac.save(blob, name);
        return path ? 'Saved to ' + path : '';
      }
      const url = win.URL.createObjectURL(blob);
      const a = el('a', { href: url, download: name });
      a.style.display = 'none';
      doc.body.appendChild(a);
      a.click();
      a.remove();
      win.setTimeout(() => win.URL.revokeObjectURL(url), DOWNLOAD_KEEP_MS);
      return 'Downloaded ' + name;
    }

    async function run() {
      if (state.busy || !ui) return;
      const info = refresh();
      if (!info) return;
      const [from, to] = clampRange(ui.from.value, ui.to.value, info.count);
      ui.from.value = from;
      ui.to.value = to;
      const opts = {
        name: ui.name.value.trim() || DEFAULT_NAME, id: ui.id.value.trim() || 'ANON',
        keepAgeSex: ui.keepAgeSex.checked, keepDates: ui.keepDates.checked,
      };
      const pseudonym = (key) => ({ name: trimmed(names.get(key)) || DEFAULT_NAME, id: trimmed(ids.of(key)) || 'ANON' });
      const job = { info, what: state.what, as: state.as, from, to, opts, corners: ui.corners.checked, pseudonym };
      state.busy = true;
      const mine = ++state.run;
      setButtons(false);
      setStatus('');
      try {
        const env = {
          host: host(), anonymize: ex.anonymize, uidMap, zipStream: () => ex.zipStream(),
          status: (t) => setStatus(t), pause: () => new Promise((r) => win.setTimeout(r, 0)),
        };
        const { blob, name } = await buildExport(env, job);
        setStatus('Saving\u2026');
        const said = await save(blob, name);
        setStatus(said);
        if (said) win.setTimeout(() => { if (state.run === mine && !state.busy) close(); }, CLOSE_AFTER_MS);
      } catch (err) {
        setStatus(TEXTS.FAILED + (err && err.message ? err.message : String(err)), true);
      } finally {
        state.busy = false;
        setButtons(true);
      }
    }

    // While open the dialog takes every key before the viewer; Ctrl/Cmd+S opens it.
    win.addEventListener('keydown', (ev) => {
      const open = ui && !ui.root.hidden;
      if (open) {
        if (ev.key === 'Escape') { ev.preventDefault(); close(); }
        if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && (ev.key === 's' || ev.key === 'S')) ev.preventDefault();
        ev.stopPropagation();
        return;
      }
      if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && (ev.key === 's' || ev.key === 'S')) {
        const app = doc.getElementById('app');
        if (!app || app.hidden) return;
        ev.preventDefault();
        ev.stopPropagation();
        openDialog();
      }
    }, true);
    const button = doc.getElementById('bExport');
    if (button) {
      button.hidden = false;
      button.addEventListener('click', () => openDialog());
    }
    return { openDialog, close, run, get open() { return !!ui && !ui.root.hidden; }, get busy() { return state.busy; } };
  }

  Object.assign(ex, {
    safe, seriesFolder, pictureName, whoOf, offered, settle, clampRange, sliceList, dicomSources, dicomZipName,
    patientIds, patientKey, patientsOf, patientCount, pseudonyms, buildExport, DIALOG_TEXTS: TEXTS,
  });
  if (globalThis.document && globalThis.addEventListener && globalThis.document.getElementById('bExport')) {
    const dialog = installDialog(globalThis);
    ex.openDialog = dialog.openDialog;
    ex.dialog = dialog;
  } else {
    ex.openDialog = () => false;
  }
})(globalThis.OrvelExport ??= {});

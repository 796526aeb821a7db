// Smart film: the usual film of a study type in one step. A protocol is a list of steps
// (an axial T2 sampled in 24 images, six coronal 30 mm MIPs…); each step takes the
// best-matching series of the case, and the user switches steps and image counts before
// the film is made.
//
// A series without a slice thickness is measured by its slice spacing (else 5 mm): an
// unknown thickness must neither make the sampling step infinite nor rank as 0 mm.
(function (film) {
  'use strict';

  const DEFAULT_N = 12;
  const FALLBACK_MM = 5;
  const BLOCKY_MM = 2.5;
  const OTHER_MAX = 16;
  const MAX_N = 80;
  const PMIP_MM = 900;
  const CT_BODY_HU = -400;
  const BODY_SLICES = [0.2, 0.35, 0.5, 0.65, 0.8];
  const BODY_GRID = 110;
  const NO_RANGE_MM = 100;
  const FUSE = { op: 0.55, cmap: 'hot', suvMin: 0.5, suvMax: 6 };
  const NOTE_AMBER = '#f0b429';

  // ---- Protocols ----

  const ser = (label, pick, n, o) => Object.assign({ t: 'ser', label, pick, n }, o);
  const mpr = (label, key, pick, n, o) => Object.assign({ t: 'mpr', label, key, pick, n }, o);
  const AX = (re, ex) => ({ ori: 'AX', re, ex });
  const THIN40 = { mod: 'CT', ori: 'AX', min: 40, thin: true };
  const thick = (t) => ({ mod: 'CT', ori: 'AX', thick: t });
  const CTAX = { mod: 'CT', ori: 'AX' };
  const POST = 'POST|\\+C|C\\+|GD|CONT|\\bPC\\b';
  const MRA = { min: 40, thin: true, re: 'TOF|MRA|ANGIO|MRV|PC|3D' };
  const PT = { mod: 'PT' };

  const PROTOCOLS = {
    mr_brain: { name: 'MRI Brain', items: [
      ser('Axial T2', AX('T2', 'FLAIR|\\*|GRE|SWI|SWAN|DWI|DIFF|ADC|STIR|FFE|MERGE|EPI'), 24),
      ser('Axial FLAIR', AX('FLAIR'), 24),
      ser('Axial T1', AX('T1', POST), 24),
      ser('DWI', { re: 'DWI|DIFF|TRACE|B ?1000|EPI', ex: 'ADC' }, 24),
      ser('ADC map', { re: 'ADC' }, 24),
      ser('GRE / SWI', { re: 'GRE|T2\\*|SWI|SWAN|FFE|HEMO|MERGE' }, 24),
      ser('Sagittal', { ori: 'SAG' }, 9, { center: true }),
      ser('Coronal', { ori: 'COR' }, 16),
      ser('Post-contrast', { re: POST }, 24),
    ] },
    mr_spine: { name: 'MRI Spine', spine: true, items: [
      ser('Sagittal T2', { ori: 'SAG', re: 'T2', ex: 'STIR|FLAIR|MYELO' }, 11, { center: true, scout: true }),
      ser('Sagittal T1', { ori: 'SAG', re: 'T1' }, 11, { center: true }),
      ser('Sagittal STIR / fat-sat', { ori: 'SAG', re: 'STIR|\\bFS\\b|FAT ?SAT|SPAIR|TIRM' }, 11, { center: true }),
      ser('Axial T2', AX('T2'), 30),
      ser('Axial T1', AX('T1'), 30, { on: false }),
      ser('Coronal', { ori: 'COR' }, 9, { center: true }),
      ser('MR myelogram', { re: 'MYELO|HASTE|SPACE|CUBE|3D' }, 6, { center: true }),
    ] },
    mr_msk: { name: 'MRI Joint (knee, shoulder, ankle\u2026)', items: [
      ser('Sagittal', { ori: 'SAG', ex: '^T1$' }, 16),
      ser('Coronal', { ori: 'COR' }, 16),
      ser('Axial', { ori: 'AX' }, 16),
      ser('Sagittal T1', { ori: 'SAG', re: 'T1' }, 16, { on: false }),
      ser('Coronal T1', { ori: 'COR', re: 'T1' }, 16, { on: false }),
    ] },
    mr_abd: { name: 'MRI Abdomen / MRCP', items: [
      ser('Axial T2', AX('T2|HASTE|SSFSE'), 24),
      ser('Axial T1 / in-out phase', AX('T1|IN|OUT|DIXON|OPP'), 24),
      ser('Coronal', { ori: 'COR' }, 16),
      ser('DWI', { re: 'DWI|DIFF|B ?[0-9]{3}', ex: 'ADC' }, 24),
      ser('MRCP', { re: 'MRCP|RAD|THICK|3D' }, 12),
    ] },
    mr_pelvis: { name: 'MRI Pelvis', items: [
      ser('Sagittal T2', { ori: 'SAG', re: 'T2' }, 16),
      ser('Axial T2', AX('T2'), 24),
      ser('Coronal', { ori: 'COR' }, 16),
      ser('DWI', { re: 'DWI|DIFF', ex: 'ADC' }, 24),
      ser('Axial T1', AX('T1'), 24, { on: false }),
    ] },
    mra: { name: 'MR Angiography / Venography', items: [
      mpr('Coronal 40 mm MIP', 'Coronal', MRA, 4, { slab: 40, mode: 'mip', frac: 0.2 }),
      mpr('Axial 30 mm MIP', 'Axial', MRA, 4, { slab: 30, mode: 'mip', frac: 0.1 }),
      ser('Source images', AX('TOF|MRA|ANGIO|MRV'), 20, { on: false }),
    ] },
    mr_generic: { name: 'MRI (other)', generic: true, items: [] },
    ct_brain: { name: 'CT Brain (NCCT)', items: [
      ser('Axial \u00b7 brain window', thick(5), 30, { space: 5, win: 'brain' }),
      ser('Axial \u00b7 bone window', thick(5), 16, { space: 10, win: 'bone', reuse: true }),
      ser('Axial \u00b7 subdural window', thick(5), 16, { space: 10, win: 'sub', reuse: true, on: false }),
      mpr('Coronal reformat \u00b7 brain', 'Coronal', THIN40, 9, { slab: 4, win: 'brain', on: false }),
    ] },
    ct_pns: { name: 'CT PNS / Face', items: [
      mpr('Coronal \u00b7 bone window', 'Coronal', THIN40, 16, { slab: 2, win: 'sinus' }),
      ser('Axial \u00b7 bone window', CTAX, 16, { space: 4, win: 'sinus' }),
      mpr('Sagittal \u00b7 bone window', 'Sagittal', THIN40, 4, { slab: 2, win: 'sinus', frac: 0.3, on: false }),
      ser('Axial \u00b7 soft tissue', CTAX, 12, { space: 6, win: 'soft', reuse: true, on: false }),
    ] },
    ct_temporal: { name: 'CT Temporal bone', items: [
      ser('Axial \u00b7 temporal bone window', Object.assign({ thin: true }, CTAX), 20, { win: 'tbone' }),
      mpr('Coronal \u00b7 temporal bone window', 'Coronal', THIN40, 16, { slab: 1, win: 'tbone' }),
    ] },
    ct_chest: { name: 'CT Chest / HRCT', items: [
      ser('Axial \u00b7 lung window', thick(5), 30, { space: 5, win: 'lung' }),
      ser('Axial \u00b7 mediastinal window', thick(5), 30, { space: 5, win: 'med', reuse: true }),
      mpr('Coronal \u00b7 lung window', 'Coronal', THIN40, 8, { slab: 5, win: 'lung', on: false }),
    ] },
    ct_abd: { name: 'CT Abdomen & Pelvis', items: [
      ser('Axial \u00b7 abdomen window', thick(5), 40, { space: 5, win: 'abd' }),
      mpr('Coronal reformat', 'Coronal', THIN40, 12, { slab: 5, win: 'abd' }),
      mpr('Sagittal reformat', 'Sagittal', THIN40, 4, { slab: 5, win: 'abd', frac: 0.3, on: false }),
    ] },
    ct_kub: { name: 'NCCT KUB', items: [
      ser('Axial \u00b7 KUB window (kidneys to bladder)', thick(5), 40, { space: 5, win: 'kub' }),
      mpr('Coronal reformat', 'Coronal', THIN40, 12, { slab: 3, win: 'kub' }),
      mpr('Coronal 10 mm MIP \u00b7 stone window', 'Coronal', THIN40, 6, { slab: 10, mode: 'mip', win: 'stone' }),
      mpr('Sagittal reformat', 'Sagittal', THIN40, 4, { slab: 3, win: 'kub', frac: 0.2, on: false }),
    ] },
    ct_spine: { name: 'CT Spine', spine: true, items: [
      mpr('Sagittal \u00b7 bone window', 'Sagittal', THIN40, 9, { slab: 2, win: 'bone', frac: 0.38 }),
      mpr('Sagittal \u00b7 soft tissue', 'Sagittal', THIN40, 5, { slab: 2, win: 'spine', frac: 0.42 }),
      ser('Axial \u00b7 bone window', CTAX, 24, { space: 3, win: 'bone' }),
      mpr('Coronal \u00b7 bone window', 'Coronal', THIN40, 6, { slab: 2, win: 'bone', frac: 0.3, on: false }),
    ] },
    cta: { name: 'CT Angiography (head & neck, aorta, renal, limbs)', items: [
      mpr('Coronal 30 mm MIP', 'Coronal', THIN40, 6, { slab: 30, mode: 'mip', win: 'cta' }),
      mpr('Sagittal 30 mm MIP', 'Sagittal', THIN40, 4, { slab: 30, mode: 'mip', win: 'cta', frac: 0.3 }),
      ser('Axial source', thick(3), 24, { space: 8, win: 'cta' }),
    ] },
    ctpa: { name: 'CT Pulmonary Angiography', items: [
      ser('Axial \u00b7 PE window', thick(3), 40, { space: 4, win: 'pe' }),
      mpr('Coronal \u00b7 PE window', 'Coronal', THIN40, 8, { slab: 5, win: 'pe' }),
      ser('Axial \u00b7 lung window', thick(5), 30, { space: 5, win: 'lung', reuse: true }),
    ] },
    pet_ct: { name: 'PET/CT', items: [
      { t: 'pmip', label: 'PET MIP (front and side)', pick: PT, n: 2, lay: [1, 2] },
      { t: 'fuse', label: 'Fused PET/CT \u00b7 axial', pick: CTAX, n: 30, space: 5, win: 'soft' },
      ser('PET \u00b7 axial', { mod: 'PT', ori: 'AX' }, 30, { space: 5 }),
      ser('CT \u00b7 axial', thick(5), 30, { space: 5, win: 'soft', on: false }),
      mpr('PET \u00b7 coronal', 'Coronal', { mod: 'PT', min: 30 }, 9, { slab: 0, frac: 0.15, on: false }),
    ] },
    ct_generic: { name: 'CT (other)', items: [
      ser('Axial', thick(5), 30, { space: 5, win: 'dicom' }),
      mpr('Coronal reformat', 'Coronal', THIN40, 9, { slab: 5, win: 'dicom', on: false }),
    ] },
    generic: { name: 'Other / X-ray', generic: true, items: [] },
  };

  // ---- Series ----

  /** A series' slice thickness in mm: its thickness, else its slice spacing, else 5 mm. */
  function thicknessOf(s) {
    if (typeof s.thickness === 'number' && s.thickness > 0) return s.thickness;
    const sp = s.spacing && s.spacing[2];
    return typeof sp === 'number' && sp > 0 ? sp : FALLBACK_MM;
  }

  const sliceCount = (s) => (s.dims ? s.dims[2] : 0);

  /**
   * The case's series Smart film may use: [{si, s}] of grey series with slices, of the case's
   * patient and of its current study (the latest, the one read now) when that study has any.
   * A prior opened beside it, or another patient's study in the same folder, is never filmed
   * by default: a film holds one patient, and the usual film is of today's study. Their
   * images stay addable by hand from the viewer.
   */
  function candidates(meta) {
    const mine = ((meta && meta.series) || []).map((s, si) => ({ si, s }))
      .filter(({ s }) => !s.rgb && sliceCount(s) > 0 && !s.otherPatient);
    const current = meta && meta.study && meta.study.uid;
    const now = current ? mine.filter(({ s }) => s.study === current) : [];
    return now.length ? now : mine;
  }

  /** The series index a match takes, or -1. taken: series used by earlier "ser" steps. */
  function chooseSeries(list, pick, taken, reuse, seriesOri) {
    const re = pick.re ? new RegExp(pick.re) : null;
    const ex = pick.ex ? new RegExp(pick.ex) : null;
    const fit = list.filter(({ si, s }) => {
      if (!reuse && taken.has(si)) return false;
      if (pick.mod && s.modality !== pick.mod) return false;
      if (pick.ori && seriesOri(s) !== pick.ori) return false;
      const label = String(s.label || '').toUpperCase();
      if (re && !re.test(label)) return false;
      if (ex && ex.test(label)) return false;
      if (pick.min && (sliceCount(s) < pick.min || !s.oriented || s.stack)) return false;
      return true;
    });
    const num = (s) => s.number || 0;
    let order;
    if (pick.mod === 'PT') {
      order = (a, b) => (b.s.pet && b.s.pet.bw != null ? 1 : 0) - (a.s.pet && a.s.pet.bw != null ? 1 : 0) || sliceCount(b.s) - sliceCount(a.s);
    } else if (pick.thin) {
      order = (a, b) => thicknessOf(a.s) - thicknessOf(b.s) || sliceCount(b.s) - sliceCount(a.s);
    } else if (pick.thick) {
      order = (a, b) => Math.abs(thicknessOf(a.s) - pick.thick) - Math.abs(thicknessOf(b.s) - pick.thick) || num(a.s) - num(b.s);
    } else {
      order = (a, b) => num(a.s) - num(b.s);
    }
    fit.sort(order);
    return fit.length ? fit[0].si : -1;
  }

  /** The planned rows of a protocol: [{item, si, on, n, note}], then the series left over. */
  function planFilm(proto, meta, seriesOri) {
    const list = candidates(meta);
    const taken = new Set();
    const rows = proto.items.map((item) => {
      const si = chooseSeries(list, item.pick || {}, taken, item.t !== 'ser' || !!item.reuse, seriesOri);
      if (si >= 0 && item.t === 'ser') taken.add(si);
      let note = '';
      const s = si >= 0 ? meta.series[si] : null;
      if (s && item.t === 'mpr' && s.modality !== 'PT' && thicknessOf(s) > BLOCKY_MM) {
        note = 'slices ' + thicknessOf(s).toFixed(1) + ' mm: reformats will look blocky';
      }
      return { item, si, on: si >= 0 && item.on !== false, n: item.n || DEFAULT_N, note };
    });
    const used = new Set(rows.map((r) => r.si));
    for (const { si, s } of list) {
      if (used.has(si)) continue;
      rows.push({
        item: { t: 'ser', label: 'Other series', win: 'dicom', n: OTHER_MAX }, si, on: !!proto.generic,
        n: Math.min(OTHER_MAX, sliceCount(s)), note: '',
      });
    }
    return rows;
  }

  /** n of N slice indices: spread from the first to the last, or n neighbours in the middle. */
  function sampleIdx(N, n, center) {
    n = Math.max(1, Math.min(N, Math.floor(n)));
    if (n >= N) return Array.from({ length: N }, (_, i) => i);
    if (center) {
      const start = Math.floor((N - n) / 2);
      return Array.from({ length: n }, (_, i) => start + i);
    }
    if (n === 1) return [0];
    return Array.from({ length: n }, (_, i) => Math.round(i * (N - 1) / (n - 1)));
  }

  /** The indices a "ser" step films: every s-th slice for its spacing, then n sampled. */
  function serIndices(N, thicknessMm, item, n) {
    const all = Array.from({ length: N }, (_, i) => i);
    let kept = all;
    if (item.space && item.space > thicknessMm) {
      const s = Math.max(1, Math.round(item.space / thicknessMm));
      kept = all.filter((i) => i % s === 0);
    }
    return sampleIdx(kept.length, n, item.center).map((k) => kept[k]);
  }

  // ---- Body range ----

  /** [lo, hi] in mm along D of what is body in the volume, or null. vec: the viewer's vector helpers. */
  function bodyRange(vol, D, x) {
    const V = x.vec;
    const [nx, ny, nz] = vol.n;
    const real = vol.ct ? CT_BODY_HU : vol.win[1] - 0.35 * vol.win[0];
    const threshold = (real - vol.icpt) / (vol.slope || 1);
    const along = (P) => V.dot(P, D);
    if (Math.abs(V.dot(D, vol.dir[2])) > 0.5) {
      const a = along(x.vox2mm(vol, [0, 0, 0]));
      const b = along(x.vox2mm(vol, [0, 0, nz - 1]));
      return a === b ? null : [Math.min(a, b), Math.max(a, b)];
    }
    const s = Math.max(1, Math.round(nx / BODY_GRID));
    let lo = Infinity;
    let hi = -Infinity;
    for (const f of BODY_SLICES) {
      const k = Math.min(nz - 1, Math.round(f * (nz - 1)));
      const base = k * nx * ny;
      for (let j = 0; j < ny; j += s) {
        for (let i = 0; i < nx; i += s) {
          if (vol.data[base + j * nx + i] <= threshold) continue;
          const d = along(x.vox2mm(vol, [i, j, k]));
          if (d < lo) lo = d;
          if (d > hi) hi = d;
        }
      }
    }
    return hi > lo ? [lo, hi] : null;
  }

  // ---- Building ----

  /** A box's view for a step: the series and plane, centred, the step's window and slab. */
  function specFor(vol, s, plane, item) {
    const win = item.win && film.WIN[item.win] && s.modality === 'CT' ? film.WIN[item.win] : vol.win;
    return {
      si: vol.si,
      plane: { name: plane.name, U: plane.U.slice(), V: plane.V.slice(), N: plane.N.slice(), acq: !!plane.acq, obl: false },
      cur: vol.center.slice(), zoom: 1, panMm: [0, 0], ww: win[0], wc: win[1], inv: s.modality === 'PT',
      slab: null, cmap: null, cmapName: '', fuse: null, idx: null, count: null, scout: false,
    };
  }

  function planeFor(x, vol, key) {
    const set = x.planesFor(vol);
    if (!key) return set.acq;
    return [set.acq, ...set.std].find((p) => p.name === key) || set.acq;
  }

  async function stepBoxes(x, row, meta) {
    const { item } = row;
    const s = meta.series[row.si];
    const vol = await x.ready(row.si);
    const n = row.n;
    if (item.t === 'ser') {
      const plane = planeFor(x, vol, null);
      const N = vol.n[2];
      const idx = serIndices(N, thicknessOf(s), item, n);
      const boxes = idx.map((i) => Object.assign(specFor(vol, s, plane, item), { idx: i, count: N }));
      if (item.scout && boxes.length) boxes[Math.floor(boxes.length / 2)].scout = true;
      return boxes;
    }
    if (item.t === 'pmip') {
      return ['Coronal', 'Sagittal'].slice(0, n).map((name) => Object.assign(specFor(vol, s, planeFor(x, vol, name), { win: 'dicom' }),
        { slab: { mode: 'mip', mm: PMIP_MM } }));
    }
    const plane = planeFor(x, vol, item.t === 'fuse' ? null : item.key);
    const D = plane.N;
    const range = bodyRange(vol, D, x) || (() => { const c = x.vec.dot(vol.center, D); return [c - NO_RANGE_MM, c + NO_RANGE_MM]; })();
    const frac = item.frac != null ? item.frac : item.mode === 'mip' ? 0.02 : 0.12;
    const a = range[0] + (range[1] - range[0]) * frac;
    const b = range[1] - (range[1] - range[0]) * frac;
    let fuse = null;
    let step = (b - a) / Math.max(1, n - 1);
    let count = n;
    if (item.t === 'fuse') {
      const pet = chooseSeries(candidates(meta), { mod: 'PT' }, new Set(), true, x.seriesOri);
      if (pet < 0) throw new Error('no PET in this case');
      const pv = await x.ready(pet);
      const suv = pv.unit === 'SUV';
      fuse = { si: pet, op: FUSE.op, cmap: FUSE.cmap, min: suv ? FUSE.suvMin : pv.win[1] - pv.win[0] / 2, max: suv ? FUSE.suvMax : pv.win[1] + pv.win[0] / 2 };
      if (item.space) step = Math.max(step, item.space);
      count = Math.min(n, Math.floor((b - a) / step) + 1);
    }
    const c0 = x.vec.dot(vol.center, D);
    const boxes = [];
    for (let k = 0; k < count; k++) {
      const at = count === 1 ? (a + b) / 2 : a + k * step;
      const spec = specFor(vol, s, plane, item);
      spec.cur = vol.center.map((v, i) => v + D[i] * (at - c0));
      if (item.slab) spec.slab = { mode: item.mode === 'mip' ? 'mip' : 'avg', mm: item.slab };
      if (fuse) spec.fuse = Object.assign({}, fuse);
      boxes.push(spec);
    }
    return boxes;
  }

  /** Makes the film from the planned rows; progress(text) before each step. */
  async function runSmart(x, rows, replace, progress) {
    const state = x.film;
    const chosen = rows.filter((r) => r.on && r.si >= 0);
    if (!chosen.length) {
      x.toast('Nothing selected');
      return 0;
    }
    if (replace) film.resetFilm(state);
    const skipped = [];
    let total = 0;
    for (const row of chosen) {
      if (typeof progress === 'function') progress('Filming: ' + row.item.label + '\u2026');
      try {
        const specs = await stepBoxes(x, row, x.meta);
        const boxes = specs.map((spec) => ({ id: x.filmNewNumber(), spec: film.specCopy(spec), err: '' }));
        const lay = row.item.lay ? (state.land ? [row.item.lay[1], row.item.lay[0]] : row.item.lay) : film.fitLay(boxes.length, state.land);
        film.placeBoxes(state, boxes, true, lay);
        total += boxes.length;
      } catch (err) {
        skipped.push(row.item.label + ': ' + (err && err.message ? err.message : String(err)));
      }
    }
    if (state.pages.length > 1 && !state.pages[0].cells.some((c) => c)) state.pages.shift();
    state.cur = 0;
    state.sel = -1;
    if (typeof x.filmClearRefs === 'function') x.filmClearRefs();
    const pages = state.pages.length;
    x.filmChanged('Smart film: ' + total + ' images on ' + pages + ' page' + (pages > 1 ? 's' : '') +
      (skipped.length ? ' \u00b7 skipped: ' + skipped.join('; ') : ''));
    return total;
  }

  // ---- The dialog ----

  const STYLE = `
#zxSmart{position:absolute;inset:0;z-index:40;background:rgba(0,0,0,.55);display:flex;align-items:center;justify-content:center}
#zxSmart .sb{width:min(760px,94%);max-height:88%;overflow:auto;background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:12px 14px;display:flex;flex-direction:column;gap:8px;color:var(--text);font-size:12.5px}
#zxSmart table{border-collapse:collapse;width:100%}
#zxSmart td,#zxSmart th{padding:4px 6px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
#zxSmart .nt{color:${NOTE_AMBER};font-size:11px}
#zxSmart input[type=number]{width:56px}
`;

  /** The text of a row's window column. */
  function windowText(item) {
    if (item.t === 'pmip') return 'MIP';
    let t = item.win && film.WNAME[item.win] ? film.WNAME[item.win] : 'As scanned';
    if (item.slab) t += ' \u00b7 ' + item.slab + ' mm ' + (item.mode === 'mip' ? 'MIP' : 'slab');
    return t;
  }

  /** The text of a row's series column. */
  function seriesText(s) {
    if (!s) return 'not in this study';
    const th = typeof s.thickness === 'number' && s.thickness > 0 ? s.thickness
      : (s.spacing && s.spacing[2] > 0 ? s.spacing[2] : null);
    return (s.label || '') + ' \u00b7 ' + sliceCount(s) + ' img \u00b7 ' + (th == null ? '\u2014' : th.toFixed(1) + ' mm');
  }

  function installSmart(x, win) {
    const doc = win.document;
    let root = null;
    let building = false;

    function el(tag, text) {
      const e = doc.createElement(tag);
      if (text != null) e.textContent = String(text);
      return e;
    }

    function close() {
      if (root) root.remove();
      root = null;
    }

    function openDialog() {
      if (!x.meta) { x.toast('Open a case first'); return; }
      close();
      if (!doc.getElementById('zxSmartStyle')) {
        const style = el('style', STYLE);
        style.id = 'zxSmartStyle';
        doc.head.appendChild(style);
      }
      root = el('div');
      root.id = 'zxSmart';
      const box = el('div');
      box.className = 'sb';
      root.append(box);
      root.addEventListener('keydown', (ev) => {
        ev.stopPropagation();
        if (ev.key === 'Escape' && !building) close();
      });
      root.addEventListener('mousedown', (ev) => { if (ev.target === root && !building) close(); });
      const detected = typeof x.studyType === 'function' ? x.studyType() : 'generic';
      let type = PROTOCOLS[detected] ? detected : 'generic';
      const head = el('div');
      head.className = 'zxrow';
      const title = el('b', 'Smart film');
      const list = el('select');
      for (const key of Object.keys(PROTOCOLS)) {
        const o = el('option', PROTOCOLS[key].name + (key === detected ? '  (detected)' : ''));
        o.value = key;
        list.append(o);
      }
      list.value = type;
      head.append(title, list);
      const notes = el('div');
      const table = el('table');
      box.append(head, notes, table);
      let rows = [];

      function draw() {
        const proto = PROTOCOLS[type];
        rows = planFilm(proto, x.meta, x.seriesOri);
        notes.replaceChildren();
        if (proto.spine && !spineLabelled()) {
          const n = el('div');
          n.className = 'zxwarn';
          n.append(el('b', 'The spine is not labelled yet'), ' \u2014 the film will have no levels. Close this, press ',
            el('b', 'Spine'), ' (J) and click a vertebra on the sagittal first.');
          notes.append(n);
        }
        if (rows.some((r) => r.item.t === 'mpr' && r.si < 0)) {
          const n = el('div', 'No thin-slice series for the reformats: those steps are off.');
          n.className = 'zxhint';
          notes.append(n);
        }
        table.replaceChildren();
        const hr = el('tr');
        for (const h of ['', 'Step', 'From series', 'Window', 'Images']) hr.append(el('th', h));
        table.append(hr);
        for (const row of rows) {
          const tr = el('tr');
          const on = el('input');
          on.type = 'checkbox';
          on.checked = row.on;
          on.disabled = row.si < 0;
          on.addEventListener('change', () => { row.on = on.checked; });
          const step = el('td');
          step.append(el('b', row.item.label));
          if (row.note) {
            const note = el('div', row.note);
            note.className = 'nt';
            step.append(note);
          }
          const n = el('input');
          n.type = 'number';
          n.min = '1';
          n.max = String(MAX_N);
          n.value = String(row.n);
          n.disabled = row.si < 0;
          n.addEventListener('input', () => {
            const v = Math.floor(Number(n.value));
            row.n = v > 0 ? Math.min(MAX_N, v) : 1;
          });
          const c0 = el('td');
          c0.append(on);
          const c4 = el('td');
          c4.append(n);
          tr.append(c0, step, el('td', seriesText(row.si >= 0 ? x.meta.series[row.si] : null)), el('td', windowText(row.item)), c4);
          table.append(tr);
        }
      }

      const replaceBox = el('input');
      replaceBox.type = 'checkbox';
      replaceBox.checked = !film.imageCount(x.film);
      const replaceLabel = el('label');
      replaceLabel.className = 'zxck';
      replaceLabel.append(replaceBox, el('span', 'Replace the film'));
      const paper = el('span', x.film.paper + ' ' + (x.film.land ? 'landscape' : 'portrait'));
      const cancel = el('button', 'Cancel');
      cancel.className = 'zxbtn';
      cancel.type = 'button';
      cancel.addEventListener('click', () => { if (!building) close(); });
      const create = el('button', 'Create film');
      create.className = 'zxbtn pri';
      create.type = 'button';
      create.addEventListener('click', async () => {
        if (building) return;
        building = true;
        create.disabled = true;
        try {
          await runSmart(x, rows, replaceBox.checked, (t) => { create.textContent = t; });
        } catch (err) {
          x.toast(err && err.message ? err.message : String(err));
        } finally {
          building = false;
          close();
        }
      });
      const foot = el('div');
      foot.className = 'zxrow';
      foot.append(replaceLabel, paper, cancel, create);
      box.append(foot);
      list.addEventListener('change', () => { type = list.value; draw(); });
      draw();
      (doc.getElementById('zxFilm') || doc.body).appendChild(root);
    }

    // True when any frame of reference of the case has spine labels.
    function spineLabelled() {
      try {
        if (typeof x.spineFrames !== 'function' || typeof x.spineLabels !== 'function') return false;
        return [...x.spineFrames()].some((key) => x.spineLabels(key).length > 0);
      } catch (err) {
        return false;
      }
    }

    x.filmProtocols = PROTOCOLS;
    x.filmSmartDialog = openDialog;
    x.filmSmartOpen = () => !!root;
    x.filmSmartClose = () => { if (!building) close(); };
    x.filmSmart = (type, replace) => {
      const key = type && PROTOCOLS[type] ? type : (typeof x.studyType === 'function' ? x.studyType() : 'generic');
      const proto = PROTOCOLS[key] || PROTOCOLS.generic;
      return runSmart(x, planFilm(proto, x.meta, x.seriesOri), replace !== false);
    };
  }

  Object.assign(film, {
    PROTOCOLS, thicknessOf, candidates, chooseSeries, planFilm, sampleIdx, serIndices, bodyRange, specFor, runSmart,
    windowText, seriesText, installSmart,
  });
})(globalThis.PexaFilm ??= {});

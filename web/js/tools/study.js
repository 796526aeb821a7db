// What kind of study is open, from its modality, study description, body part and series
// names, and which way a series is cut. Hanging protocols, priors and Smart film choose
// series and layouts by these.
(function (tools) {
  'use strict';

  const STUDY_TYPES = {
    mr_brain: 'MRI Brain',
    mr_spine: 'MRI Spine',
    mr_msk: 'MRI Joint',
    mr_abd: 'MRI Abdomen / MRCP',
    mr_pelvis: 'MRI Pelvis',
    mra: 'MR Angiography',
    mr_generic: 'MRI (other)',
    ct_brain: 'CT Brain',
    ct_pns: 'CT PNS / Face',
    ct_temporal: 'CT Temporal bone',
    ct_chest: 'CT Chest / HRCT',
    ct_abd: 'CT Abdomen & Pelvis',
    ct_kub: 'NCCT KUB',
    ct_spine: 'CT Spine',
    cta: 'CT Angiography',
    ctpa: 'CT Pulmonary Angiography',
    pet_ct: 'PET/CT',
    ct_generic: 'CT (other)',
    generic: 'Other / X-ray',
  };

  // Entries written "w:XYZ" must stand as a word (between non-word characters); the others
  // match anywhere, so "PELVI" finds PELVIS and PELVIC.
  const CT_RULES = [
    ['angio', ['ANGIO', 'w:CTA', 'RUN OFF', 'RUNOFF', 'CTPA', 'PULMONARY ART', 'AORTOGRA', 'PERIPHERAL', 'ARTERIAL PHASE']],
    ['ct_kub', ['KUB', 'UROGRA', 'STONE', 'CALCUL']],
    ['ct_temporal', ['TEMPORAL', 'MASTOID', 'PETROUS', 'w:IAC', 'w:EAR']],
    ['ct_pns', ['w:PNS', 'SINUS', 'PARANASAL', 'FACIAL', 'w:FACE', 'ORBIT']],
    ['ct_brain', ['BRAIN', 'HEAD', 'CRANI', 'SKULL']],
    ['ct_chest', ['CHEST', 'THORA', 'LUNG', 'HRCT']],
    ['ct_spine', ['SPINE', 'LUMBAR', 'CERVICAL', 'DORSAL', 'w:LS', 'w:CS', 'w:DS']],
    ['ct_abd', ['ABD', 'PELVI', 'LIVER', 'PANCREA', 'TRIPLE', 'KIDNEY']],
  ];
  const PULMONARY = ['CTPA', 'PULMONARY', 'w:PE', 'EMBOL'];

  const MR_RULES = [
    ['mra', ['w:MRA', 'w:TOF', 'ANGIO', 'w:MRV', 'VENOGRA']],
    ['mr_spine', ['SPINE', 'LUMBAR', 'CERVICAL', 'DORSAL', 'THORACIC', 'w:LS', 'w:CS', 'w:DS', 'WHOLE', 'SCREEN', 'SACR']],
    ['mr_brain', ['BRAIN', 'HEAD', 'PITUIT', 'ORBIT', 'w:IAM', 'SELLA', 'CRANI']],
    ['mr_msk', ['KNEE', 'SHOULDER', 'ANKLE', 'w:HIP', 'WRIST', 'ELBOW', 'FOOT', 'HAND', 'JOINT', 'TMJ']],
    ['mr_abd', ['MRCP', 'ABD', 'LIVER', 'PANCREA', 'KIDNEY', 'RENAL']],
    ['mr_pelvis', ['PELVI', 'PROSTAT', 'UTER', 'OVAR', 'RECT', 'FISTULA', 'SCROT']],
  ];

  const WORD = /[A-Za-z0-9_]/;

  // True when the capitalised text holds the entry (as a word for "w:" entries).
  function has(text, entry) {
    if (!entry.startsWith('w:')) return text.includes(entry);
    const word = entry.slice(2);
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
      const before = at > 0 ? text[at - 1] : ' ';
      const after = at + word.length < text.length ? text[at + word.length] : ' ';
      if (!WORD.test(before) && !WORD.test(after)) return true;
    }
    return false;
  }

  const hasAny = (text, entries) => entries.some((e) => has(text, e));

  /** "AX", "COR", "SAG", or "IMG" when the series has no usable direction. */
  function seriesOri(series) {
    if (!series) return 'IMG';
    let N = null;
    if (Array.isArray(series.stack) && series.stack.length) N = series.stack[Math.floor(series.stack.length / 2)].N;
    else if (series.oriented && Array.isArray(series.dir) && series.dir[2]) N = series.dir[2];
    if (!N || !N.every(Number.isFinite) || (N[0] === 0 && N[1] === 0 && N[2] === 0)) return 'IMG';
    const x = Math.abs(N[0]);
    const y = Math.abs(N[1]);
    const z = Math.abs(N[2]);
    if (z >= x && z >= y) return 'AX';
    return y >= x ? 'COR' : 'SAG';
  }

  /** The text the study type is sought in: description, body part and series labels, in capitals. */
  function studyText(meta, first) {
    const labels = meta.series.map((s) => s.label || '').join(' ');
    const h = first || {};
    return (' ' + (h.studyDesc || '') + ' ' + (h.bodyPart || '') + ' ' + labels + ' ').toUpperCase();
  }

  /**
   * The study-type key of a case: meta is its CaseMeta (null when none is open) and first the
   * header of its first series.
   */
  function studyTypeOf(meta, first) {
    if (!meta || !Array.isArray(meta.series) || !meta.series.length) return 'generic';
    if (meta.series.some((s) => s.modality === 'PT')) return 'pet_ct';
    const main = meta.series.find((s) => s.modality === 'CT' || s.modality === 'MR') || meta.series[0];
    const text = studyText(meta, first);
    if (main.modality === 'CT') {
      for (const [type, entries] of CT_RULES) {
        if (!hasAny(text, entries)) continue;
        if (type === 'angio') return hasAny(text, PULMONARY) ? 'ctpa' : 'cta';
        return type;
      }
      return 'ct_generic';
    }
    if (main.modality === 'MR') {
      for (const [type, entries] of MR_RULES) if (hasAny(text, entries)) return type;
      return 'mr_generic';
    }
    return 'generic';
  }

  /** The display name of a study-type key, or the key itself when unknown. */
  function studyTypeName(key) {
    return Object.prototype.hasOwnProperty.call(STUDY_TYPES, key) ? STUDY_TYPES[key] : key;
  }

  function installStudy(x) {
    x.seriesOri = seriesOri;
    // The type of the study read now (the latest), not of a prior opened with it.
    x.studyType = () => {
      const meta = x.meta;
      if (!meta) return studyTypeOf(null, null);
      const current = meta.study && meta.study.uid;
      const own = current ? meta.series.filter((s) => s.study === current) : [];
      return studyTypeOf(own.length ? { ...meta, series: own } : meta, x.header(meta.default_series || 0));
    };
    x.studyTypeName = studyTypeName;
    x.filmProtoName = studyTypeName;
  }

  Object.assign(tools, { STUDY_TYPES, seriesOri, studyTypeOf, studyTypeName, installStudy });
})(globalThis.PexaTools ??= {});

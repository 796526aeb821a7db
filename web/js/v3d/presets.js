// What the 3D view can show ("What to show"): the presets per kind of volume, the
// colour-and-opacity ramps of volume rendering, and how choosing a preset sets the
// view's settings. Values are real units (Hounsfield units for CT).
(function (lib) {
  'use strict';

  const MODE = { surface: 0, volume: 1, mip: 2, average: 3 };

  const CT_XRAY = { ww: 900, wc: -350 };
  const DEFAULT_OPACITY = 0.8;

  const CT_PRESETS = [
    { id: 'bone', n: 'Bone · surface', mode: MODE.surface, iso: 250, color: [0.93, 0.88, 0.78] },
    { id: 'skin', n: 'Skin · surface', mode: MODE.surface, iso: -350, color: [0.95, 0.76, 0.64] },
    { id: 'vbone', n: 'Bone · volume', mode: MODE.volume, lo: 120, hi: 1400, tf: 'bone', op: 0.9 },
    { id: 'cta', n: 'Vessels (CTA) · volume', mode: MODE.volume, lo: 90, hi: 650, tf: 'cta', op: 0.9 },
    { id: 'soft', n: 'Soft tissue · volume', mode: MODE.volume, lo: -150, hi: 300, tf: 'soft', op: 0.6 },
    { id: 'mip', n: 'MIP', mode: MODE.mip },
    { id: 'xray', n: 'X-ray (average)', mode: MODE.average },
  ];

  // Control points: position, red, green, blue, alpha (all 0..1).
  const TF = {
    bone: [[0, 0.55, 0.25, 0.15, 0], [0.12, 0.75, 0.45, 0.3, 0.02], [0.35, 0.93, 0.86, 0.72, 0.35], [1, 1, 0.98, 0.94, 0.9]],
    cta: [[0, 0.55, 0.05, 0.05, 0], [0.18, 0.75, 0.12, 0.1, 0.05], [0.45, 0.95, 0.55, 0.45, 0.45], [1, 1, 0.97, 0.92, 0.95]],
    soft: [[0, 0.45, 0.1, 0.08, 0], [0.3, 0.8, 0.35, 0.3, 0.04], [0.65, 0.95, 0.75, 0.65, 0.2], [1, 1, 0.95, 0.9, 0.6]],
    mr: [[0, 0.2, 0.2, 0.22, 0], [0.3, 0.55, 0.55, 0.6, 0.05], [0.7, 0.9, 0.88, 0.85, 0.35], [1, 1, 1, 1, 0.85]],
  };

  /** The preset list for a CT, or for any other volume from its tissue statistics. */
  function presets(isCt, stats) {
    if (isCt) return CT_PRESETS.map((p) => ({ ...p }));
    return [
      { id: 'surf', n: 'Surface', mode: MODE.surface, iso: stats.p60, color: [0.9, 0.86, 0.8] },
      { id: 'vol', n: 'Volume', mode: MODE.volume, lo: stats.p50, hi: stats.p995, tf: 'mr', op: 0.8 },
      { id: 'mip', n: 'MIP (e.g. MR angiography)', mode: MODE.mip },
      { id: 'xray', n: 'Average', mode: MODE.average },
    ];
  }

  /** The 256 RGBA bytes of a transfer function (an unknown key gives `bone`). */
  function tfData(key) {
    const pts = TF[key] || TF.bone;
    const out = new Uint8Array(256 * 4);
    let seg = 0;
    for (let i = 0; i < 256; i++) {
      const x = i / 255;
      while (seg < pts.length - 2 && x > pts[seg + 1][0]) seg++;
      const a = pts[seg], b = pts[seg + 1];
      const span = b[0] - a[0] || 1;
      const t = Math.min(1, Math.max(0, (x - a[0]) / span));
      for (let c = 0; c < 4; c++) out[i * 4 + c] = Math.round(255 * (a[c + 1] + (b[c + 1] - a[c + 1]) * t));
    }
    return out;
  }

  /**
   * Makes `preset` current in the settings `set` for an opening `st` ({lo, hi, ww0, wc0, stats, ct});
   * returns the transfer-function key to upload, or null.
   */
  function applyPreset(set, st, preset) {
    set.preset = preset.id;
    switch (preset.mode) {
      case MODE.surface:
        set.iso = Math.min(st.hi, Math.max(st.lo, preset.iso));
        return null;
      case MODE.volume:
        set.lo = preset.lo;
        set.lo0 = preset.lo;
        set.hi = preset.hi;
        set.op = typeof preset.op === 'number' ? preset.op : DEFAULT_OPACITY;
        return preset.tf;
      case MODE.mip:
        set.ww = st.ww0;
        set.wc = st.wc0;
        return null;
      default:
        if (st.ct) { set.ww = CT_XRAY.ww; set.wc = CT_XRAY.wc; }
        else { set.ww = Math.max(1, 1.2 * st.stats.p50); set.wc = 0.45 * st.stats.p50; }
        return null;
    }
  }

  /** The settings kept between openings, as a fresh page starts them. */
  function initialSettings() {
    return {
      R: lib.viewRows('A'), zoom: 1, pan: [0, 0], clip: 0, preset: null,
      iso: 0, lo: 0, lo0: 0, hi: 1, op: DEFAULT_OPACITY, ww: 400, wc: 40,
    };
  }

  /**
   * A slider's value as its box shows it: whole numbers for sliders that move in steps of 1
   * or more (CT and MR values), else the decimals of the step, at most two (SUV), so that a
   * box never reads 0 for a threshold of 0.44.
   */
  function sliderText(value, step) {
    const decimals = step >= 1 || !(step > 0) ? 0 : Math.min(2, Math.ceil(-Math.log10(step) - 1e-9));
    const text = value.toFixed(decimals);
    return Number(text) === 0 ? (0).toFixed(decimals) : text;
  }

  Object.assign(lib, { MODE, presets, tfData, applyPreset, initialSettings, sliderText, TF });
})((globalThis.Orvel3D ??= {}).lib ??= {});

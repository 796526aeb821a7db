// Colour maps shared by the PET windows, the fusion, the rotating MIP and the films: each a
// ramp of 256 RGB triples built once at load from a few stops, or null for plain grey.
(function (pet) {
  'use strict';

  const LEVELS = 256;

  /** A ramp of 256 RGB triples (768 bytes) through the stops [[position, r, g, b], ...]. */
  function ramp(stops) {
    const out = new Uint8Array(LEVELS * 3);
    let seg = 0;
    for (let i = 0; i < LEVELS; i++) {
      const t = i / (LEVELS - 1);
      while (seg < stops.length - 2 && t > stops[seg + 1][0]) seg++;
      const a = stops[seg];
      const b = stops[seg + 1];
      const span = b[0] - a[0];
      const f = span > 0 ? Math.min(1, Math.max(0, (t - a[0]) / span)) : 0;
      for (let c = 1; c <= 3; c++) out[3 * i + c - 1] = Math.round(a[c] + (b[c] - a[c]) * f);
    }
    return out;
  }

  const CMAPS = {
    hot: { name: 'Hot iron', m: ramp([[0, 0, 0, 0], [0.35, 190, 20, 0], [0.7, 255, 170, 0], [1, 255, 255, 255]]) },
    pet: {
      name: 'PET',
      m: ramp([[0, 0, 0, 0], [0.2, 40, 0, 120], [0.4, 0, 70, 220], [0.55, 0, 190, 90], [0.7, 240, 230, 0],
        [0.85, 255, 110, 0], [1, 255, 255, 255]]),
    },
    rainbow: {
      name: 'Rainbow',
      m: ramp([[0, 0, 0, 0], [0.12, 60, 0, 140], [0.3, 0, 0, 255], [0.5, 0, 230, 110], [0.68, 255, 255, 0],
        [0.85, 255, 80, 0], [1, 255, 0, 0]]),
    },
    gray: { name: 'Grey', m: null },
  };

  /** The ramp of a fusion's map: `hot` for an unknown key or grey (a fusion is never grey). */
  function fusionRamp(key) {
    const c = CMAPS[key];
    return c && c.m ? c.m : CMAPS.hot.m;
  }

  Object.assign(pet, { ramp, CMAPS, fusionRamp });
})(globalThis.PexaPet ??= {});

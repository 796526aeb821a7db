// The toolbar's rules without the toolbar: CT window presets and which one the current
// window matches, the slab cycle, and the laser pointer's fading trail.
(function (core) {
  'use strict';

  const CT_PRESETS = [
    { key: 1, name: 'Soft tissue', ww: 400, wc: 40 },
    { key: 2, name: 'Lung', ww: 1500, wc: -600 },
    { key: 3, name: 'Bone', ww: 2000, wc: 500 },
    { key: 4, name: 'Brain', ww: 80, wc: 40 },
    { key: 5, name: 'Subdural', ww: 200, wc: 80 },
    { key: 6, name: 'Stroke', ww: 40, wc: 40 },
    { key: 7, name: 'Liver', ww: 150, wc: 60 },
    { key: 8, name: 'Mediastinum', ww: 350, wc: 50 },
  ];
  const PRESET_CUSTOM = '';
  const PRESET_DEFAULT = 'def';

  const SLAB_MODES = ['', 'mip', 'minip', 'avg'];
  const SLAB_THICKNESSES = [3, 5, 10, 15, 20, 30, 50, 80];
  const SLAB_DEFAULT_MM = 10;

  const LASER_TRAIL_MS = 450;
  const LASER_DOT_MS = 2500;
  const LASER_AGAIN_MS = 30;

  /** The window as the fields show it: integers, or one decimal for SUV volumes. */
  function roundWindow(v, suv) {
    return suv ? Math.round(v * 10) / 10 : Math.round(v);
  }

  /** The preset choice for a window: a preset's position (CT), "def" for the volume's own window, else "" (Custom). */
  function presetChoice(ww, wc, vol) {
    const suv = vol.unit === 'SUV';
    const w = roundWindow(ww, suv);
    const c = roundWindow(wc, suv);
    if (vol.ct) {
      const i = CT_PRESETS.findIndex((p) => p.ww === w && p.wc === c);
      if (i >= 0) return String(i);
    }
    const win = vol.win || [];
    if (w === roundWindow(win[0], suv) && c === roundWindow(win[1], suv)) return PRESET_DEFAULT;
    return PRESET_CUSTOM;
  }

  /** The preset list's choices for a volume: [value, label] pairs. */
  function presetOptions(vol) {
    const options = [[PRESET_CUSTOM, 'Custom'], [PRESET_DEFAULT, 'Default']];
    if (vol && vol.ct) CT_PRESETS.forEach((p, i) => options.push([String(i), p.key + '  ' + p.name]));
    return options;
  }

  /** The slab mode after this one in the cycle off -> MIP -> MinIP -> Average -> off. */
  function nextSlabMode(mode) {
    const i = SLAB_MODES.indexOf(mode || '');
    return SLAB_MODES[(i + 1) % SLAB_MODES.length];
  }

  /** The trail after a new laser point at (x, y): another window's trail is replaced, old points dropped. */
  function laserTrail(trail, vp, x, y, now) {
    const pts = trail && trail.vp === vp ? trail.pts : [];
    pts.push({ x, y, t: now });
    const young = pts.filter((p) => now - p.t <= LASER_TRAIL_MS);
    return { vp, pts: young };
  }

  /**
   * What the trail looks like now: its segments (with opacity and width), the dot (or null)
   * and whether another frame is needed soon (else the trail is over).
   */
  function laserPicture(trail, now) {
    const pts = (trail && trail.pts) || [];
    const segments = [];
    let young = 0;
    for (let i = 0; i < pts.length; i++) {
      if (now - pts[i].t < LASER_TRAIL_MS) young++;
      if (i === 0) continue;
      const a = pts[i - 1];
      const b = pts[i];
      if (now - a.t >= LASER_TRAIL_MS || now - b.t >= LASER_TRAIL_MS) continue;
      const f = 1 - (now - b.t) / LASER_TRAIL_MS;
      segments.push({ x0: a.x, y0: a.y, x1: b.x, y1: b.y, alpha: Math.round(0.55 * f * 1000) / 1000, width: 2 + 5 * f });
    }
    const last = pts[pts.length - 1];
    const dotOn = !!last && now - last.t < LASER_DOT_MS;
    return {
      segments,
      dot: dotOn ? { x: last.x, y: last.y } : null,
      again: young > 1 || dotOn,
    };
  }

  Object.assign(core, {
    CT_PRESETS, SLAB_MODES, SLAB_THICKNESSES, SLAB_DEFAULT_MM, PRESET_CUSTOM, PRESET_DEFAULT,
    LASER_TRAIL_MS, LASER_DOT_MS, LASER_AGAIN_MS,
    roundWindow, presetChoice, presetOptions, nextSlabMode, laserTrail, laserPicture,
  });
})(globalThis.PexaCore ??= {});

// The unit a PET series is read in: SUV by body weight ("bw"), SUV by lean body mass ("lbm")
// or activity concentration ("raw", Bq/ml). Changing it rescales the series' rescale pair and
// everything that holds a value in the old unit (windows on screen, key images, fusion ranges,
// the thresholds), so the same structures keep the same contrast.
(function (pet) {
  'use strict';

  const NO_SUL = 'SUL needs the patient\'s height and weight in the file';

  /**
   * The factor a series' raw values take in `mode`: { mode, factor }, or { refused } with the
   * sentence when the unit cannot be had. "bw" without a body-weight factor falls back to raw.
   */
  function unitFactor(factors, mode) {
    if (mode === 'lbm') return factors.lbm != null ? { mode: 'lbm', factor: factors.lbm } : { refused: NO_SUL };
    if (mode === 'bw' && factors.bw != null) return { mode: 'bw', factor: factors.bw };
    return { mode: 'raw', factor: 1 };
  }

  /** The unit word of a mode: "Bq/ml" for raw values, else "SUV". */
  function unitWord(mode) {
    return mode === 'bw' || mode === 'lbm' ? 'SUV' : 'Bq/ml';
  }

  /** The mode a series' values carry now; an empty mode is raw. */
  function modeOf(factors) {
    return factors && (factors.mode === 'bw' || factors.mode === 'lbm') ? factors.mode : 'raw';
  }

  /**
   * The ratio that turns a value read in mode `from` into mode `to` for these factors, or null
   * when one of the factors is missing.
   */
  function modeRatio(factors, from, to) {
    const f = (m) => (m === 'bw' ? factors.bw : m === 'lbm' ? factors.lbm : 1);
    const a = f(from || 'raw');
    const b = f(to || 'raw');
    return a > 0 && b > 0 ? b / a : null;
  }

  /** Multiplies the windows and fusion ranges of view specs (key images, film cells) on series si by k. */
  function rescaleSpecs(specs, si, k) {
    let changed = 0;
    for (const spec of specs || []) {
      if (!spec) continue;
      if (spec.si === si && Number.isFinite(spec.ww)) {
        spec.ww *= k;
        spec.wc *= k;
        changed++;
      }
      if (spec.fuse && spec.fuse.si === si) {
        spec.fuse.min *= k;
        spec.fuse.max *= k;
        changed++;
      }
    }
    return changed;
  }

  /**
   * Switches series si of the case to `mode` and rescales what depends on it; returns k (new
   * slope over old), 0 when nothing changed, or throws the refusal sentence.
   *   ctx: { meta (SeriesMeta, also the plan's), vol (loaded Volume or null), windows (every
   *   existing window), specs (lists of view specs), onWindow(vp), onFused(vp) }
   */
  function applyUnit(ctx, mode) {
    const meta = ctx.meta;
    const factors = meta && meta.pet;
    if (!factors || !meta.raw) return 0;
    const pick = unitFactor(factors, mode);
    if (pick.refused) throw new Error(pick.refused);
    const oldSlope = meta.slope;
    factors.mode = pick.mode;
    meta.slope = meta.raw.slope * pick.factor;
    meta.intercept = meta.raw.icpt * pick.factor;
    meta.unit = unitWord(pick.mode);
    const k = oldSlope ? meta.slope / oldSlope : 1;
    if (Array.isArray(meta.window)) meta.window = [meta.window[0] * k, meta.window[1] * k];
    const vol = ctx.vol;
    if (vol) {
      vol.slope = meta.slope;
      vol.icpt = meta.intercept;
      vol.unit = meta.unit;
      if (vol.pet && vol.pet !== factors) vol.pet.mode = pick.mode;
      vol.win = [vol.win[0] * k, vol.win[1] * k];
      vol.ver = (vol.ver || 0) + 1;
    }
    for (const vp of ctx.windows || []) {
      if (!vp) continue;
      if (vp.si === ctx.si && vp.vol) {
        vp.ww *= k;
        vp.wc *= k;
        if (ctx.onWindow) ctx.onWindow(vp);
      }
      if (vp.fuse && vp.fuse.si === ctx.si) {
        vp.fuse.min *= k;
        vp.fuse.max *= k;
        vp.needColor = true;
        if (ctx.onFused) ctx.onFused(vp);
      }
    }
    for (const list of ctx.specs || []) rescaleSpecs(list, ctx.si, k);
    return k;
  }

  Object.assign(pet, { NO_SUL, unitFactor, unitWord, modeOf, modeRatio, rescaleSpecs, applyUnit });
})(globalThis.PexaPet ??= {});

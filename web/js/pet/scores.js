// Response scores and the lesion table for the report.
//
// PERCIST works in SUL: the threshold of a measurable lesion is 1.5 x the liver's SULmean plus
// 2 standard deviations, compared with each lesion's SULpeak. A series read in SUVbw has its
// liver statistics turned into SUL through the two factors; without a lean-body-mass factor
// the threshold stays in the series' unit and says so. References count only for lesions of
// their own series.
(function (pet) {
  'use strict';

  const CELL = 'border:1px solid #999;padding:2px 6px';

  /**
   * The PERCIST threshold from a liver reference: { value (in `unit`), unit ("SUL", or the
   * series' unit when SUL cannot be had), current (the same threshold in the series' current
   * unit) }, or null without a liver reference.
   */
  function percist(liver, factors) {
    if (!liver || !(liver.n > 0)) return null;
    const mode = pet.modeOf(factors);
    const toSul = factors ? pet.modeRatio(factors, mode, 'lbm') : null;
    const current = 1.5 * liver.mean + 2 * liver.sd;
    if (toSul == null) return { value: current, unit: mode === 'raw' ? 'Bq/ml' : 'SUV', current, sul: false };
    return { value: current * toSul, unit: 'SUL', current, sul: true };
  }

  /** Deauville score of a lesion from its max and the references of its series; "" without both. */
  function deauville(max, liver, mbp) {
    if (!liver || !mbp || !Number.isFinite(max)) return '';
    if (max <= mbp.mean) return '2';
    if (max <= liver.mean) return '3';
    if (max <= 2 * liver.max) return '4';
    return '5';
  }

  /** The references of `state` that belong to series si (others are not mixed in). */
  function refsOf(state, si) {
    const own = (r) => (r && r.si === si && r.n > 0 ? r : null);
    return { liver: own(state.liver), mbp: own(state.mbp) };
  }

  const num = (v, dp) => (v == null || !Number.isFinite(v) ? '–' : v.toFixed(dp));

  /** The unit word of the report: SUL for lean body mass, SUV otherwise, else the series unit. */
  function reportUnit(meta) {
    const mode = pet.modeOf(meta && meta.pet);
    if (mode === 'lbm') return 'SUL';
    if (mode === 'bw') return 'SUV';
    return (meta && meta.unit) || 'Bq/ml';
  }

  /**
   * The lesion table in the shared report form: { html, text }.
   *   meta: the SeriesMeta of the lesions' series; state: the PetState; esc: HTML escaping.
   */
  function reportTable(meta, state, si, esc) {
    const f = (meta && meta.pet) || {};
    const u = reportUnit(meta);
    const mode = pet.modeOf(f);
    const basis = [mode === 'lbm' ? 'SUL (lean body mass)' : mode === 'bw' ? 'SUV (body weight)' : 'Bq/ml'];
    if (f.tracer) basis.push(String(f.tracer));
    if (f.dose > 0) basis.push(Math.round(f.dose / 1e6) + ' MBq');
    if (f.weight > 0) basis.push(Math.round(f.weight) + ' kg');
    if (f.delay > 0) basis.push('uptake ' + Math.round(f.delay / 60) + ' min');
    const region = state.thr === 'fixed' ? u + ' ≥ ' + state.fixed : state.thr + ' % of the maximum';
    const heading = 'PET quantification (' + basis.join(', ') + '; regions at ' + region + ')';
    const lesions = state.lesions.filter((l) => l.si === si);
    const refs = refsOf(state, si);
    const withDs = !!(refs.liver && refs.mbp);
    const head = ['#', 'Site', u + 'max', u + 'peak', 'MTV (ml)', 'TLG'];
    if (withDs) head.push('Deauville');
    const rows = lesions.map((l) => {
      const n = state.lesions.indexOf(l) + 1;
      const site = l.name || l.site || '';
      if (l.stale) return [String(n), site + ' (needs re-measurement)', '–', '–', '–', '–'].concat(withDs ? ['–'] : []);
      const row = [String(n), site, num(l.max, 1), num(l.peak, 1), num(l.mtv, 1), num(l.tlg, 1)];
      if (withDs) row.push(deauville(l.max, refs.liver, refs.mbp));
      return row;
    });
    const notes = [];
    if (refs.liver) notes.push('Liver ' + u + 'mean ' + num(refs.liver.mean, 1) + ' (SD ' + num(refs.liver.sd, 1) + ')');
    if (refs.mbp) notes.push('Mediastinal blood pool ' + u + 'mean ' + num(refs.mbp.mean, 1));
    const p = percist(refs.liver, f);
    if (p) notes.push('PERCIST threshold ' + num(p.value, 1) + ' ' + p.unit + (p.sul ? ' (for SULpeak)' : ' (not SUL: no height in the file)'));
    const refLine = notes.length ? notes.join('. ') + '.' : '';
    let html = '<p><b>PET quantification</b> (' + esc(basis.join(', ') + '; regions at ' + region) + ')</p>';
    const text = [heading];
    if (rows.length) {
      const cell = (tag, v) => '<' + tag + ' style="' + CELL + '">' + esc(v) + '</' + tag + '>';
      html += '<table style="border-collapse:collapse"><tr>' + head.map((h) => cell('th', h)).join('') + '</tr>';
      for (const r of rows) html += '<tr>' + r.map((v) => cell('td', v)).join('') + '</tr>';
      html += '</table>';
      text.push(head.join('\t'));
      for (const r of rows) text.push(r.join('\t'));
    }
    if (refLine) {
      html += '<p>' + esc(refLine) + '</p>';
      text.push(refLine);
    }
    return { html, text: text.join('\n') };
  }

  Object.assign(pet, { percist, deauville, refsOf, reportUnit, reportTable });
})(globalThis.PexaPet ??= {});

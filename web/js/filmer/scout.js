// Scout lines: on a box marked as a scout (a sagittal or coronal), the lines of the axial
// images filmed from one series of the same frame of reference, numbered as the boxes are,
// so the reader of the film sees where each axial was taken.
(function (film) {
  'use strict';

  const AXIAL_NZ = 0.7;
  const MAX_LINES = 60; // beyond this the lines fill the scout and say nothing
  const LINE_COLOUR = 'rgba(255,220,60,.75)';
  const NUMBER_COLOUR = '#ffe680';
  const NUMBER_PX = 10;

  const isAxial = (spec) => Math.abs(spec.plane.N[2]) > AXIAL_NZ;

  /**
   * The filmed axials to draw on a scout box: [{spec, number}], numbered over every image
   * box of the film; none when the film's lines are off, the box is no scout or is axial,
   * or there would be more than MAX_LINES. frameOf(si) gives a series' frame of reference.
   */
  function scoutTargets(state, cell, frameOf) {
    if (!state.refs || !cell || !cell.spec || !cell.spec.scout || isAxial(cell.spec)) return [];
    const frame = frameOf(cell.spec.si);
    const numbered = [];
    let n = 0;
    for (const page of state.pages) {
      for (const c of page.cells) if (c && c.spec) numbered.push({ cell: c, number: ++n });
    }
    const counts = new Map();
    for (const { cell: c } of numbered) {
      if (c === cell || !isAxial(c.spec) || frameOf(c.spec.si) !== frame) continue;
      counts.set(c.spec.si, (counts.get(c.spec.si) || 0) + 1);
    }
    let best = -1;
    let most = 0;
    for (const [si, count] of counts) if (count > most) { best = si; most = count; } // first met wins ties
    if (best < 0) return [];
    const out = numbered.filter(({ cell: c }) => c !== cell && c.spec.si === best && isAxial(c.spec))
      .map(({ cell: c, number }) => ({ spec: c.spec, number }));
    return out.length > MAX_LINES ? [] : out;
  }

  /** The cache key of a reference window: series, plane normal, cursor and slice. */
  function refKey(spec) {
    return [spec.si, spec.plane.N.map((v) => v.toFixed(5)).join(','), spec.cur.map((v) => v.toFixed(3)).join(','), spec.idx].join('|');
  }

  // The film's draw hook: on film windows with references, each reference's line and,
  // when there are several, its box number at the right end of the line.
  function drawScoutLines(x, ctx, vp, g, opts) {
    const refs = opts && opts.refs;
    if (!vp.film || !refs || !refs.length) return;
    const W = g.W || (vp.pane && vp.pane.W) || 0;
    ctx.save();
    ctx.lineWidth = 1;
    ctx.strokeStyle = LINE_COLOUR;
    ctx.font = '600 ' + NUMBER_PX + 'px ' + x.fonts.ui;
    for (const ref of refs) {
      const line = x.refLine(ref.vp, vp, g);
      if (!line) continue;
      ctx.beginPath();
      ctx.moveTo(line[0][0], line[0][1]);
      ctx.lineTo(line[1][0], line[1][1]);
      ctx.stroke();
      if (refs.length > 1) {
        const end = line[0][0] > line[1][0] ? line[0] : line[1];
        x.text(ctx, String(ref.number), Math.min(end[0], W - 3), end[1] - 2, NUMBER_COLOUR, 'right');
      }
    }
    ctx.restore();
  }

  Object.assign(film, { scoutTargets, refKey, drawScoutLines, isAxial, MAX_SCOUT_LINES: MAX_LINES });
})(globalThis.PexaFilm ??= {});

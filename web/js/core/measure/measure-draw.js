// Drawing measurements (lines, ellipses, probe circles, their dots and labels) and
// annotations (arrows with labels, text labels, pen strokes) on a window's canvas, in CSS
// pixels. Off-screen windows (films, pictures) draw every item unselected: the highlight
// belongs to the screen, not to what is printed or sent.
(function (core) {
  'use strict';

  const MEAS_COLOUR = '#ffe24d';
  const ANNO_COLOUR = '#ffd400';
  const SELECTED_COLOUR = '#7df9ff';
  const MEAS_LINE = 1.5;
  const ANNO_LINE = 2.2;
  const SHADOW = 'rgba(0,0,0,.85)';
  const SHADOW_BLUR = 3;
  const NO_SHADOW = 'rgba(0,0,0,0)';
  const DOT = 3;
  const PROBE_DOT = 1.5;
  const PROBE_RING = 5;
  const LABEL_GAP = 9;
  const LABEL_EDGE = 4;
  const LABEL_LINE = 15;
  const ARROW_HEAD_MAX = 16;
  const ARROW_HEAD_SHARE = 0.6;
  const ARROW_SHAFT_BACK = 0.7;
  const ARROW_HEAD_HALF_WIDTH = 0.45;
  const ARROW_TURN = 0.3;

  const ui = (px) => 'bold ' + px + 'px ' + core.fonts.ui;
  const clamp = (x, lo, hi) => (x < lo ? lo : x > hi ? hi : x);

  function polyline(ctx, pts) {
    ctx.beginPath();
    ctx.moveTo(pts[0][0], pts[0][1]);
    for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i][0], pts[i][1]);
    ctx.stroke();
  }

  function disc(ctx, x, y, r) {
    ctx.beginPath();
    ctx.arc(x, y, r, 0, 2 * Math.PI);
    ctx.fill();
  }

  /** Where a label of `count` lines, the widest `widest` px, starts beside its anchor in a W x H window. */
  function labelPlace(ax, ay, widest, count, W, H) {
    let x = ax + LABEL_GAP;
    if (x + widest > W - LABEL_EDGE) x = Math.max(LABEL_EDGE, ax - LABEL_GAP - widest);
    const y = clamp(ay - 6 - 7 * (count - 1), 14, H - 30 - LABEL_LINE * (count - 1));
    return [x, y];
  }

  // The label's anchor: the last point; an angle's vertex; a ROI's right edge at its centre height.
  function labelAnchor(m, s) {
    if (m.type === 'angle') return s[1];
    if (m.type === 'roi') return [Math.max(s[0][0], s[1][0]), (s[0][1] + s[1][1]) / 2];
    return s[s.length - 1];
  }

  /** Draws one measurement (annotations go through annoDraw); the font is set by the caller. */
  function drawMeasurement(ctx, vp, g, m, selected) {
    if (core.isAnnotation(m)) {
      annoDraw(ctx, vp, g, m, selected);
      return;
    }
    const colour = selected ? SELECTED_COLOUR : MEAS_COLOUR;
    const s = m.pts.map((P) => core.p2s(vp, g, P));
    ctx.strokeStyle = colour;
    ctx.fillStyle = colour;
    ctx.lineWidth = MEAS_LINE;
    if (m.type === 'length' || m.type === 'angle') {
      polyline(ctx, s);
    } else if (m.type === 'roi') {
      ctx.beginPath();
      ctx.ellipse((s[0][0] + s[1][0]) / 2, (s[0][1] + s[1][1]) / 2,
        Math.abs(s[0][0] - s[1][0]) / 2, Math.abs(s[0][1] - s[1][1]) / 2, 0, 0, 2 * Math.PI);
      ctx.stroke();
    } else if (m.type === 'probe') {
      ctx.beginPath();
      ctx.arc(s[0][0], s[0][1], PROBE_RING, 0, 2 * Math.PI);
      ctx.stroke();
    }
    const r = m.type === 'probe' ? PROBE_DOT : DOT;
    for (const p of s) disc(ctx, p[0], p[1], r);
    const lines = core.measText(vp, m);
    if (!lines.length) return;
    const widest = Math.max(...lines.map((t) => ctx.measureText(t).width));
    const a = labelAnchor(m, s);
    const [x, y] = labelPlace(a[0], a[1], widest, lines.length, g.W, g.H);
    lines.forEach((t, i) => core.text(ctx, t, x, y + LABEL_LINE * i, colour, 'left'));
  }

  function arrowLabelPlace(a, u, width, W, H) {
    let x;
    if (u[0] > ARROW_TURN) x = a[0] - width - 6;
    else if (u[0] < -ARROW_TURN) x = a[0] + 6;
    else x = a[0] - width / 2;
    const y = u[1] > ARROW_TURN ? a[1] - 8 : a[1] + 16;
    return [clamp(x, 4, W - width - 4), clamp(y, 16, H - 6)];
  }

  function drawArrow(ctx, a, b) {
    const dx = b[0] - a[0], dy = b[1] - a[1];
    const L = Math.hypot(dx, dy) || 1;
    const u = [dx / L, dy / L];
    const head = Math.min(ARROW_HEAD_MAX, ARROW_HEAD_SHARE * L);
    polyline(ctx, [a, [b[0] - u[0] * ARROW_SHAFT_BACK * head, b[1] - u[1] * ARROW_SHAFT_BACK * head]]);
    const bx = b[0] - u[0] * head, by = b[1] - u[1] * head;
    const px = -u[1] * ARROW_HEAD_HALF_WIDTH * head, py = u[0] * ARROW_HEAD_HALF_WIDTH * head;
    ctx.beginPath();
    ctx.moveTo(b[0], b[1]);
    ctx.lineTo(bx + px, by + py);
    ctx.lineTo(bx - px, by - py);
    ctx.closePath();
    ctx.fill();
    return u;
  }

  /** Draws one annotation: a pen stroke, an arrow with its label, or a text label. */
  function annoDraw(ctx, vp, g, m, selected) {
    const colour = selected ? SELECTED_COLOUR : ANNO_COLOUR;
    const s = m.pts.map((P) => core.p2s(vp, g, P));
    ctx.save();
    ctx.strokeStyle = colour;
    ctx.fillStyle = colour;
    ctx.lineWidth = ANNO_LINE;
    ctx.lineJoin = 'round';
    ctx.lineCap = 'round';
    ctx.shadowColor = SHADOW;
    ctx.shadowBlur = SHADOW_BLUR;
    if (m.type === 'pen') {
      if (s.length > 1) polyline(ctx, s);
      else disc(ctx, s[0][0], s[0][1], ANNO_LINE / 2);
      if (selected) disc(ctx, s[0][0], s[0][1], DOT);
    } else if (m.type === 'arrow') {
      const u = drawArrow(ctx, s[0], s[1]);
      if (selected) for (const p of s) disc(ctx, p[0], p[1], DOT);
      if (m.text) {
        ctx.shadowColor = NO_SHADOW;
        ctx.shadowBlur = 0;
        ctx.font = ui(14);
        const width = ctx.measureText(m.text).width;
        const [x, y] = arrowLabelPlace(s[0], u, width, g.W, g.H);
        core.text(ctx, m.text, x, y, colour, 'left');
      }
    } else if (m.type === 'text') {
      if (selected) disc(ctx, s[0][0], s[0][1], DOT);
      ctx.shadowColor = NO_SHADOW;
      ctx.shadowBlur = 0;
      ctx.font = ui(15);
      core.text(ctx, m.text || '', s[0][0], s[0][1], colour, 'left');
    }
    ctx.restore();
  }

  function selectedId(viewer, vp) {
    return vp.film ? null : viewer.S.sel;
  }

  /** Draws every annotation visible in the window. */
  function drawAnnotations(viewer, ctx, vp, g) {
    const sel = selectedId(viewer, vp);
    for (const m of viewer.S.meas) {
      if (core.isAnnotation(m) && core.measVisible(vp, m)) annoDraw(ctx, vp, g, m, m.id === sel);
    }
  }

  /** Draws every measurement (not annotation) visible in the window, in 12 px mono. */
  function drawMeasurements(viewer, ctx, vp, g) {
    const sel = selectedId(viewer, vp);
    ctx.font = '12px ' + core.fonts.mono;
    for (const m of viewer.S.meas) {
      if (!core.isAnnotation(m) && core.measVisible(vp, m)) drawMeasurement(ctx, vp, g, m, m.id === sel);
    }
  }

  Object.assign(core, { labelPlace, arrowLabelPlace, drawMeasurement, annoDraw, drawAnnotations, drawMeasurements });
})(globalThis.PexaCore ??= {});

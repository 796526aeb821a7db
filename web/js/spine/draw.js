// What the spine add-on draws on the images: the labels and disc names (or, on axials and
// stacks, the level of the image), the Cobb angles, and the level measures.
(function (spine) {
  'use strict';

  const NEAR_PLANE_MM = 60;
  const SAME_PLANE = 0.99;
  const LABEL = '#ffd54a';
  const DISC = '#7fe3ff';
  const SELECTED = '#35c9a4';
  const LEADER = 'rgba(255,213,74,.55)';
  const COBB = '#ffe24d';
  const COBB_SELECTED = '#7df9ff';
  const CANAL = '#4ade80';

  /** Registers the three draw hooks, in this order: labels, Cobb angles, level measures. */
  function installDrawing(a) {
    const { x, set, store, st, seq, sorted, spineKey, keyOf, spineLevel, planeDistance, cobbShows } = a;
    const V = x.vec;
    const isStack = spine.isStack;
    const axialLike = spine.axialLike;

    function paneWidth(ctx, vp) {
      return (ctx.canvas && ctx.canvas.clientWidth) || (vp.pane && vp.pane.W) || 0;
    }

    function drawLevel(ctx, vp, fs) {
      const level = spineLevel(vp);
      if (!level) return;
      ctx.font = 'bold ' + Math.round(1.25 * fs) + 'px ' + x.fonts.ui;
      x.text(ctx, level, paneWidth(ctx, vp) / 2, 56, LABEL, 'center');
    }

    function drawLabels(ctx, vp, g, opts) {
      if (!set.show || (opts && opts.labels === false)) return;
      const vol = vp.vol;
      if (!vol || !(vol.oriented || isStack(vol))) return;
      const key = spineKey(vol);
      const list = store.list(key);
      if (!list.length) return;
      const fs = Math.max(11, Math.min(18, 13 * Math.max(0.85, paneWidth(ctx, vp) / 420)));
      ctx.save();
      if (isStack(vol) || axialLike(vp.plane.N)) {
        drawLevel(ctx, vp, fs);
        ctx.restore();
        return;
      }
      const U = vp.plane.U, Vv = vp.plane.V;
      let ax = -U[1], ay = -Vv[1];
      const al = Math.hypot(ax, ay);
      if (al < 0.3) { ax = -1; ay = 0; } else { ax /= al; ay /= al; }
      const off = set.side === 'ant' ? 22 : set.side === 'post' ? -22 : 0;
      const ox = ax * off, oy = ay * off;
      const align = ox < 0 ? 'right' : 'left';
      const gap = set.side === 'on' ? 9 : 0;
      const near = (P) => planeDistance(vp, P) <= NEAR_PLANE_MM;
      if (set.discs) {
        ctx.font = '600 ' + (0.78 * fs).toFixed(1) + 'px ' + x.fonts.ui;
        for (const d of spine.discPoints(sorted(key), seq())) {
          if (!near(d.P)) continue;
          const s = x.p2s(vp, g, d.P);
          ctx.beginPath();
          ctx.arc(s[0], s[1], 2.5, 0, 2 * Math.PI);
          ctx.strokeStyle = DISC;
          ctx.lineWidth = 1.5;
          ctx.stroke();
          x.text(ctx, d.name, s[0] + ox + gap, s[1] + oy + 4, DISC, align);
        }
      }
      ctx.font = 'bold ' + fs.toFixed(1) + 'px ' + x.fonts.ui;
      for (const l of list) {
        if (!near(l.P)) continue;
        const s = x.p2s(vp, g, l.P);
        if (off) {
          ctx.beginPath();
          ctx.moveTo(s[0], s[1]);
          ctx.lineTo(s[0] + 0.82 * ox, s[1] + 0.82 * oy);
          ctx.strokeStyle = LEADER;
          ctx.lineWidth = 1;
          ctx.stroke();
        }
        ctx.beginPath();
        ctx.arc(s[0], s[1], 3.6, 0, 2 * Math.PI);
        ctx.fillStyle = LABEL;
        ctx.fill();
        ctx.strokeStyle = '#000';
        ctx.lineWidth = 1;
        ctx.stroke();
        if (!vp.film && store.sel === l.name) {
          ctx.beginPath();
          ctx.arc(s[0], s[1], 9, 0, 2 * Math.PI);
          ctx.strokeStyle = SELECTED;
          ctx.lineWidth = 2;
          ctx.stroke();
        }
        x.text(ctx, l.name, s[0] + ox + gap, s[1] + oy + 5, LABEL, align);
      }
      ctx.restore();
    }

    function drawCobbs(ctx, vp, g) {
      if (!st.cobbs.length) return;
      ctx.save();
      for (const c of st.cobbs) {
        if (!cobbShows(vp, c)) continue;
        const colour = !vp.film && st.cobbSel === c.id ? COBB_SELECTED : COBB;
        const s = c.pts.map((P) => x.p2s(vp, g, P));
        ctx.strokeStyle = colour;
        ctx.fillStyle = colour;
        ctx.lineWidth = 1.6;
        ctx.setLineDash([]);
        for (let i = 0; i + 1 < s.length; i += 2) {
          const a = s[i], b = s[i + 1];
          const ex = (b[0] - a[0]) * 0.15, ey = (b[1] - a[1]) * 0.15;
          ctx.beginPath();
          ctx.moveTo(a[0] - ex, a[1] - ey);
          ctx.lineTo(b[0] + ex, b[1] + ey);
          ctx.stroke();
        }
        if (!vp.film) {
          for (const p of s) {
            ctx.beginPath();
            ctx.arc(p[0], p[1], 3, 0, 2 * Math.PI);
            ctx.fill();
          }
        }
        if (s.length === 4) {
          ctx.beginPath();
          ctx.setLineDash([4, 4]);
          ctx.lineWidth = 1;
          ctx.moveTo((s[0][0] + s[1][0]) / 2, (s[0][1] + s[1][1]) / 2);
          ctx.lineTo((s[2][0] + s[3][0]) / 2, (s[2][1] + s[3][1]) / 2);
          ctx.stroke();
          ctx.setLineDash([]);
          const angle = spine.cobbAngle(c.pts);
          if (angle !== null) {
            const mx = (s[0][0] + s[1][0] + s[2][0] + s[3][0]) / 4, my = (s[0][1] + s[1][1] + s[2][1] + s[3][1]) / 4;
            ctx.font = 'bold 14px ' + x.fonts.ui;
            x.text(ctx, 'Cobb ' + x.fmt(angle, 1) + '°', mx + 10, my, colour, 'left');
          }
        }
      }
      ctx.restore();
    }

    function drawMeasures(ctx, vp, g, opts) {
      const m = st.measures;
      if (!m || !m.rows.length || (opts && opts.labels === false) || !vp.vol || isStack(vp.vol)) return;
      if (axialLike(vp.plane.N) || keyOf(vp) !== m.key || Math.abs(V.dot(vp.plane.N, m.N)) < SAME_PLANE) return;
      ctx.save();
      ctx.lineWidth = 1.6;
      ctx.font = '600 11px ' + x.fonts.ui;
      const seg = (P, Q, colour) => {
        const a = x.p2s(vp, g, P), b = x.p2s(vp, g, Q);
        ctx.beginPath();
        ctx.moveTo(a[0], a[1]);
        ctx.lineTo(b[0], b[1]);
        ctx.strokeStyle = colour;
        ctx.stroke();
        return b;
      };
      const at = (P, d, t) => V.add(P, V.mul(d, t));
      for (const r of m.rows) {
        if (r.disc != null) seg(at(r.A, r.d, r.h0), at(r.A, r.d, r.h1), DISC);
        if (r.canal != null) {
          const end = seg(at(r.Pd, r.p, r.c0), at(r.Pd, r.p, r.c1), CANAL);
          x.text(ctx, x.fmt(r.canal, 1), end[0] + 5, end[1] + 4, CANAL, 'left');
        }
      }
      ctx.restore();
    }

    x.draw.push(drawLabels);
    x.draw.push(drawCobbs);
    x.draw.push(drawMeasures);
  }

  spine.installDrawing = installDrawing;
})(globalThis.PexaSpine ??= {});

// The magnifying glass: a pointer tool that enlarges the window's own pixels under the
// pointer in a ring; while it is held the wheel changes its power and nothing else.
(function (tools) {
  'use strict';

  const RING_MAX = 110;
  const POWER_START = 2.5;
  const POWER_MIN = 1.5;
  const POWER_MAX = 8;
  const POWER_STEP = 1.15;
  const COLOUR = '#ffd54a';

  /** The ring's radius in CSS pixels for a canvas of w x h, and the source radius at power z. */
  function magRadii(w, h, z) {
    const R = Math.min(RING_MAX, Math.min(w, h) / 4);
    return { R, r: R / z };
  }

  /** The power after one wheel step (negative delta: stronger), clamped and to one decimal. */
  function wheelPower(z, deltaY) {
    const next = deltaY < 0 ? z * POWER_STEP : deltaY > 0 ? z / POWER_STEP : z;
    return Math.round(Math.min(POWER_MAX, Math.max(POWER_MIN, next)) * 10) / 10;
  }

  function installMagnifier(x, win) {
    const st = { vp: null, x: 0, y: 0, z: POWER_START };

    x.tools.mag = (vp, g, px, py) => {
      st.vp = vp;
      st.x = px;
      st.y = py;
      x.redraw();
      return {
        move: (P, mx, my) => { st.x = mx; st.y = my; x.redraw(); },
        up: () => { st.vp = null; x.redraw(); },
      };
    };

    x.draw.push((ctx, vp) => {
      if (vp.film || vp !== st.vp || !vp.pane) return;
      const canvas = ctx.canvas;
      const w = canvas.clientWidth || vp.pane.W || 0;
      const h = canvas.clientHeight || vp.pane.H || 0;
      if (!w || !h) return;
      const ratio = canvas.width / w;
      const { R, r } = magRadii(w, h, st.z);
      ctx.save();
      ctx.beginPath();
      ctx.arc(st.x, st.y, R, 0, Math.PI * 2);
      ctx.clip();
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(canvas, (st.x - r) * ratio, (st.y - r) * ratio, 2 * r * ratio, 2 * r * ratio, st.x - R, st.y - R, 2 * R, 2 * R);
      ctx.restore();
      ctx.save();
      ctx.beginPath();
      ctx.arc(st.x, st.y, R, 0, Math.PI * 2);
      ctx.lineWidth = 2;
      ctx.strokeStyle = COLOUR;
      ctx.stroke();
      ctx.restore();
      x.text(ctx, '×' + st.z, st.x + 0.62 * R, st.y + 0.95 * R, COLOUR, 'left');
    });

    // Taken before the windows see it: while the glass is held the wheel is its power alone.
    win.addEventListener('wheel', (ev) => {
      if (!st.vp) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      st.z = wheelPower(st.z, ev.deltaY);
      x.redraw();
    }, { capture: true, passive: false });

    x.magnifier = { get power() { return st.z; }, get held() { return !!st.vp; } };
  }

  Object.assign(tools, { magRadii, wheelPower, installMagnifier });
})(globalThis.PexaTools ??= {});

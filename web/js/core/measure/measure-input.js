// What presses and drags do to measurements: hitting an item's points or a text label,
// making a new item with a measurement tool, dragging its points, the angle that waits for
// its third point, and the one-line label box of arrows and text labels.
//
// The pointer handling calls these with a window, its ScreenGeometry and a canvas position
// in CSS pixels; each press entry point answers a `Drag` ({move(P, x, y, ev), up(moved)},
// plus `m` and `made`, and `drop()` to take back an item made by this press) or null:
//   pendingAnglePress(viewer, vp, g, x, y)        a primary press while an angle waits
//   grabMeasurement(viewer, vp, g, x, y, ev)      a primary press on a visible item
//   startMeasurement(viewer, vp, g, x, y, ev)     a press with a measurement tool
//   hoverMeasurement(viewer, vp, g, x, y)         a mouse move with no drag (true: redraw)
// They reach the page through viewer.S (`tool`, `meas`, `sel`, `pend`) and viewer.redraw().
// askText(vp, x, y, initial, done, hint) opens the label box of arrows and text labels.
(function (core) {
  'use strict';

  const MEASURE_TOOLS = core.MEASUREMENT_TYPES;
  const HIT_RADIUS_TOUCH = 22;
  const HIT_RADIUS = 9;
  const PEN_STEP_PX = 2.5;
  const LABEL_HIT_LEFT = 4;
  const LABEL_HIT_PER_CHAR = 8.6;
  const LABEL_HIT_MIN_WIDTH = 10;
  const LABEL_HIT_ABOVE = 16;
  const LABEL_HIT_BELOW = 5;
  const TEXT_HINT = 'Type the label, Enter';
  const ARROW_HINT = 'Label (optional) \u2014 Enter';

  const BOX_EDGE = 4;
  const BOX_RAISE = 14;
  const BOX_STYLE = {
    position: 'absolute', width: '220px', boxSizing: 'border-box', zIndex: '5', padding: '3px 6px', margin: '0',
    border: '1px solid #ffd400', borderRadius: '3px', outline: 'none', background: 'rgba(10,12,15,.92)', color: '#fff',
    userSelect: 'text', webkitUserSelect: 'text',
  };

  /** The item of the window under (x, y): a text label anywhere on it, else the nearest point within radius. */
  function hitMeasurement(viewer, vp, g, x, y, radius) {
    const visible = viewer.S.meas.filter((m) => core.measVisible(vp, m));
    let best = null;
    let bestD2 = radius * radius;
    for (const m of visible) {
      if (m.type !== 'text') continue;
      const [ax, ay] = core.p2s(vp, g, m.pts[0]);
      const right = ax + Math.max(LABEL_HIT_MIN_WIDTH, LABEL_HIT_PER_CHAR * String(m.text || '').length);
      if (x >= ax - LABEL_HIT_LEFT && x <= right && y >= ay - LABEL_HIT_ABOVE && y <= ay + LABEL_HIT_BELOW) {
        best = { m, i: 0 };
        bestD2 = 0;
      }
    }
    for (const m of visible) {
      if (m.type === 'text') continue;
      m.pts.forEach((P, i) => {
        const [px, py] = core.p2s(vp, g, P);
        const d2 = (px - x) * (px - x) + (py - y) * (py - y);
        if (d2 <= bestD2) {
          best = { m, i };
          bestD2 = d2;
        }
      });
    }
    return best;
  }

  // After the release of a press that made an item: a click (no move) takes it back, except a
  // probe; an angle then waits for its third point; an arrow asks for its label.
  function finishMade(viewer, vp, m, moved) {
    const S = viewer.S;
    if (!S.meas.includes(m)) return;
    if (m.type !== 'probe' && !moved) {
      core.removeMeasurement(viewer, m);
      S.sel = null;
      return;
    }
    if (m.type === 'angle' && m.pts.length === 2) S.pend = m;
    if (m.type === 'arrow') {
      const [x, y] = core.p2s(vp, core.geom(vp), m.pts[0]);
      askText(vp, x, y, '', (text) => {
        if (text && S.meas.includes(m)) m.text = text;
        viewer.redraw();
      }, ARROW_HINT);
    }
  }

  function dragOf(viewer, vp, m, made, move) {
    return {
      m,
      made,
      move,
      up(moved) { if (made) finishMade(viewer, vp, m, moved); },
      drop() { if (made) core.removeMeasurement(viewer, m); },
    };
  }

  // Dragging point `hi` of an item: the point follows the pointer; ROI statistics are redone.
  function handleDrag(viewer, vp, m, hi, made) {
    return dragOf(viewer, vp, m, made, (P) => {
      m.pts[hi] = P.slice();
      m.stat = null;
    });
  }

  // A pen stroke gains a point whenever the pointer is more than 2.5 px from its last one.
  function penDrag(viewer, vp, m) {
    return dragOf(viewer, vp, m, true, (P, x, y) => {
      const [lx, ly] = core.p2s(vp, core.geom(vp), m.pts[m.pts.length - 1]);
      if (Math.hypot(x - lx, y - ly) > PEN_STEP_PX) m.pts.push(P.slice());
    });
  }

  /** A press while an angle waits: on a window showing it, sets its third point and drags it; else drops the angle. */
  function pendingAnglePress(viewer, vp, g, x, y) {
    const S = viewer.S;
    const pend = S.pend;
    if (!pend) return null;
    if (!core.measVisible(vp, pend)) {
      core.dropPendingAngle(viewer);
      return null;
    }
    pend.pts[2] = core.s2p(vp, g, x, y);
    S.sel = pend.id;
    S.pend = null;
    viewer.redraw();
    return handleDrag(viewer, vp, pend, 2, false);
  }

  /** A press on a visible item selects it and drags the hit point (a pen stroke is only selected). */
  function grabMeasurement(viewer, vp, g, x, y, ev) {
    const tool = viewer.S.tool;
    if (tool === 'laser') return null;
    const radius = ev && ev.pointerType === 'touch' ? HIT_RADIUS_TOUCH : HIT_RADIUS;
    const hit = hitMeasurement(viewer, vp, g, x, y, radius);
    if (!hit || (hit.m.type === 'pen' && tool === 'pen')) return null;
    viewer.S.sel = hit.m.id;
    viewer.redraw();
    if (hit.m.type === 'pen') return dragOf(viewer, vp, hit.m, false, () => {});
    return handleDrag(viewer, vp, hit.m, hit.i, false);
  }

  /** A press with a measurement tool: a new item at the pointer (text: the label box), or null. */
  function startMeasurement(viewer, vp, g, x, y, ev) {
    const S = viewer.S;
    const tool = S.tool;
    if (!MEASURE_TOOLS.includes(tool) || !vp.vol) return null;
    const P = core.s2p(vp, g, x, y);
    if (tool === 'text') {
      const si = vp.si;
      const N = vp.plane.N.slice();
      askText(vp, x, y, '', (text) => {
        if (text) {
          const m = new core.Measurement('text', si, N, [P], text);
          S.meas.push(m);
          S.sel = m.id;
        }
        viewer.redraw();
      }, TEXT_HINT);
      return null;
    }
    if (!core.insideVolume(vp.vol, P)) return null;
    const pts = tool === 'probe' || tool === 'pen' ? [P] : [P, P.slice()];
    const m = core.makeMeasurement(viewer, vp, tool, pts);
    viewer.redraw();
    if (tool === 'pen') return penDrag(viewer, vp, m);
    return handleDrag(viewer, vp, m, tool === 'probe' ? 0 : 1, true);
  }

  /** A hovering mouse: a waiting angle shown in this window takes its third point there. */
  function hoverMeasurement(viewer, vp, g, x, y) {
    const pend = viewer.S.pend;
    if (!pend || !core.measVisible(vp, pend)) return false;
    pend.pts[2] = core.s2p(vp, g, x, y);
    return true;
  }

  /**
   * The label box: a one-line input over the window at (x, y). Enter answers its text,
   * Escape answers nothing (""), losing the focus answers its text; the first answer
   * removes the box and calls done with the trimmed text. Returns the input element.
   */
  function askText(vp, x, y, initial, done, hint) {
    const el = vp.pane.el;
    const doc = el.ownerDocument;
    const box = doc.createElement('input');
    box.type = 'text';
    box.className = 'labelBox';
    box.value = initial || '';
    box.placeholder = hint || TEXT_HINT;
    box.setAttribute('aria-label', 'Label');
    box.autocomplete = 'off';
    box.spellcheck = false;
    Object.assign(box.style, BOX_STYLE, {
      left: Math.max(BOX_EDGE, x) + 'px',
      top: Math.max(BOX_EDGE, y - BOX_RAISE) + 'px',
      font: 'bold 14px ' + core.fonts.ui,
    });
    let answered = false;
    const answer = (text) => {
      if (answered) return;
      answered = true;
      box.remove();
      done(String(text == null ? '' : text).trim());
    };
    // Keys typed into the label are the label's: none reaches the viewer's shortcuts.
    box.addEventListener('keydown', (ev) => {
      ev.stopPropagation();
      if (ev.key === 'Enter') {
        ev.preventDefault();
        answer(box.value);
      } else if (ev.key === 'Escape') {
        ev.preventDefault();
        answer('');
      }
    });
    box.addEventListener('keyup', (ev) => ev.stopPropagation());
    box.addEventListener('keypress', (ev) => ev.stopPropagation());
    box.addEventListener('pointerdown', (ev) => ev.stopPropagation());
    box.addEventListener('blur', () => answer(box.value));
    el.appendChild(box);
    // The press that opened the box is still moving the focus; take it once that is over.
    const view = doc.defaultView || globalThis;
    view.setTimeout(() => { if (!answered) box.focus(); }, 0);
    return box;
  }

  Object.assign(core, {
    pendingAnglePress, grabMeasurement, startMeasurement, hoverMeasurement, askText,
  });
})(globalThis.PexaCore ??= {});

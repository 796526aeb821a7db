// Pointer and keys of the 3D window: left drag turns, right drag zooms, middle or
// Shift drag pans, the wheel zooms, a double-click resets; the scissors draw an outline
// and cut along the line of sight; keys go to 3D ahead of the viewer while it is shown.
(function (lib) {
  'use strict';

  const V = lib.view;

  const MIN_CUT_PIXELS = 20;
  const SCISSORS_HINT = { false: 'Draw around what to REMOVE', true: 'Draw around what to KEEP' };
  const HINT_TAIL = ' — let go to cut · Esc cancels';

  function bindPointer(w) {
    const c = w.canvas;
    let drag = null;
    c.addEventListener('contextmenu', (ev) => ev.preventDefault());
    c.addEventListener('pointerdown', (ev) => {
      c.setPointerCapture(ev.pointerId);
      if (V.scissors) {
        // While the scissors are on, the left button draws and the camera stays put.
        if (ev.button !== 0) return;
        V.scissors.pts = [pointIn(c, ev)];
        drawOutline();
        drag = { kind: 'scissors', id: ev.pointerId };
        return;
      }
      const kind = ev.button === 2 ? 'zoom' : ev.button === 1 || (ev.button === 0 && ev.shiftKey) ? 'pan' : ev.button === 0 ? 'turn' : null;
      if (!kind) return;
      drag = { kind, id: ev.pointerId, x: ev.clientX, y: ev.clientY };
    });
    c.addEventListener('pointermove', (ev) => {
      if (!drag || drag.id !== ev.pointerId) return;
      if (drag.kind === 'scissors') {
        if (V.scissors && V.scissors.pts) { V.scissors.pts.push(pointIn(c, ev)); drawOutline(); }
        return;
      }
      const dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
      drag.x = ev.clientX;
      drag.y = ev.clientY;
      if (!V.cur || !V.cur.ready) return;
      if (drag.kind === 'zoom') V.set.zoom = lib.dragZoom(V.set.zoom, dy);
      else if (drag.kind === 'pan') {
        const mm = lib.panPerPixel(lib.volumeBox(V.cur.vol).radius, V.set.zoom, c.clientWidth, c.clientHeight);
        V.set.pan = [V.set.pan[0] - dx * mm, V.set.pan[1] + dy * mm];
      } else {
        V.set.R = lib.turn(V.set.R, dx, dy);
        V.markView(null);
      }
      V.draw(true);
    });
    const end = (ev) => {
      if (!drag || drag.id !== ev.pointerId) return;
      const was = drag;
      drag = null;
      if (was.kind === 'scissors') finishScissors();
    };
    c.addEventListener('pointerup', end);
    c.addEventListener('pointercancel', end);
    c.addEventListener('wheel', (ev) => {
      ev.preventDefault();
      if (!V.cur || !V.cur.ready) return;
      V.set.zoom = lib.wheelZoom(V.set.zoom, ev.deltaY, ev.deltaMode);
      V.draw(true);
    }, { passive: false });
    c.addEventListener('dblclick', () => { if (!V.scissors) V.resetView('A'); });
  }

  function pointIn(c, ev) {
    const box = c.getBoundingClientRect();
    return [ev.clientX - box.left, ev.clientY - box.top];
  }
  // ---- V.scissors

  function toggleScissors(keep) {
    if (V.scissors && V.scissors.keep === keep) { endScissors(); return; }
    V.scissors = { keep, pts: null };
    V.win.root.classList.add('scissors');
    V.win.remove.classList.toggle('on', !keep);
    V.win.keep.classList.toggle('on', keep);
    V.win.hint.textContent = SCISSORS_HINT[keep] + HINT_TAIL;
    V.win.hint.hidden = false;
    drawOutline();
  }

  function endScissors() {
    V.scissors = null;
    if (!V.win) return;
    V.win.root.classList.remove('scissors');
    V.win.remove.classList.remove('on');
    V.win.keep.classList.remove('on');
    V.win.hint.hidden = true;
    drawOutline();
  }

  function cssSize() {
    return [Math.max(1, Math.round(V.win.canvas.clientWidth)), Math.max(1, Math.round(V.win.canvas.clientHeight))];
  }

  function drawOutline() {
    const layer = V.win.cutLayer;
    const [W, H] = cssSize();
    if (layer.width !== W) layer.width = W;
    if (layer.height !== H) layer.height = H;
    const ctx = layer.getContext('2d');
    ctx.clearRect(0, 0, W, H);
    if (!V.scissors || !V.scissors.pts || V.scissors.pts.length < 2) return;
    const blue = V.scissors.keep;
    ctx.beginPath();
    V.scissors.pts.forEach((p, i) => (i ? ctx.lineTo(p[0], p[1]) : ctx.moveTo(p[0], p[1])));
    ctx.closePath();
    ctx.fillStyle = blue ? 'rgba(96,165,250,0.18)' : 'rgba(255,90,90,0.18)';
    ctx.fill();
    ctx.setLineDash([6, 4]);
    ctx.lineWidth = 2;
    ctx.strokeStyle = blue ? '#60a5fa' : '#ff5a5a';
    ctx.stroke();
  }

  /** One flag per CSS pixel: inside the closed outline (non-zero winding). */
  function outlineBits(pts, W, H) {
    const off = document.createElement('canvas');
    off.width = W;
    off.height = H;
    const ctx = off.getContext('2d');
    ctx.beginPath();
    pts.forEach((p, i) => (i ? ctx.lineTo(p[0], p[1]) : ctx.moveTo(p[0], p[1])));
    ctx.closePath();
    ctx.fillStyle = '#fff';
    ctx.fill('nonzero');
    const alpha = ctx.getImageData(0, 0, W, H).data;
    const bits = new Uint8Array(W * H);
    let inside = 0;
    for (let p = 0; p < bits.length; p++) if (alpha[p * 4 + 3] > 127) { bits[p] = 1; inside++; }
    return { bits, inside };
  }

  function finishScissors() {
    const s = V.scissors;
    endScissors();
    if (!s || !s.pts || s.pts.length <= 2 || !V.cur || !V.cur.ready) return;
    const [W, H] = cssSize();
    const { bits, inside } = outlineBits(s.pts, W, H);
    if (inside < MIN_CUT_PIXELS) return;
    V.addCut({ type: 'poly', keep: s.keep, P: lib.projector(V.cur.vol, V.cur.m, V.set, W, H), bits });
  }
  // ---- keys

  function typingIn(target) {
    if (!target || !target.tagName) return false;
    const tag = target.tagName;
    if (tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable) return true;
    return tag === 'INPUT' && target.type !== 'range';
  }

  function onKey(ev) {
    if (!V.isOpen()) return;
    const cmd = ev.ctrlKey || ev.metaKey;
    if (cmd) {
      if (ev.key === 'z' || ev.key === 'Z') {
        ev.preventDefault();
        ev.stopImmediatePropagation();
        V.undoCut();
      }
      return;
    }
    if (typingIn(ev.target)) return;
    ev.stopImmediatePropagation();
    if (ev.key === 'Escape' && V.scissors) { endScissors(); return; }
    if (ev.key === 'Escape' || ev.key === 'd' || ev.key === 'D') {
      ev.preventDefault();
      V.close();
    }
  }

  Object.assign(V, { bindPointer, toggleScissors, endScissors, onKey });
})((globalThis.Orvel3D ??= {}).lib ??= {});

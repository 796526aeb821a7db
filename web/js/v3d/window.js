// The 3D window over the viewer's stage and the page global's open, close and isOpen:
// opening a volume (waiting for its slices, uploading it), the bar of controls, the
// camera drags, the scissors, the queue of cuts with undo, and saving the picture.
// It reaches the viewer only through the request's volume and stage, the toolbar's
// `#b3d` button, `Pexa_x.meta` (notes of failed slices) and `OrvelMac` (saving).
(function (Orvel3D) {
  'use strict';

  const lib = Orvel3D.lib;
  const MODE = lib.MODE;

  const COLOUR_VOLUME = '3D works on CT and MR series (not colour images).';
  const NOT_A_VOLUME = '3D needs a series of at least 8 parallel slices (a CT or MR volume). Pick such a series first.';
  const CONTEXT_LOST = 'The graphics card was reset. Close 3D and open it again.';
  const COULD_NOT_START = '3D could not start: ';
  const LOADING = 'Loading the images… ';
  const PREPARING = 'Preparing 3D…';
  const REDUCED = '  ·  shown at reduced resolution (';
  const NOT_SAVED = 'The picture could not be saved: ';
  const PARTLY_LOADED = 'Some images of this series did not load; 3D shows the others. ';
  const MIN_SLICES = 8;
  const DEFAULT_WW = 400;
  const DEFAULT_WC = 40;
  const LOAD_POLL_MS = 200;
  const FAST_MS = 180;
  const CUT_DRAW_MS = 20;
  const MIN_CUT_PIXELS = 20;
  const DOWNLOAD_KEEP_MS = 5000;
  const BUTTON_OPEN = { text: 'Close 3D', title: 'Close 3D and go back to the images (Esc or D)' };
  const BUTTON_CLOSED = { text: '3D', title: '3D: bone / skin surface, volume rendering, 3D MIP (D)' };
  const SCISSORS_HINT = { false: 'Draw around what to REMOVE', true: 'Draw around what to KEEP' };
  const HINT_TAIL = ' — let go to cut · Esc cancels';

  const CSS = `
#v3d{position:absolute;inset:0;z-index:40;background:#000;display:flex;flex-direction:column;color:var(--text,#dfe5ec);font:13px var(--ui,system-ui,sans-serif)}
#v3d[hidden]{display:none}
#v3d .v3view{position:relative;flex:1;min-height:0;overflow:hidden}
#v3d canvas{position:absolute;left:0;top:0;width:100%;height:100%;display:block;touch-action:none}
#v3d .v3cut{pointer-events:none}
#v3d.scissors canvas{cursor:crosshair}
#v3d .v3title{position:absolute;left:10px;top:8px;max-width:70%;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;text-shadow:0 0 3px #000}
#v3d .v3note{position:absolute;left:10px;top:28px;max-width:70%;color:#f5c76b;text-shadow:0 0 3px #000}
#v3d .v3msg{position:absolute;left:50%;top:50%;transform:translate(-50%,-50%);max-width:80%;text-align:center;font-size:15px;text-shadow:0 0 4px #000}
#v3d .v3hint{position:absolute;left:50%;top:8px;transform:translateX(-50%);background:rgba(18,22,27,.9);border:1px solid var(--line,#262d37);border-radius:6px;padding:4px 10px}
#v3d .v3ori{position:absolute;font-weight:600;color:#f5c76b;text-shadow:0 0 3px #000;pointer-events:none}
#v3d .v3l{left:8px;top:50%}#v3d .v3r{right:8px;top:50%}#v3d .v3t{top:8px;left:50%}#v3d .v3b{bottom:6px;left:50%}
#v3d .v3bar{display:flex;flex-wrap:wrap;gap:6px;align-items:center;padding:6px 8px;background:var(--panel,#12161b);border-top:1px solid var(--line,#262d37)}
#v3d .v3bar label{display:inline-flex;gap:4px;align-items:center}
#v3d .v3bar input[type=range]{width:110px}
#v3d .v3bar output{min-width:3.5em;font-family:var(--mono,monospace)}
#v3d .v3bar button,#v3d .v3bar select{background:var(--panel2,#191e25);color:inherit;border:1px solid var(--line,#262d37);border-radius:5px;padding:3px 8px;font:inherit}
#v3d .v3bar button.on{background:var(--accent,#60a5fa);color:var(--accent-ink,#06121f)}
#v3d .v3bar button:disabled{opacity:.45}
#v3d .v3views{display:inline-flex;gap:2px}
`;

  const set = lib.initialSettings();
  let win = null; // the built window, or null
  let cur = null; // the current opening, or null
  let scissors = null; // {keep, pts}
  let cutQueue = Promise.resolve();
  let fastTimer = 0;
  let frameAsked = false;
  let frameFast = false;
  let rebuildGraphics = false;
  let keysBound = false;

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function button(bar, text, title, onclick) {
    const b = el('button', '', text);
    b.type = 'button';
    if (title) b.title = title;
    b.addEventListener('click', onclick);
    bar.appendChild(b);
    return b;
  }

  function slider(bar, text, title, oninput) {
    const label = el('label');
    if (title) label.title = title;
    label.appendChild(el('span', '', text));
    const input = el('input');
    input.type = 'range';
    const out = el('output');
    label.append(input, out);
    input.addEventListener('input', () => { oninput(Number(input.value)); out.textContent = String(Math.round(Number(input.value))); draw(true); });
    bar.appendChild(label);
    return { label, input, out };
  }

  function addStyle() {
    if (document.getElementById('v3dCss')) return;
    const style = el('style');
    style.id = 'v3dCss';
    style.textContent = CSS;
    document.head.appendChild(style);
  }

  // Builds the window in the stage; throws the sentence to show when the graphics cannot start.
  function build(stage) {
    addStyle();
    const root = el('div');
    root.id = 'v3d';
    const view = el('div', 'v3view');
    const canvas = el('canvas', 'v3canvas');
    const cutLayer = el('canvas', 'v3cut');
    const hint = el('div', 'v3hint');
    hint.hidden = true;
    const title = el('div', 'v3title');
    const note = el('div', 'v3note');
    note.hidden = true;
    const msg = el('div', 'v3msg');
    const ori = { left: el('div', 'v3ori v3l'), right: el('div', 'v3ori v3r'), top: el('div', 'v3ori v3t'), bottom: el('div', 'v3ori v3b') };
    view.append(canvas, cutLayer, hint, title, note, msg, ori.left, ori.right, ori.top, ori.bottom);
    const bar = el('div', 'v3bar');
    root.append(view, bar);

    const w = { root, view, canvas, cutLayer, hint, title, note, msg, ori, bar, renderer: null };
    w.menu = el('select');
    w.menu.title = 'What to show';
    w.menu.addEventListener('change', () => {
      if (cur && cur.ready && cur.presets[w.menu.selectedIndex]) usePreset(cur.presets[w.menu.selectedIndex]);
      w.menu.blur();
    });
    bar.appendChild(w.menu);
    w.iso = slider(bar, 'Threshold', '', (v) => { set.iso = v; });
    w.level = slider(bar, 'Level', '', (v) => { set.lo = v; });
    w.opac = slider(bar, 'Opacity', '', (v) => { set.op = v; });
    w.win = slider(bar, 'Window', '', (v) => { set.ww = v; });
    w.clip = slider(bar, 'Cut', 'Cut away the front of the volume', (v) => { set.clip = v; });
    w.opac.out.hidden = true;
    w.clip.out.hidden = true;
    const views = el('span', 'v3views');
    views.title = 'Views: anterior, posterior, left, right, top, bottom';
    w.viewButtons = {};
    for (const letter of Object.keys(lib.VIEWS)) w.viewButtons[letter] = button(views, letter, '', () => resetView(letter));
    bar.appendChild(views);
    w.remove = button(bar, '✂ Remove', 'Scissors: draw around what to remove (it is cut straight through, along your view)', () => toggleScissors(false));
    w.keep = button(bar, '✂ Keep only', 'Scissors: draw around what to keep; everything outside is removed', () => toggleScissors(true));
    w.table = button(bar, 'Remove table', 'Remove the CT table, cushions and things outside the body', () => addCut({ type: 'table', body: null }));
    w.undo = button(bar, 'Undo cut', 'Undo the last cut (⌘Z / Ctrl+Z)', undoCut);
    w.restore = button(bar, 'Restore all', 'Bring back everything that was cut', restoreAll);
    button(bar, 'Reset', 'Reset the view (double-click)', () => { set.clip = 0; resetView('A'); syncControls(); });
    button(bar, 'Save picture', 'Save the picture', savePicture);
    button(bar, 'Close 3D ✕', 'Close 3D (Esc)', close);

    stage.appendChild(root);
    try {
      w.renderer = lib.createRenderer(canvas, contextLost);
    } catch (err) {
      root.remove();
      throw err;
    }
    bindPointer(w);
    if (!keysBound) {
      // Capture phase on the window: ahead of the viewer's and its add-ons' own keys.
      window.addEventListener('keydown', onKey, true);
      keysBound = true;
    }
    new ResizeObserver(() => { if (!root.hidden) draw(false); }).observe(view);
    return w;
  }

  function contextLost() {
    rebuildGraphics = true;
    say(CONTEXT_LOST);
  }

  function say(text) {
    if (win) win.msg.textContent = text || '';
  }

  function setButton(open) {
    const b = document.getElementById('b3d');
    if (!b) return;
    const state = open ? BUTTON_OPEN : BUTTON_CLOSED;
    b.classList.toggle('on', open);
    b.title = state.title;
    const span = b.querySelector('span');
    if (span) span.textContent = state.text;
    else {
      const textNode = [...b.childNodes].find((n) => n.nodeType === 3);
      if (textNode) textNode.textContent = state.text;
    }
  }

  // ---- frames

  function render(fast) {
    if (!win || !cur || !cur.ready || win.renderer.lost) return;
    const r = win.renderer.render({ vol: cur.vol, m: cur.m, lo: cur.lo, hi: cur.hi, set, preset: cur.preset, fast });
    const letters = lib.edgeLetters(set.R);
    for (const edge of ['left', 'right', 'top', 'bottom']) win.ori[edge].textContent = letters[edge];
    return r;
  }

  /** Asks for one frame at the next animation frame; interactive frames are fast until 180 ms after the last. */
  function draw(interactive) {
    if (interactive) {
      frameFast = true;
      clearTimeout(fastTimer);
      fastTimer = setTimeout(() => { frameFast = false; draw(false); }, FAST_MS);
    }
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(() => { frameAsked = false; render(frameFast); });
  }

  function resetView(letter = 'A') {
    set.R = lib.viewRows(letter);
    set.zoom = 1;
    set.pan = [0, 0];
    markView(letter);
    draw(false);
  }

  function markView(letter) {
    if (!win) return;
    for (const [key, b] of Object.entries(win.viewButtons)) b.classList.toggle('on', key === letter);
  }

  // ---- presets and controls

  function usePreset(preset) {
    cur.preset = preset;
    const tf = lib.applyPreset(set, cur, preset);
    if (tf) win.renderer.uploadTF(tf);
    syncControls();
    draw(false);
  }

  function range(s, min, max, step, value) {
    s.input.min = String(min);
    s.input.max = String(max);
    s.input.step = String(step);
    s.input.value = String(value);
    s.out.textContent = String(Math.round(Number(s.input.value)));
  }

  /** Brings every control into line with the settings and the current preset. */
  function syncControls() {
    if (!win || !cur || !cur.ready) return;
    const mode = cur.preset ? cur.preset.mode : MODE.surface;
    const step = Math.max(0.01, (cur.hi - cur.lo) / 1000);
    range(win.iso, cur.lo, cur.hi, step, set.iso);
    range(win.level, cur.lo, cur.hi, step, set.lo);
    range(win.opac, 0.05, 1.5, 0.01, set.op);
    range(win.win, 1, Math.max(10, Math.round(cur.hi - cur.lo)), 1, set.ww);
    range(win.clip, 0, 0.98, 0.005, set.clip);
    win.iso.label.hidden = mode !== MODE.surface;
    win.level.label.hidden = mode !== MODE.volume;
    win.opac.label.hidden = mode !== MODE.volume;
    win.win.label.hidden = mode !== MODE.mip && mode !== MODE.average;
    const i = cur.presets.indexOf(cur.preset);
    if (i >= 0) win.menu.selectedIndex = i;
    refreshCutButtons();
  }

  function refreshCutButtons() {
    const any = !!(cur && cur.ready && cur.ops.length);
    win.undo.disabled = !any;
    win.restore.disabled = !any;
  }

  // ---- opening

  function validWindow(req) {
    // A centre of 0 is a real centre (water on CT); only a missing one takes the default.
    const ww = typeof req.ww === 'number' && Number.isFinite(req.ww) && req.ww > 0 ? req.ww : DEFAULT_WW;
    const wc = typeof req.wc === 'number' && Number.isFinite(req.wc) ? req.wc : DEFAULT_WC;
    return { ww, wc };
  }

  function failedSliceNote(vol) {
    const meta = globalThis.Pexa_x && Pexa_x.meta;
    const series = meta && meta.series && meta.series[vol.si];
    const notes = series && Array.isArray(series.notes) ? series.notes.filter((n) => / could not be decoded: /.test(n)) : [];
    return notes.length ? PARTLY_LOADED + notes.join(' · ') : '';
  }

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  /** Opens the 3D view for {vol, ww, wc, stage}; settles when ready or stopped with a message. */
  async function open(req) {
    const stage = (req && req.stage) || document.getElementById('stage');
    if (win && rebuildGraphics) {
      win.root.remove();
      win = null;
    }
    if (!win) {
      try {
        win = build(stage);
        rebuildGraphics = false;
      } catch (err) {
        win = null;
        alert(err && err.message ? err.message : String(err));
        return;
      }
    }
    endScissors();
    win.root.hidden = false;
    say('');
    win.title.textContent = '';
    win.note.hidden = true;
    setButton(true);
    const vol = req && req.vol;
    cur = null;
    if (!vol) return;
    if (vol.rgb) { say(COLOUR_VOLUME); return; }
    if (!vol.oriented || vol.stack || vol.n[2] < MIN_SLICES) { say(NOT_A_VOLUME); return; }
    const { ww, wc } = validWindow(req);
    const st = { vol, ready: false, ww0: ww, wc0: wc, ct: !!vol.ct, ops: [], presets: [], preset: null };
    cur = st;
    win.title.textContent = vol.label || '';
    const alive = () => cur === st && !win.root.hidden;
    while (vol.nLoaded < vol.n[2] && !vol.error) {
      say(LOADING + Math.round(100 * vol.nLoaded / vol.n[2]) + '%');
      await wait(LOAD_POLL_MS);
      if (!alive()) return;
    }
    say(PREPARING);
    let up;
    try {
      up = await upload(vol, (fraction) => { if (alive()) say(PREPARING + ' ' + Math.round(100 * fraction) + '%'); }, alive);
    } catch (err) {
      if (alive()) say(COULD_NOT_START + (err && err.message ? err.message : String(err)));
      return;
    }
    if (!up || !alive()) return;
    Object.assign(st, up, { ready: true });
    say('');
    st.presets = lib.presets(st.ct, st.stats);
    win.menu.replaceChildren(...st.presets.map((p) => el('option', '', p.n)));
    win.menu.selectedIndex = 0;
    set.clip = 0;
    set.ww = ww;
    set.wc = wc;
    resetView('A');
    usePreset(st.presets[0]);
    win.table.hidden = !st.ct;
    refreshCutButtons();
    if (st.f.some((f) => f > 1)) win.title.textContent = (vol.label || '') + REDUCED + st.m.join('×') + ')';
    const note = failedSliceNote(vol);
    win.note.textContent = note;
    win.note.hidden = !note;
  }

  /** Sends the volume to the card: {m, lo, hi, f, mask, ops, stats}, or null when closed meanwhile. */
  async function upload(vol, progress, alive = () => true) {
    const r = win.renderer;
    const grid = lib.reduction(vol.n, vol.sp, r.maxSide());
    const range = lib.valueRange(vol);
    const stats = lib.tissueStats(vol, range.lo, range.hi);
    const half = await lib.fillHalf(vol, grid, range, progress, alive);
    if (!half) return null;
    r.uploadVolume(half, grid.m);
    const mask = new Uint8Array(grid.m[0] * grid.m[1] * grid.m[2]).fill(255);
    r.uploadMask(mask, grid.m);
    return { m: grid.m, f: grid.f, lo: range.lo, hi: range.hi, mask, ops: [], stats };
  }

  /** Hides the view and frees the volume's textures. */
  function close() {
    setButton(false);
    cur = null;
    if (!win) return;
    win.root.hidden = true;
    endScissors();
    clearTimeout(fastTimer);
    frameFast = false;
    if (!win.renderer.lost) win.renderer.freeVolume();
  }

  function isOpen() {
    return !!win && !win.root.hidden;
  }

  // ---- camera drags

  function bindPointer(w) {
    const c = w.canvas;
    let drag = null;
    c.addEventListener('contextmenu', (ev) => ev.preventDefault());
    c.addEventListener('pointerdown', (ev) => {
      c.setPointerCapture(ev.pointerId);
      if (scissors && ev.button === 0) {
        scissors.pts = [pointIn(c, ev)];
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
        if (scissors && scissors.pts) { scissors.pts.push(pointIn(c, ev)); drawOutline(); }
        return;
      }
      const dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
      drag.x = ev.clientX;
      drag.y = ev.clientY;
      if (!cur || !cur.ready) return;
      if (drag.kind === 'zoom') set.zoom = lib.dragZoom(set.zoom, dy);
      else if (drag.kind === 'pan') {
        const mm = lib.panPerPixel(lib.volumeBox(cur.vol).radius, set.zoom, c.clientWidth, c.clientHeight);
        set.pan = [set.pan[0] - dx * mm, set.pan[1] + dy * mm];
      } else {
        set.R = lib.turn(set.R, dx, dy);
        markView(null);
      }
      draw(true);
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
      if (!cur || !cur.ready) return;
      set.zoom = lib.wheelZoom(set.zoom, ev.deltaY, ev.deltaMode);
      draw(true);
    }, { passive: false });
    c.addEventListener('dblclick', () => { if (!scissors) resetView('A'); });
  }

  function pointIn(c, ev) {
    const box = c.getBoundingClientRect();
    return [ev.clientX - box.left, ev.clientY - box.top];
  }

  // ---- scissors

  function toggleScissors(keep) {
    if (scissors && scissors.keep === keep) { endScissors(); return; }
    scissors = { keep, pts: null };
    win.root.classList.add('scissors');
    win.remove.classList.toggle('on', !keep);
    win.keep.classList.toggle('on', keep);
    win.hint.textContent = SCISSORS_HINT[keep] + HINT_TAIL;
    win.hint.hidden = false;
    drawOutline();
  }

  function endScissors() {
    scissors = null;
    if (!win) return;
    win.root.classList.remove('scissors');
    win.remove.classList.remove('on');
    win.keep.classList.remove('on');
    win.hint.hidden = true;
    drawOutline();
  }

  function cssSize() {
    return [Math.max(1, Math.round(win.canvas.clientWidth)), Math.max(1, Math.round(win.canvas.clientHeight))];
  }

  function drawOutline() {
    const layer = win.cutLayer;
    const [W, H] = cssSize();
    if (layer.width !== W) layer.width = W;
    if (layer.height !== H) layer.height = H;
    const ctx = layer.getContext('2d');
    ctx.clearRect(0, 0, W, H);
    if (!scissors || !scissors.pts || scissors.pts.length < 2) return;
    const blue = scissors.keep;
    ctx.beginPath();
    scissors.pts.forEach((p, i) => (i ? ctx.lineTo(p[0], p[1]) : ctx.moveTo(p[0], p[1])));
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
    const s = scissors;
    endScissors();
    if (!s || !s.pts || s.pts.length <= 2 || !cur || !cur.ready) return;
    const [W, H] = cssSize();
    const { bits, inside } = outlineBits(s.pts, W, H);
    if (inside < MIN_CUT_PIXELS) return;
    addCut({ type: 'poly', keep: s.keep, P: lib.projector(cur.vol, cur.m, set, W, H), bits });
  }

  // ---- the cut list

  function queueCut(work) {
    cutQueue = cutQueue.then(work).catch((err) => console.warn('[viewer] 3D cut', err));
    return cutQueue;
  }

  async function applyOp(st, op, alive) {
    if (op.type === 'table') {
      if (!op.body) op.body = lib.bodyMask(st.vol);
      return lib.applyTable(st.mask, st.m, st.f, op.body, alive);
    }
    return lib.applyPoly(st.mask, st.m, op, alive);
  }

  function sendMask(st) {
    win.renderer.uploadMask(st.mask, st.m);
    refreshCutButtons();
    draw(false);
  }

  /** Queues a cut behind all earlier cut work; dropped when its opening is no longer current. */
  function addCut(op) {
    const st = cur;
    if (!st || !st.ready) return Promise.resolve();
    return queueCut(async () => {
      const alive = () => cur === st;
      if (!alive()) return;
      say(op.type === 'table' ? 'Removing the table…' : 'Cutting…');
      await wait(CUT_DRAW_MS);
      if (!alive()) return;
      st.ops.push(op);
      if (!(await applyOp(st, op, alive)) || !alive()) return;
      sendMask(st);
      say('');
    });
  }

  function rebuild() {
    const st = cur;
    if (!st || !st.ready) return Promise.resolve();
    return queueCut(async () => {
      const alive = () => cur === st;
      if (!alive()) return;
      if (st.ops.length) say('Undoing…');
      st.mask.fill(255);
      for (const op of st.ops) if (!(await applyOp(st, op, alive)) || !alive()) return;
      sendMask(st);
      say('');
    });
  }

  function undoCut() {
    if (!cur || !cur.ready || !cur.ops.length) return Promise.resolve();
    cur.ops.pop();
    return rebuild();
  }

  function restoreAll() {
    if (!cur || !cur.ready || !cur.ops.length) return Promise.resolve();
    cur.ops.length = 0;
    return rebuild();
  }

  // ---- the picture

  function toPng(canvas) {
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }

  /** Saves a full-quality picture through the bridge or as a download; a failure is told. */
  async function savePicture() {
    if (!cur || !cur.ready) return;
    const st = cur;
    render(false);
    const name = lib.pictureName(st.vol.label);
    try {
      const blob = await toPng(win.canvas);
      if (!blob) throw new Error('the picture could not be made');
      const mac = globalThis.OrvelMac;
      if (mac && mac.available) {
        await mac.save(blob, name);
        return;
      }
      const url = URL.createObjectURL(blob);
      const a = el('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_KEEP_MS);
    } catch (err) {
      if (cur === st) say(NOT_SAVED + (err && err.message ? err.message : String(err)));
    }
  }

  // ---- keys

  function typingIn(target) {
    if (!target || !target.tagName) return false;
    const tag = target.tagName;
    if (tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable) return true;
    return tag === 'INPUT' && target.type !== 'range';
  }

  function onKey(ev) {
    if (!isOpen()) return;
    const cmd = ev.ctrlKey || ev.metaKey;
    if (cmd) {
      if (ev.key === 'z' || ev.key === 'Z') {
        ev.preventDefault();
        ev.stopImmediatePropagation();
        undoCut();
      }
      return;
    }
    if (typingIn(ev.target)) return;
    ev.stopImmediatePropagation();
    if (ev.key === 'Escape' && scissors) { endScissors(); return; }
    if (ev.key === 'Escape' || ev.key === 'd' || ev.key === 'D') {
      ev.preventDefault();
      close();
    }
  }

  Object.assign(Orvel3D, {
    open, close, isOpen,
    // For tests and benchmarks: the state of the current opening and its actions.
    _view: { settings: set, current: () => cur, render, draw, resetView, addCut, undoCut, restoreAll, savePicture, upload, queue: () => cutQueue, setScissors: toggleScissors },
  });
})(globalThis.Orvel3D ??= {});

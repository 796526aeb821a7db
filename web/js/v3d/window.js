// The 3D window over the viewer's stage and the page global's open, close and isOpen:
// building the window and its bar of controls, opening a volume (waiting for its
// slices, uploading it, choosing the first preset) and closing it. It reaches the
// viewer only through the request's volume and stage, the toolbar's `#b3d` button and
// `Pexa_x.meta` (notes of slices that did not load).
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
  const PARTLY_LOADED = 'Some images of this series did not load; 3D shows the others. ';
  const MIN_SLICES = 8;
  const DEFAULT_WW = 400;
  const DEFAULT_WC = 40;
  const LOAD_POLL_MS = 200;
  const BUTTON_OPEN = { text: 'Close 3D', title: 'Close 3D and go back to the images (Esc or D)' };
  const BUTTON_CLOSED = { text: '3D', title: '3D: bone / skin surface, volume rendering, 3D MIP (D)' };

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

  const V = lib.view;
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

  function showValue(input, out) {
    out.textContent = lib.sliderText(Number(input.value), Number(input.step));
  }

  function slider(bar, text, title, oninput) {
    const label = el('label');
    if (title) label.title = title;
    label.appendChild(el('span', '', text));
    const input = el('input');
    input.type = 'range';
    const out = el('output');
    label.append(input, out);
    input.addEventListener('input', () => { oninput(Number(input.value)); showValue(input, out); V.draw(true); });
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
      if (V.cur && V.cur.ready && V.cur.presets[w.menu.selectedIndex]) usePreset(V.cur.presets[w.menu.selectedIndex]);
      w.menu.blur();
    });
    bar.appendChild(w.menu);
    w.iso = slider(bar, 'Threshold', '', (v) => { V.set.iso = v; });
    w.level = slider(bar, 'Level', '', (v) => { V.set.lo = v; });
    w.opac = slider(bar, 'Opacity', '', (v) => { V.set.op = v; });
    w.win = slider(bar, 'Window', '', (v) => { V.set.ww = v; });
    w.clip = slider(bar, 'Cut', 'Cut away the front of the volume', (v) => { V.set.clip = v; });
    w.opac.out.hidden = true;
    w.clip.out.hidden = true;
    const views = el('span', 'v3views');
    views.title = 'Views: anterior, posterior, left, right, top, bottom';
    w.viewButtons = {};
    for (const letter of Object.keys(lib.VIEWS)) w.viewButtons[letter] = button(views, letter, '', () => V.resetView(letter));
    bar.appendChild(views);
    w.remove = button(bar, '✂ Remove', 'Scissors: draw around what to remove (it is cut straight through, along your view)', () => V.toggleScissors(false));
    w.keep = button(bar, '✂ Keep only', 'Scissors: draw around what to keep; everything outside is removed', () => V.toggleScissors(true));
    w.table = button(bar, 'Remove table', 'Remove the CT table, cushions and things outside the body', () => V.addCut({ type: 'table', body: null }));
    w.undo = button(bar, 'Undo cut', 'Undo the last cut (⌘Z / Ctrl+Z)', V.undoCut);
    w.restore = button(bar, 'Restore all', 'Bring back everything that was cut', V.restoreAll);
    button(bar, 'Reset', 'Reset the view (double-click)', () => { V.set.clip = 0; V.resetView('A'); syncControls(); });
    button(bar, 'Save picture', 'Save the picture', V.savePicture);
    button(bar, 'Close 3D ✕', 'Close 3D (Esc)', close);

    stage.appendChild(root);
    try {
      w.renderer = lib.createRenderer(canvas, contextLost);
    } catch (err) {
      root.remove();
      throw err;
    }
    V.bindPointer(w);
    if (!keysBound) {
      // Capture phase on the window: ahead of the viewer's and its add-ons' own keys.
      window.addEventListener('keydown', V.onKey, true);
      keysBound = true;
    }
    new ResizeObserver(() => { if (!root.hidden) V.draw(false); }).observe(view);
    return w;
  }

  function contextLost() {
    rebuildGraphics = true;
    V.say(CONTEXT_LOST);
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
  // ---- presets and controls

  function usePreset(preset) {
    V.cur.preset = preset;
    const tf = lib.applyPreset(V.set, V.cur, preset);
    if (tf) V.win.renderer.uploadTF(tf);
    syncControls();
    V.draw(false);
  }

  function range(s, min, max, step, value) {
    s.input.min = String(min);
    s.input.max = String(max);
    s.input.step = String(step);
    s.input.value = String(value);
    showValue(s.input, s.out);
  }

  /** Brings every control into line with the settings and the current preset. */
  function syncControls() {
    if (!V.win || !V.cur || !V.cur.ready) return;
    const mode = V.cur.preset ? V.cur.preset.mode : MODE.surface;
    const step = Math.max(0.01, (V.cur.hi - V.cur.lo) / 1000);
    range(V.win.iso, V.cur.lo, V.cur.hi, step, V.set.iso);
    range(V.win.level, V.cur.lo, V.cur.hi, step, V.set.lo);
    range(V.win.opac, 0.05, 1.5, 0.01, V.set.op);
    range(V.win.win, 1, Math.max(10, Math.round(V.cur.hi - V.cur.lo)), 1, V.set.ww);
    range(V.win.clip, 0, 0.98, 0.005, V.set.clip);
    V.win.iso.label.hidden = mode !== MODE.surface;
    V.win.level.label.hidden = mode !== MODE.volume;
    V.win.opac.label.hidden = mode !== MODE.volume;
    V.win.win.label.hidden = mode !== MODE.mip && mode !== MODE.average;
    const i = V.cur.presets.indexOf(V.cur.preset);
    if (i >= 0) V.win.menu.selectedIndex = i;
    V.refreshCutButtons();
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
    if (V.win && rebuildGraphics) {
      V.win.root.remove();
      V.win = null;
    }
    if (!V.win) {
      try {
        V.win = build(stage);
        rebuildGraphics = false;
      } catch (err) {
        V.win = null;
        alert(err && err.message ? err.message : String(err));
        return;
      }
    }
    V.endScissors();
    V.win.root.hidden = false;
    V.say('');
    V.win.title.textContent = '';
    V.win.note.hidden = true;
    setButton(true);
    const vol = req && req.vol;
    V.cur = null;
    if (!vol) return;
    if (vol.rgb) { V.say(COLOUR_VOLUME); return; }
    if (!vol.oriented || vol.stack || vol.n[2] < MIN_SLICES) { V.say(NOT_A_VOLUME); return; }
    const { ww, wc } = validWindow(req);
    const st = { vol, ready: false, ww0: ww, wc0: wc, ct: !!vol.ct, ops: [], presets: [], preset: null };
    V.cur = st;
    V.win.title.textContent = vol.label || '';
    const alive = () => V.cur === st && !V.win.root.hidden;
    while (vol.nLoaded < vol.n[2] && !vol.error) {
      V.say(LOADING + Math.round(100 * vol.nLoaded / vol.n[2]) + '%');
      await wait(LOAD_POLL_MS);
      if (!alive()) return;
    }
    V.say(PREPARING);
    let up;
    try {
      up = await upload(vol, (fraction) => { if (alive()) V.say(PREPARING + ' ' + Math.round(100 * fraction) + '%'); }, alive);
    } catch (err) {
      if (alive()) V.say(COULD_NOT_START + (err && err.message ? err.message : String(err)));
      return;
    }
    if (!up || !alive()) return;
    Object.assign(st, up, { ready: true });
    V.say('');
    st.presets = lib.presets(st.ct, st.stats);
    V.win.menu.replaceChildren(...st.presets.map((p) => el('option', '', p.n)));
    V.win.menu.selectedIndex = 0;
    V.set.clip = 0;
    V.set.ww = ww;
    V.set.wc = wc;
    V.resetView('A');
    usePreset(st.presets[0]);
    V.win.table.hidden = !st.ct;
    V.refreshCutButtons();
    if (st.f.some((f) => f > 1)) V.win.title.textContent = (vol.label || '') + REDUCED + st.m.join('×') + ')';
    const note = failedSliceNote(vol);
    V.win.note.textContent = note;
    V.win.note.hidden = !note;
  }

  /** Sends the volume to the card: {m, lo, hi, f, mask, ops, stats}, or null when closed meanwhile. */
  async function upload(vol, progress, alive = () => true) {
    const r = V.win.renderer;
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
    V.cur = null;
    if (!V.win) return;
    V.win.root.hidden = true;
    V.endScissors();
    V.stopFast();
    if (!V.win.renderer.lost) V.win.renderer.freeVolume();
  }

  function isOpen() {
    return !!V.win && !V.win.root.hidden;
  }

  Object.assign(V, { close, isOpen });
  // A case closing (also the first step of opening another) takes its 3D view with it.
  if (globalThis.Pexa_x && Array.isArray(Pexa_x.closed)) Pexa_x.closed.push(close);
  Object.assign(Orvel3D, {
    open, close, isOpen,
    // For tests and benchmarks: the settings, the current opening and its actions.
    _view: {
      settings: V.set, current: () => V.cur, render: V.render, draw: V.draw, resetView: V.resetView,
      addCut: V.addCut, undoCut: V.undoCut, restoreAll: V.restoreAll, savePicture: V.savePicture, upload, queue: V.queue,
      drawing: V.drawing, frameStats: V.frameStats,
    },
  });
})(globalThis.Orvel3D ??= {});

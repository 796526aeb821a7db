// The shared state of the 3D view (its settings, the built window, the current opening
// and the scissors), the message line, and drawing: fast frames while the user is
// turning, zooming or panning, and a full-quality frame 180 ms after the last change.
// On a slow graphics processor (software rendering) neither may freeze the page: a fast
// frame chooses its resolution and sampling from the measured cost of the frames before
// it, so that it stays near FAST_GOAL_MS; a full frame is drawn in bands of rows, about
// BAND_MS of graphics work each, handed over one at a time while the page stays free,
// into a picture of its own that replaces the canvas at once when complete; any new
// request drops the bands still to draw.
(function (lib) {
  'use strict';

  const FAST_MS = 180;
  const FAST_GOAL_MS = 60;
  const BAND_MS = 40;
  const POLL_MS = 2; // how often a band in flight is looked for
  // Bands are whole blocks of 4 rows: a software rasteriser shades 4 x 4 pixels at once,
  // so a band of one row costs about what four do.
  const BAND_ROWS = 4;
  const MIN_FAST_SCALE = 0.1;
  const MAX_FAST_STEP = 3;
  // Before anything is measured: an eighth of the usual fast frame's work.
  const UNKNOWN = { scale: lib.FAST_SCALE / 2, step: lib.FAST_STEP * 2 };

  const V = lib.view = { set: lib.initialSettings(), win: null, cur: null, scissors: null };
  let fastTimer = 0;
  let frameAsked = false;
  let frameFast = false;
  let stale = true; // the canvas does not show the current settings yet
  let bands = null; // the full frame being drawn: {job, timer, mark, sent, st, pieces, longest, t0, rows}
  // What the last frames cost (tests and benchmarks): full frames completed, the last
  // one's pieces, its longest piece and its time from start to shown; the last fast frame.
  const stats = { full: 0, pieces: 0, longestPieceMs: 0, fullMs: 0, fastMs: 0, fastScale: 0, fastStep: 0 };
  let satisfied = false; // a frame drawn now stands for the full frame asked for

  const now = () => performance.now();

  function say(text) {
    if (V.win) V.win.msg.textContent = text || '';
  }

  function ready() {
    return !!(V.win && V.cur && V.cur.ready && !V.win.renderer.lost);
  }

  function viewOf(fast, extra) {
    return Object.assign({ vol: V.cur.vol, m: V.cur.m, lo: V.cur.lo, hi: V.cur.hi, set: V.set, preset: V.cur.preset, fast }, extra);
  }

  function showLetters() {
    const letters = lib.edgeLetters(V.set.R);
    for (const edge of ['left', 'right', 'top', 'bottom']) V.win.ori[edge].textContent = letters[edge];
  }

  function paint(fast, extra) {
    if (!ready()) return;
    const r = V.win.renderer.render(viewOf(fast, extra));
    showLetters();
    return r;
  }

  /**
   * Draws one frame now, holding the page for the whole frame (a picture to save); a full
   * one stands for the full frame asked for, if any.
   */
  function render(fast) {
    const r = paint(fast);
    if (r && !fast) {
      cancelBands();
      stale = false;
      satisfied = true;
    }
    return r;
  }

  // ---- the measured cost: milliseconds per (pixel / voxels between samples), per preset

  function costs() {
    return (V.cur.cost ??= new Map());
  }

  // Fast and full frames are measured apart (their memory traffic differs); each stands
  // in for the other until it has been measured itself.
  const presetKey = () => (V.cur.preset ? V.cur.preset.id : '');

  function learn(kind, ms, pixels, step) {
    if (!(pixels > 0) || !(ms >= 0)) return;
    const key = kind + presetKey();
    const k = Math.max(ms, 0.1) * step / pixels;
    const old = costs().get(key);
    costs().set(key, old === undefined ? k : 0.3 * old + 0.7 * k);
  }

  function costNow(kind) {
    const other = kind === 'fast' ? 'full' : 'fast';
    return costs().get(kind + presetKey()) ?? costs().get(other + presetKey());
  }

  /** Scale and sampling step of the next fast frame: the usual ones when they fit the goal. */
  function fastQuality() {
    const k = costNow('fast');
    if (k === undefined) return UNKNOWN;
    const c = V.win.canvas;
    const full = Math.max(1, (c.clientWidth || c.width) * (c.clientHeight || c.height) * Math.min(2, globalThis.devicePixelRatio || 1) ** 2);
    const budget = FAST_GOAL_MS / k; // pixels / step
    const usual = full * lib.FAST_SCALE ** 2 / lib.FAST_STEP;
    if (budget >= usual) return { scale: lib.FAST_SCALE, step: lib.FAST_STEP };
    // Lose as much in resolution as in sampling; each has its floor.
    const f = Math.cbrt(budget / usual);
    const step = Math.min(MAX_FAST_STEP, lib.FAST_STEP / f);
    const scale = Math.max(MIN_FAST_SCALE, Math.min(lib.FAST_SCALE, Math.sqrt(budget * step / full)));
    return { scale, step };
  }

  function fastFrame() {
    const q = fastQuality();
    const t = now();
    const r = paint(true, q);
    if (!r) return;
    V.win.renderer.finish();
    const ms = now() - t;
    learn('fast', Math.max(0, ms - syncMs), r.W * r.H, q.step);
    stale = false;
    Object.assign(stats, { fastMs: ms, fastScale: q.scale, fastStep: q.step });
  }

  // ---- the full frame in bands

  // One band of rows at a time is handed to the graphics side with a mark, and the page
  // looks for the mark every few milliseconds: the page stays free while the band is
  // drawn, and the band's cost is the time from handing it over to its mark. Bands aim
  // at BAND_MS of graphics work each, so that a new request, whose frame waits behind the
  // band in flight, is answered soon. A band is sized by the dearest rows seen lately
  // (twice the fast frames' mean before any) and grows at most twofold: rows of background
  // cost next to nothing, rows through the body a hundred times more. What a fast
  // frame's wait for its pixel costs (a round trip to the graphics side) is measured
  // apart and taken off its time.
  let syncMs = 0;

  function measureSync() {
    const t = now();
    V.win.renderer.finish();
    const ms = now() - t;
    syncMs = ms < syncMs || !syncMs ? ms : 0.8 * syncMs + 0.2 * ms;
  }

  function bandCost() {
    const key = presetKey();
    const fast = costs().get('fast' + key);
    return costs().get('peak' + key) ?? (fast === undefined ? undefined : 2 * fast);
  }

  function rowsFor(job, ms, last) {
    const k = bandCost();
    if (k === undefined) return BAND_ROWS;
    const rows = Math.floor(ms / (k * job.W / lib.FULL_STEP) / BAND_ROWS) * BAND_ROWS;
    return Math.max(BAND_ROWS, Math.min(rows, Math.max(BAND_ROWS, 2 * last)));
  }

  function learnBand(ms, pixels) {
    learn('full', ms, pixels, lib.FULL_STEP);
    if (ms < POLL_MS * 2) return; // mostly the wait for the mark: says nothing of the rows
    // The dearest rows lately: a band the machine was busy elsewhere during fades out.
    const key = 'peak' + presetKey();
    costs().set(key, Math.max(0.9 * (costs().get(key) || 0), ms * lib.FULL_STEP / pixels));
  }

  function cancelBands() {
    if (!bands) return;
    clearTimeout(bands.timer);
    // The band in flight is drawn all the same; only its mark goes.
    if (!V.win.renderer.lost) V.win.renderer.dropMark(bands.mark);
    bands = null;
  }

  function startBands() {
    cancelBands();
    if (!ready()) return;
    // The dearest band of the frame before counts less: the camera may have moved off it.
    const peak = 'peak' + presetKey();
    if (costs().has(peak)) costs().set(peak, 0.7 * costs().get(peak));
    measureSync();
    bands = { job: V.win.renderer.beginBands(), timer: 0, mark: null, sent: 0, st: V.cur, pieces: 0, longest: 0, t0: now(), rows: 0 };
    bandStep();
  }

  function bandStep() {
    const b = bands;
    if (!b) return;
    b.timer = 0;
    if (!ready() || V.cur !== b.st) { cancelBands(); return; }
    const r = V.win.renderer;
    if (b.mark) {
      if (!r.passed(b.mark)) { b.timer = setTimeout(bandStep, POLL_MS); return; }
      const ms = now() - b.sent;
      r.dropMark(b.mark);
      b.mark = null;
      learnBand(ms, b.job.W * b.rows);
      b.longest = Math.max(b.longest, ms);
      if (b.job.row >= b.job.H) {
        bands = null;
        r.showBands(b.job);
        showLetters();
        stats.full++;
        Object.assign(stats, { pieces: b.pieces, longestPieceMs: b.longest, fullMs: now() - b.t0 });
        return;
      }
    }
    b.sent = now();
    const from = b.job.row;
    r.drawBand(b.job, viewOf(false), rowsFor(b.job, BAND_MS, b.rows));
    b.rows = b.job.row - from;
    b.mark = r.mark();
    b.pieces++;
    b.timer = setTimeout(bandStep, POLL_MS);
  }

  // ---- asking for frames

  function frame() {
    frameAsked = false;
    if (!ready()) return;
    if (frameFast) { fastFrame(); return; }
    if (satisfied) { satisfied = false; return; }
    // Something changed without a fast frame (a preset, a view button, a cut): a quick
    // picture first, then the full one.
    if (stale) fastFrame();
    startBands();
  }

  function ask() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(frame);
  }

  /** Asks for one frame at the next animation frame; interactive frames are fast until 180 ms after the last. */
  function draw(interactive) {
    cancelBands();
    stale = true;
    satisfied = false;
    if (interactive) {
      frameFast = true;
      clearTimeout(fastTimer);
      fastTimer = setTimeout(() => { frameFast = false; satisfied = false; cancelBands(); ask(); }, FAST_MS);
    }
    ask();
  }

  function resetView(letter = 'A') {
    V.set.R = lib.viewRows(letter);
    V.set.zoom = 1;
    V.set.pan = [0, 0];
    markView(letter);
    draw(false);
  }

  function markView(letter) {
    if (!V.win) return;
    for (const [key, b] of Object.entries(V.win.viewButtons)) b.classList.toggle('on', key === letter);
  }

  function refreshCutButtons() {
    const any = !!(V.cur && V.cur.ready && V.cur.ops.length);
    V.win.undo.disabled = !any;
    V.win.restore.disabled = !any;
  }

  /** Ends the fast frames and any full frame being drawn (3D closed). */
  function stopFast() {
    clearTimeout(fastTimer);
    frameFast = false;
    cancelBands();
    stale = true;
  }

  /** True while a full frame is being drawn in bands. */
  function drawing() {
    return !!bands;
  }

  Object.assign(V, { say, render, draw, resetView, markView, refreshCutButtons, stopFast, drawing, frameStats: () => ({ ...stats }) });
})((globalThis.Orvel3D ??= {}).lib ??= {});

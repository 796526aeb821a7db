// Cine: plays the active window through its slices, looping or back and forth, at the
// series' own frame rate when its header gives one.
(function (tools) {
  'use strict';

  const FPS_MIN = 1;
  const FPS_MAX = 40;
  const FPS_START = 12;
  const FPS_STEP = 2;
  const NOTHING_TO_PLAY = 'Nothing to play in this window';

  const clampFps = (v) => Math.min(FPS_MAX, Math.max(FPS_MIN, v));

  /** The rate a frame time (ms) asks for, or null when it gives none. */
  function fpsOfFrameTime(ms) {
    return typeof ms === 'number' && ms > 0 ? clampFps(Math.round(1000 / ms)) : null;
  }

  /**
   * The next slice and direction from slice idx of count: past an end, back and forth
   * (bounce) turns round and steps once the other way, a loop wraps round.
   */
  function nextFrame(idx, count, dir, bounce) {
    let next = idx + dir;
    if (next >= 0 && next < count) return { idx: next, dir };
    if (bounce) {
      dir = -dir;
      next = Math.min(count - 1, Math.max(0, idx + dir));
      return { idx: next, dir };
    }
    return { idx: next < 0 ? count - 1 : 0, dir };
  }

  function playable(vp) {
    return !!(vp && vp.vol && vp.ext && vp.ext.count >= 2);
  }

  function installCine(x, win) {
    const doc = win.document;
    const st = { on: false, fps: FPS_START, last: 0, dir: 1, bounce: false };
    let bar = null;
    let parts = null;

    function showRate() {
      if (!parts) return;
      parts.slider.value = String(st.fps);
      parts.rate.textContent = st.fps + ' / s';
      parts.loop.textContent = st.bounce ? '⇄' : '⟲';
    }

    function button(text, title, fn) {
      const b = x.el('button', '', text);
      b.type = 'button';
      b.title = title;
      b.addEventListener('click', fn);
      return b;
    }

    function makeBar() {
      bar = x.el('div');
      bar.id = 'zxCine';
      bar.hidden = true;
      const slider = x.el('input');
      Object.assign(slider, { type: 'range', min: String(FPS_MIN), max: String(FPS_MAX), step: '1', title: 'Frames per second' });
      slider.addEventListener('input', () => { st.fps = clampFps(Number(slider.value) || st.fps); showRate(); });
      parts = {
        slider,
        rate: x.el('span'),
        loop: button('⟲', 'Loop or back-and-forth', () => { st.bounce = !st.bounce; showRate(); }),
      };
      bar.append(
        button('−', 'Slower', () => { st.fps = Math.max(FPS_MIN, st.fps - FPS_STEP); showRate(); }),
        slider, parts.rate,
        button('+', 'Faster', () => { st.fps = Math.min(FPS_MAX, st.fps + FPS_STEP); showRate(); }),
        parts.loop,
        button('■', 'Stop (Space)', stop),
      );
      doc.getElementById('stage').appendChild(bar);
    }

    function mark() {
      const b = doc.getElementById('bCine');
      if (b) b.classList.toggle('on', st.on);
    }

    function tick(now) {
      if (!st.on) return;
      const vp = x.vp;
      if (playable(vp) && now - st.last >= 1000 / st.fps) {
        st.last = now;
        const n = nextFrame(x.sliceIdx(vp), vp.ext.count, st.dir, st.bounce);
        st.dir = n.dir;
        x.setIdx(vp, n.idx);
      }
      win.requestAnimationFrame(tick);
    }

    function start() {
      const vp = x.vp;
      if (!playable(vp)) {
        x.toast(NOTHING_TO_PLAY);
        return;
      }
      const h = x.header(vp.si);
      const fps = h ? fpsOfFrameTime(h.frameTime) : null;
      if (fps) st.fps = fps;
      st.on = true;
      st.dir = 1;
      st.last = 0;
      if (!bar) makeBar();
      showRate();
      bar.hidden = false;
      mark();
      win.requestAnimationFrame(tick);
    }

    function stop() {
      st.on = false;
      if (bar) bar.hidden = true;
      mark();
    }

    x.cine = {
      toggle: () => (st.on ? stop() : start()),
      stop,
      get on() { return st.on; },
      get fps() { return st.fps; },
      get bounce() { return st.bounce; },
    };
    const b = doc.getElementById('bCine');
    if (b) b.addEventListener('click', () => x.cine.toggle());
    x.closed.push(stop);
  }

  Object.assign(tools, { FPS_MIN, FPS_MAX, fpsOfFrameTime, nextFrame, installCine });
})(globalThis.PexaTools ??= {});

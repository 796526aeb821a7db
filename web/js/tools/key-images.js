// Key images: views the reader marks (★) for the film and the report, and the reading aids'
// keys: Space plays the active window, "*" marks or unmarks its view.
(function (tools) {
  'use strict';

  const SAME_NORMAL = 0.9999;
  const PICTURE_SIZE = 900;
  const PICTURE_TEXT = 520;
  const PAUSE_MS = 120;
  const STAR = '★';
  const STAR_COLOUR = '#ffd54a';

  const MARK_FIRST = 'Mark key images first (★ or *)';

  const plural = (n) => n + (n === 1 ? ' key image' : ' key images');

  /** True when two view specs show the same key image: series, slice and plane. */
  function sameKey(a, b) {
    if (!a || !b || a.si !== b.si || a.idx !== b.idx) return false;
    const m = a.plane.N;
    const n = b.plane.N;
    return Math.abs(m[0] * n[0] + m[1] * n[1] + m[2] * n[2]) > SAME_NORMAL;
  }

  /** The sentence that tells the reader what became of the key images sent to the report. */
  function deliveryText(total, inReport, copied) {
    if (copied) {
      if (inReport) return plural(inReport) + ' added to the report; the report stopped answering, so the next one was copied — paste it into your report';
      if (total === 1) return 'Key image copied — paste it into your report';
      return 'No report is open: only the first of ' + total + ' key images was copied (the clipboard holds one picture). Open a report (Report button) to add them all';
    }
    if (inReport) return plural(inReport) + ' added to the report';
    return null;
  }

  function toPng(canvas) {
    return new Promise((resolve) => {
      if (typeof canvas.toBlob === 'function') canvas.toBlob((b) => resolve(b || null), 'image/png');
      else if (typeof canvas.convertToBlob === 'function') canvas.convertToBlob({ type: 'image/png' }).then(resolve, () => resolve(null));
      else resolve(null);
    });
  }

  function installKeyImages(x, win) {
    const doc = win.document;
    const keys = [];
    const sleep = (ms) => new Promise((r) => win.setTimeout(r, ms));

    function keyIndex(spec) {
      return spec ? keys.findIndex((k) => sameKey(k, spec)) : -1;
    }

    function isKey(vp) {
      return keys.length > 0 && !!vp && !!vp.vol && keyIndex(x.snap(vp)) >= 0;
    }

    function keyToggle() {
      const vp = x.vp;
      const spec = vp ? x.snap(vp) : null;
      if (!spec) return;
      const at = keyIndex(spec);
      if (at >= 0) {
        keys.splice(at, 1);
        x.toast('Key image removed · ' + keys.length + ' left');
      } else {
        const series = x.meta && x.meta.series[spec.si];
        spec.label = (series ? series.label : '') + ' · Im ' + (spec.idx + 1);
        keys.push(spec);
        x.toast('Key image ' + keys.length + ' marked (★). Film ▸ Key images, or send them to the report.');
      }
      x.toolbar();
      x.redraw();
    }

    // The clipboard holds one picture, and a report panel without an editor answers only after
    // its wait: so the first picture that misses the report ends the run, and the toast says
    // how many arrived where.
    async function keysToReport() {
      if (!keys.length) {
        x.toast(MARK_FIRST);
        return 0;
      }
      const list = keys.slice();
      let inReport = 0;
      let copied = false;
      let refused = false;
      for (let i = 0; i < list.length; i++) {
        const key = list[i];
        try {
          await x.ready(key.si);
        } catch (err) {
          continue;
        }
        const canvas = x.render(key, PICTURE_SIZE, PICTURE_SIZE, { text: PICTURE_TEXT });
        const png = canvas ? await toPng(canvas) : null;
        if (!png) continue;
        const where = await tools.deliverPicture(win, png);
        if (where === 'report') {
          inReport++;
        } else {
          copied = where === 'clipboard';
          refused = !copied;
          break;
        }
        if (i < list.length - 1) await sleep(PAUSE_MS);
      }
      const text = deliveryText(list.length, inReport, copied);
      if (text) x.toast(text, 6000);
      else if (refused) x.toast(tools.REPORT_TEXTS.OPEN_REPORT_FIRST);
      return inReport;
    }

    x.keyImages = keys;
    x.keyToggle = keyToggle;
    x.isKey = isKey;
    x.keysToReport = keysToReport;

    x.draw.push((ctx, vp, g) => {
      if (vp.film || !isKey(vp)) return;
      const w = ctx.canvas.clientWidth || (vp.pane && vp.pane.W) || 0;
      ctx.save();
      ctx.font = 'bold 18px ' + x.fonts.ui;
      ctx.fillStyle = STAR_COLOUR;
      ctx.textAlign = 'right';
      ctx.fillText(STAR, w - 8, 56);
      ctx.restore();
    });
    x.ui.push(() => {
      const b = doc.getElementById('bKey');
      if (b) b.classList.toggle('on', isKey(x.vp));
    });
    x.keys.push((ev) => {
      if (ev.ctrlKey || ev.metaKey || ev.altKey) return false;
      if (typeof x.filmIsOpen === 'function' && x.filmIsOpen()) return false;
      if (!x.meta) return false;
      if (ev.key === ' ') {
        x.cine.toggle();
        return true;
      }
      if (ev.key === '*') {
        keyToggle();
        return true;
      }
      return false;
    });
    x.closed.push(() => { keys.length = 0; });
    const b = doc.getElementById('bKey');
    if (b) b.addEventListener('click', keyToggle);
  }

  Object.assign(tools, { sameKey, deliveryText, installKeyImages });
})(globalThis.PexaTools ??= {});

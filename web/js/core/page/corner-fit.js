// Fitting a window's corner texts into its pane. The texts sit on fixed rows (a row at the
// top for the plane and the slice number, the next one for the series label, the top
// orientation letter and the thickness, two rows at the bottom), so in a narrow pane the
// series label runs into the top letter and the window text into the bottom letter. The
// orientation letters are a safety cue: they always keep their place. Every other text is
// placed in order of importance; one that would touch a text already placed, or leave the
// pane, is cut short with an ellipsis when it is free text (plane name, series label,
// other-patient warning) and left out when it is a value, which a cut would misstate
// ("2.5 mm" must never read "2.…"). The window setting, which a reader must always see,
// moves up to the zoom row when it cannot sit beside the bottom letter.
(function (core) {
  'use strict';

  // Share of the font size above and below the baseline (capitals and descenders of the
  // monospace stack), and half the 3 px outline drawn around every text.
  const ASCENT = 0.75;
  const DESCENT = 0.22;
  const OUTLINE = 1.5;
  const GAP = 4; // clear pixels between two texts of one row
  const ELLIPSIS = '\u2026';

  /** The size in pixels of a CSS font ("600 13px ui-monospace, …"). */
  function fontPx(font) {
    const m = /(\d+(?:\.\d+)?)px/.exec(font);
    return m ? Number(m[1]) : 12;
  }

  /** The box {x0, y0, x1, y1} a text covers when its width is `width`. */
  function textBox(t, width) {
    const px = fontPx(t.font);
    const x0 = t.align === 'right' ? t.x - width : t.align === 'center' ? t.x - width / 2 : t.x;
    return { x0: x0 - OUTLINE, y0: t.y - ASCENT * px - OUTLINE, x1: x0 + width + OUTLINE, y1: t.y + DESCENT * px + OUTLINE };
  }

  const clash = (a, b) => a.x0 < b.x1 + GAP && b.x0 < a.x1 + GAP && a.y0 < b.y1 && b.y0 < a.y1;

  function fits(box, placed, W) {
    if (box.x0 < 0 || box.x1 > W) return false;
    for (const p of placed) if (clash(box, p)) return false;
    return true;
  }

  // The longest start of s that fits with an ellipsis, or null when not even one character does.
  function cutToFit(t, measure, placed, W) {
    const chars = Array.from(t.s);
    for (let n = chars.length - 1; n >= 1; n--) {
      const s = chars.slice(0, n).join('').replace(/[\s·]+$/, '') + ELLIPSIS;
      const box = textBox(t, measure(s, t.font));
      if (fits(box, placed, W)) return { s, box };
    }
    return null;
  }

  /**
   * The corner texts that fit a pane W px wide, each with its `box` and its text `s` (cut
   * short where needed), in drawing order. Texts carry `rank` (lower places first) and `fit`:
   * "keep" (always placed as it is), "cut" (may be shortened) or "whole" (placed whole or
   * not at all), and may offer `alt` {x, y, align, font}, a second place tried before
   * giving up. `measure`(s, font) gives a text's width in pixels.
   */
  function fitCornerTexts(texts, W, measure) {
    const order = texts.map((t, i) => [t, i]).sort((a, b) => (a[0].rank - b[0].rank) || (a[1] - b[1]));
    const placed = [];
    const kept = [];
    for (const [t, i] of order) {
      if (!t.s) continue;
      const width = measure(t.s, t.font);
      const box = textBox(t, width);
      let got = null;
      if (t.fit === 'keep' || fits(box, placed, W)) got = { s: t.s, box };
      else if (t.alt && fits(textBox(t.alt, width), placed, W)) got = Object.assign({ s: t.s, box: textBox(t.alt, width) }, t.alt);
      else if (t.fit === 'cut') got = cutToFit(t, measure, placed, W);
      if (!got) continue;
      placed.push(got.box);
      kept.push([i, Object.assign({}, t, got)]);
    }
    return kept.sort((a, b) => a[0] - b[0]).map((k) => k[1]);
  }

  Object.assign(core, { fitCornerTexts, fontPx });
})(globalThis.PexaCore ??= {});

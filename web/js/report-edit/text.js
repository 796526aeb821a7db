// The editor's plain rules, kept apart from the page so they can be checked
// alone: font size steps, line heights, the find pattern, the word count and
// the sizes pictures are stored at.
(function (Orvel) {
  'use strict';

  // A word processor's Grow Font / Shrink Font stops, in points.
  const SIZE_STEPS = [8, 9, 10, 10.5, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72];
  const MIN_SIZE = 1;
  const MAX_SIZE = 1638;
  // Single spacing is drawn 1.15 times the font size, as Word draws it.
  const SINGLE_LINE = 1.15;
  const ZWSP = '\u200B';

  // Rounds to the nearest half point and bounds to 1..1638.
  function clampSize(points) {
    const half = Math.round(points * 2) / 2;
    return Math.min(MAX_SIZE, Math.max(MIN_SIZE, half));
  }

  // The next Grow Font (+1) or Shrink Font (-1) size after `current`.
  function nextSize(current, direction) {
    const top = SIZE_STEPS[SIZE_STEPS.length - 1];
    let out;
    if (direction > 0) {
      if (current < SIZE_STEPS[0]) out = Math.floor(current) + 1;
      else if (current >= top) out = Math.floor(current / 10) * 10 + 10;
      else out = SIZE_STEPS.find((s) => s > current + 0.01);
    } else if (current <= SIZE_STEPS[0]) {
      out = Math.max(1, Math.ceil(current) - 1);
    } else if (current > top) {
      out = Math.ceil(current / 10) * 10 - 10;
      if (out <= top) out = top;
    } else {
      const smaller = SIZE_STEPS.filter((s) => s < current - 0.01);
      out = smaller.length ? smaller[smaller.length - 1] : SIZE_STEPS[0];
    }
    return clampSize(out);
  }

  // The size typed into the size box (a comma counts as a decimal point), or
  // null when it is not a number above 0.
  function parseSize(text) {
    const value = Number(String(text === null || text === undefined ? '' : text).trim().replace(',', '.'));
    return String(text).trim() !== '' && Number.isFinite(value) && value > 0 ? value : null;
  }

  // The CSS line height of a line spacing multiple: "1.725" for 1.5.
  function lineHeight(multiple) {
    return (Number(multiple) * SINGLE_LINE).toFixed(3);
  }

  // A font family as written inside a style attribute.
  function fontFamilyValue(name) {
    const n = String(name).replace(/["\\]/g, '').trim();
    return /[\s,]/.test(n) ? '"' + n + '"' : n;
  }

  // The first family of a computed font-family, quotes removed.
  function firstFamily(value) {
    return String(value || '').split(',')[0].replace(/["']/g, '').trim();
  }

  const SPECIAL = /[.*+?^${}()|[\]\\/]/g;

  // The global search expression of the find bar, or null for an empty
  // search. "Whole word" means no letter, digit or underscore on either side;
  // an engine without look-behind gets the plain search.
  function findPattern(text, { matchCase = false, wholeWord = true } = {}) {
    if (!text) return null;
    const escaped = String(text).replace(SPECIAL, '\\$&');
    const flags = matchCase ? 'gu' : 'giu';
    if (wholeWord) {
      try {
        return new RegExp('(?<![\\p{L}\\p{N}_])' + escaped + '(?![\\p{L}\\p{N}_])', flags);
      } catch (_) {
        // fall through to the plain search
      }
    }
    return new RegExp(escaped, flags);
  }

  // Runs of non-space in the visible text, zero-width spaces left out.
  function wordCount(text) {
    const t = String(text || '').split(ZWSP).join('').trim();
    return t ? t.split(/\s+/).length : 0;
  }

  // Pictures are stored at most this wide, in pixels, and shown at most
  // PICTURE_SHOWN_PT wide at first.
  const PICTURE_MAX_PX = 1200;
  const PICTURE_SHOWN_PT = 220;
  // Past this many pixels a picture is not decoded at all: a 30000 x 30000
  // scan would need 3.6 GB of memory and take the page (and its unsaved
  // report) down with it.
  const PICTURE_MAX_DECODE = 100e6;

  // The stored pixel size of a picture of natural size width x height.
  function storedPictureSize(width, height) {
    const factor = Math.min(1, PICTURE_MAX_PX / width);
    return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
  }

  // The first shown width in whole points of a stored picture.
  function shownPictureWidth(storedWidth) {
    return Math.round(Math.min(storedWidth * 0.75, PICTURE_SHOWN_PT));
  }

  const PICTURE_STEP = 1.2;
  const PICTURE_MIN_PT = 20;
  const PICTURE_MAX_PT = 520;

  // A picture's width after "A+" (+1) or "A−" (-1), in whole points.
  function stepPictureWidth(points, direction) {
    const next = direction > 0 ? points * PICTURE_STEP : points / PICTURE_STEP;
    return Math.round(Math.min(PICTURE_MAX_PT, Math.max(PICTURE_MIN_PT, next)));
  }

  Orvel.editText = {
    SIZE_STEPS, ZWSP, SINGLE_LINE, PICTURE_MAX_PX, PICTURE_MAX_DECODE,
    clampSize, nextSize, parseSize, lineHeight, fontFamilyValue, firstFamily, findPattern, wordCount,
    storedPictureSize, shownPictureWidth, stepPictureWidth,
  };
})(globalThis.Orvel ??= {});

// The page renderer: one film page drawn at any size (a preview on screen or a page at
// print resolution): the header with the centre and the patient, the grid of boxes (each
// a picture, a text box or empty) and the footer.
(function (film) {
  'use strict';

  const FONT = 'system-ui,Segoe UI,Roboto,sans-serif';
  const PRODUCT = 'Orvel DICOM Viewer';
  const SEPARATOR = '   \u00b7   ';
  const LOADING = 'Loading\u2026';
  const FAILED = 'Could not load';
  const TEXT_SIZE = { s: 0.045, m: 0.06, l: 0.085 };

  const COLOURS = {
    white: { ink: '#111', page: '#fff', empty: '#eee', foot: '#555', frame: '#bbb', text: '#111' },
    black: { ink: '#e8edf2', page: '#000', empty: '#0a0a0a', foot: '#9aa6b4', frame: '#444', text: '#f2f4f6' },
  };
  const NO_PICTURE = '#0b0d10';
  const FAILED_INK = '#ff7b72';
  const LOADING_INK = '#8a96a5';
  const SELECTED = '#35c9a4';
  const DROP_TARGET = '#ffd54a';

  const paletteOf = (state) => (state.bg === 'white' ? COLOURS.white : COLOURS.black);

  /** DD/MM/YYYY for an eight-digit date, else the text as stored. */
  function filmDate(d) {
    const s = String(d || '');
    return /^\d{8}$/.test(s) ? s.slice(6, 8) + '/' + s.slice(4, 6) + '/' + s.slice(0, 4) : s;
  }

  /**
   * The header's patient line; anonymous drops the name, the ID and the date. A study of
   * `dates` (images of several studies of one patient) gives each date.
   */
  function patientLine(meta, anon) {
    const p = (meta && meta.patient) || {};
    const s = (meta && meta.study) || {};
    const dates = (s.dates || [s.date]).map(filmDate).filter(Boolean).join(', ');
    return [
      anon ? 'Anonymous' : p.name,
      [p.age, p.sex].filter(Boolean).join(' / '),
      !anon && p.id ? 'ID ' + p.id : '',
      s.description,
      anon ? '' : dates,
    ].filter(Boolean).join(SEPARATOR);
  }

  /**
   * The header line of page pi: the patient of its own images (info.header gives a series'
   * header), a warning on a page of several patients; the case's without info.header.
   */
  function headerLine(state, info, pi) {
    if (typeof info.header !== 'function') return patientLine(info.meta, info.anon);
    const who = film.pageWho(state, pi, info.header, info.meta);
    if (who.mixed) return film.PATIENT_TEXTS.MIXED_PAGE_LINE;
    return who.meta ? patientLine(who.meta, info.anon) : '';
  }

  /** Lines of text wrapped greedily at white space to fit maxWidth (a long word keeps its own line). */
  function wrapText(ctx, text, maxWidth) {
    const out = [];
    for (const para of String(text).split('\n')) {
      const words = para.split(/\s+/).filter(Boolean);
      if (!words.length) { out.push(''); continue; }
      let line = words[0];
      for (let i = 1; i < words.length; i++) {
        const next = line + ' ' + words[i];
        if (ctx.measureText(next).width <= maxWidth) line = next;
        else { out.push(line); line = words[i]; }
      }
      out.push(line);
    }
    return out;
  }

  function drawTextCell(ctx, state, cell, x, y, w, h) {
    const c = paletteOf(state);
    const side = Math.min(w, h);
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
    ctx.fillStyle = state.bg === 'white' ? '#fff' : '#000';
    ctx.fillRect(x, y, w, h);
    const lw = Math.max(1, 0.004 * w);
    ctx.lineWidth = lw;
    ctx.strokeStyle = c.frame;
    ctx.strokeRect(x + lw / 2, y + lw / 2, w - lw, h - lw);
    const fs = side * (TEXT_SIZE[cell.fs] || TEXT_SIZE.m);
    const pad = 0.06 * side;
    ctx.font = (cell.b ? 700 : 500) + ' ' + fs + 'px ' + FONT;
    ctx.fillStyle = c.text;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    const lines = wrapText(ctx, cell.txt || '', w - 2 * pad);
    lines.forEach((line, i) => ctx.fillText(line, x + pad, y + pad + i * fs * 1.35));
    ctx.restore();
  }

  function centredText(ctx, text, cx, cy, px, colour) {
    ctx.font = '500 ' + px + 'px ' + FONT;
    ctx.fillStyle = colour;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, cx, cy);
  }

  function drawHeader(ctx, state, info, pi, W, m, hh, ink) {
    const fs = 0.55 * hh;
    const mid = m + hh / 2;
    ctx.textBaseline = 'middle';
    ctx.font = '700 ' + fs + 'px ' + FONT;
    ctx.fillStyle = ink;
    ctx.textAlign = 'left';
    const centre = state.centre || '';
    ctx.fillText(centre, m, mid);
    const centreWidth = centre ? ctx.measureText(centre).width : 0;
    const line = headerLine(state, info, pi);
    if (!line) return;
    const room = Math.max(1, W - 2 * m - centreWidth - fs);
    let size = 0.8 * fs;
    ctx.font = '500 ' + size + 'px ' + FONT;
    const width = ctx.measureText(line).width;
    if (width > room) {
      size = Math.max(0.45 * fs, size * room / width);
      ctx.font = '500 ' + size + 'px ' + FONT;
    }
    ctx.textAlign = 'right';
    ctx.fillText(line, W - m, mid, room);
  }

  /**
   * Draws page pi of the film into ctx at W x H and returns the boxes' rectangles
   * [{x, y, w, h, i}]. info: {meta, anon, header}; pictureOf(cell, w, h) gives a canvas or null.
   */
  function renderPage(state, info, ctx, W, H, pi, preview, pictureOf) {
    const c = paletteOf(state);
    const [paperW] = film.paperInches(state.paper, state.land);
    const ppi = W / paperW;
    ctx.save();
    ctx.fillStyle = c.page;
    ctx.fillRect(0, 0, W, H);
    const m = Math.max(0.006 * W, state.margin / 25.4 * ppi);
    const hh = state.head ? Math.max(0.026 * H, 0.28 * ppi) : 0;
    const fh = Math.max(0.014 * H, 0.16 * ppi);
    if (state.head) drawHeader(ctx, state, info, pi, W, m, hh, c.ink);

    const page = state.pages[pi] || { lay: state.defLay, cells: [] };
    const [cols, rows] = page.lay;
    const gap = Math.max(1, 0.003 * W);
    const top = m + hh + (state.head ? 0.4 * m : 0);
    const gridW = W - 2 * m;
    const gridH = H - top - m - fh;
    const bw = (gridW - gap * (cols - 1)) / cols;
    const bh = (gridH - gap * (rows - 1)) / rows;
    const rects = [];
    for (let i = 0; i < cols * rows; i++) {
      const x = m + (i % cols) * (bw + gap);
      const y = top + Math.floor(i / cols) * (bh + gap);
      const cell = page.cells[i];
      if (cell && cell.spec) {
        const pic = pictureOf ? pictureOf(cell, bw, bh) : null;
        if (pic) {
          ctx.drawImage(pic, x, y, bw, bh);
        } else {
          ctx.fillStyle = NO_PICTURE;
          ctx.fillRect(x, y, bw, bh);
          centredText(ctx, cell.err ? FAILED : LOADING, x + bw / 2, y + bh / 2, 0.06 * Math.min(bw, bh), cell.err ? FAILED_INK : LOADING_INK);
        }
      } else if (cell && 'txt' in cell) {
        drawTextCell(ctx, state, cell, x, y, bw, bh);
      } else {
        ctx.fillStyle = c.empty;
        ctx.fillRect(x, y, bw, bh);
      }
      if (preview && (i === state.sel || i === state.drop)) {
        const lw = Math.max(2, 0.004 * W);
        ctx.lineWidth = lw;
        ctx.strokeStyle = i === state.drop ? DROP_TARGET : SELECTED;
        ctx.strokeRect(x + 1 + lw / 2, y + 1 + lw / 2, bw - 2 - lw, bh - 2 - lw);
      }
      rects.push({ x, y, w: bw, h: bh, i });
    }

    ctx.font = '500 ' + 0.62 * fh + 'px ' + FONT;
    ctx.fillStyle = c.foot;
    ctx.textBaseline = 'middle';
    const footY = H - m - fh / 2;
    ctx.textAlign = 'right';
    ctx.fillText('Page ' + (pi + 1) + ' / ' + state.pages.length, W - m, footY);
    if (state.head) {
      ctx.textAlign = 'left';
      ctx.fillText(PRODUCT, m, footY);
    }
    ctx.restore();
    return rects;
  }

  Object.assign(film, { FONT, filmDate, patientLine, headerLine, wrapText, drawTextCell, renderPage });
})(globalThis.PexaFilm ??= {});

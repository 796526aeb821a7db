// Writes a report body as a Word (.docx) file:
// Orvel.htmlToDocx(html, fmt, { title, author }) -> Promise<Blob>.
// The body is read with the report HTML reader (the same in the page and in
// Node), walked block by block into WordprocessingML, and packed with the
// fixed parts by JSZip.
(function (Orvel) {
  'use strict';

  const H = Orvel.html;
  const P = Orvel.wordParts;
  const esc = P.esc;

  const DOCX_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
  const DEFAULTS = { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 2, mTop: 72, mBottom: 54, mLeft: 54, mRight: 54 };
  const PAGE_WIDTH_TWIPS = 11906;
  const PAGE_HEIGHT_TWIPS = 16838;
  const TWIPS_PER_PT = 20;
  const EMU_PER_PT = 12700;
  const PX_TO_PT = 0.75;
  // Margins never leave less than this much text width or height: wider
  // margins would make a page Word refuses (negative text width).
  const MIN_TEXT_PT = 72;
  const MAX_FONT_PT = 819;
  const MAX_LIST_LEVEL = 8;
  const MAX_COLUMNS = 63;
  const CELL_MARGINS_TWIPS = 200;
  const LIST_TEXT_INDENT_PT = 18;
  const BULLET_LIST = 1;

  const BLOCK = new Set(['p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'ul', 'ol', 'table', 'hr', 'blockquote', 'pre']);
  const HEADING = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
  const SKIPPED = new Set(['style', 'script']);
  const FONT_SIZES = [7.5, 10, 12, 13.5, 18, 24, 36];
  const UNIT_PT = { pt: 1, px: 0.75, rem: 12, in: 72, cm: 28.3465, mm: 2.83465, pc: 12 };
  const SIZE_KEYWORDS = { 'xx-small': 7, 'x-small': 7.5, small: 10, medium: 12, large: 13.5, 'x-large': 18,
    'xx-large': 24, 'xxx-large': 36, '-webkit-xxx-large': 36 };
  const NAMED_COLOURS = { black: '000000', white: 'FFFFFF', red: 'FF0000', blue: '0000FF', green: '008000', yellow: 'FFFF00' };
  const LENGTH = /^(-?(?:\d+(?:\.\d*)?|\.\d+))(pt|px|em|rem|%|in|cm|mm|pc)?$/;

  const BREAK_RUN = '<w:r><w:br/></w:r>';
  const PAGE_BREAK = '<w:p><w:r><w:br w:type="page"/></w:r></w:p>';
  const TIGHT_EMPTY_PARAGRAPH = '<w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p>';

  // ---- the format --------------------------------------------------------

  function pick(value, fallback, ok) {
    const n = typeof value === 'string' ? Number(value) : value;
    return typeof n === 'number' && Number.isFinite(n) && ok(n) ? n : fallback;
  }

  // Fits a pair of margins into the page, leaving at least MIN_TEXT_PT.
  function fitMargins(first, second, pagePt) {
    const room = pagePt - MIN_TEXT_PT;
    const sum = first + second;
    if (sum <= room) return [first, second];
    const scale = room / sum;
    return [first * scale, second * scale];
  }

  // The format with defaults for missing or unusable fields and margins
  // clamped to what fits an A4 page.
  function pageFormat(fmt) {
    const f = fmt && typeof fmt === 'object' ? fmt : {};
    const out = {
      font: typeof f.font === 'string' && f.font.trim() ? f.font.trim() : DEFAULTS.font,
      size: Math.min(MAX_FONT_PT, pick(f.size, DEFAULTS.size, (n) => n >= 1)),
      line: pick(f.line, DEFAULTS.line, (n) => n > 0 && n <= 10),
      spaceAfter: pick(f.spaceAfter, DEFAULTS.spaceAfter, (n) => n >= 0 && n <= 1584),
    };
    for (const k of ['mTop', 'mBottom', 'mLeft', 'mRight']) out[k] = Math.max(0, pick(f[k], DEFAULTS[k], () => true));
    [out.mLeft, out.mRight] = fitMargins(out.mLeft, out.mRight, PAGE_WIDTH_TWIPS / TWIPS_PER_PT);
    [out.mTop, out.mBottom] = fitMargins(out.mTop, out.mBottom, PAGE_HEIGHT_TWIPS / TWIPS_PER_PT);
    return out;
  }

  // ---- CSS values --------------------------------------------------------

  const styleCache = new WeakMap();

  // The inline style of an element as a Map of lower-case property to value.
  function styleOf(node) {
    let map = styleCache.get(node);
    if (map) return map;
    map = new Map();
    const text = H.attr(node, 'style');
    if (text) {
      for (const part of text.split(';')) {
        const colon = part.indexOf(':');
        if (colon < 0) continue;
        const value = part.slice(colon + 1).replace(/!\s*important\s*$/i, '').trim();
        if (value) map.set(part.slice(0, colon).trim().toLowerCase(), value);
      }
    }
    styleCache.set(node, map);
    return map;
  }

  // A CSS length in points (em and % against `base`), or null.
  function lengthPt(value, base) {
    if (value === undefined || value === null) return null;
    const v = String(value).trim().toLowerCase();
    if (Object.prototype.hasOwnProperty.call(SIZE_KEYWORDS, v)) return SIZE_KEYWORDS[v];
    const m = LENGTH.exec(v);
    if (!m) return null;
    const n = Number(m[1]);
    const unit = m[2];
    if (!unit) return n === 0 ? 0 : null;
    if (unit === 'em') return n * (base || 12);
    if (unit === '%') return n * (base || 12) / 100;
    return n * UNIT_PT[unit];
  }

  // Six upper-case hexadecimal digits, or null for no colour.
  function colour(value) {
    if (!value) return null;
    const v = String(value).trim().toLowerCase();
    let m = /^#([0-9a-f]{6})$/.exec(v);
    if (m) return m[1].toUpperCase();
    m = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(v);
    if (m) return (m[1] + m[1] + m[2] + m[2] + m[3] + m[3]).toUpperCase();
    m = /^rgba?\(([^)]*)\)$/.exec(v);
    if (m) {
      const parts = m[1].split(/[\s,/]+/).filter(Boolean);
      if (parts.length < 3) return null;
      if (parts.length > 3) {
        const alpha = parts[3].endsWith('%') ? parseFloat(parts[3]) / 100 : parseFloat(parts[3]);
        if (alpha === 0) return null;
      }
      const channel = (p) => {
        const n = p.endsWith('%') ? parseFloat(p) * 2.55 : parseFloat(p);
        return Number.isFinite(n) ? Math.max(0, Math.min(255, Math.round(n))) : 0;
      };
      return parts.slice(0, 3).map((p) => channel(p).toString(16).padStart(2, '0')).join('').toUpperCase();
    }
    return Object.prototype.hasOwnProperty.call(NAMED_COLOURS, v) ? NAMED_COLOURS[v] : null;
  }

  function firstFamily(value) {
    const first = String(value).split(',')[0].replace(/["']/g, '').trim();
    return first || null;
  }

  // ---- run properties ------------------------------------------------------

  // Run properties after entering `node` (a new object only when one changes).
  function runProps(rp, node, forCell) {
    let out = rp;
    const set = (key, value) => {
      if (out[key] === value) return;
      if (out === rp) out = Object.assign({}, rp);
      out[key] = value;
    };
    switch (node.tag) {
      case 'b': case 'strong': set('b', true); break;
      case 'i': case 'em': set('i', true); break;
      case 'u': case 'ins': set('u', true); break;
      case 's': case 'strike': case 'del': set('s', true); break;
      case 'sup': set('vert', 'superscript'); break;
      case 'sub': set('vert', 'subscript'); break;
      case 'font': {
        const face = H.attr(node, 'face');
        if (face && firstFamily(face)) set('font', firstFamily(face));
        const c = colour(H.attr(node, 'color'));
        if (c) set('color', c);
        const size = /^\s*([1-7])\s*$/.exec(H.attr(node, 'size') || '');
        if (size) set('size', FONT_SIZES[Number(size[1]) - 1]);
        break;
      }
      default: break;
    }
    const style = styleOf(node);
    if (!style.size) return out;
    const weight = style.get('font-weight');
    if (weight === 'bold' || /^[6-9]00$/.test(weight || '')) set('b', true);
    else if (weight === 'normal' || /^[1-5]00$/.test(weight || '')) set('b', false);
    const fontStyle = style.get('font-style');
    if (fontStyle === 'italic') set('i', true);
    else if (fontStyle === 'normal') set('i', false);
    const decoration = style.get('text-decoration') || style.get('text-decoration-line');
    if (decoration) {
      if (/\bnone\b/.test(decoration)) { set('u', false); set('s', false); }
      if (decoration.includes('underline')) set('u', true);
      if (decoration.includes('line-through')) set('s', true);
    }
    const vertical = style.get('vertical-align');
    if (vertical === 'super') set('vert', 'superscript');
    else if (vertical === 'sub') set('vert', 'subscript');
    const size = lengthPt(style.get('font-size'), out.size);
    if (size !== null && size > 0) set('size', size);
    const family = style.get('font-family');
    if (family && firstFamily(family)) set('font', firstFamily(family));
    const c = colour(style.get('color'));
    if (c) set('color', c);
    // A cell's background is its shading, not a shading of every run in it.
    const shade = forCell ? null : colour(style.get('background-color'));
    if (shade) set('shade', shade);
    return out;
  }

  function rPrXml(rp, fmt) {
    let x = '';
    if (rp.font && rp.font.toLowerCase() !== fmt.font.toLowerCase()) {
      const f = esc(rp.font);
      x += '<w:rFonts w:ascii="' + f + '" w:hAnsi="' + f + '" w:cs="' + f + '"/>';
    }
    if (rp.b) x += '<w:b/><w:bCs/>';
    if (rp.i) x += '<w:i/><w:iCs/>';
    if (rp.s) x += '<w:strike/>';
    if (rp.color) x += '<w:color w:val="' + rp.color + '"/>';
    if (rp.size !== undefined && Math.abs(rp.size - fmt.size) > 0.01) {
      const half = Math.max(2, Math.min(2 * MAX_FONT_PT, Math.round(rp.size * 2)));
      x += '<w:sz w:val="' + half + '"/><w:szCs w:val="' + half + '"/>';
    }
    if (rp.u) x += '<w:u w:val="single"/>';
    if (rp.shade) x += '<w:shd w:val="clear" w:color="auto" w:fill="' + rp.shade + '"/>';
    if (rp.vert) x += '<w:vertAlign w:val="' + rp.vert + '"/>';
    return x ? '<w:rPr>' + x + '</w:rPr>' : '';
  }

  function textRun(raw, rp, doc) {
    const text = P.clean(raw.replace(/\u200B/g, '').replace(/\r\n|[\r\n]/g, ' '));
    if (!text) return '';
    let x = '<w:r>' + rPrXml(rp, doc.fmt);
    const pieces = text.split('\t');
    for (let k = 0; k < pieces.length; k++) {
      if (k) x += '<w:tab/>';
      if (pieces[k]) x += '<w:t xml:space="preserve">' + esc(pieces[k]) + '</w:t>';
    }
    return x + '</w:r>';
  }

  // ---- pictures ------------------------------------------------------------

  // Reads every picture of the tree before the synchronous walk (a BMP
  // needs an asynchronous conversion to PNG). Fails on undecodable data.
  async function preparePictures(root) {
    const found = new Map();
    const visit = async (node) => {
      if (!node.children) return;
      if (node.tag === 'img') {
        const data = Orvel.picture.parseDataAddress(H.attr(node, 'src'));
        if (!data) return;
        let bytes;
        try {
          bytes = Orvel.picture.base64ToBytes(data.base64);
        } catch (e) {
          const err = new Error('A picture in the report is damaged: its data is not valid Base64.');
          err.code = e.code;
          throw err;
        }
        let ext = data.type.includes('png') ? 'png' : data.type.includes('gif') ? 'gif' : 'jpeg';
        if (data.type.includes('bmp') || Orvel.picture.sniff(bytes) === 'bmp') {
          try { bytes = await Orvel.picture.bmpToPng(bytes); } catch (e) { return; }
          ext = 'png';
        }
        found.set(node, { bytes, ext, natural: Orvel.picture.naturalSize(bytes) });
        return;
      }
      for (const child of node.children) await visit(child);
    };
    await visit(root);
    return found;
  }

  // A picture's size in points from its style, its attributes or its pixels.
  function pictureSize(node, natural, widthPt) {
    const style = styleOf(node);
    const sizeOf = (prop, relativeTo) => {
      const css = style.get(prop);
      if (css && /%$/.test(css.trim())) return relativeTo ? parseFloat(css) / 100 * relativeTo : null;
      const fromStyle = lengthPt(css, 12);
      if (fromStyle !== null && fromStyle > 0) return fromStyle;
      const attr = H.attr(node, prop);
      if (attr && /%$/.test(attr.trim())) return relativeTo ? parseFloat(attr) / 100 * relativeTo : null;
      const n = parseFloat(attr);
      return Number.isFinite(n) && n > 0 ? n * PX_TO_PT : null;
    };
    let w = sizeOf('width', widthPt);
    let h = sizeOf('height', 0);
    if (w === null && h === null) { w = natural.width * PX_TO_PT; h = natural.height * PX_TO_PT; }
    else if (w === null) w = h * natural.width / natural.height;
    else if (h === null) h = w * natural.height / natural.width;
    if (w > widthPt) { h = h * widthPt / w; w = widthPt; }
    return { w, h };
  }

  function pictureRun(node, env, doc) {
    const pic = doc.pictures.get(node);
    if (!pic) return '';
    const n = doc.media.length + 1;
    const name = 'image' + n + '.' + pic.ext;
    const id = 'rIdImg' + n;
    doc.media.push({ id, name, bytes: pic.bytes, ext: pic.ext });
    const size = pictureSize(node, pic.natural, env.widthPt);
    const cx = Math.max(1, Math.round(size.w * EMU_PER_PT));
    const cy = Math.max(1, Math.round(size.h * EMU_PER_PT));
    const extent = 'cx="' + cx + '" cy="' + cy + '"';
    return '<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent ' + extent + '/>' +
      '<wp:docPr id="' + (100 + n) + '" name="Picture ' + n + '"/>' +
      '<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect="1"/></wp:cNvGraphicFramePr>' +
      '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>' +
      '<pic:nvPicPr><pic:cNvPr id="' + (100 + n) + '" name="' + name + '"/><pic:cNvPicPr/></pic:nvPicPr>' +
      '<pic:blipFill><a:blip r:embed="' + id + '"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>' +
      '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext ' + extent + '/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>' +
      '</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>';
  }

  // ---- paragraphs ----------------------------------------------------------

  function pPrXml(el, env, rp, doc) {
    const style = el ? styleOf(el) : new Map();
    const base = rp.size || doc.fmt.size;
    let x = '';
    const item = env.item;
    const numbered = item && !item.used;
    if (numbered) {
      item.used = true;
      x += '<w:numPr><w:ilvl w:val="' + item.level + '"/><w:numId w:val="' + item.numId + '"/></w:numPr>';
    }
    let spacing = '';
    const top = lengthPt(style.get('margin-top'), base);
    if (top !== null && top >= 0) spacing += ' w:before="' + Math.round(top * TWIPS_PER_PT) + '"';
    const bottom = lengthPt(style.get('margin-bottom'), base);
    if (env.inCell) spacing += ' w:after="0"';
    else if (bottom !== null && bottom >= 0) spacing += ' w:after="' + Math.round(bottom * TWIPS_PER_PT) + '"';
    const line = lineMultiple(style.get('line-height'));
    if (line !== null) spacing += ' w:line="' + Math.round(line / 1.15 * 240) + '" w:lineRule="auto"';
    if (spacing) x += '<w:spacing' + spacing + '/>';
    if (!numbered) {
      let left = lengthPt(style.get('margin-left'), base);
      if (!left) left = lengthPt(style.get('padding-left'), base) || 0;
      if (item) left += LIST_TEXT_INDENT_PT * (item.level + 1);
      const indent = lengthPt(style.get('text-indent'), base) || 0;
      let ind = '';
      if (left) ind += ' w:left="' + Math.round(left * TWIPS_PER_PT) + '"';
      if (indent > 0) ind += ' w:firstLine="' + Math.round(indent * TWIPS_PER_PT) + '"';
      else if (indent < 0) ind += ' w:hanging="' + Math.round(-indent * TWIPS_PER_PT) + '"';
      if (ind) x += '<w:ind' + ind + '/>';
    }
    const align = alignOf(el, env);
    if (align === 'center') x += '<w:jc w:val="center"/>';
    else if (align === 'right' || align === 'end') x += '<w:jc w:val="right"/>';
    else if (align === 'justify') x += '<w:jc w:val="both"/>';
    return x ? '<w:pPr>' + x + '</w:pPr>' : '';
  }

  // The alignment of a block: its own, else the one it sits in (a caption
  // inside a centred picture block is centred on screen too).
  function alignOf(el, env) {
    const own = el && el.tag !== '#loose' ? (styleOf(el).get('text-align') || H.attr(el, 'align') || '') : '';
    return own.trim().toLowerCase() || env.align || '';
  }

  // A line height given as a multiple (no px or pt unit), or null.
  function lineMultiple(value) {
    if (!value) return null;
    const m = /^(\d+(?:\.\d*)?|\.\d+)(%|em)?$/.exec(value.trim().toLowerCase());
    if (!m) return null;
    const n = m[2] === '%' ? Number(m[1]) / 100 : Number(m[1]);
    return n > 0 ? n : null;
  }

  // Writes `el` (or a run of loose inline nodes) as paragraphs; nested
  // blocks end the paragraph so far and are converted in place.
  function paragraph(el, env, out, doc, forceBold) {
    let rp = el.tag === '#loose' ? env.rp : runProps(env.rp, el, false);
    if (forceBold && !rp.b) rp = Object.assign({}, rp, { b: true });
    let runs = [];
    let hadNested = false;
    const write = (force) => {
      while (runs.length && runs[runs.length - 1] === BREAK_RUN) runs.pop();
      if (!runs.length && !force) return;
      out.push({ table: false, xml: '<w:p>' + pPrXml(el.tag === '#loose' ? null : el, env, rp, doc) + runs.join('') + '</w:p>' });
      runs = [];
    };
    const inline = (nodes, props) => {
      for (const node of nodes) {
        if (node.text !== undefined) {
          const run = textRun(H.decode(node.text), props, doc);
          if (run) runs.push(run);
        } else if (node.tag === 'br') {
          runs.push(BREAK_RUN);
        } else if (node.tag === 'img') {
          const run = pictureRun(node, env, doc);
          if (run) runs.push(run);
        } else if (SKIPPED.has(node.tag)) {
          continue;
        } else if (BLOCK.has(node.tag)) {
          write(false);
          hadNested = true;
          block(node, Object.assign({}, env, { rp: props, align: alignOf(el, env) }), out, doc);
        } else {
          inline(node.children, runProps(props, node, false));
        }
      }
    };
    inline(el.children, rp);
    write(!hadNested && showsLine(el, env));
  }

  // Whether the editor shows the block as a line of its own: a paragraph
  // with nothing in it (not even a line break) has no height on screen, so
  // it is no blank line in the Word file either. A list item shows its
  // bullet, and a table cell needs its paragraph.
  function showsLine(el, env) {
    if (el.tag === 'li' || env.inCell) return true;
    const holds = (node) => (node.text !== undefined ? H.decode(node.text) !== ''
      : node.tag === 'br' || node.tag === 'img' || (node.children || []).some(holds));
    return (el.children || []).some(holds);
  }

  function list(el, level, env, out, doc) {
    const numId = el.tag === 'ol' ? doc.orderedLists++ + 2 : BULLET_LIST;
    const rp = runProps(env.rp, el, false);
    for (const child of el.children) {
      if (child.tag === 'li') {
        const item = { numId, level: Math.min(level, MAX_LIST_LEVEL), used: false };
        paragraph(child, Object.assign({}, env, { rp, item }), out, doc, false);
      } else if (child.tag === 'ul' || child.tag === 'ol') {
        list(child, level + 1, Object.assign({}, env, { rp }), out, doc);
      }
    }
  }

  // ---- tables ----------------------------------------------------------------

  function rowsOf(tableEl) {
    const rows = [];
    for (const child of tableEl.children) {
      if (child.tag === 'tr') rows.push(child);
      else if (child.tag === 'thead' || child.tag === 'tbody' || child.tag === 'tfoot') {
        for (const tr of child.children) if (tr.tag === 'tr') rows.push(tr);
      }
    }
    return rows;
  }

  const cellsOf = (tr) => tr.children.filter((c) => c.tag === 'td' || c.tag === 'th');

  function spanOf(cellEl) {
    const n = parseInt(H.attr(cellEl, 'colspan'), 10);
    return n > 1 ? Math.min(n, MAX_COLUMNS) : 1;
  }

  function columnWidths(tableEl, count, width) {
    const cols = [];
    for (const child of tableEl.children) {
      if (child.tag === 'col') cols.push(child);
      else if (child.tag === 'colgroup') for (const c of child.children) if (c.tag === 'col') cols.push(c);
    }
    if (cols.length === count) {
      const shares = cols.map((c) => {
        const n = parseFloat(styleOf(c).get('width') || H.attr(c, 'width'));
        return Number.isFinite(n) && n > 0 ? n : 0;
      });
      const sum = shares.reduce((a, b) => a + b, 0);
      if (sum > 0) return shares.map((s) => Math.round(width * s / sum));
    }
    return new Array(count).fill(Math.floor(width / count));
  }

  function tableBlock(el, env, out, doc) {
    const rows = rowsOf(el);
    if (!rows.length) return;
    let count = 1;
    for (const tr of rows) count = Math.max(count, cellsOf(tr).reduce((sum, c) => sum + spanOf(c), 0));
    count = Math.min(count, MAX_COLUMNS);
    const width = Math.round(env.widthPt * TWIPS_PER_PT);
    const widths = columnWidths(el, count, width);
    const border = (side) => '<w:' + side + ' w:val="single" w:sz="8" w:space="0" w:color="000000"/>';
    let x = '<w:tbl><w:tblPr><w:tblW w:w="' + width + '" w:type="dxa"/><w:tblBorders>' +
      ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map(border).join('') + '</w:tblBorders>' +
      '<w:tblLayout w:type="fixed"/><w:tblCellMar><w:left w:w="100" w:type="dxa"/><w:right w:w="100" w:type="dxa"/>' +
      '</w:tblCellMar><w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid>' +
      widths.map((w) => '<w:gridCol w:w="' + w + '"/>').join('') + '</w:tblGrid>';
    const rp = runProps(env.rp, el, true);
    for (const tr of rows) {
      x += '<w:tr>';
      let col = 0;
      const rowRp = runProps(rp, tr, true);
      for (const c of cellsOf(tr)) {
        if (col >= count) break;
        const span = Math.min(spanOf(c), count - col);
        x += cellXml(c, widths.slice(col, col + span), span, env, rowRp, doc);
        col += span;
      }
      for (; col < count; col++) x += cellXml(null, [widths[col]], 1, env, rowRp, doc);
      x += '</w:tr>';
    }
    out.push({ table: true, xml: x + '</w:tbl>' });
  }

  function cellXml(c, spanned, span, env, rowRp, doc) {
    const w = spanned.reduce((a, b) => a + b, 0);
    let rp = c ? runProps(rowRp, c, true) : rowRp;
    if (c && c.tag === 'th' && !rp.b) rp = Object.assign({}, rp, { b: true });
    const fill = c ? colour(styleOf(c).get('background-color')) : null;
    let x = '<w:tc><w:tcPr><w:tcW w:w="' + w + '" w:type="dxa"/>' + (span > 1 ? '<w:gridSpan w:val="' + span + '"/>' : '') +
      (fill ? '<w:shd w:val="clear" w:color="auto" w:fill="' + fill + '"/>' : '') + '</w:tcPr>';
    const cellEnv = { rp, item: null, inCell: true, widthPt: Math.max(1, (w - CELL_MARGINS_TWIPS) / TWIPS_PER_PT) };
    const items = c ? blocks(c.children, cellEnv, doc) : [];
    if (!items.length || items[items.length - 1].table) items.push({ table: false, xml: TIGHT_EMPTY_PARAGRAPH });
    return x + items.map((i) => i.xml).join('') + '</w:tc>';
  }

  // ---- blocks ----------------------------------------------------------------

  function block(node, env, out, doc) {
    switch (node.tag) {
      case 'ul': case 'ol': list(node, env.item ? env.item.level + 1 : 0, env, out, doc); break;
      case 'table': tableBlock(node, env, out, doc); break;
      case 'hr': out.push({ table: false, xml: PAGE_BREAK }); break;
      default: paragraph(node, env, out, doc, HEADING.has(node.tag)); break;
    }
  }

  // The converted blocks of a container as [{ table, xml }], with an empty
  // paragraph between two tables so Word does not join them.
  function blocks(nodes, env, doc) {
    const out = [];
    let loose = [];
    const flush = () => {
      if (loose.length) paragraph({ tag: '#loose', attrs: [], children: loose }, env, out, doc, false);
      loose = [];
    };
    for (const node of nodes) {
      if (node.tag && BLOCK.has(node.tag)) {
        flush();
        block(node, env, out, doc);
      } else if (node.text !== undefined && !loose.length && H.isBlankText(node)) {
        continue;
      } else {
        loose.push(node);
      }
    }
    flush();
    const spaced = [];
    for (const item of out) {
      if (item.table && spaced.length && spaced[spaced.length - 1].table) spaced.push({ table: false, xml: TIGHT_EMPTY_PARAGRAPH });
      spaced.push(item);
    }
    return spaced;
  }

  // ---- preparation and packing -------------------------------------------------

  const PERMISSIVE = { keep: () => true, dropContent: () => false, attrs: (tag, attrs) => attrs };

  function hasClass(node, name) {
    return (H.attr(node, 'class') || '').split(/\s+/).includes(name);
  }

  // Drops every picture block that holds no picture.
  function dropEmptyKeeps(node) {
    if (!node.children) return;
    node.children = node.children.filter((c) => !(c.tag && hasClass(c, 'keep') && !H.contains(c, 'img')));
    for (const c of node.children) dropEmptyKeeps(c);
  }

  function sectionXml(fmt) {
    const tw = (pt) => Math.round(pt * TWIPS_PER_PT);
    return '<w:sectPr><w:pgSz w:w="' + PAGE_WIDTH_TWIPS + '" w:h="' + PAGE_HEIGHT_TWIPS + '"/>' +
      '<w:pgMar w:top="' + tw(fmt.mTop) + '" w:right="' + tw(fmt.mRight) + '" w:bottom="' + tw(fmt.mBottom) +
      '" w:left="' + tw(fmt.mLeft) + '" w:header="567" w:footer="567" w:gutter="0"/></w:sectPr>';
  }

  // A promise of the .docx Blob of a report body in the given format; rejects
  // when a picture's data cannot be decoded.
  async function htmlToDocx(html, fmt, meta) {
    const JSZip = await Orvel.zipLibrary();
    if (typeof JSZip !== 'function') throw new Error('Word files cannot be written on this page: the zip library is missing.');
    const format = pageFormat(fmt);
    const root = H.parse(html, PERMISSIVE);
    dropEmptyKeeps(root);
    const doc = { fmt: format, pictures: await preparePictures(root), media: [], orderedLists: 0 };
    const widthPt = PAGE_WIDTH_TWIPS / TWIPS_PER_PT - format.mLeft - format.mRight;
    const items = blocks(root.children, { rp: {}, item: null, inCell: false, widthPt }, doc);
    if (!items.length || items[items.length - 1].table) items.push({ table: false, xml: '<w:p/>' });

    const zip = new JSZip();
    const add = (name, data) => zip.file(name, data, { createFolders: false });
    const extensions = ['png', 'gif', 'jpeg'].filter((ext) => doc.media.some((m) => m.ext === ext));
    add('[Content_Types].xml', P.contentTypes(extensions));
    add('_rels/.rels', P.packageRels());
    add('word/_rels/document.xml.rels', P.documentRels(doc.media));
    add('word/document.xml', P.documentXml(items.map((i) => i.xml).join(''), sectionXml(format)));
    add('word/styles.xml', P.styles(format));
    add('word/numbering.xml', P.numbering(doc.orderedLists));
    add('word/settings.xml', P.settings());
    const m = meta || {};
    add('docProps/core.xml', P.core({ title: m.title, author: m.author }, new Date()));
    add('docProps/app.xml', P.app());
    for (const pic of doc.media) add('word/media/' + pic.name, pic.bytes);
    const bytes = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', mimeType: DOCX_TYPE });
    return new Blob([bytes], { type: DOCX_TYPE });
  }

  Orvel.htmlToDocx = htmlToDocx;
})(globalThis.Orvel ??= {});

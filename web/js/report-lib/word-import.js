// Reads a Word (.docx) file into report HTML and its page format:
// Orvel.docxToHtml(file or bytes) -> { html, fmt }.
// The file is outside input. Only values of a known shape leave it: colours
// and fills as six hexadecimal digits, font names of letters, digits, spaces
// and hyphens, numbers as numbers; everything else in the file is dropped.
//   <w:color w:val="red;background:url(//x)"/>   -> no colour
//   <w:rFonts w:ascii="x';background:url(//y)"/> -> no font
// and the finished HTML passes the report sanitiser like any outside body.
(function (Orvel) {
  'use strict';

  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing';
  const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
  const VML = 'urn:schemas-microsoft-com:vml';
  const MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006';

  const DOCUMENT_PART = 'word/document.xml';
  const NOT_DOCX = 'This is not a Word .docx file';
  const NOT_STANDARD_DOCX = 'This Word file is saved in a variant of the .docx format that cannot be read; save it again as a standard Word document (.docx) and import that.';
  const PASSWORD_PROTECTED = 'This Word file is protected by a password; save it without one and try again.';
  const OLD_DOC = 'This is an older Word .doc file; save it as .docx first.';
  const DAMAGED_ARCHIVE = 'This Word file is damaged and cannot be read.';
  const EMPTY_PARAGRAPH = '<p><br></p>';
  const PICTURE_TITLE = 'Picture. Tap it and press Delete to remove.';
  const DEFAULT_FONT = 'Times New Roman';
  const DEFAULT_SIZE = 12;
  const MAX_LIST_LEVEL = 6;
  const TWIPS_PER_PT = 20;
  const EMU_PER_PT = 12700;

  const HEX_COLOUR = /^[0-9A-Fa-f]{6}$/;
  // Font names as CSS takes them unquoted-safe; anything else is dropped.
  const PLAIN_FONT = /^[A-Za-z0-9 _-]{1,64}$/;

  const HIGHLIGHT = {
    yellow: '#ffff00', green: '#00ff00', cyan: '#00ffff', magenta: '#ff00ff', blue: '#0000ff',
    red: '#ff0000', darkBlue: '#000080', darkCyan: '#008080', darkGreen: '#008000',
    darkMagenta: '#800080', darkRed: '#800000', darkYellow: '#808000', lightGray: '#c0c0c0',
    darkGray: '#808080', black: '#000000',
  };
  const PICTURE_TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', bmp: 'image/bmp' };
  const INLINE_CONTAINERS = new Set(['hyperlink', 'ins', 'smartTag', 'fldSimple', 'customXml', 'sdt', 'sdtContent']);
  const OFF = new Set(['0', 'false', 'off', 'none']);

  const TYPED_BULLET = /^[•·▪●\-–*][^\S\n]*\t|^[•·▪●][^\S\n]+/;
  const TYPED_NUMBER = /^\d{1,3}[.)]\t/;
  const EMPTY_WRAPPER = /<(b|i|u|s|sup|sub|span)(?: [^>]*)?><\/\1>/g;

  // ---- tree access -----------------------------------------------------

  // Children are elements or text strings.
  const isEl = (node) => typeof node === 'object' && node !== null;
  const isW = (node, local) => typeof node === 'object' && node !== null && node.local === local && node.ns === W;

  function kid(el, local) {
    if (!el) return null;
    const kids = el.kids;
    for (let k = 0; k < kids.length; k++) {
      const c = kids[k];
      if (typeof c === 'object' && c.local === local && c.ns === W) return c;
    }
    return null;
  }

  function kidsOf(el, local) {
    const out = [];
    if (!el) return out;
    const kids = el.kids;
    for (let k = 0; k < kids.length; k++) {
      const c = kids[k];
      if (typeof c === 'object' && c.local === local && c.ns === W) out.push(c);
    }
    return out;
  }

  // An attribute in its namespace, else under its literal prefixed name.
  function attrOf(el, ns, local, literal) {
    if (!el) return undefined;
    const value = Orvel.xml.attr(el, ns, local);
    if (value !== undefined || literal === local) return value;
    const attrs = el.attrs;
    for (let k = 0; k < attrs.length; k += 2) if (attrs[k] === literal) return attrs[k + 1];
    return undefined;
  }
  const wAttr = (el, local) => attrOf(el, W, local, 'w:' + local);
  const rAttr = (el, local) => attrOf(el, R, local, 'r:' + local);

  function textOf(el) {
    let s = '';
    for (const k of el.kids) if (typeof k === 'string') s += k;
    return s;
  }

  // Property and text elements never hold pictures or breaks; skipping them
  // keeps the walk over a long document short.
  const NO_CONTENT = new Set(['rPr', 'pPr', 't', 'tblPr', 'tcPr', 'trPr', 'sectPr', 'instrText', 'delText']);

  // Visits every element below `el` in document order with its parent. The
  // fallback branch of alternate content is skipped: it repeats the choice.
  function walk(el, visit) {
    const kids = el.kids;
    for (let k = 0; k < kids.length; k++) {
      const c = kids[k];
      if (typeof c !== 'object') continue;
      if (c.ns === W ? NO_CONTENT.has(c.local) : c.ns === MC && c.local === 'Fallback') continue;
      visit(c, el);
      if (c.kids.length) walk(c, visit);
    }
  }

  const UNIT_TWIPS = { mm: 56.6929, cm: 566.929, in: 1440, pt: 20, pc: 240, pi: 240 };

  // A length in twips from a plain number or a number with a unit; null
  // when it is neither.
  function twips(value) {
    if (value === undefined) return null;
    const m = /^\s*(-?\d+(?:\.\d+)?)(mm|cm|in|pt|pc|pi)?\s*$/.exec(value);
    if (!m) return null;
    return Number(m[1]) * (m[2] ? UNIT_TWIPS[m[2]] : 1);
  }

  function number(value) {
    const n = value === undefined ? NaN : Number(value);
    return Number.isFinite(n) ? n : null;
  }

  const round2 = (v) => Math.round(v * 100) / 100;
  const ptText = (v) => String(round2(v)) + 'pt';

  function escText(s) {
    return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function escAttr(s) {
    return escText(s).replace(/"/g, '&quot;');
  }

  function toggle(el) {
    if (!el) return false;
    const v = wAttr(el, 'val');
    return v === undefined || !OFF.has(v.toLowerCase());
  }

  // ---- context ---------------------------------------------------------

  function buildContext(styles, numbering, rels) {
    const ctx = {
      styles: new Map(), defaultStyleId: 'Normal', rPrDefault: null, pPrDefault: null,
      abstracts: new Map(), nums: new Map(), numElements: new Map(), rels: new Map(), pictures: new Map(), chains: new Map(),
      sources: new Map(), levels: new Map(), busy: new Set(),
    };
    if (styles) {
      let defaultId = null;
      for (const s of kidsOf(styles, 'style')) {
        const id = wAttr(s, 'styleId');
        if (id !== undefined && !ctx.styles.has(id)) ctx.styles.set(id, s);
        const def = wAttr(s, 'default');
        if (defaultId === null && wAttr(s, 'type') === 'paragraph' && (def === '1' || def === 'true') && id !== undefined) {
          defaultId = id;
        }
      }
      if (defaultId !== null) ctx.defaultStyleId = defaultId;
      const defaults = kid(styles, 'docDefaults');
      ctx.rPrDefault = kid(kid(defaults, 'rPrDefault'), 'rPr');
      ctx.pPrDefault = kid(kid(defaults, 'pPrDefault'), 'pPr');
    }
    if (numbering) {
      for (const a of kidsOf(numbering, 'abstractNum')) ctx.abstracts.set(wAttr(a, 'abstractNumId'), a);
      for (const n of kidsOf(numbering, 'num')) {
        ctx.nums.set(wAttr(n, 'numId'), wAttr(kid(n, 'abstractNumId'), 'val'));
        ctx.numElements.set(wAttr(n, 'numId'), n);
      }
    }
    if (rels) {
      for (const rel of rels.kids) {
        if (!isEl(rel) || rel.local !== 'Relationship') continue;
        const id = attrOf(rel, '', 'Id', 'Id');
        const target = attrOf(rel, '', 'Target', 'Target');
        const external = attrOf(rel, '', 'TargetMode', 'TargetMode') === 'External';
        if (id !== undefined && target !== undefined && !external) ctx.rels.set(id, target);
      }
    }
    return ctx;
  }

  // The style with this id, then the style it is based on, and so on.
  function chain(ctx, id) {
    if (ctx.chains.has(id)) return ctx.chains.get(id);
    const out = [];
    const seen = new Set();
    for (let cur = id; cur !== undefined && !seen.has(cur) && ctx.styles.has(cur);) {
      seen.add(cur);
      const style = ctx.styles.get(cur);
      out.push(style);
      cur = wAttr(kid(style, 'basedOn'), 'val');
    }
    ctx.chains.set(id, out);
    return out;
  }

  // ---- pictures ----------------------------------------------------------

  function partPath(target) {
    const path = target.startsWith('/') ? target.slice(1) : 'word/' + target.replace(/^\.\//, '');
    const out = [];
    for (const seg of path.split('/')) {
      if (seg === '..') out.pop();
      else if (seg !== '.' && seg !== '') out.push(seg);
    }
    return out.join('/');
  }

  // The data address of the picture behind a relationship, or null.
  async function loadPicture(zip, ctx, id) {
    const target = ctx.rels.get(id);
    if (target === undefined) return null;
    const path = partPath(target);
    const ext = (/\.([A-Za-z0-9]+)$/.exec(path) || [])[1];
    const type = ext && PICTURE_TYPES[ext.toLowerCase()];
    const file = type && zip.file(path);
    if (!file) return null;
    let bytes = await partBytes(file, path, PICTURE_LIMIT);
    let shownType = type;
    if (type === 'image/bmp') {
      // Reports keep PNG, JPEG and GIF only; a BMP the reader cannot turn
      // into PNG is dropped like any other unsupported picture.
      try { bytes = await Orvel.picture.bmpToPng(bytes); } catch (e) { return null; }
      shownType = 'image/png';
    }
    return 'data:' + shownType + ';base64,' + Orvel.picture.bytesToBase64(bytes);
  }

  async function loadPictures(zip, ctx, body) {
    const ids = new Set();
    markBody(body, [], ctx, ids);
    for (const id of ids) ctx.pictures.set(id, await loadPicture(zip, ctx, id));
  }

  // Collects the picture relationships of the body and marks, in ctx.busy,
  // every paragraph holding a drawing, a VML picture or a break, so that the
  // many paragraphs of plain text need no second walk. It skips what walk()
  // skips; `paras` are the paragraphs around the element.
  function markBody(el, paras, ctx, ids) {
    const kids = el.kids;
    for (let k = 0; k < kids.length; k++) {
      const c = kids[k];
      if (typeof c !== 'object') continue;
      let marks = false;
      if (c.ns === W) {
        if (NO_CONTENT.has(c.local)) continue;
        marks = c.local === 'drawing' || c.local === 'br';
      } else if (c.ns === MC) {
        if (c.local === 'Fallback') continue;
      } else if (c.ns === A && c.local === 'blip') {
        const id = rAttr(c, 'embed');
        if (id) ids.add(id);
      } else if (c.ns === VML && c.local === 'imagedata') {
        const id = rAttr(c, 'id');
        if (id) ids.add(id);
        marks = true;
      }
      if (marks) for (const p of paras) ctx.busy.add(p);
      if (!c.kids.length) continue;
      const isParagraph = c.ns === W && c.local === 'p';
      if (isParagraph) paras.push(c);
      markBody(c, paras, ctx, ids);
      if (isParagraph) paras.pop();
    }
  }

  function drawingImage(el, ctx, out) {
    let extent = null;
    const blips = [];
    walk(el, (d) => {
      if (!extent && d.ns === WP && d.local === 'extent') extent = d;
      if (d.ns === A && d.local === 'blip') blips.push(d);
    });
    let style = '';
    const cx = number(attrOf(extent, '', 'cx', 'cx'));
    const cy = number(attrOf(extent, '', 'cy', 'cy'));
    if (cx > 0 && cy > 0) style = 'width:' + (cx / EMU_PER_PT).toFixed(1) + 'pt;height:' + (cy / EMU_PER_PT).toFixed(1) + 'pt';
    for (const blip of blips) {
      const src = ctx.pictures.get(rAttr(blip, 'embed'));
      if (src) out.push(imgHtml(src, style));
    }
  }

  function vmlImage(el, parent, ctx, out) {
    const src = ctx.pictures.get(rAttr(el, 'id'));
    if (!src) return;
    const css = attrOf(parent, '', 'style', 'style') || '';
    const w = /(?:^|;)\s*width\s*:\s*(\d+(?:\.\d+)?)pt/i.exec(css);
    const h = /(?:^|;)\s*height\s*:\s*(\d+(?:\.\d+)?)pt/i.exec(css);
    out.push(imgHtml(src, w && h ? 'width:' + w[1] + 'pt;height:' + h[1] + 'pt' : ''));
  }

  function imgHtml(src, style) {
    return '<img src="' + escAttr(src) + '" alt=""' + (style ? ' style="' + style + '"' : '') + '>';
  }

  // The pictures of a paragraph (as img HTML, in document order) and
  // whether it holds or starts with a page break.
  function scanParagraph(p, pPr, ctx) {
    const images = [];
    let pageBreak = toggle(kid(pPr, 'pageBreakBefore'));
    if (!ctx.busy.has(p)) return { images, pageBreak };
    walk(p, (el, parent) => {
      if (el.ns === W) {
        if (el.local === 'drawing') drawingImage(el, ctx, images);
        else if (el.local === 'br' && wAttr(el, 'type') === 'page') pageBreak = true;
      } else if (el.ns === VML && el.local === 'imagedata') {
        vmlImage(el, parent, ctx, images);
      }
    });
    return { images, pageBreak };
  }

  // ---- runs and paragraphs -------------------------------------------------

  function runText(r) {
    let s = '';
    for (const k of r.kids) {
      if (!isEl(k) || k.ns !== W) continue;
      switch (k.local) {
        case 't': s += textOf(k); break;
        case 'tab': s += '\t'; break;
        case 'br': if (wAttr(k, 'type') !== 'page') s += '\n'; break;
        case 'cr': s += '\n'; break;
        case 'noBreakHyphen': s += '-'; break;
        default: break;
      }
    }
    return s;
  }

  // The run properties of the styles behind a run, in lookup order: its
  // character style chain, then its paragraph style chain without the
  // default paragraph style (whose values are the document's base format).
  function styleSources(ctx, rStyle, styleId) {
    const key = (rStyle ?? '') + '\u0000' + styleId;
    let list = ctx.sources.get(key);
    if (list) return list;
    list = [];
    if (rStyle !== undefined) for (const s of chain(ctx, rStyle)) list.push(kid(s, 'rPr'));
    const defaultStyle = ctx.styles.get(ctx.defaultStyleId);
    for (const s of chain(ctx, styleId)) if (s !== defaultStyle) list.push(kid(s, 'rPr'));
    list = list.filter(Boolean);
    ctx.sources.set(key, list);
    return list;
  }

  // The first property element of this name for a run, or null.
  function runProp(rPr, sources, name) {
    const own = kid(rPr, name);
    if (own) return own;
    for (const src of sources) { const el = kid(src, name); if (el) return el; }
    return null;
  }

  function runHtml(r, ctx, styleId) {
    const text = runText(r);
    if (!text) return '';
    const rPr = kid(r, 'rPr');
    const sources = styleSources(ctx, wAttr(kid(rPr, 'rStyle'), 'val'), styleId);
    const find = (name) => runProp(rPr, sources, name);

    let html = escText(text).replace(/\n/g, '<br>');
    const wrap = (tag) => { html = '<' + tag + '>' + html + '</' + tag + '>'; };
    if (toggle(find('b'))) wrap('b');
    if (toggle(find('i'))) wrap('i');
    const u = wAttr(find('u'), 'val');
    if (u !== undefined && u !== 'none') wrap('u');
    if (toggle(find('strike'))) wrap('s');
    const vertAlign = wAttr(find('vertAlign'), 'val');
    if (vertAlign === 'superscript') wrap('sup');
    else if (vertAlign === 'subscript') wrap('sub');

    const css = [];
    const fonts = kid(rPr, 'rFonts');
    const font = wAttr(fonts, 'ascii') ?? wAttr(fonts, 'hAnsi');
    if (font !== undefined && PLAIN_FONT.test(font)) css.push("font-family:'" + font + "'");
    const sz = number(wAttr(find('sz'), 'val'));
    if (sz > 0) css.push('font-size:' + ptText(sz / 2));
    const colour = wAttr(kid(rPr, 'color'), 'val');
    if (colour !== undefined && HEX_COLOUR.test(colour) && colour !== '000000') css.push('color:#' + colour);
    const highlight = wAttr(kid(rPr, 'highlight'), 'val');
    const fill = wAttr(kid(rPr, 'shd'), 'fill');
    if (highlight !== undefined && Object.prototype.hasOwnProperty.call(HIGHLIGHT, highlight)) {
      css.push('background-color:' + HIGHLIGHT[highlight]);
    } else if (fill !== undefined && HEX_COLOUR.test(fill) && fill.toUpperCase() !== 'FFFFFF') {
      css.push('background-color:#' + fill);
    }
    if (toggle(find('caps'))) css.push('text-transform:uppercase');
    if (css.length) html = '<span style="' + escAttr(css.join(';')) + '">' + html + '</span>';
    return html;
  }

  function inlineHtml(el, ctx, styleId) {
    let html = '';
    for (const k of el.kids) {
      if (!isEl(k) || k.ns !== W) continue;
      if (k.local === 'r') html += runHtml(k, ctx, styleId);
      else if (INLINE_CONTAINERS.has(k.local)) html += inlineHtml(k, ctx, styleId);
    }
    return html;
  }

  function plainText(el) {
    let s = '';
    for (const k of el.kids) {
      if (!isEl(k) || k.ns !== W) continue;
      if (k.local === 'r') s += runText(k);
      else if (INLINE_CONTAINERS.has(k.local)) s += plainText(k);
    }
    return s;
  }

  // The paragraph's own alignment, indentation (outside lists) and spacing
  // as an attribute text ('' when none applies).
  function paragraphAttrs(pPr, withIndent) {
    const css = [];
    const jc = wAttr(kid(pPr, 'jc'), 'val');
    if (jc === 'center') css.push('text-align:center');
    else if (jc === 'right' || jc === 'end') css.push('text-align:right');
    else if (jc === 'both' || jc === 'distribute') css.push('text-align:justify');
    if (withIndent) {
      const ind = kid(pPr, 'ind');
      const left = twips(wAttr(ind, 'left') ?? wAttr(ind, 'start'));
      if (left / TWIPS_PER_PT > 0.5) css.push('margin-left:' + ptText(left / TWIPS_PER_PT));
      const first = twips(wAttr(ind, 'firstLine'));
      const hanging = twips(wAttr(ind, 'hanging'));
      if (first / TWIPS_PER_PT > 0.5) css.push('text-indent:' + ptText(first / TWIPS_PER_PT));
      else if (hanging / TWIPS_PER_PT > 0.5) css.push('text-indent:-' + ptText(hanging / TWIPS_PER_PT));
    }
    const spacing = kid(pPr, 'spacing');
    const before = twips(wAttr(spacing, 'before'));
    const after = twips(wAttr(spacing, 'after'));
    const line = twips(wAttr(spacing, 'line'));
    const rule = wAttr(spacing, 'lineRule');
    if (before !== null) css.push('margin-top:' + ptText(before / TWIPS_PER_PT));
    if (after !== null) css.push('margin-bottom:' + ptText(after / TWIPS_PER_PT));
    if (line !== null && (rule === undefined || rule === 'auto')) css.push('line-height:' + (line / 240 * 1.15).toFixed(3));
    return css.length ? ' style="' + css.join(';') + '"' : '';
  }

  // Removes `count` visible characters from the front of inline HTML (tags
  // are kept, an entity is one character), then the wrappers left empty.
  function cutVisible(html, count) {
    let out = '';
    let k = 0;
    while (count > 0 && k < html.length) {
      const c = html[k];
      if (c === '<') {
        const end = html.indexOf('>', k) + 1;
        out += html.slice(k, end);
        k = end;
      } else {
        k = c === '&' ? html.indexOf(';', k) + 1 : k + (html.codePointAt(k) > 0xFFFF ? 2 : 1);
        count--;
      }
    }
    out += html.slice(k);
    for (let before = ''; before !== out;) { before = out; out = out.replace(EMPTY_WRAPPER, ''); }
    return out;
  }

  // Whether a list instance starts its level afresh instead of continuing
  // the count of other instances of the same definition.
  function restartsAt(ctx, numId, ilvl) {
    const num = ctx.numElements.get(numId);
    for (const o of kidsOf(num, 'lvlOverride')) {
      if (number(wAttr(o, 'ilvl')) === ilvl && kid(o, 'startOverride')) return true;
    }
    return false;
  }

  // { kind: 'ul'|'ol', level, cut, counter } of a paragraph that is a list
  // item, else null. cut: characters of a typed marker; counter: the Word
  // numbering behind an item, which tells where a numbered list restarts.
  
  function listOf(ctx, pPr, styleChain, text) {
    const typedBullet = TYPED_BULLET.exec(text);
    if (typedBullet) return { kind: 'ul', level: 0, cut: Array.from(typedBullet[0]).length };
    const typedNumber = TYPED_NUMBER.exec(text);
    if (typedNumber && twips(wAttr(kid(pPr, 'ind'), 'hanging')) > 0) {
      return { kind: 'ol', level: 0, cut: Array.from(typedNumber[0]).length };
    }
    let numPr = kid(pPr, 'numPr');
    for (let k = 0; !numPr && k < styleChain.length; k++) numPr = kid(kid(styleChain[k], 'pPr'), 'numPr');
    if (!numPr) return null;
    const numId = wAttr(kid(numPr, 'numId'), 'val');
    if (numId === undefined || numId === '0') return null;
    const ilvl = number(wAttr(kid(numPr, 'ilvl'), 'val'));
    const level = ilvl !== null && ilvl > 0 ? Math.min(Math.floor(ilvl), MAX_LIST_LEVEL) : 0;
    const { format, counter } = levelOf(ctx, numId, ilvl || 0);
    if (format === 'none') return null;
    return { kind: format === 'bullet' ? 'ul' : 'ol', level, cut: 0, counter };
  }

  // The number format and counter of a list instance's level, looked up once
  // per file: long documents repeat the same few lists on every item.
  function levelOf(ctx, numId, ilvl) {
    const key = numId + '\u0000' + ilvl;
    let known = ctx.levels.get(key);
    if (known) return known;
    let format = 'bullet';
    const abstract = ctx.abstracts.get(ctx.nums.get(numId));
    for (const lvl of kidsOf(abstract, 'lvl')) {
      if (number(wAttr(lvl, 'ilvl')) === ilvl) {
        const fmtVal = wAttr(kid(lvl, 'numFmt'), 'val');
        if (fmtVal !== undefined) format = fmtVal;
        break;
      }
    }
    known = { format, counter: { abstract: ctx.nums.get(numId), numId, restarts: restartsAt(ctx, numId, ilvl) } };
    ctx.levels.set(key, known);
    return known;
  }

  // ---- blocks ------------------------------------------------------------

  // Two Word numbered lists in a row are two lists when the second one
  // counts afresh (another definition, or an instance that restarts).
  function restartsCount(open, counter) {
    return !!(open.counter && counter &&
      (counter.abstract !== open.counter.abstract || (counter.numId !== open.counter.numId && counter.restarts)));
  }

  // Open lists of one block sequence: each entry { kind, item, counter }
  // where item says whether an li of that list is open.
  function listWriter(out) {
    const open = [];
    const closeOne = () => {
      const list = open.pop();
      out.push((list.item ? '</li>' : '') + '</' + list.kind + '>');
    };
    return {
      closeAll() { while (open.length) closeOne(); },
      item(kind, level, attrs, inline, counter) {
        while (open.length > level + 1) closeOne();
        if (open.length === level + 1 && (open[level].kind !== kind || (kind === 'ol' && restartsCount(open[level], counter)))) closeOne();
        if (open.length === level + 1 && open[level].item) out.push('</li>');
        while (open.length < level + 1) { out.push('<' + kind + '>'); open.push({ kind, item: false, counter: null }); }
        out.push('<li' + attrs + '>' + (inline || '<br>'));
        open[level].item = true;
        open[level].counter = counter || null;
      },
    };
  }

  function pictureBlock(pPr, images, text) {
    const jc = wAttr(kid(pPr, 'jc'), 'val');
    const align = jc === 'center' ? 'center' : jc === 'right' || jc === 'end' ? 'right' : 'left';
    const caption = text.trim() ? '<div>' + escText(text.trim()) + '</div>' : '';
    return '<div class="keep" contenteditable="false" style="text-align:' + align + '" title="' +
      PICTURE_TITLE + '">' + images.join('') + caption + '</div>';
  }

  function paragraph(p, ctx, out, lists) {
    const pPr = kid(p, 'pPr');
    const styleId = wAttr(kid(pPr, 'pStyle'), 'val') ?? ctx.defaultStyleId;
    const styleChain = chain(ctx, styleId);
    const text = plainText(p);
    const { images, pageBreak } = scanParagraph(p, pPr, ctx);
    if (images.length) {
      lists.closeAll();
      // A break in the same paragraph still starts the picture on a new page.
      if (pageBreak) out.push('<hr class="pb" contenteditable="false">');
      out.push(pictureBlock(pPr, images, text));
      return;
    }
    if (pageBreak) {
      lists.closeAll();
      out.push('<hr class="pb" contenteditable="false">');
      if (!text.trim()) return;
    }
    let inline = inlineHtml(p, ctx, styleId);
    const list = listOf(ctx, pPr, styleChain, text);
    if (list) {
      if (list.cut) inline = cutVisible(inline, list.cut);
      lists.item(list.kind, list.level, paragraphAttrs(pPr, false), inline, list.counter);
      return;
    }
    lists.closeAll();
    out.push('<p' + paragraphAttrs(pPr, true) + '>' + (inline || '<br>') + '</p>');
  }

  function cell(tc, ctx) {
    const tcPr = kid(tc, 'tcPr');
    const span = number(wAttr(kid(tcPr, 'gridSpan'), 'val'));
    const colspan = span > 1 ? ' colspan="' + Math.floor(span) + '"' : '';
    const vMerge = kid(tcPr, 'vMerge');
    if (vMerge) {
      const v = wAttr(vMerge, 'val');
      if (v === undefined || v === 'continue') return '<td' + colspan + '>' + EMPTY_PARAGRAPH + '</td>';
    }
    const fill = wAttr(kid(tcPr, 'shd'), 'fill');
    const style = fill !== undefined && HEX_COLOUR.test(fill) && fill.toUpperCase() !== 'FFFFFF'
      ? ' style="background-color:#' + fill + '"' : '';
    return '<td' + colspan + style + '>' + (blocks(tc.kids, ctx) || EMPTY_PARAGRAPH) + '</td>';
  }

  function table(tbl, ctx) {
    const widths = kidsOf(kid(tbl, 'tblGrid'), 'gridCol').map((c) => twips(wAttr(c, 'w')) || 0);
    const sum = widths.reduce((a, b) => a + b, 0);
    let html = '<table>';
    if (widths.length && widths.every((w) => w > 0)) {
      html += '<colgroup>' + widths.map((w) => '<col style="width:' + (w / sum * 100).toFixed(1) + '%">').join('') + '</colgroup>';
    }
    html += '<tbody>';
    for (const tr of kidsOf(tbl, 'tr')) html += '<tr>' + kidsOf(tr, 'tc').map((tc) => cell(tc, ctx)).join('') + '</tr>';
    return html + '</tbody></table>';
  }

  // The report HTML of a sequence of block elements (body, cell, content).
  function blocks(nodes, ctx) {
    const out = [];
    const lists = listWriter(out);
    const convert = (list) => {
      for (const node of list) {
        if (!isEl(node) || node.ns !== W) continue;
        if (node.local === 'tbl') {
          lists.closeAll();
          out.push(table(node, ctx));
        } else if (node.local === 'sdt') {
          lists.closeAll();
          const content = kid(node, 'sdtContent');
          if (content) convert(content.kids);
        } else if (node.local === 'p') {
          paragraph(node, ctx, out, lists);
        }
      }
    };
    convert(nodes);
    lists.closeAll();
    return out.join('');
  }

  // ---- format ------------------------------------------------------------

  function pageFormat(ctx, body) {
    const normal = ctx.styles.get(ctx.defaultStyleId);
    const runSources = [kid(normal, 'rPr'), ctx.rPrDefault].filter(Boolean);
    const paraSources = [kid(normal, 'pPr'), ctx.pPrDefault].filter(Boolean);
    const fmt = { font: DEFAULT_FONT, size: DEFAULT_SIZE, line: 1, spaceAfter: 0 };
    for (const rPr of runSources) {
      const fonts = kid(rPr, 'rFonts');
      const font = wAttr(fonts, 'ascii') ?? wAttr(fonts, 'hAnsi');
      if (font !== undefined) {
        if (PLAIN_FONT.test(font)) fmt.font = font;
        break;
      }
    }
    for (const rPr of runSources) {
      const sz = kid(rPr, 'sz');
      if (sz) {
        const half = number(wAttr(sz, 'val'));
        if (half > 0) fmt.size = half / 2;
        break;
      }
    }
    for (const pPr of paraSources) {
      const spacing = kid(pPr, 'spacing');
      if (!spacing) continue;
      const after = twips(wAttr(spacing, 'after'));
      const line = twips(wAttr(spacing, 'line'));
      const rule = wAttr(spacing, 'lineRule');
      if (after !== null && after >= 0) fmt.spaceAfter = round2(after / TWIPS_PER_PT);
      if (line !== null && line > 0 && (rule === undefined || rule === 'auto')) fmt.line = Math.round(line / 240 * 1000) / 1000;
      break;
    }
    let sectPr = kid(body, 'sectPr');
    if (!sectPr) for (const p of kidsOf(body, 'p')) sectPr = kid(kid(p, 'pPr'), 'sectPr') || sectPr;
    const pgMar = kid(sectPr, 'pgMar');
    for (const [attr, key] of [['top', 'mTop'], ['bottom', 'mBottom'], ['left', 'mLeft'], ['right', 'mRight']]) {
      const v = twips(wAttr(pgMar, attr));
      if (v !== null) fmt[key] = round2(Math.abs(v) / TWIPS_PER_PT);
    }
    return fmt;
  }

  // ---- the file ----------------------------------------------------------

  // Parts are inflated into memory whole: a report's document part takes a
  // few hundred kilobytes and its pictures a few megabytes, where a small
  // hostile file can declare (or simply inflate to) gigabytes.
  const XML_PART_LIMIT = 8 * 1024 * 1024;
  const PICTURE_LIMIT = 20 * 1024 * 1024;
  const MIB = 1024 * 1024;

  function tooLarge(path, limit) {
    const err = new Error('This Word file cannot be read: its part ' + path + ' is larger than ' +
      Math.round(limit / MIB) + ' MB, more than a report holds.');
    err.code = 'DOCX_TOO_LARGE';
    return err;
  }

  // A promise of the inflated bytes of an archive entry, no more than
  // `limit`: its declared size is checked before inflating, and inflation
  // stops once more comes out than the limit allows, whatever was declared.
  function partBytes(file, path, limit) {
    const declared = file._data && file._data.uncompressedSize;
    if (declared > limit) return Promise.reject(tooLarge(path, limit));
    return new Promise((resolve, reject) => {
      const chunks = [];
      let total = 0;
      const stream = file.internalStream('uint8array');
      stream.on('data', (chunk) => {
        total += chunk.length;
        if (total > limit) {
          stream.pause();
          chunks.length = 0;
          reject(tooLarge(path, limit));
        } else {
          chunks.push(chunk);
        }
      }).on('error', reject).on('end', () => {
        const out = new Uint8Array(total);
        let at = 0;
        for (const c of chunks) { out.set(c, at); at += c.length; }
        resolve(out);
      });
      stream.resume();
    });
  }

  // The root element of an XML part, or null when the archive lacks it; a
  // part that is not well-formed fails with a sentence naming it.
  async function readPart(zip, path) {
    const file = zip.file(path);
    if (!file) return null;
    const bytes = await partBytes(file, path, XML_PART_LIMIT);
    try {
      return Orvel.xml.parse(Orvel.xml.decodeBytes(bytes));
    } catch (e) {
      if (e.code !== Orvel.xml.MALFORMED) throw e;
      const err = new Error('This Word file is damaged and cannot be read: its part ' + path +
        ' is not well-formed XML (' + e.message + ').');
      err.code = 'DOCX_DAMAGED';
      throw err;
    }
  }

  // Word files that are not zip archives are compound files (the format of
  // the older Office files): an old binary .doc, or a .docx locked with a
  // password, which Word wraps in a compound file holding the encrypted
  // package. The storage names tell them apart.
  const COMPOUND_FILE = [0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1];
  const ZIP_SIGNATURE = [0x50, 0x4B];
  const ENCRYPTED_STORAGE_NAMES = ['EncryptedPackage', 'EncryptionInfo'];

  function startsWith(bytes, signature) {
    return bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);
  }

  // Whether the bytes hold `name` as a compound file writes its storage
  // names (UTF-16, low byte first).
  function holdsName(bytes, name) {
    const want = new Uint8Array(name.length * 2);
    for (let i = 0; i < name.length; i++) want[2 * i] = name.charCodeAt(i);
    const last = bytes.length - want.length;
    outer: for (let at = 0; at <= last; at++) {
      if (bytes[at] !== want[0]) continue;
      for (let k = 1; k < want.length; k++) if (bytes[at + k] !== want[k]) continue outer;
      return true;
    }
    return false;
  }

  // The sentence for a file the zip library could not open.
  function unreadableArchive(bytes) {
    if (startsWith(bytes, COMPOUND_FILE)) {
      return ENCRYPTED_STORAGE_NAMES.some((name) => holdsName(bytes, name)) ? PASSWORD_PROTECTED : OLD_DOC;
    }
    return startsWith(bytes, ZIP_SIGNATURE) ? DAMAGED_ARCHIVE : NOT_DOCX;
  }

  async function toBytes(input) {
    if (input instanceof Uint8Array || input instanceof ArrayBuffer) return input;
    if (input && typeof input.arrayBuffer === 'function') return new Uint8Array(await input.arrayBuffer());
    return input;
  }

  // A promise of { html, fmt } read from a .docx file (a Blob/File or its
  // bytes). Rejects with "This is not a Word .docx file" for an archive
  // without a document or a file that is no archive, with a sentence saying
  // so for a password-protected .docx or an old .doc, and with a sentence
  // naming the part for a damaged one.
  async function docxToHtml(input) {
    const JSZip = await Orvel.zipLibrary();
    if (typeof JSZip !== 'function') throw new Error('Word files cannot be read on this page: the zip library is missing.');
    const raw = await toBytes(input);
    let zip;
    try {
      zip = await JSZip.loadAsync(raw);
    } catch (e) {
      const bytes = raw instanceof ArrayBuffer ? new Uint8Array(raw) : raw;
      throw new Error(bytes instanceof Uint8Array ? unreadableArchive(bytes) : NOT_DOCX);
    }
    const documentRoot = await readPart(zip, DOCUMENT_PART);
    if (!documentRoot) throw new Error(NOT_DOCX);
    // A document in another vocabulary (the "Strict" variant of the format
    // uses its own namespace) would read as an empty report: refuse it so
    // nothing empty is saved in its place.
    if (!isW(documentRoot, 'document')) throw new Error(NOT_STANDARD_DOCX);
    const styles = await readPart(zip, 'word/styles.xml');
    const numbering = await readPart(zip, 'word/numbering.xml');
    const rels = await readPart(zip, 'word/_rels/document.xml.rels');
    const ctx = buildContext(styles, numbering, rels);
    const body = kid(documentRoot, 'body') || { kids: [], attrs: [] };
    await loadPictures(zip, ctx, body);
    const html = Orvel.sanitize(blocks(body.kids.filter((k) => !isW(k, 'sectPr')), ctx));
    return { html: html || EMPTY_PARAGRAPH, fmt: pageFormat(ctx, body) };
  }

  Orvel.docxToHtml = docxToHtml;
})(globalThis.Orvel ??= {});

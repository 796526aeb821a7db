// The one allow-list every report or template body from outside passes (a
// restored backup, a Word file, pasted content, a stored record) before it is
// stored or shown. The pages have no content-security policy and any script
// in them reaches the whole native bridge, so nothing that can run code, load
// an address or restyle the page from a URL may get through:
//   <img src=x onerror=...>            -> event attributes are never kept
//   <a href="javascript:...">          -> links keep their text only
//   <img src="data:text/html,...">     -> pictures only as PNG, JPEG or GIF data
//   style="background:url(//x)"        -> no url() or other functions but colours
//   <svg><script>..., <style>...       -> dropped with their whole content
// What is kept is exactly the markup of report bodies: paragraphs, text
// formatting, lists, tables, picture and signature blocks, page breaks.
(function (Orvel) {
  'use strict';

  const H = Orvel.html;

  // ---- attribute values ------------------------------------------------

  const anyText = (v) => v;
  const oneOf = (...words) => {
    const set = new Set(words);
    return (v) => (set.has(v.trim().toLowerCase()) ? v.trim().toLowerCase() : null);
  };
  const pattern = (re) => (v) => (re.test(v.trim()) ? v.trim() : null);
  const classes = (...allowed) => {
    const set = new Set(allowed);
    return (v) => v.split(/\s+/).filter((c) => set.has(c)).join(' ') || null;
  };

  const INTEGER = pattern(/^\d{1,4}$/);
  const DIMENSION = pattern(/^\d{1,5}(\.\d+)?(%|px|pt)?$/);
  const ALIGN = oneOf('left', 'center', 'right', 'justify');
  // Stored reports are sanitised again on every open: a value longer than any
  // real style or face is dropped before a pattern looks at it, and every
  // pattern below matches a given text one way only, so no input makes one
  // backtrack (a face of 40,000 spaces used to take seconds).
  const MAX_VALUE = 300;
  const FAMILY = /^(?:"[\w \-]*"|'[\w \-]*'|[\w\-]+(?: +[\w\-]+)*)$/;

  // True for a list of font families: quoted names or words, split by commas.
  function isFontFamily(v) {
    if (v.length > MAX_VALUE) return false;
    return v.split(',').every((name) => FAMILY.test(name.trim()));
  }
  const FONT_FAMILY = { test: isFontFamily };
  const PICTURE_DATA = /^data:image\/(png|jpe?g|gif);base64,[A-Za-z0-9+/=\s]*$/i;

  // True for a picture source the report keeps: a PNG, JPEG or GIF data address.
  function isPicture(src) {
    return typeof src === 'string' && PICTURE_DATA.test(src.trim());
  }

  // ---- inline styles ---------------------------------------------------

  const NUM = '-?(?:\\d+(?:\\.\\d*)?|\\.\\d+)';
  const LENGTH = NUM + '(?:pt|px|em|rem|%|cm|mm|in|pc|ex|ch)?';
  const COLOR = '#[0-9a-f]{3,8}|(?:rgba?|hsla?)\\([-\\d.%\\s,/]+\\)|[a-z]{1,30}';
  const whole = (body) => new RegExp('^(?:' + body + ')$', 'i');
  const LENGTHS = whole('(?:' + LENGTH + '|auto)(?:\\s+(?:' + LENGTH + '|auto)){0,3}');
  const ONE_LENGTH = whole(LENGTH + '|auto');
  const BORDER = whole('(?:' + LENGTH + '|none|hidden|solid|dashed|dotted|double|' + COLOR + ')' +
    '(?:\\s+(?:' + LENGTH + '|none|hidden|solid|dashed|dotted|double|' + COLOR + ')){0,3}');
  const WORDS = /^[a-z-]{1,30}(?:\s+[a-z-]{1,30}){0,3}$/i;

  const STYLE = {
    'text-align': whole('left|center|right|justify|start|end'),
    'margin': LENGTHS, 'margin-left': ONE_LENGTH, 'margin-right': ONE_LENGTH,
    'margin-top': ONE_LENGTH, 'margin-bottom': ONE_LENGTH,
    'padding': LENGTHS, 'padding-left': ONE_LENGTH, 'padding-right': ONE_LENGTH,
    'padding-top': ONE_LENGTH, 'padding-bottom': ONE_LENGTH,
    'text-indent': whole(LENGTH),
    'line-height': whole(LENGTH + '|normal'),
    'font-size': whole(LENGTH + '|xx-small|x-small|small|medium|large|x-large|xx-large|xxx-large|' +
      '-webkit-xxx-large|smaller|larger'),
    'font-family': FONT_FAMILY,
    'font-weight': whole('normal|bold|bolder|lighter|[1-9]00'),
    'font-style': whole('normal|italic|oblique'),
    'text-decoration': WORDS, 'text-decoration-line': WORDS,
    'text-transform': whole('none|uppercase|lowercase|capitalize'),
    'vertical-align': whole('baseline|sub|super|top|middle|bottom|text-top|text-bottom|' + LENGTH),
    'color': whole(COLOR), 'background-color': whole(COLOR),
    'width': ONE_LENGTH, 'height': ONE_LENGTH, 'max-width': whole(LENGTH + '|none'),
    'border': BORDER, 'border-top': BORDER, 'border-right': BORDER, 'border-bottom': BORDER,
    'border-left': BORDER, 'border-collapse': whole('collapse|separate'),
    'list-style-type': whole('[a-z-]{1,30}'),
  };

  // The value without a trailing "!important" (spaces allowed around the "!").
  function withoutImportant(value) {
    if (!/important$/i.test(value)) return value;
    const rest = value.slice(0, -'important'.length).trimEnd();
    return rest.endsWith('!') ? rest.slice(0, -1).trimEnd() : value;
  }

  // Imported bodies repeat a handful of style texts thousands of times.
  const styleMemo = new Map();
  const STYLE_MEMO_MAX = 4096;

  // The declarations of a style attribute that the report keeps; the text is
  // kept as written when every declaration passes, else rebuilt from those
  // that do. Null when none is left.
  function style(text) {
    const key = String(text);
    const known = styleMemo.get(key);
    if (known !== undefined) return known;
    const result = styleOf(key);
    if (key.length <= 200) {
      if (styleMemo.size >= STYLE_MEMO_MAX) styleMemo.clear();
      styleMemo.set(key, result);
    }
    return result;
  }

  function styleOf(text) {
    const kept = [];
    let changed = false;
    for (const part of String(text).split(';')) {
      if (!part.trim()) continue;
      const colon = part.indexOf(':');
      const prop = colon < 0 ? '' : part.slice(0, colon).trim().toLowerCase();
      let value = colon < 0 ? '' : part.slice(colon + 1).trim();
      if (value.length > MAX_VALUE) value = '';
      const plain = withoutImportant(value);
      if (plain !== value) { value = plain; changed = true; }
      const rule = Object.prototype.hasOwnProperty.call(STYLE, prop) ? STYLE[prop] : null;
      if (rule && value && rule.test(value) && quotesBalanced(value)) kept.push(prop + ':' + value);
      else changed = true;
    }
    if (!kept.length) return null;
    return changed ? kept.join(';') : String(text).trim();
  }

  function quotesBalanced(value) {
    return (value.split('"').length % 2 === 1) && (value.split("'").length % 2 === 1);
  }

  // ---- elements --------------------------------------------------------

  const BLOCK_ATTRS = { align: ALIGN };
  const CELL_ATTRS = { colspan: INTEGER, rowspan: INTEGER, width: DIMENSION, align: ALIGN,
    valign: oneOf('top', 'middle', 'bottom', 'baseline') };
  // Kept elements with the attributes each may carry beside `style` and `title`.
  const ELEMENTS = {
    p: BLOCK_ATTRS, li: BLOCK_ATTRS, blockquote: BLOCK_ATTRS, pre: BLOCK_ATTRS,
    h1: BLOCK_ATTRS, h2: BLOCK_ATTRS, h3: BLOCK_ATTRS, h4: BLOCK_ATTRS, h5: BLOCK_ATTRS, h6: BLOCK_ATTRS,
    div: { align: ALIGN, class: classes('keep'), contenteditable: oneOf('false') },
    hr: { class: classes('pb'), contenteditable: oneOf('false') },
    br: {}, span: {}, b: {}, strong: {}, i: {}, em: {}, u: {}, s: {}, strike: {}, del: {}, ins: {},
    sup: {}, sub: {},
    font: { color: pattern(/^(#[0-9a-f]{3,8}|[a-z]{1,30})$/i), face: pattern(FONT_FAMILY),
      size: pattern(/^[+-]?[1-7]$/) },
    ul: {}, ol: {},
    table: { 'data-pt': pattern(/^[\w-]{0,16}$/), 'data-w': pattern(/^[\d.,;%\s]{0,400}$/),
      border: INTEGER, cellpadding: INTEGER, cellspacing: INTEGER, width: DIMENSION },
    colgroup: {}, col: { width: DIMENSION, span: INTEGER },
    thead: {}, tbody: {}, tfoot: {}, tr: {}, td: CELL_ATTRS, th: CELL_ATTRS,
    img: { src: (v) => (isPicture(v) ? v.trim() : null), alt: anyText, width: DIMENSION, height: DIMENSION },
  };
  // Elements dropped together with everything inside them.
  const DROP_CONTENT = new Set(['svg', 'math', 'template', 'object', 'applet', 'embed', 'select', 'option',
    'optgroup', 'datalist', 'head', 'frameset', 'frame', 'canvas', 'video', 'audio', 'picture', 'map']);

  function filterAttrs(tag, attrs) {
    const allowed = ELEMENTS[tag];
    const out = [];
    for (const [name, value] of attrs) {
      let kept = null;
      if (name === 'style') kept = style(value);
      else if (name === 'title') kept = value;
      else if (Object.prototype.hasOwnProperty.call(allowed, name)) kept = allowed[name](value);
      if (kept !== null && kept !== undefined) out.push([name, kept]);
    }
    // A picture without a source we keep is no picture at all: drop it.
    if (tag === 'img' && !out.some(([name]) => name === 'src')) return null;
    return out;
  }

  const RULES = {
    keep: (tag) => Object.prototype.hasOwnProperty.call(ELEMENTS, tag),
    dropContent: (tag) => DROP_CONTENT.has(tag),
    attrs: filterAttrs,
  };

  // The parsed tree of `html` holding only what the report keeps.
  function tree(html) {
    return H.parse(html, RULES);
  }

  // `html` with everything but the report markup removed (a string).
  function sanitize(html) {
    return H.clean(html, RULES);
  }

  // DOM nodes of the sanitised `html`, built with createElement only.
  function nodes(html, doc) {
    return H.toNodes(tree(html), doc || globalThis.document);
  }

  Orvel.sanitize = Object.assign(sanitize, { tree, nodes, style, isPicture });
})(globalThis.Orvel ??= {});

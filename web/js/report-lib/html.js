// Reads HTML text into a small tree and writes it back, without a browser.
// The reader follows the browser's tokenizer closely enough for report bodies
// (tags, quoted and bare attributes, comments, raw-text elements, the usual
// implied end tags) but it is not a full HTML parser: the tree it yields is
// what the sanitiser filters and what the writer serialises, so whatever the
// browser later parses from our output is exactly the tree we kept.
//
// Tree nodes: elements { tag, attrs: [[name, value]], children } with decoded
// attribute values, and texts { text } holding the source text as written
// (character references kept).
(function (Orvel) {
  'use strict';

  const VOID = new Set(['br', 'hr', 'img', 'col', 'wbr', 'input', 'meta', 'link', 'area', 'base', 'source', 'embed', 'param', 'track']);
  // Elements whose content the tokenizer skips whole: it is script, style or
  // text the browser would not render as markup.
  const RAW_TEXT = new Set(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'textarea', 'title']);

  const NAMED = {
    amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', ensp: '\u2002', emsp: '\u2003',
    thinsp: '\u2009', zwnj: '\u200c', zwj: '\u200d', lrm: '\u200e', rlm: '\u200f', shy: '\u00ad',
    ndash: '\u2013', mdash: '\u2014', minus: '\u2212', hellip: '\u2026', lsquo: '\u2018', rsquo: '\u2019',
    sbquo: '\u201a', ldquo: '\u201c', rdquo: '\u201d', bdquo: '\u201e', laquo: '\u00ab', raquo: '\u00bb',
    bull: '\u2022', middot: '\u00b7', prime: '\u2032', Prime: '\u2033', deg: '\u00b0', plusmn: '\u00b1',
    times: '\u00d7', divide: '\u00f7', micro: '\u00b5', le: '\u2264', ge: '\u2265', ne: '\u2260',
    asymp: '\u2248', infin: '\u221e', larr: '\u2190', rarr: '\u2192', uarr: '\u2191', darr: '\u2193',
    harr: '\u2194', copy: '\u00a9', reg: '\u00ae', trade: '\u2122', euro: '\u20ac', pound: '\u00a3',
    yen: '\u00a5', cent: '\u00a2', sect: '\u00a7', para: '\u00b6', frac12: '\u00bd', frac14: '\u00bc',
    frac34: '\u00be', sup1: '\u00b9', sup2: '\u00b2', sup3: '\u00b3', alpha: '\u03b1', beta: '\u03b2',
    gamma: '\u03b3', delta: '\u03b4', Delta: '\u0394', mu: '\u03bc', pi: '\u03c0', sigma: '\u03c3',
    omega: '\u03c9', auml: '\u00e4', ouml: '\u00f6', uuml: '\u00fc', Auml: '\u00c4', Ouml: '\u00d6',
    Uuml: '\u00dc', szlig: '\u00df', aacute: '\u00e1', agrave: '\u00e0', acirc: '\u00e2', eacute: '\u00e9',
    egrave: '\u00e8', ecirc: '\u00ea', iacute: '\u00ed', oacute: '\u00f3', uacute: '\u00fa',
    ntilde: '\u00f1', ccedil: '\u00e7',
  };
  const REFERENCE = /&(?:#(\d{1,8});?|#[xX]([0-9a-fA-F]{1,7});?|([A-Za-z][A-Za-z0-9]{0,31});)/g;

  function codePointText(code) {
    if (!(code > 0 && code <= 0x10ffff) || (code >= 0xd800 && code <= 0xdfff)) return '\ufffd';
    return String.fromCodePoint(code);
  }

  // The text with character references decoded; an unknown named reference
  // stays as written.
  function decode(text) {
    if (!text.includes('&')) return text;
    return text.replace(REFERENCE, (whole, dec, hex, name) => {
      if (dec) return codePointText(parseInt(dec, 10));
      if (hex) return codePointText(parseInt(hex, 16));
      return Object.prototype.hasOwnProperty.call(NAMED, name) ? NAMED[name] : whole;
    });
  }

  // ---- tokenizer -------------------------------------------------------

  // Tokenizer character classes by char code: white space is tab, line
  // feed, form feed, carriage return and space.
  const isSpace = (c) => c === 32 || c === 10 || c === 9 || c === 12 || c === 13;
  const isLetter = (c) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);

  function skipSpace(s, at) {
    let i = at;
    while (isSpace(s.charCodeAt(i))) i++;
    return i;
  }

  // Reads the tag that starts at `at` (just after "<" or "</"). Returns
  // { name, attrs, selfClosing, end } or null when the input ends inside it.
  function readTag(s, at) {
    const n = s.length;
    let i = at;
    for (let c = s.charCodeAt(i); i < n && !isSpace(c) && c !== 47 && c !== 62; c = s.charCodeAt(++i));
    const name = s.slice(at, i);
    const attrs = [];
    const names = new Set();
    let selfClosing = false;
    for (;;) {
      i = skipSpace(s, i);
      if (i >= n) return null;
      const c = s.charCodeAt(i);
      if (c === 62) return { name: name.toLowerCase(), attrs, selfClosing, end: i + 1 };
      if (c === 47) { i++; selfClosing = s.charCodeAt(i) === 62; continue; }
      selfClosing = false;
      // The first character may be "="; the rest of the name may not.
      const nameStart = i;
      for (let d = s.charCodeAt(++i); i < n && !isSpace(d) && d !== 47 && d !== 62 && d !== 61; d = s.charCodeAt(++i));
      const attrName = s.slice(nameStart, i).toLowerCase();
      i = skipSpace(s, i);
      let value = '';
      if (s.charCodeAt(i) === 61) {
        i = skipSpace(s, i + 1);
        const q = s.charCodeAt(i);
        if (q === 34 || q === 39) {
          const close = s.indexOf(q === 34 ? '"' : "'", i + 1);
          if (close < 0) return null;
          value = s.slice(i + 1, close);
          i = close + 1;
        } else {
          const valueStart = i;
          for (let d = q; i < n && !isSpace(d) && d !== 62; d = s.charCodeAt(++i));
          value = s.slice(valueStart, i);
        }
      }
      // The first of two attributes with the same name wins, as in browsers.
      if (!names.has(attrName)) {
        names.add(attrName);
        attrs.push([attrName, decode(value)]);
      }
    }
  }

  function rawTextEnd(s, name, from) {
    const re = new RegExp('</' + name + '(?=[\\t\\n\\f\\r />])', 'ig');
    re.lastIndex = from;
    const m = re.exec(s);
    if (!m) return s.length;
    const gt = s.indexOf('>', m.index);
    return gt < 0 ? s.length : gt + 1;
  }

  // The position after the comment whose text starts at `from`: after the
  // first "-->" or "--!>", or the end of the input. One scan, so that a
  // thousand comments cost no more than their length.
  function commentEnd(s, from) {
    for (let dash = s.indexOf('--', from); dash >= 0; dash = s.indexOf('--', dash + 1)) {
      if (s.charCodeAt(dash + 2) === 62) return dash + 3;
      if (s.charCodeAt(dash + 2) === 33 && s.charCodeAt(dash + 3) === 62) return dash + 4;
    }
    return s.length;
  }

  // Calls sink.text(raw, at), sink.start(name, attrs, selfClosing, at, end)
  // and sink.end(name, at, end) in document order; at and end are the
  // token's place in `s`.
  function tokenize(s, sink) {
    let i = 0;
    const n = s.length;
    while (i < n) {
      const lt = s.indexOf('<', i);
      if (lt < 0) { sink.text(s.slice(i), i); break; }
      if (lt > i) sink.text(s.slice(i, lt), i);
      i = lt;
      const c = s.charCodeAt(i + 1);
      if (c === 33 && s.startsWith('<!--', i)) {
        if (s.startsWith('<!-->', i)) { i += 5; continue; }
        if (s.startsWith('<!--->', i)) { i += 6; continue; }
        i = commentEnd(s, i + 4);
      } else if (c === 33 || c === 63) {
        const gt = s.indexOf('>', i + 2);
        i = gt < 0 ? n : gt + 1;
      } else if (c === 47) {
        const d = s.charCodeAt(i + 2);
        if (isLetter(d)) {
          const tag = readTag(s, i + 2);
          if (!tag) { i = n; break; }
          sink.end(tag.name, i, tag.end);
          i = tag.end;
        } else if (d === 62) {
          i += 3;
        } else if (i + 2 >= n) {
          sink.text('</', i);
          i = n;
        } else {
          const gt = s.indexOf('>', i + 2);
          i = gt < 0 ? n : gt + 1;
        }
      } else if (isLetter(c)) {
        const tag = readTag(s, i + 1);
        if (!tag) { i = n; break; }
        i = tag.end;
        if (tag.name === 'plaintext') break;
        if (RAW_TEXT.has(tag.name)) { i = rawTextEnd(s, tag.name, i); continue; }
        sink.start(tag.name, tag.attrs, tag.selfClosing, lt, i);
      } else {
        sink.text('<', i);
        i++;
      }
    }
  }

  // ---- tree builder ----------------------------------------------------

  const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
  // Start tags that end an open paragraph, as in browsers.
  const CLOSES_P = new Set(['p', 'div', 'ul', 'ol', 'li', 'table', 'hr', 'blockquote', 'pre',
    'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
  // Where the search for an element to close stops (its scope boundary).
  const SCOPE = new Set(['table', 'td', 'th', 'caption']);
  const LIST_SCOPE = new Set(['ul', 'ol', 'table', 'td', 'th']);
  const ROW_SCOPE = new Set(['table', 'tbody', 'thead', 'tfoot']);
  const CELL_SET = new Set(['td', 'th']);
  const TR_SET = new Set(['tr', 'table']);
  const SECTION_SET = new Set(['tbody', 'thead', 'tfoot']);
  const TABLE_SET = new Set(['table']);

  // Elements open inside one another at most this deep, as in browsers: one
  // opened deeper becomes an empty element and what follows goes beside it.
  // Every tag searches the open elements, so this bound keeps reading linear
  // (80,000 nested <div> took seconds) and the tree walks shallow.
  const MAX_NESTING = 512;

  function element(tag, attrs, children) {
    return { tag, attrs: attrs || [], children: children || [] };
  }

  // Decides which tags of a token stream reach the output: the whole content
  // of a dropped element (script, style, ...) is skipped, nested tags of the
  // same name included; other tags pass when the rules keep them.
  function tagGate(rules) {
    let dropping = null;
    let dropDepth = 0;
    return {
      isDropping: () => dropping !== null,
      // The kept attributes of a start tag, or null when the tag is left out.
      start(tag, attrs, selfClosing) {
        if (dropping) {
          if (tag === dropping && !selfClosing) dropDepth++;
          return null;
        }
        if (rules.dropContent(tag)) {
          if (!selfClosing && !VOID.has(tag)) { dropping = tag; dropDepth = 1; }
          return null;
        }
        return rules.keep(tag) ? rules.attrs(tag, attrs) : null;
      },
      // Whether an end tag closes a kept element.
      end(tag) {
        if (dropping) {
          if (tag === dropping && --dropDepth === 0) dropping = null;
          return false;
        }
        return rules.keep(tag) && !VOID.has(tag);
      },
    };
  }

  // Parses `html` under `rules`: rules.keep(tag) says whether an element is
  // kept (others are unwrapped: their content stays), rules.dropContent(tag)
  // whether its whole content goes too, rules.attrs(tag, attrs) filters the
  // attributes of a kept element (null unwraps it after all). Returns the
  // root { children }.
  function parse(html, rules) {
    const root = element('#root');
    const stack = [root];
    const gate = tagGate(rules);

    const top = () => stack[stack.length - 1];
    // Index of the innermost open element named in `names` (a set or one
    // tag) below a scope boundary, or -1.
    function openIndex(names, boundary) {
      for (let i = stack.length - 1; i > 0; i--) {
        const tag = stack[i].tag;
        if (typeof names === 'string' ? tag === names : names.has(tag)) return i;
        if (boundary.has(tag)) return -1;
      }
      return -1;
    }
    function closeFrom(index) { if (index > 0) stack.length = index; }

    function impliedEnds(tag) {
      if (CLOSES_P.has(tag)) closeFrom(openIndex('p', SCOPE));
      if (HEADINGS.has(tag) && HEADINGS.has(top().tag)) stack.pop();
      if (tag === 'li') closeFrom(openIndex('li', LIST_SCOPE));
      if (tag === 'td' || tag === 'th') closeFrom(openIndex(CELL_SET, TR_SET));
      if (tag === 'tr') closeFrom(openIndex('tr', ROW_SCOPE));
      if (tag === 'tbody' || tag === 'thead' || tag === 'tfoot') closeFrom(openIndex(SECTION_SET, TABLE_SET));
    }

    tokenize(String(html === null || html === undefined ? '' : html), {
      text(raw) {
        if (gate.isDropping()) return;
        const kids = top().children;
        const last = kids[kids.length - 1];
        if (last && last.text !== undefined) last.text += raw;
        else kids.push({ text: raw });
      },
      start(tag, attrs, selfClosing) {
        const kept = gate.start(tag, attrs, selfClosing);
        if (kept === null) return;
        impliedEnds(tag);
        const el = element(tag, kept);
        top().children.push(el);
        if (!VOID.has(tag) && stack.length <= MAX_NESTING) stack.push(el);
      },
      end(tag) {
        if (!gate.end(tag)) return;
        const boundary = SCOPE.has(tag) || tag === 'tr' ? TABLE_SET : SCOPE;
        closeFrom(openIndex(tag, boundary));
      },
    });
    return root;
  }

  // Parses `html` under `rules` like parse() and returns the HTML text that
  // serialize() would write for the resulting tree, without building it: a
  // start tag is written when its element opens, an end tag when it closes,
  // and text is held back until the next tag so that adjacent pieces are
  // escaped as one text, exactly as the tree would join them. Output that
  // repeats the input token for token (the usual case for bodies this
  // system wrote) is copied as whole ranges of the input.
  function clean(html, rules) {
    const s = String(html === null || html === undefined ? '' : html);
    const out = [];
    const stack = ['#root'];
    let pending = '';
    // The input range `pending` was read from, or -1 when it is not one range.
    let pendingStart = -1;
    let pendingEnd = -1;
    // The input range written last and not yet copied into `out`.
    let runStart = -1;
    let runEnd = -1;
    const gate = tagGate(rules);

    // Writes `piece`, which equals s.slice(from, to) when from >= 0.
    function emit(piece, from, to) {
      if (from >= 0 && from === runEnd) { runEnd = to; return; }
      if (runEnd > runStart) out.push(s.slice(runStart, runEnd));
      if (from >= 0) { runStart = from; runEnd = to; return; }
      runStart = runEnd = -1;
      out.push(piece);
    }
    function flush() {
      if (!pending) return;
      const text = textHtml(pending);
      if (pendingStart >= 0 && text === pending) emit(text, pendingStart, pendingEnd);
      else emit(text, -1, -1);
      pending = '';
    }
    function openIndex(names, boundary) {
      for (let i = stack.length - 1; i > 0; i--) {
        const tag = stack[i];
        if (typeof names === 'string' ? tag === names : names.has(tag)) return i;
        if (boundary.has(tag)) return -1;
      }
      return -1;
    }
    // Closes the elements from `index` up; an end tag read at `at`..`end`
    // that closes just its own element is written as it was read.
    function closeFrom(index, at, end) {
      if (index <= 0) return;
      flush();
      const top = stack.length - 1;
      if (index === top && at !== undefined) {
        const tag = stack[top];
        if (end - at === tag.length + 3 && s.startsWith(tag, at + 2)) {
          emit('', at, end);
          stack.length = index;
          return;
        }
      }
      for (let i = top; i >= index; i--) emit('</' + stack[i] + '>', -1, -1);
      stack.length = index;
    }
    function impliedEnds(tag) {
      if (CLOSES_P.has(tag)) closeFrom(openIndex('p', SCOPE));
      if (HEADINGS.has(tag) && HEADINGS.has(stack[stack.length - 1])) closeFrom(stack.length - 1);
      if (tag === 'li') closeFrom(openIndex('li', LIST_SCOPE));
      if (tag === 'td' || tag === 'th') closeFrom(openIndex(CELL_SET, TR_SET));
      if (tag === 'tr') closeFrom(openIndex('tr', ROW_SCOPE));
      if (tag === 'tbody' || tag === 'thead' || tag === 'tfoot') closeFrom(openIndex(SECTION_SET, TABLE_SET));
    }

    tokenize(s, {
      text(raw, at) {
        if (gate.isDropping()) return;
        if (!pending) { pendingStart = at; pendingEnd = at + raw.length; }
        else if (pendingStart >= 0 && at === pendingEnd) pendingEnd += raw.length;
        else pendingStart = -1;
        pending += raw;
      },
      start(tag, attrs, selfClosing, at, end) {
        const kept = gate.start(tag, attrs, selfClosing);
        if (kept === null) return;
        impliedEnds(tag);
        flush();
        let piece = '<' + tag;
        for (let k = 0; k < kept.length; k++) piece += ' ' + kept[k][0] + '="' + attrHtml(kept[k][1]) + '"';
        piece += '>';
        if (end - at === piece.length && s.startsWith(piece, at)) emit(piece, at, end);
        else emit(piece, -1, -1);
        if (VOID.has(tag)) return;
        if (stack.length <= MAX_NESTING) stack.push(tag);
        else emit('</' + tag + '>', -1, -1);
      },
      end(tag, at, end) {
        if (!gate.end(tag)) return;
        const boundary = SCOPE.has(tag) || tag === 'tr' ? TABLE_SET : SCOPE;
        closeFrom(openIndex(tag, boundary), at, end);
      },
    });
    flush();
    closeFrom(1);
    if (runEnd > runStart) out.push(s.slice(runStart, runEnd));
    return out.length === 1 ? out[0] : out.join('');
  }

  // ---- writer ----------------------------------------------------------

  const NEEDS_TEXT_ESCAPE = /[&<>]/;
  const NEEDS_ATTR_ESCAPE = /[&"<>]/;
  const BARE_AMPERSAND = /&(?!#\d{1,8};|#[xX][0-9a-fA-F]{1,7};|[A-Za-z][A-Za-z0-9]{0,31};)/g;

  // Source text made safe as HTML text: character references are kept, every
  // other "&" and every "<" and ">" is escaped.
  function textHtml(raw) {
    if (!NEEDS_TEXT_ESCAPE.test(raw)) return raw;
    return raw.replace(BARE_AMPERSAND, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function attrHtml(value) {
    if (!NEEDS_ATTR_ESCAPE.test(value)) return value;
    return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function writeNodes(nodes, out) {
    for (const node of nodes) {
      if (node.text !== undefined) { out.push(textHtml(node.text)); continue; }
      out.push('<', node.tag);
      for (const [name, value] of node.attrs) out.push(' ', name, '="', attrHtml(value), '"');
      out.push('>');
      if (VOID.has(node.tag)) continue;
      writeNodes(node.children, out);
      out.push('</', node.tag, '>');
    }
  }

  // HTML text of a list of tree nodes (or of a root's children).
  function serialize(nodes) {
    const out = [];
    writeNodes(Array.isArray(nodes) ? nodes : nodes.children, out);
    return out.join('');
  }

  // ---- helpers over the tree -------------------------------------------

  // The decoded text of a node and everything inside it.
  function textOf(node) {
    if (node.text !== undefined) return decode(node.text);
    let out = '';
    for (const child of node.children) out += textOf(child);
    return out;
  }

  function attr(node, name) {
    if (!node.attrs) return undefined;
    for (const [k, v] of node.attrs) if (k === name) return v;
    return undefined;
  }

  function contains(node, tag) {
    if (!node.children) return false;
    return node.children.some((c) => c.tag === tag || contains(c, tag));
  }

  function isBlankText(node) {
    return node.text !== undefined && decode(node.text).trim() === '';
  }

  // Builds DOM nodes for a list of tree nodes with createElement and
  // createTextNode only; returns a document fragment.
  function toNodes(nodes, doc) {
    const frag = doc.createDocumentFragment();
    const add = (parent, list) => {
      for (const node of list) {
        if (node.text !== undefined) { parent.appendChild(doc.createTextNode(decode(node.text))); continue; }
        const el = doc.createElement(node.tag);
        for (const [name, value] of node.attrs) el.setAttribute(name, value);
        add(el, node.children);
        parent.appendChild(el);
      }
    };
    add(frag, Array.isArray(nodes) ? nodes : nodes.children);
    return frag;
  }

  Orvel.html = { parse, clean, serialize, decode, textOf, attr, contains, isBlankText, toNodes };
})(globalThis.Orvel ??= {});

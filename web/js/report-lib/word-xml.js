// A small, strict XML reader for the parts of a Word file. It exists because
// the pages and Node must read the same way: a part that is not well-formed
// (a truncated or hand-edited file) must fail loudly, never turn into an empty
// or half-read report. It checks what a conforming parser checks for these
// parts: matched and properly nested tags, quoted and unique attributes,
// declared namespace prefixes, known entity references only, legal
// characters, one root element, and valid UTF-8 or UTF-16.
//   <w:p><w:r></w:p>         -> mismatched end tag
//   <w:t>a &nbsp; b</w:t>     -> undefined entity (no DTD in these parts)
//   <!DOCTYPE x [<!ENTITY..   -> refused: a DTD could expand entities without bound
//
// Tree: elements { name, local, ns, attrs, kids, scope } where attrs is a flat
// list [qualified name, value, ...] (read it with attr()), kids holds child
// elements and decoded text strings, and scope resolves prefixes. Lists are
// shared between elements and frozen where they can be: read, never change.
(function (Orvel) {
  'use strict';

  const XML_NS = 'http://www.w3.org/XML/1998/namespace';
  const XMLNS_NS = 'http://www.w3.org/2000/xmlns/';
  const MALFORMED = 'XML_MALFORMED';
  // Real parts nest a few dozen elements deep; every reader of the tree walks
  // it recursively, so deeper (thousands of nested tables) is refused here.
  const MAX_NESTING = 256;
  // Shared by every element without attributes or children; never written to.
  const NONE = Object.freeze([]);

  const START = 'A-Za-z_:\\u00C0-\\u00D6\\u00D8-\\u00F6\\u00F8-\\u02FF\\u0370-\\u037D\\u037F-\\u1FFF' +
    '\\u200C\\u200D\\u2070-\\u218F\\u2C00-\\u2FEF\\u3001-\\uD7FF\\uF900-\\uFDCF\\uFDF0-\\uFFFD\\u{10000}-\\u{EFFFF}';
  const NAME = new RegExp('[' + START + '][' + START + '\\-.0-9\\u00B7\\u0300-\\u036F\\u203F\\u2040]*', 'uy');
    // Characters XML 1.0 forbids anywhere; with the u flag a valid surrogate
  // pair is one code point, so only lone surrogates match the range.
  const ILLEGAL = /[\0-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF\uD800-\uDFFF]/u;
  const REFERENCE = /&(?:#x([0-9a-fA-F]{1,6})|#([0-9]{1,7})|(lt|gt|amp|apos|quot));/y;
  const PREDEFINED = { lt: '<', gt: '>', amp: '&', apos: "'", quot: '"' };
  const DECLARATION = /<\?xml[ \t\n\r]+version[ \t\n\r]*=[ \t\n\r]*(["'])1\.[0-9]+\1([ \t\n\r]+encoding[ \t\n\r]*=[ \t\n\r]*(["'])[A-Za-z][A-Za-z0-9._-]*\3)?([ \t\n\r]+standalone[ \t\n\r]*=[ \t\n\r]*(["'])(yes|no)\5)?[ \t\n\r]*\?>/y;

  function fail(text, at, what) {
    let line = 1;
    let lineStart = 0;
    for (let k = text.indexOf('\n'); k >= 0 && k < at; k = text.indexOf('\n', k + 1)) { line++; lineStart = k + 1; }
    const err = new Error('line ' + line + ', column ' + (at - lineStart + 1) + ': ' + what);
    err.code = MALFORMED;
    err.line = line;
    err.column = at - lineStart + 1;
    throw err;
  }

  function legalCodePoint(c) {
    return c === 0x9 || c === 0xA || c === 0xD || (c >= 0x20 && c <= 0xD7FF) ||
      (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
  }

  // `raw` (a slice of `text` starting at `at`) with its entity references
  // decoded; a malformed or unknown reference fails.
  function decodeRefs(text, raw, at) {
    let amp = raw.indexOf('&');
    if (amp < 0) return raw;
    let out = '';
    let from = 0;
    while (amp >= 0) {
      REFERENCE.lastIndex = amp;
      const m = REFERENCE.exec(raw);
      if (!m) fail(text, at + amp, 'malformed or undefined entity reference');
      out += raw.slice(from, amp);
      if (m[3]) {
        out += PREDEFINED[m[3]];
      } else {
        const code = m[1] ? parseInt(m[1], 16) : parseInt(m[2], 10);
        if (!legalCodePoint(code)) fail(text, at + amp, 'character reference to an illegal character');
        out += String.fromCodePoint(code);
      }
      from = REFERENCE.lastIndex;
      amp = raw.indexOf('&', from);
    }
    return out + raw.slice(from);
  }

  // Name characters below 0x80 are checked from tables; a name with any
  // other character is matched by the full pattern.
  const NAME_START = new Uint8Array(128);
  const NAME_CHAR = new Uint8Array(128);
  for (let c = 0; c < 128; c++) {
    const ch = String.fromCharCode(c);
    NAME_START[c] = /[A-Za-z_:]/.test(ch) ? 1 : 0;
    NAME_CHAR[c] = /[A-Za-z0-9_:.-]/.test(ch) ? 1 : 0;
  }

  function nameAt(text, at) {
    let i = at;
    const first = text.charCodeAt(i);
    if (first < 128) {
      if (!NAME_START[first]) return '';
      for (i++; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c >= 128) break;
        if (!NAME_CHAR[c]) return text.slice(at, i);
      }
      if (i >= text.length) return text.slice(at, i);
    }
    NAME.lastIndex = at;
    const m = NAME.exec(text);
    return m ? m[0] : '';
  }

  function skipSpace(text, at) {
    let i = at;
    for (;;) {
      const c = text.charCodeAt(i);
      if (c === 32 || c === 10 || c === 9 || c === 13) i++;
      else return i;
    }
  }

  // Namespace scopes: the prefixes an element declares, its parent scope and
  // a cache of resolved prefixes (null: not declared).
  function newScope(parent, own) {
    return { parent, own, cache: new Map() };
  }

  function resolve(scope, prefix) {
    let uri = scope.cache.get(prefix);
    if (uri !== undefined) return uri;
    uri = null;
    for (let s = scope; s; s = s.parent) {
      if (s.own && s.own.has(prefix)) { uri = s.own.get(prefix); break; }
    }
    scope.cache.set(prefix, uri);
    return uri;
  }

  // { name, prefix, local } of a qualified name, checked once per parse. The
  // tree keeps these shared strings rather than a copy per element, which
  // keeps a large part's tree small.
  function splitName(state, name, at) {
    let parts = state.names.get(name);
    if (parts) return parts;
    const colon = name.indexOf(':');
    if (colon < 0) {
      parts = { name, prefix: '', local: name };
    } else {
      parts = { name, prefix: name.slice(0, colon), local: name.slice(colon + 1) };
      if (!parts.prefix || !parts.local || parts.local.includes(':')) fail(state.text, at, 'malformed qualified name "' + name + '"');
    }
    state.names.set(name, parts);
    return parts;
  }

  const SHORT_VALUE = 12;
  const SHARED_ATTRS_SOURCE = 160;

  // Attribute texts repeat as often as the values in them (w:val="0",
  // xml:space="preserve"): each distinct text, as written from the element
  // name to the tag's end, is read once, and elements written alike share
  // one frozen attribute list. The namespaces its names resolve to are
  // checked again for each scope it meets.

  // Short attribute values ("0", "single", "28") repeat endlessly: one
  // shared string each.
  function intern(state, value) {
    if (value.length > SHORT_VALUE) return value;
    const known = state.values.get(value);
    if (known !== undefined) return known;
    state.values.set(value, value);
    return value;
  }

  // Reads a start tag at `at` (just after "<") and returns its element; sets
  // state.end (the index after the tag), state.empty and state.scope.
  function readStartTag(state, at, scope) {
    const text = state.text;
    const name = nameAt(text, at);
    if (!name) fail(text, at, 'expected an element name');
    const from = at + name.length;
    const gt = text.indexOf('>', from);
    if (gt >= 0 && gt - from < SHARED_ATTRS_SOURCE) {
      const known = state.attrLists.get(text.slice(from, gt + 1));
      if (known !== undefined) return knownStartTag(state, at, name, scope, known, gt + 1);
    }
    let i = from;
    let attrs = NONE;
    let declares = null;
    for (;;) {
      const before = i;
      i = skipSpace(text, i);
      const c = text[i];
      if (c === '>' || c === '/') break;
      if (c === undefined) fail(text, i, 'the document ends inside a tag');
      if (i === before) fail(text, i, 'expected white space before an attribute');
      const attrName = nameAt(text, i);
      if (!attrName) fail(text, i, 'expected an attribute name');
      const nameAtPos = i;
      i = skipSpace(text, i + attrName.length);
      if (text[i] !== '=') fail(text, i, 'expected "=" after the attribute ' + attrName);
      i = skipSpace(text, i + 1);
      const q = text[i];
      if (q !== '"' && q !== "'") fail(text, i, 'attribute values must be quoted');
      const close = text.indexOf(q, i + 1);
      if (close < 0) fail(text, i, 'unterminated attribute value');
      let value = text.slice(i + 1, close);
      const lt = value.indexOf('<');
      if (lt >= 0) fail(text, i + 1 + lt, '"<" inside an attribute value');
      if (attrs === NONE) attrs = [];
      else for (let k = 0; k < attrs.length; k += 2) if (attrs[k] === attrName) fail(text, nameAtPos, 'duplicate attribute ' + attrName);
      if (/[\t\n\r]/.test(value)) value = value.replace(/[\t\n\r]/g, ' ');
      if (value.includes('&')) value = decodeRefs(text, value, i + 1);
      if (attrName === 'xmlns' || attrName.startsWith('xmlns:')) {
        const prefix = attrName === 'xmlns' ? '' : attrName.slice(6);
        if (prefix === 'xmlns' || (prefix === 'xml') !== (value === XML_NS) || value === XMLNS_NS) {
          fail(text, nameAtPos, 'reserved namespace misused in ' + attrName);
        }
        if (prefix && !value) fail(text, nameAtPos, 'a namespace prefix cannot be undeclared');
        (declares ??= new Map()).set(prefix, value);
      }
      attrs.push(splitName(state, attrName, nameAtPos).name, intern(state, value));
      i = close + 1;
    }
    let empty = false;
    if (text[i] === '/') {
      if (text[i + 1] !== '>') fail(text, i, 'expected "/>"');
      empty = true;
      i += 2;
    } else {
      i += 1;
    }

    // Declarations apply to the element's own name and all its attributes.
    const ownScope = declares ? newScope(scope, declares) : scope;
    const { name: sharedName, prefix, local } = splitName(state, name, at);
    const ns = resolve(ownScope, prefix);
    if (prefix && ns === null) fail(text, at, 'undeclared namespace prefix "' + prefix + '"');
    checkAttrNames(state, at, attrs, ownScope);
    state.end = i;
    state.empty = empty;
    state.scope = ownScope;
    // Kept for elements written alike (see the note on attribute texts).
    // Only a text whose one ">" ends the tag is kept, so that finding the
    // next ">" after a name finds exactly such a text; declarations are per
    // element and never shared.
    if (!declares && i - from <= SHARED_ATTRS_SOURCE && text.indexOf('>', from) === i - 1) {
      if (attrs !== NONE) Object.freeze(attrs);
      state.attrLists.set(text.slice(from, i), { attrs, empty, scope: ownScope });
    }
    return new Element(sharedName, local, ns || '', attrs, NONE, ownScope);
  }

  // A start tag whose attribute text was read before (see the note on attribute texts).
  function knownStartTag(state, at, name, scope, known, end) {
    const { name: sharedName, prefix, local } = splitName(state, name, at);
    const ns = resolve(scope, prefix);
    if (prefix && ns === null) fail(state.text, at, 'undeclared namespace prefix "' + prefix + '"');
    // The prefixes of the attribute names hold in the scope they were last
    // checked in; another scope is checked afresh.
    if (known.scope !== scope) {
      checkAttrNames(state, at, known.attrs, scope);
      known.scope = scope;
    }
    state.end = end;
    state.empty = known.empty;
    state.scope = scope;
    return new Element(sharedName, local, ns || '', known.attrs, NONE, scope);
  }

  // Fails for an attribute with an undeclared prefix, or for two that name
  // the same attribute through different prefixes.
  function checkAttrNames(state, at, attrs, ownScope) {
    const text = state.text;
    for (let k = 0; k < attrs.length; k += 2) {
      const q = attrs[k];
      if (!q.includes(':') || q.startsWith('xmlns:')) continue;
      const parts = splitName(state, q, at);
      const aNs = resolve(ownScope, parts.prefix);
      if (aNs === null) fail(text, at, 'undeclared namespace prefix "' + parts.prefix + '" in the attribute ' + q);
      // Two prefixes bound to one namespace still name the same attribute.
      for (let j = 0; j < k; j += 2) {
        const other = attrs[j];
        if (!other.includes(':') || other.startsWith('xmlns:')) continue;
        const otherParts = splitName(state, other, at);
        if (otherParts.local === parts.local && resolve(ownScope, otherParts.prefix) === aNs) fail(text, at, 'duplicate attribute ' + q);
      }
    }
  }

  // One class for every element keeps them one shape for the engine.
  class Element {
    constructor(name, local, ns, attrs, kids, scope) {
      this.name = name;
      this.local = local;
      this.ns = ns;
      this.attrs = attrs;
      this.kids = kids;
      this.scope = scope;
    }
  }

  // The value of an element's attribute by namespace and local name
  // (namespace '' for an unprefixed attribute), or undefined.
  function attr(el, ns, local) {
    const attrs = el.attrs;
    for (let k = 0; k < attrs.length; k += 2) {
      const q = attrs[k];
      const colon = q.indexOf(':');
      if (colon < 0) {
        if (ns === '' && q === local) return attrs[k + 1];
        continue;
      }
      if (q.length - colon - 1 !== local.length || !q.endsWith(local)) continue;
      const prefix = q.slice(0, colon);
      const uri = prefix === 'xmlns' ? XMLNS_NS : resolve(el.scope, prefix);
      if (uri === ns) return attrs[k + 1];
    }
    return undefined;
  }

  // Children of the open elements wait on one shared list and move into an
  // array of their exact length when their element closes: a growing array
  // per element would keep spare room for every element of a large part.
  // `pending.list` holds them up to `pending.top`; the list is never
  // shortened, only written over.
  function addKid(pending, value) {
    pending.list[pending.top++] = value;
  }

  function addText(pending, floor, value) {
    const last = pending.top - 1;
    if (last >= floor && typeof pending.list[last] === 'string') pending.list[last] += value;
    else addKid(pending, value);
  }

  function closeElement(el, pending, floor) {
    if (pending.top > floor) {
      el.kids = pending.list.slice(floor, pending.top);
      pending.top = floor;
    }
  }

  // Skips a comment or processing instruction at `at`; returns the index
  // after it, or -1 when `at` starts neither.
  function skipMisc(text, at) {
    if (text.startsWith('<!--', at)) {
      const close = text.indexOf('--', at + 4);
      if (close < 0) fail(text, at, 'unterminated comment');
      if (text[close + 2] !== '>') fail(text, close, '"--" inside a comment');
      return close + 3;
    }
    if (text.startsWith('<?', at)) {
      const target = nameAt(text, at + 2);
      if (!target || target.toLowerCase() === 'xml') fail(text, at, 'misplaced or malformed processing instruction');
      const close = text.indexOf('?>', at + 2);
      if (close < 0) fail(text, at, 'unterminated processing instruction');
      return close + 2;
    }
    return -1;
  }

  // Parses XML text; returns the root element. Throws an Error with the code
  // 'XML_MALFORMED' (and line, column) for any well-formedness fault.
  function parse(input) {
    let text = String(input);
    if (text.includes('\r')) text = text.replace(/\r\n?/g, '\n');
    let i = text.charCodeAt(0) === 0xFEFF ? 1 : 0;
    const bad = ILLEGAL.exec(text);
    if (bad) fail(text, bad.index, 'illegal character U+' + text.charCodeAt(bad.index).toString(16).toUpperCase().padStart(4, '0'));
    if (text.startsWith('<?xml', i) && /[ \t\n]/.test(text[i + 5] || '')) {
      DECLARATION.lastIndex = i;
      if (!DECLARATION.exec(text)) fail(text, i, 'malformed XML declaration');
      i = DECLARATION.lastIndex;
    }

    const state = { text, names: new Map(), values: new Map(), attrLists: new Map(), end: 0, empty: false, scope: null };
    const rootScope = newScope(null, new Map([['xml', XML_NS]]));
    let root = null;
    const stack = [];
    const scopes = [rootScope];
    const pending = { list: [], top: 0 };
    // Where each open element's children begin in `pending`.
    const floors = [];
    const n = text.length;
    while (i < n) {
      const lt = text.indexOf('<', i);
      const end = lt < 0 ? n : lt;
      if (end > i) {
        const raw = text.slice(i, end);
        if (stack.length) {
          const cdataEnd = raw.indexOf(']]>');
          if (cdataEnd >= 0) fail(text, i + cdataEnd, '"]]>" in text');
          addText(pending, floors[floors.length - 1], decodeRefs(text, raw, i));
        } else if (!/^[ \t\n]*$/.test(raw)) {
          fail(text, i + raw.search(/[^ \t\n]/), root ? 'text after the root element' : 'text before the root element');
        }
      }
      if (lt < 0) break;
      i = lt;
      const c = text[i + 1];
      if (c === '/') {
        const open = stack[stack.length - 1];
        // The usual end tag repeats its element's name exactly: compare it in
        // place rather than reading the name out.
        let nameEnd = i + 2 + (open ? open.name.length : 0);
        const next = text.charCodeAt(nameEnd);
        if (!open || !text.startsWith(open.name, i + 2) || next >= 128 || NAME_CHAR[next] === 1) {
          const name = nameAt(text, i + 2);
          if (!open) fail(text, i, 'end tag without a start tag');
          if (name !== open.name) fail(text, i, 'end tag </' + name + '> does not match <' + open.name + '>');
          nameEnd = i + 2 + name.length;
        }
        const after = skipSpace(text, nameEnd);
        if (text[after] !== '>') fail(text, after, 'malformed end tag');
        closeElement(stack.pop(), pending, floors.pop());
        scopes.pop();
        i = after + 1;
      } else if (c === '!') {
        if (text.startsWith('<![CDATA[', i)) {
          if (!stack.length) fail(text, i, 'CDATA outside the root element');
          const close = text.indexOf(']]>', i + 9);
          if (close < 0) fail(text, i, 'unterminated CDATA section');
          addText(pending, floors[floors.length - 1], text.slice(i + 9, close));
          i = close + 3;
        } else if (text.startsWith('<!--', i)) {
          i = skipMisc(text, i);
        } else if (text.startsWith('<!DOCTYPE', i)) {
          fail(text, i, 'document type declarations are not allowed');
        } else {
          fail(text, i, 'malformed markup');
        }
      } else if (c === '?') {
        i = skipMisc(text, i);
      } else {
        if (root && !stack.length) fail(text, i, 'a second root element');
        const el = readStartTag(state, i + 1, scopes[scopes.length - 1]);
        if (stack.length) addKid(pending, el);
        else root = el;
        if (!state.empty) {
          if (stack.length >= MAX_NESTING) fail(text, i, 'elements nested deeper than ' + MAX_NESTING);
          stack.push(el); scopes.push(state.scope); floors.push(pending.top);
        }
        i = state.end;
      }
    }
    if (stack.length) fail(text, n, 'the document ends inside <' + stack[stack.length - 1].name + '>');
    if (!root) fail(text, n, 'no root element');
    return root;
  }

  // The text of a part's bytes: UTF-8 or UTF-16 by its byte-order mark (UTF-8
  // without one). Malformed bytes fail like any other well-formedness fault.
  function decodeBytes(bytes) {
    let label = 'utf-8';
    if (bytes[0] === 0xFF && bytes[1] === 0xFE) label = 'utf-16le';
    else if (bytes[0] === 0xFE && bytes[1] === 0xFF) label = 'utf-16be';
    else if (bytes[0] === 0x3C && bytes[1] === 0x00) label = 'utf-16le';
    else if (bytes[0] === 0x00 && bytes[1] === 0x3C) label = 'utf-16be';
    try {
      return new TextDecoder(label, { fatal: true }).decode(bytes);
    } catch (e) {
      const err = new Error('the bytes are not valid ' + label.toUpperCase());
      err.code = MALFORMED;
      throw err;
    }
  }

  Orvel.xml = { parse, attr, decodeBytes, MALFORMED };
})(globalThis.Orvel ??= {});

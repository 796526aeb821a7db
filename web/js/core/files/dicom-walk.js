// The element walk: one pass over the elements of a data set, storing offsets
// and lengths, reading nested sequence items into data sets of their own, and
// stopping at the top-level Pixel Data. Running out of bytes inside a nested
// structure raises a truncation that the parser reports, never throws out.
(function (core) {
  'use strict';

  const TAG_PIXEL_DATA = 0x7fe00010;
  const TAG_ITEM = 0xfffee000;
  const TAG_ITEM_DELIMITATION = 0xfffee00d;
  const TAG_SEQUENCE_DELIMITATION = 0xfffee0dd;
  const GROUP_DELIMITERS = 0xfffe;
  const UNDEFINED_LENGTH = 0xffffffff;
  // Sequences nest a few levels in images and a few dozen in structured
  // reports; deeper is a hostile file, refused before the walk (a recursion)
  // runs out of stack.
  const MAX_NESTING = 128;

  // Sequences an implicit-VR file can only be recognised by tag (when their
  // length is defined): the ones the image header reads.
  const IMPLICIT_SQ = new Set([
    0x52009229, 0x52009230, 0x00289110, 0x00209116, 0x00209113, 0x00289145,
    0x00289132, 0x00209111, 0x00189114, 0x00540016,
  ]);

  const CODE_A = 0x41;
  const CODE_Z = 0x5a;
  const VR_TABLE_SIZE = (CODE_Z << 8) + CODE_Z + 1;
  const LONG_VR_CODES = new Uint8Array(VR_TABLE_SIZE);
  const VR_NAMES = new Array(VR_TABLE_SIZE).fill(null);
  for (const vr of core.LONG_VR) LONG_VR_CODES[(vr.charCodeAt(0) << 8) | vr.charCodeAt(1)] = 1;

  function vrName(c0, c1) {
    const code = (c0 << 8) | c1;
    return VR_NAMES[code] || (VR_NAMES[code] = String.fromCharCode(c0, c1));
  }

  class TruncatedError extends Error {
    constructor() {
      super('data ends inside an element');
      this.code = 'TRUNCATED';
    }
  }

  function badSequence() {
    const err = new Error('bad sequence');
    err.code = 'BAD_SEQUENCE';
    return err;
  }

  const { u16, u32 } = core;
  function isUpper(c) { return c >= CODE_A && c <= CODE_Z; }

  // Encapsulated items from `pos`, always little-endian: the offsets table
  // (`bot`, null when no item at all), the fragments, whether the bytes ended
  // first (`short`), and `stop`, the position of the tag that ended the walk.
  function readFragments(b, pos) {
    let bot = null;
    const frags = [];
    for (;;) {
      if (b.length - pos < 8) return { bot, frags, short: true, stop: pos };
      const tag = ((u16(b, pos, true) << 16) | u16(b, pos + 2, true)) >>> 0;
      if (tag !== TAG_ITEM) return { bot, frags, short: false, stop: pos };
      const len = u32(b, pos + 4, true);
      const value = pos + 8;
      if (bot === null) {
        const count = Math.min(Math.floor(len / 4), Math.floor((b.length - value) / 4));
        bot = new Array(count);
        for (let k = 0; k < count; k++) bot[k] = u32(b, value + 4 * k, true);
      } else {
        frags.push({ off: value, len });
      }
      pos = value + len;
    }
  }

  class ElementWalker {
    constructor(buf, le, explicit) {
      this.buf = buf;
      this.le = le;
      this.explicit = explicit;
      this.pixel = null;
      this.pixelHeader = null;  // the top-level Pixel Data element's header: { at, length }
      this.cut = false;
    }

    // Walks [pos, end) into `ds`; returns the position after the walk (after a
    // delimiter when one ended it). Depth 0 is the top level, deeper walks are
    // items: there a shortage of bytes raises TruncatedError.
    walk(pos, end, ds, depth) {
      const b = this.buf;
      const n = b.length;
      while (pos < end) {
        if (n - pos < 8) {
          if (depth === 0) { this.cut = true; return pos; }
          throw new TruncatedError();
        }
        const le = this.le;
        const tag = ((u16(b, pos, le) << 16) | u16(b, pos + 2, le)) >>> 0;
        if (tag === TAG_ITEM_DELIMITATION || tag === TAG_SEQUENCE_DELIMITATION) return pos + 8;

        let vr = null;
        let len;
        let value;
        const c0 = b[pos + 4];
        const c1 = b[pos + 5];
        if (this.explicit && (tag >>> 16) !== GROUP_DELIMITERS && isUpper(c0) && isUpper(c1)) {
          vr = vrName(c0, c1);
          if (LONG_VR_CODES[(c0 << 8) | c1]) {
            if (n - pos < 12) throw new TruncatedError();
            len = u32(b, pos + 8, le);
            value = pos + 12;
          } else {
            len = u16(b, pos + 6, le);
            value = pos + 8;
          }
        } else {
          len = u32(b, pos + 4, le);
          value = pos + 8;
        }

        if (tag === TAG_PIXEL_DATA && depth === 0) {
          this.pixelHeader = { at: pos, length: value - pos };
          this.pixel = this.pixelRef(vr, value, len);
          return pos;
        }
        if (len === UNDEFINED_LENGTH && (vr === 'OB' || vr === 'OW')) {
          // An encapsulated value inside an item (an icon): skipped, not stored.
          const f = readFragments(b, value);
          if (f.short) throw new TruncatedError();
          pos = f.stop + 8;
          continue;
        }
        if (vr === 'SQ' || len === UNDEFINED_LENGTH || (vr === null && IMPLICIT_SQ.has(tag))) {
          pos = this.sequence(tag, vr, value, len, ds, depth);
          continue;
        }
        if (value + len > n) {
          if (depth === 0) { this.cut = true; return pos; }
          throw new TruncatedError();
        }
        ds.el.set(tag, { vr, off: value, len });
        pos = value + len;
      }
      return pos;
    }

    pixelRef(vr, value, len) {
      if (len === UNDEFINED_LENGTH) {
        const f = readFragments(this.buf, value);
        return { vr, frags: f.frags, bot: f.bot, short: f.short };
      }
      return { vr, off: value, len, short: value + len > this.buf.length };
    }

    // Reads the items of a sequence whose value starts at `value`; returns the
    // position after it. Items of a UN sequence are implicit little endian.
    sequence(tag, vr, value, len, ds, depth) {
      if (depth >= MAX_NESTING) throw badSequence();
      const b = this.buf;
      const undefinedLength = len === UNDEFINED_LENGTH;
      const bound = value + len;
      const savedLe = this.le;
      const savedExplicit = this.explicit;
      if (vr === 'UN') {
        this.le = true;
        this.explicit = false;
      }
      const items = [];
      let pos = value;
      while (undefinedLength || pos < bound) {
        if (b.length - pos < 8) throw new TruncatedError();
        const itemTag = ((u16(b, pos, this.le) << 16) | u16(b, pos + 2, this.le)) >>> 0;
        if (itemTag === TAG_SEQUENCE_DELIMITATION) { pos += 8; break; }
        if (itemTag !== TAG_ITEM) throw badSequence();
        const itemLen = u32(b, pos + 4, this.le);
        const item = new core.DataSet(b, this.le);
        item.outer = ds;
        if (itemLen === UNDEFINED_LENGTH) {
          pos = this.walk(pos + 8, b.length, item, depth + 1);
        } else {
          const itemEnd = pos + 8 + itemLen;
          if (itemEnd > b.length) throw new TruncatedError();
          this.walk(pos + 8, itemEnd, item, depth + 1);
          pos = itemEnd;
        }
        items.push(item);
      }
      this.le = savedLe;
      this.explicit = savedExplicit;
      ds.el.set(tag, { vr: 'SQ', items });
      return undefinedLength ? pos : bound;
    }
  }

  Object.assign(core, {
    ElementWalker, TruncatedError, readFragments,
    TAG_PIXEL_DATA, UNDEFINED_LENGTH,
  });
})(globalThis.PexaCore ??= {});

  // Added by tools/build-web.mjs to the vendored lossless JPEG decoder: the
  // common scan (one component of one block, no restart interval) decoded in
  // one loop with its bit reader, Huffman lookup and predictor inline, in
  // place of the per-sample method calls of decodeUnit/output. Same tables
  // and results, with the point transform applied, which the general path
  // leaves out; the predictor works on the stored 8- or 16-bit samples.
  // Resolves to the marker that ended the scan (0xFFxx), or 0 when the data
  // ran out, and leaves the stream after that marker.
  decodeSingleScan() {
    const data = this.stream.buffer;
    const length = data.length;
    let pos = this.stream.index;
    // The table as 32-bit integers: its entries with the top bit set are
    // not small integers, which would slow every lookup of a plain array.
    const tab = new Int32Array(this.dcTab[0]);
    // Most samples' code and difference bits together fit in the next 12
    // bits: one lookup there gives the difference and how many bits it took
    // ((diff << 5) | bits; 0 where the two-step lookup below is needed).
    const both = new Int32Array(4096);
    for (let q = 0; q < 4096; q++) {
      let code = tab[q >>> 4];
      if (code < 0) code = tab[(code & 255) * 256 + ((q & 15) << 4)];
      const size = code >> 8;
      const s = code & 255;
      if (size === 0 || size > 12) continue;
      if (s === 0 || s === 16) {
        both[q] = ((s === 0 ? 0 : -32768) << 5) | size;
      } else if (size + s <= 12) {
        let diff = (q >>> (12 - size - s)) & ((1 << s) - 1);
        if (diff < 1 << (s - 1)) diff += (-1 << s) + 1;
        both[q] = (diff << 5) | (size + s);
      }
    }
    const out = this.outputData;
    const w = this.xDim;
    const total = w * this.yDim;
    const mask = this.mask;
    const sel = this.selection;
    const pt = this.scan.al;
    const first = 1 << (this.precision - pt - 1);
    let acc = 0;
    let bits = 0;
    // Bits at the low end of `acc` that come from past the end of the scan.
    let fake = 0;
    let marker = 0;
    let last = 0;
    let i = 0;
    for (let x = 0; i < total; i++, x = x + 1 === w ? 0 : x + 1) {
      while (bits <= 24) {
        let b = 0;
        if (marker !== 0 || pos >= length) {
          fake += 8;
        } else {
          b = data[pos++];
          if (b === 255) {
            if (data[pos] === 0) {
              pos++;
            } else {
              marker = 65280 | data[pos];
              pos++;
              b = 0;
              fake += 8;
            }
          }
        }
        acc = (acc << 8) | b;
        bits += 8;
      }
      const quick = both[(acc >>> (bits - 12)) & 4095];
      let diff = 0;
      if (quick !== 0) {
        bits -= quick & 31;
        diff = quick >> 5;
      } else {
        let code = tab[(acc >>> (bits - 8)) & 255];
        // A first-level entry with its top bit set (negative) names the second-level table.
        if (code < 0) code = tab[(code & 255) * 256 + ((acc >>> (bits - 16)) & 255)];
        const size = code >> 8;
        if (size === 0) break;
        bits -= size;
        const s = code & 255;
        if (s === 16) {
          diff = -32768;
        } else if (s !== 0) {
          if (bits < s) {
            // The refill at the top of the loop, written out again for this rare case (a long
            // code and a long difference): a function shared by both would have to carry the
            // loop's five state variables in and out on the hot path.
            while (bits <= 24) {
              let b = 0;
              if (marker !== 0 || pos >= length) {
                fake += 8;
              } else {
                b = data[pos++];
                if (b === 255) {
                  if (data[pos] === 0) {
                    pos++;
                  } else {
                    marker = 65280 | data[pos];
                    pos++;
                    b = 0;
                    fake += 8;
                  }
                }
              }
              acc = (acc << 8) | b;
              bits += 8;
            }
          }
          diff = (acc >>> (bits - s)) & ((1 << s) - 1);
          bits -= s;
          if (diff < 1 << (s - 1)) diff += (-1 << s) + 1;
        }
      }
      // A sample that needs bits from past the scan's end is not in it.
      if (bits < fake) break;
      // Predictors 2 to 7 read the row above only when they need it; `last`
      // is the sample just written, to the left.
      let p;
      if (i < w) {
        p = x === 0 ? first : last;
      } else if (x === 0) {
        p = out[i - w];
      } else {
        switch (sel) {
          case 2: p = out[i - w]; break;
          case 3: p = out[i - w - 1]; break;
          case 4: p = last + out[i - w] - out[i - w - 1]; break;
          case 5: p = last + ((out[i - w] - out[i - w - 1]) >> 1); break;
          case 6: p = out[i - w] + ((last - out[i - w - 1]) >> 1); break;
          case 7: p = (last + out[i - w]) >> 1; break;
          default: p = last;
        }
      }
      last = (p + diff) & mask;
      out[i] = last;
    }
    if (pt > 0) for (let k = 0; k < i; k++) out[k] <<= pt;
    this.xLoc = i % w;
    this.yLoc = (i / w) | 0;
    this.markerIndex = 0;
    // After the scan: the marker that ended it, read past as the decoder's
    // own reader would have.
    if (marker === 0) {
      while (pos + 1 < length && !(data[pos] === 255 && data[pos + 1] !== 0)) pos++;
      if (pos + 1 < length) {
        marker = 65280 | data[pos + 1];
        pos += 2;
      }
    }
    this.stream.index = pos;
    return marker;
  }

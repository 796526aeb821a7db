'use strict';
// The screen as a benchmark sees it, for timing programs that say nothing of their own.
// Where the run started its own display, Xvfb keeps its frame buffer in a file
// (ORVEL_BENCH_FB, set by with-display.js): a read of it takes a few ms and no CPU of the
// X server. Elsewhere ImageMagick's `import` grabs the root window: about 200 ms a shot
// here, with a core busy meanwhile, so a figure can be that much late.
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');

const STEP = 4; // kept frames: every 4th pixel of every 4th row

// The X window dump header Xvfb writes in front of its pixels (big-endian CARD32 fields).
function xwdLayout(fd) {
  const head = Buffer.alloc(100);
  fs.readSync(fd, head, 0, 100, 0);
  const f = (i) => head.readUInt32BE(i * 4);
  const [headerSize, width, height, bitsPerPixel, bytesPerLine, colours] = [f(0), f(4), f(5), f(11), f(12), f(19)];
  if (bitsPerPixel !== 32) throw new Error(`the frame buffer has ${bitsPerPixel} bits a pixel; the benchmark reads 32`);
  return { offset: headerSize + colours * 12, width, height, stride: bytesPerLine, bpp: 4 };
}

function screenReader() {
  const file = process.env.ORVEL_BENCH_FB;
  if (file && fs.existsSync(file)) {
    const fd = fs.openSync(file, 'r');
    const layout = xwdLayout(fd);
    const size = layout.stride * layout.height;
    const bufs = [Buffer.alloc(size), Buffer.alloc(size)];
    let which = 0;
    return {
      how: 'the display\'s frame buffer',
      // The screen now, in a buffer the next call but one writes over.
      grab() {
        const buf = bufs[which ^= 1];
        fs.readSync(fd, buf, 0, size, layout.offset);
        return { ...layout, data: buf };
      },
    };
  }
  return {
    how: 'screenshots (ImageMagick import, ~200 ms a shot)',
    grab() {
      const ppm = execFileSync('import', ['-silent', '-window', 'root', '-depth', '8', 'ppm:-'], { maxBuffer: 1 << 28 });
      const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
      const width = Number(m[1]);
      return { offset: 0, width, height: Number(m[2]), stride: width * 3, bpp: 3, data: ppm.subarray(m[0].length) };
    },
  };
}

const sameScreen = (a, b) => a.data.equals(b.data);

// A small copy of a grabbed screen (every STEP-th pixel, as 24-bit colour) to keep: { px, width, height }.
function keep(s) {
  const w = Math.floor(s.width / STEP);
  const h = Math.floor(s.height / STEP);
  const px = new Uint32Array(w * h);
  for (let y = 0; y < h; y++) {
    const row = y * STEP * s.stride;
    for (let x = 0; x < w; x++) {
      const i = row + x * STEP * s.bpp;
      px[y * w + x] = (s.data[i] << 16) | (s.data[i + 1] << 8) | s.data[i + 2];
    }
  }
  return { px, width: w, height: h };
}

// Writes kept screens as PPM files (to look at what firstLike chose).
function writeKept(file, k) {
  const out = Buffer.alloc(k.width * k.height * 3);
  k.px.forEach((v, i) => { out[i * 3] = v >> 16; out[i * 3 + 1] = (v >> 8) & 255; out[i * 3 + 2] = v & 255; });
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6 ${k.width} ${k.height} 255\n`), out]));
}

// Of the screens a program showed (each { t, px } with px from keep(), in order, the last one what it
// showed once it had done), the first that already shows what the last one shows: in the
// pixels where the last screen differs from the first (where the program's window changed
// while it worked), at least `share` of them as the last has them. For a viewer, that is
// its first image: its empty or loading window differs there, and what still changes after
// the image is on screen (a counter, a progress bar) is a small part of the image's area.
function firstLike(frames, share = 0.9) {
  if (!frames.length) return null;
  const first = frames[0].px;
  const last = frames[frames.length - 1].px;
  const where = [];
  for (let i = 0; i < last.length; i++) if (first[i] !== last[i]) where.push(i);
  if (!where.length) return frames[0];
  for (const f of frames) {
    let same = 0;
    for (const i of where) if (f.px[i] === last[i]) same++;
    if (same >= share * where.length) return f;
  }
  return frames[frames.length - 1];
}

module.exports = { screenReader, sameScreen, keep, writeKept, firstLike };

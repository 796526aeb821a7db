'use strict';
// The film's writers read back by tools nobody here wrote: the PDF by qpdf and poppler,
// the Secondary Capture by dcmdump, dciodvfy and dcm2pnm; the DICOM filing rules (one
// patient per film, one study per page) and the print frame's life.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { loadPage } = require('../lib/page');

const F = loadPage(['js/filmer.js']).PexaFilm;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-film-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

// A real JPEG of w x h made by Pillow.
function jpeg(w, h, colour) {
  const file = path.join(tmp, `p${w}x${h}-${colour.join('-')}.jpg`);
  execFileSync('/usr/bin/python3', ['-c',
    `from PIL import Image; Image.new("RGB", (${w}, ${h}), (${colour.join(',')})).save(${JSON.stringify(file)}, quality=93)`]);
  return new Uint8Array(fs.readFileSync(file));
}

function writePdf(name, pages, W, H) {
  const file = path.join(tmp, name);
  fs.writeFileSync(file, Buffer.concat(F.pdfParts(pages, W, H).map((p) => Buffer.from(p))));
  return file;
}

test('a one-page A4 film is a clean PDF of 6 objects: a 1654 x 2338 picture on a 595.44 x 841.68 pt page', () => {
  const file = writePdf('one.pdf', [{ jpeg: jpeg(1654, 2338, [200, 30, 30]), width: 1654, height: 2338 }], 8.27, 11.69);
  execFileSync('qpdf', ['--check', file]);
  assert.match(execFileSync('pdfinfo', [file], { encoding: 'utf8' }), /Page size:\s+595\.44 x 841\.68 pts/);
  const images = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' });
  assert.match(images, /1654\s+2338\s+rgb\s+3\s+8\s+jpeg/);
  const text = fs.readFileSync(file, 'latin1');
  assert.match(text, /xref\n0 6\n/);
  // Every offset of the table points at the first digit of its object's number.
  const table = text.slice(text.lastIndexOf('xref\n')).split('\n').slice(3, 8);
  table.forEach((row, i) => assert.equal(text.slice(Number(row.slice(0, 10)), Number(row.slice(0, 10)) + 8), `${i + 1} 0 obj\n`.slice(0, 8)));
  assert.ok(text.endsWith('%%EOF'));
  const b = fs.readFileSync(file);
  assert.deepEqual([...b.subarray(9, 18)], [0x25, 0xc3, 0xa2, 0xc3, 0xa3, 0xc3, 0x8f, 0xc3, 0x93]);
});

test('a three-page landscape film lists its pages as objects 3, 6 and 9 and renders each page', () => {
  const colours = [[255, 0, 0], [0, 255, 0], [0, 0, 255]];
  const pages = colours.map((c) => ({ jpeg: jpeg(234, 165, c), width: 234, height: 165 }));
  const file = writePdf('three.pdf', pages, 11.69, 8.27);
  execFileSync('qpdf', ['--check', file]);
  const text = fs.readFileSync(file, 'latin1');
  assert.match(text, /\/Kids \[3 0 R 6 0 R 9 0 R\] \/Count 3/);
  assert.match(text, /xref\n0 12\n/);
  assert.match(execFileSync('pdfinfo', [file], { encoding: 'utf8' }), /Pages:\s+3[\s\S]*Page size:\s+841\.68 x 595\.44 pts/);
  // Each page's middle pixel, rendered by poppler, is its picture's colour.
  const out = path.join(tmp, 'three');
  execFileSync('pdftoppm', ['-r', '20', '-png', file, out]);
  for (let i = 0; i < 3; i++) {
    const png = `${out}-${i + 1}.png`;
    const px = execFileSync('/usr/bin/python3', ['-c',
      `from PIL import Image; im=Image.open(${JSON.stringify(png)}).convert("RGB"); print(*im.getpixel((im.width//2, im.height//2)))`], { encoding: 'utf8' });
    const rgb = px.trim().split(' ').map(Number);
    rgb.forEach((v, k) => assert.ok(Math.abs(v - colours[i][k]) < 12, `page ${i + 1}: ${rgb}`));
  }
});

// A W x H RGBA picture with a known pattern.
function pattern(W, H) {
  const rgba = new Uint8ClampedArray(W * H * 4);
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) {
    const o = 4 * (y * W + x);
    rgba[o] = (x * 7) & 255; rgba[o + 1] = (y * 11) & 255; rgba[o + 2] = (x + y) & 255; rgba[o + 3] = 255;
  }
  return rgba;
}

const HEADER = {
  patName: 'Müller Zoë', patNameRaw: 'Müller^Zoë', patID: 'MRN-7', patSex: 'F', studyDate: '20240315', studyTime: '101530',
  studyDesc: 'CT '.repeat(30), studyUID: '1.2.826.0.1.3680043.2.1125.9.1',
};

test('a Secondary Capture film reads back in dcmtk with its patient, study, UTF-8 texts and exact pixels', () => {
  const W = 33;
  const H = 21;
  const rgba = pattern(W, H);
  const bytes = F.dicomSC(rgba, W, H, { T: HEADER, series: '2.25.1234', number: 907, inst: 2, desc: 'Orvel Film 17/12/2026' });
  const file = path.join(tmp, 'sc.dcm');
  fs.writeFileSync(file, bytes);
  assert.equal((3 * W * H) % 2, 1);
  const dump = execFileSync('dcmdump', ['+U8', file], { encoding: 'utf8' });
  for (const re of [/\(0008,0005\) CS \[ISO_IR 192\]/, /\(0010,0010\) PN \[Müller\^Zoë\]/, /\(0008,0030\) TM \[101530\]/,
    /\(0020,000d\) UI \[1\.2\.826\.0\.1\.3680043\.2\.1125\.9\.1\]/, /\(0020,0011\) IS \[907\]/, /\(0020,0013\) IS \[2\]/,
    /\(0028,0004\) CS \[RGB\]/, /\(7fe0,0010\) OB .* # 2080,/]) assert.match(dump, re);
  const desc = /\(0008,1030\) LO \[([^\]]*)\]/.exec(dump)[1];
  assert.equal(desc.length, 64);
  // dciodvfy asks for Laterality whenever the body part is unknown, which a film's is: a
  // film shows no paired organ of its own, so that one is left out on purpose.
  const v = spawnSync('dciodvfy', [file], { encoding: 'utf8' });
  assert.deepEqual((v.stderr + v.stdout).split('\n').filter((l) => /^Error/.test(l) && !/<Laterality>/.test(l)), []);
  const ppm = path.join(tmp, 'sc.ppm');
  execFileSync('dcm2pnm', ['+op', file, ppm]);
  const img = fs.readFileSync(ppm);
  const pixels = img.subarray(img.length - 3 * W * H);
  for (let i = 0; i < W * H; i++) {
    for (let k = 0; k < 3; k++) if (pixels[3 * i + k] !== rgba[4 * i + k]) assert.fail(`pixel ${i} differs`);
  }
});

test('DICOM films refuse mixed patients and pages mixing studies, and fall back for text-only pages', () => {
  const headers = {
    0: { patID: 'A', patNameRaw: 'Doe^Jane', studyUID: '1.1' },
    1: { patID: 'A', patNameRaw: 'Doe^Jane', studyUID: '1.2' },
    2: { patID: 'B', patNameRaw: 'Roe^Rita', studyUID: '2.1' },
  };
  const header = (si) => headers[si] || null;
  const box = (si) => ({ id: si, spec: { si } });
  const state = (pages) => Object.assign(F.newFilm(), { pages: pages.map((cells) => ({ lay: [2, 2], cells })) });
  const ok = F.pageHeaders(state([[{ id: 9, txt: 'Findings' }], [box(0)], [box(1), box(1)]]), header);
  assert.deepEqual(ok.map((T) => T.studyUID), ['1.1', '1.1', '1.2']);
  assert.throws(() => F.pageHeaders(state([[box(0), box(1)]]), header), /page 1 shows images of more than one study/);
  assert.throws(() => F.pageHeaders(state([[box(0)], [box(2)]]), header), /one patient/);
});

test('the print frame outlives its time-out while its print job runs', () => {
  const timers = [];
  const listeners = {};
  const revoked = [];
  const win = {
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    URL: { revokeObjectURL: (u) => revoked.push(u) },
  };
  let removed = 0;
  const frame = { remove: () => removed++, contentWindow: { addEventListener: (ev, fn) => { listeners[ev] = fn; } } };
  const life = F.scheduleRemoval(win, frame, ['blob:1', 'blob:2']);
  timers.find((t) => t.ms === F.FRAME_KEEP_MS).fn();
  assert.equal(removed, 0, 'still printing at the time-out');
  listeners.afterprint();
  assert.equal(removed, 1);
  assert.deepEqual(revoked, ['blob:1', 'blob:2']);
  assert.ok(life.removed);
  const html = F.printHtml('Doe_<Jane>', 8.27, 11.69, true, ['blob:a', 'blob:b']);
  assert.match(html, /@page\{size:8\.27in 11\.69in;margin:0\}/);
  assert.match(html, /<title>Doe_&lt;Jane&gt;<\/title>/);
  assert.equal((html.match(/class="pg"/g) || []).length, 2);
});

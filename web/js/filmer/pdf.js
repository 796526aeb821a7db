// The PDF writer: one page per film page, each page one JPEG picture scaled to the whole
// page. Bytes are counted as they are written so that the cross-reference table points
// at the first digit of every object's number.
(function (film) {
  'use strict';

  const POINTS_PER_INCH = 72;
  const encoder = new TextEncoder();

  class PdfOut {
    constructor() { this.parts = []; this.length = 0; this.offsets = [0]; }
    write(data) {
      const b = typeof data === 'string' ? encoder.encode(data) : data;
      this.parts.push(b);
      this.length += b.length;
    }
    object(n, body) {
      this.offsets[n] = this.length;
      this.write(n + ' 0 obj\n');
      for (const part of body) this.write(part);
      this.write('\nendobj\n');
    }
  }

  const pad10 = (n) => String(n).padStart(10, '0');

  /**
   * The PDF's parts (Uint8Arrays, in order) for pages [{jpeg, width, height}] on paper of
   * W x H inches (after orientation).
   */
  function pdfParts(pages, W, H) {
    const PW = (POINTS_PER_INCH * W).toFixed(2);
    const PH = (POINTS_PER_INCH * H).toFixed(2);
    const n = pages.length;
    const out = new PdfOut();
    out.write('%PDF-1.4\n%');
    out.write(new Uint8Array([0xc3, 0xa2, 0xc3, 0xa3, 0xc3, 0x8f, 0xc3, 0x93, 0x0a]));
    out.object(1, ['<< /Type /Catalog /Pages 2 0 R >>']);
    const kids = pages.map((_, i) => (3 + 3 * i) + ' 0 R').join(' ');
    out.object(2, ['<< /Type /Pages /Kids [' + kids + '] /Count ' + n + ' >>']);
    pages.forEach((page, i) => {
      const b = 3 + 3 * i;
      out.object(b, ['<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ' + PW + ' ' + PH + '] /Resources << /XObject << /Im' + i +
        ' ' + (b + 1) + ' 0 R >> >> /Contents ' + (b + 2) + ' 0 R >>']);
      out.object(b + 1, ['<< /Type /XObject /Subtype /Image /Width ' + page.width + ' /Height ' + page.height +
        ' /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ' + page.jpeg.length + ' >>\nstream\n',
      page.jpeg, '\nendstream']);
      const content = 'q ' + PW + ' 0 0 ' + PH + ' 0 0 cm /Im' + i + ' Do Q';
      out.object(b + 2, ['<< /Length ' + encoder.encode(content).length + ' >>\nstream\n' + content + '\nendstream']);
    });
    const T = 3 + 3 * n;
    const xref = out.length;
    let table = 'xref\n0 ' + T + '\n0000000000 65535 f \n';
    for (let k = 1; k < T; k++) table += pad10(out.offsets[k]) + ' 00000 n \n';
    out.write(table);
    out.write('trailer\n<< /Size ' + T + ' /Root 1 0 R >>\nstartxref\n' + xref + '\n%%EOF');
    return out.parts;
  }

  Object.assign(film, { pdfParts });
})(globalThis.PexaFilm ??= {});

// The film's outputs: PNG pages, a PDF, printing through a hidden frame, and DICOM
// Secondary Capture films. Every output renders the pages at print resolution one at a
// time and encodes each before the next is drawn, so a film of many pages at 300 dpi
// never holds more than one page's pixels.
//
// Every output holds one patient and is named after that patient, the patient of its
// images (patients.js): a film whose pages show more than one is refused with a sentence.
//
// The page is reached through `env`: {x, win, state, info() -> {meta, anon},
// pages(dpi, progress) -> async iterator of canvases, header(si), busyRoot()}.
(function (film) {
  'use strict';

  const PRINT_DPI = 200;
  const DICOM_DPI = 150;
  const PDF_QUALITY = 0.93;
  const PRINT_QUALITY = 0.95;
  const FRAME_KEEP_MS = 60000;
  const FRAME_MAX_MS = 30 * 60000; // a print dialog left open this long lets the frame go anyway
  const DOWNLOAD_KEEP_MS = 30000;
  const ERROR_MS = 5000;
  const DICOM_TOAST_MS = 6000;

  const EMPTY_FILM = 'Add images to the film first';
  const PRINT_BLOCKED = 'Printing was blocked by the browser';
  const mixedStudies = (page) => 'A DICOM film page is filed under one study: page ' + page +
    ' shows images of more than one study. Put each study on its own pages.';

  // ---- Names ----

  /** The file names' base: the patient name and study date, or "film" alone when anonymous. */
  function baseName(meta, anon) {
    if (anon) return 'film';
    const name = (meta && meta.patient && meta.patient.name) || 'film';
    const date = (meta && meta.study && meta.study.date) || '';
    const base = (name.replace(/[^A-Za-z0-9_]+/g, '_') + '_' + date).replace(/_+$/, '');
    return base.replace(/_/g, '') ? base : 'film'; // a name in another script leaves nothing
  }

  const three = (n) => String(n).padStart(3, '0');

  /** The film's one patient ({meta, header}); throws when it shows more than one. */
  const whoOf = (env) => film.filmWho(env.state, env.header, env.info().meta);

  /** The file names' base for this film: its own patient's name and study date. */
  const filmBase = (env, who) => baseName(who.meta, env.info().anon);

  // ---- Encoding and saving ----

  function encode(canvas, type, quality) {
    return new Promise((resolve, reject) => {
      const done = (blob) => (blob ? resolve(blob) : reject(new Error('The page could not be encoded (too large for this system?).')));
      if (typeof canvas.toBlob === 'function') canvas.toBlob(done, type, quality);
      else canvas.convertToBlob({ type, quality }).then(done, reject);
    });
  }

  /** Saves or downloads the blob; resolves to whether it was written (false: cancelled). */
  async function saveBlob(env, blob, name) {
    const { win, x } = env;
    const mac = win.OrvelMac;
    if (mac && mac.available) {
      const path = await mac.save(blob, name);
      if (!path) return false;
      x.toast('Saved to ' + path);
      return true;
    }
    const url = win.URL.createObjectURL(blob);
    const a = win.document.createElement('a');
    a.href = url;
    a.download = name;
    a.style.display = 'none';
    win.document.body.appendChild(a);
    a.click();
    a.remove();
    win.setTimeout(() => win.URL.revokeObjectURL(url), DOWNLOAD_KEEP_MS);
    return true;
  }

  // ---- Busy overlay ----

  function busy(env, message) {
    const doc = env.win.document;
    const el = doc.createElement('div');
    el.className = 'busy';
    el.setAttribute('role', 'status');
    Object.assign(el.style, {
      position: 'absolute', inset: '0', display: 'flex', alignItems: 'center', justifyContent: 'center',
      background: 'rgba(10,12,15,.72)', color: '#dfe5ec', font: '14px system-ui,sans-serif', zIndex: '70',
    });
    el.textContent = message;
    const root = (env.busyRoot && env.busyRoot()) || doc.body;
    if (root === doc.body) el.style.position = 'fixed';
    root.appendChild(el);
    return {
      page: (i, n) => { el.textContent = 'Page ' + (i + 1) + ' of ' + n + '\u2026'; },
      close: () => el.remove(),
    };
  }

  // Runs one output with the busy overlay; a failure becomes a toast of its message.
  async function run(env, message, body) {
    if (!film.hasContent(env.state)) {
      env.x.toast(EMPTY_FILM);
      return false;
    }
    const b = busy(env, message);
    try {
      return await body((i) => b.page(i, env.state.pages.length));
    } catch (err) {
      env.x.toast(err && err.message ? err.message : String(err), ERROR_MS);
      return false;
    } finally {
      b.close();
    }
  }

  // ---- PNG and PDF ----

  function savePng(env) {
    return run(env, 'Making the pictures\u2026', async (progress) => {
      const base = filmBase(env, whoOf(env));
      let i = 0;
      for await (const canvas of env.pages(env.state.dpi, progress)) {
        const blob = await encode(canvas, 'image/png');
        if (!(await saveBlob(env, blob, base + '_film_p' + ++i + '.png'))) return false;
      }
      return true;
    });
  }

  /** A PDF blob of the pages, each encoded as JPEG as soon as it is drawn. */
  async function pdfOf(env, canvases) {
    const pages = [];
    for await (const canvas of canvases) {
      const jpeg = new Uint8Array(await (await encode(canvas, 'image/jpeg', PDF_QUALITY)).arrayBuffer());
      pages.push({ jpeg, width: canvas.width, height: canvas.height });
    }
    const [W, H] = film.paperInches(env.state.paper, env.state.land);
    return new Blob(film.pdfParts(pages, W, H), { type: 'application/pdf' });
  }

  function savePdf(env) {
    return run(env, 'Making the PDF\u2026', async (progress) => {
      const base = filmBase(env, whoOf(env));
      const blob = await pdfOf(env, env.pages(env.state.dpi, progress));
      return saveBlob(env, blob, base + '_film.pdf');
    });
  }

  // ---- Printing ----

  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const escHtml = (s) => String(s).replace(/[&<>"']/g, (c) => ESCAPES[c]);

  /**
   * The print document: one page-sized division per picture, no margin. Each division is
   * a pixel short of the paper: at exactly its height the desktop web view rounds the
   * last page over and prints a blank sheet after the film.
   */
  function printHtml(title, W, H, white, urls) {
    const style = '@page{size:' + W + 'in ' + H + 'in;margin:0}html,body{margin:0;padding:0;background:' + (white ? '#fff' : '#000') +
      '}.pg{width:' + W + 'in;height:calc(' + H + 'in - 1px);display:flex;align-items:center;justify-content:center;overflow:hidden;' +
      'break-after:page;page-break-after:always}.pg:last-child{break-after:auto;page-break-after:auto}' +
      'img{width:100%;height:100%;object-fit:contain;display:block}';
    return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>' + escHtml(title) + '</title><style>' + style +
      '</style></head><body>' + urls.map((u) => '<div class="pg"><img src="' + escHtml(u) + '"></div>').join('') + '</body></html>';
  }

  // The frame goes once the time-out has passed and no print job of it is still running:
  // a dialog left open past the time-out keeps its document until printing ends.
  function scheduleRemoval(win, frame, urls) {
    let printing = true;
    let due = false;
    let gone = false;
    const remove = () => {
      if (gone) return;
      gone = true;
      frame.remove();
      for (const u of urls) win.URL.revokeObjectURL(u);
    };
    try {
      frame.contentWindow.addEventListener('afterprint', () => {
        printing = false;
        if (due) remove();
      });
    } catch (err) {
      printing = false;
    }
    win.setTimeout(() => {
      due = true;
      if (!printing) remove();
    }, FRAME_KEEP_MS);
    win.setTimeout(remove, FRAME_MAX_MS);
    return { done: () => { printing = false; if (due) remove(); }, get removed() { return gone; } };
  }

  function print(env) {
    return run(env, 'Getting the film ready to print\u2026', async (progress) => {
      const { win, state } = env;
      const base = filmBase(env, whoOf(env));
      const urls = [];
      for await (const canvas of env.pages(Math.min(state.dpi, PRINT_DPI), progress)) {
        urls.push(win.URL.createObjectURL(await encode(canvas, 'image/jpeg', PRINT_QUALITY)));
      }
      const [W, H] = film.paperInches(state.paper, state.land);
      const doc = win.document;
      const frame = doc.createElement('iframe');
      frame.setAttribute('aria-hidden', 'true');
      Object.assign(frame.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0' });
      doc.body.appendChild(frame);
      const fdoc = frame.contentWindow.document;
      fdoc.open();
      fdoc.write(printHtml(base, W, H, state.bg === 'white', urls));
      fdoc.close();
      await Promise.all([...fdoc.images].map((img) => (img.complete ? null : new Promise((r) => {
        img.onload = r;
        img.onerror = r;
      }))));
      // The desktop's print dialog takes its paper from the host, not from the @page rule.
      const mac = win.OrvelMac;
      if (mac && mac.available && typeof mac.printPaper === 'function') {
        try { await mac.printPaper(W, H); } catch (err) { /* the dialog then offers its default paper */ }
      }
      const life = scheduleRemoval(win, frame, urls);
      env.lastPrintFrame = frame;
      try {
        frame.contentWindow.focus();
        frame.contentWindow.print();
      } catch (err) {
        life.done();
        env.x.toast(PRINT_BLOCKED);
        return false;
      }
      return true;
    });
  }

  // ---- DICOM ----

  function todayText(d) {
    return String(d.getDate()).padStart(2, '0') + '/' + String(d.getMonth() + 1).padStart(2, '0') + '/' + d.getFullYear();
  }

  /**
   * The header each page is filed under: the header of the first image box's series on
   * that page, else the film's first image box's, else the case's main series'. Throws
   * when the film shows more than one patient or a page more than one study.
   */
  function pageHeaders(state, header, caseMeta) {
    const who = film.filmWho(state, header, caseMeta);
    const perPage = state.pages.map((page, pi) => {
      // The study is the boxes' own series' (a PET fused on top may be filed apart).
      const own = page.cells.filter((c) => c && c.spec).map((c) => header(c.spec.si) || {});
      if (new Set(own.map((T) => T.studyUID || '')).size > 1) throw new Error(mixedStudies(pi + 1));
      return own[0] || null;
    });
    const fallback = who.header || header((caseMeta && caseMeta.default_series) || 0) || {};
    return perPage.map((T) => T || fallback);
  }

  function saveDicom(env) {
    return run(env, 'Making DICOM\u2026', async (progress) => {
      const { state, x } = env;
      const who = whoOf(env);
      const headers = pageHeaders(state, env.header, who.meta);
      // One new series per study shown: a series never spans two studies.
      const number = 900 + Math.floor(Math.random() * 99);
      const desc = 'Orvel Film ' + todayText(new Date());
      const seriesOf = new Map();
      const instances = new Map();
      const files = [];
      let i = 0;
      for await (const canvas of env.pages(Math.min(state.dpi, DICOM_DPI), progress)) {
        const T = headers[i];
        const study = T.studyUID || '';
        if (!seriesOf.has(study)) seriesOf.set(study, film.newUid());
        const inst = (instances.get(study) || 0) + 1;
        instances.set(study, inst);
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const bytes = film.dicomSC(rgba, canvas.width, canvas.height, { T, series: seriesOf.get(study), number, inst, desc });
        files.push({ name: 'FILM_' + three(++i) + '.dcm', bytes });
      }
      const base = filmBase(env, who);
      let saved;
      const ex = env.win.OrvelExport;
      if (files.length === 1) {
        saved = await saveBlob(env, new Blob([files[0].bytes], { type: 'application/dicom' }), base + '_' + files[0].name);
      } else if (ex && typeof ex.zip === 'function') {
        saved = await saveBlob(env, await ex.zip(files), base + '_film_dicom.zip');
      } else {
        saved = true;
        for (const f of files) {
          if (!(await saveBlob(env, new Blob([f.bytes], { type: 'application/dicom' }), base + '_' + f.name))) { saved = false; break; }
        }
      }
      if (saved) x.toast('DICOM film saved: import it into your PACS (same study, new series "' + desc + '")', DICOM_TOAST_MS);
      return saved;
    });
  }

  Object.assign(film, {
    baseName, printHtml, pageHeaders, scheduleRemoval, encode, saveBlob, pdfOf,
    savePng, savePdf, print, saveDicom,
    OUTPUT_TEXTS: { EMPTY_FILM, PRINT_BLOCKED, mixedStudies },
    FRAME_KEEP_MS,
  });
})(globalThis.PexaFilm ??= {});

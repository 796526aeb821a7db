// Opening a case: what the user opened (loose files, a folder, archives, files handed over
// or retrieved) becomes the open case: its series, the case record every add-on reads, the
// title, the series list and the first view. Nothing leaves the page.
//
// The page is reached only through the `viewer` object (see volume.js for the loader's part):
//   viewer.S                    the ViewerState: `seq` (raised by every close), `files`, `meta`
//   viewer.casePlans            set here to {plans} (CasePlans)
//   viewer.closeCase()          raises S.seq, runs the `closed` hooks, stops every loader
//   viewer.say(title, text, button)   the message card; a null title hides it
//   viewer.showStartScreen(on)
//   viewer.showCaseTitle(), viewer.buildSeriesList()
//   viewer.showSideList(on)     class "noside" on #app and the side-list button
//   viewer.windowWidth()        the window's width in CSS pixels
//   viewer.resetViews()         one 1 x 1 grid window with the default series (starts its loading)
//   viewer.opened(meta)         the `opened` hooks, each guarded
//   viewer.openPicker(dir)      the page's file (or folder) picker
//   viewer.budget               optional: bytes allowed instead of memoryBudget() (bounds inner archives)
// and the report side's page global `Pexa_onOpen`, when it is defined.
(function (core) {
  'use strict';

  const READERS = 6;
  const PROGRESS_EVERY_MS = 120;
  const MIN_DICOM_BYTES = 132; // preamble and "DICM"
  const MIN_ZIP_BYTES = 22; // an empty archive: its end record alone
  const HEADER_READ = 65536; // what the header pass reads of each file
  const MAIN_SERIES_MIN_SLICES = 5;
  const NARROW_WINDOW = 820;

  const TAG_SOP_CLASS = 0x00080016;
  const TAG_ROWS = 0x00280010;
  const TAG_SERIES_UID = 0x0020000e;

  const READING = 'Reading case…';
  const NOTHING_UPLOADED = 'Nothing is uploaded: the files are read here, inside your browser.';
  const OPEN_FAILED = 'Could not open this file';
  const ZIP_EMPTY = 'The zip is empty';
  const NOTHING_TO_SHOW = 'Nothing to show';
  const ONLY_DOCUMENTS = 'The DICOM files in it hold no images (reports or documents only).';
  const NO_IMAGES = 'No DICOM images were found in what you opened.';
  const OTHER_STUDY_IN_ZIP = 'from another study in this zip';
  const OTHER_STUDY = 'from another study';
  const OTHER_PATIENT = 'another patient than the case title';

  function now() {
    return (globalThis.performance && performance.now()) || Date.now();
  }

  // Inner archives are held in memory while the case is open: a quarter of
  // the volume budget at most.
  const NESTED_ARCHIVE_SHARE = 4;
  function nestedArchiveLimit(viewer) {
    const budget = viewer.budget > 0 ? viewer.budget : core.memoryBudget();
    return Math.floor(budget / NESTED_ARCHIVE_SHARE);
  }

  /** The standard card button: opens the file picker. */
  function openAnother(viewer) {
    return { text: 'Open another case', onclick: () => viewer.openPicker(false) };
  }

  function isSixValues(v) {
    return Array.isArray(v) && v.length === 6;
  }

  function isPosition(v) {
    return Array.isArray(v) && v.length === 3;
  }

  // The images of an accepted file: one per frame of an enhanced multi-frame file whose every
  // frame is placed in space, else the file as one image.
  function caseItemsOf(file) {
    const T = file.T;
    const pf = T.perFrame;
    const splittable = T.frames > 1 && Array.isArray(pf) && pf.length >= T.frames
      && pf.slice(0, T.frames).every((f) => f && isPosition(f.ipp))
      && (isSixValues(T.iop) || pf.slice(0, T.frames).every((f) => isSixValues(f.iop)));
    if (!splittable) return [{ file, frame: 0, T }];
    const items = [];
    for (let k = 0; k < T.frames; k++) {
      const f = pf[k];
      items.push({
        file,
        frame: k,
        T: Object.assign({}, T, {
          frames: 1,
          ipp: f.ipp.slice(),
          iop: isSixValues(f.iop) ? f.iop.slice() : T.iop,
          slope: f.slope != null ? f.slope : T.slope,
          intercept: f.intercept != null ? f.intercept : T.intercept,
          instNum: k + 1, // the frame number, counted from 1 as DICOM counts frames
          acqNum: f.stack || 0,
          tempPos: f.temporal || 0,
          perFrame: null,
        }),
      });
    }
    return items;
  }

  // A file's declared frame count is only a claim: the case takes the frames its pixel data
  // holds (at least one, which its loader then finds complete or not), and keeps the claim
  // for the series' note. Nothing is ever made per declared frame.
  function capFrames(T, parsed, size) {
    // A deflated file's offsets count in its inflated body, which was read whole.
    const total = parsed.ts === core.TS_DEFLATED_LE ? parsed.ds.buf.byteLength : size;
    const held = core.framesHeld(T, parsed, total);
    if (held >= T.frames) return;
    T.framesDeclared = T.frames;
    T.framesHeld = held;
    T.frames = Math.max(1, held);
    if (Array.isArray(T.perFrame)) T.perFrame = T.perFrame.slice(0, T.frames);
  }

  function baseName(name) {
    const s = String(name || '');
    return s.slice(s.lastIndexOf('/') + 1);
  }

  // What the readers found: the accepted files and their images, and what was left out.
  class CaseReading {
    constructor() {
      this.files = [];
      this.items = [];
      this.notDicom = 0;
      this.withoutImages = 0;
      this.bySyntax = new Map(); // unsupported transfer syntax UID -> files, in the order first met
      this.entryIndex = new Map(); // CaseFile -> its place in the entry list
      this.archives = 0; // loose files found to be archives by their first bytes
      this.fatal = null; // the error of a loose file that could not be read
      this.archiveError = null; // the first entry an archive could not give (encrypted, say)
    }

    // The images in the order of the entries they came from. Readers finish in any order, and
    // series that tie on every sort key (one-image series of one UID, say) keep the order they
    // arrive in: this keeps the series list the same from one opening to the next.
    itemsInEntryOrder() {
      const at = this.entryIndex;
      return this.items.slice().sort((a, b) => at.get(a.file) - at.get(b.file) || a.frame - b.frame);
    }

    // Reads one entry; resolves to the entries of an archive it turns out
    // to be, else nothing. The bytes read are given back once its header is
    // taken (`giveBack`: a buffer lent from a pool is read into again): what
    // the case keeps of a file is its header's values, never a view of them.
    async read(entry, index) {
      const read = [];
      try {
        return await this.readHeader(entry, index, read);
      } finally {
        for (const bytes of read) core.giveBack(bytes);
      }
    }

    async readHeader(entry, index, read) {
      if (baseName(entry.name).toUpperCase() === 'DICOMDIR') {
        this.notDicom++;
        return null;
      }
      let head = null;
      if (entry.sniff) {
        // The file's first bytes tell an archive from a loose file, and the
        // same bytes are its header read (and, when fewer than asked, tell its
        // size). A file that cannot be read stops the opening, as an archive
        // that cannot be read does.
        try {
          head = await entry.read(HEADER_READ);
          read.push(head);
          if (head.length >= MIN_ZIP_BYTES && core.u32(head, 0) === core.ZIP_SIG_LOCAL) {
            return await this.expand(entry.file);
          }
        } catch (err) {
          this.fatal ??= err;
          return null;
        }
      }
      if (!((head ? head.length : entry.size) >= MIN_DICOM_BYTES)) {
        this.notDicom++;
        return null;
      }
      const source = head ? headFirst(entry, head) : entry;
      const parsed = await core.readEntry(source, true);
      head = null;
      const ds = parsed.ds;
      if (ds && ds.buf) read.push(ds.buf);
      if (!ds || !(ds.has(TAG_SOP_CLASS) || ds.has(TAG_ROWS) || ds.has(TAG_SERIES_UID))) {
        this.notDicom++;
        return null;
      }
      const T = core.readImageHeader(ds);
      if (!T.rows || !T.cols || !parsed.pixel) {
        this.withoutImages++;
        return null;
      }
      if (!core.isSupportedSyntax(parsed.ts)) {
        this.bySyntax.set(parsed.ts, (this.bySyntax.get(parsed.ts) || 0) + 1);
        return null;
      }
      core.prepareDecoder(parsed.ts);
      capFrames(T, parsed, source.size);
      // place: where its pixel data stands, so that the volume's read of the whole file need
      // not walk its elements again.
      const file = { id: this.files.length + 1, ent: entry, T, ts: parsed.ts, place: core.pixelPlace(parsed, T.photometric) };
      this.files.push(file);
      this.entryIndex.set(file, index);
      for (const item of caseItemsOf(file)) this.items.push(item);
      return null;
    }

    skippedForSyntax() {
      let count = 0;
      for (const n of this.bySyntax.values()) count += n;
      return count;
    }

    syntaxNames() {
      return [...this.bySyntax.keys()].map((uid) => core.syntaxName(uid)).join(', ');
    }
  }

  // An entry whose first read gives `head` (the first HEADER_READ bytes, all
  // of them when fewer) before reading the file again.
  function headFirst(entry, head) {
    const whole = head.length < HEADER_READ;
    return {
      name: entry.name,
      get size() { return whole ? head.length : entry.size; },
      read: (limit) => ((limit > 0 && limit <= head.length) || whole
        ? head.subarray(0, limit > 0 ? limit : head.length) : entry.read(limit)),
    };
  }

  // The opened files as entries, in order: archives named as such are expanded
  // here; every other file is left for the readers, who tell an archive by its
  // first bytes from the read that also gives the file's header.
  async function entriesOf(files, warn, nestedLimit) {
    const out = [];
    for (const file of files) {
      if (/\.zip$/i.test(file.name || '')) {
        for (const e of await core.expandFiles([file], warn, nestedLimit)) out.push(e);
      } else {
        const entry = new core.FileEntry(file);
        entry.sniff = true;
        out.push(entry);
      }
    }
    return out;
  }

  // Reads every entry with six concurrent readers sharing one queue; stops early when
  // `seq` moves on or a file cannot be read. The entries of an archive found among the
  // loose files join the queue and keep the archive's place in the order (only
  // opened files can be such archives, and their places are whole numbers, so
  // the entries' places fall between it and the next). Progress goes to the card at most
  // every PROGRESS_EVERY_MS.
  async function readEntries(viewer, entries, seq, reading) {
    let next = 0;
    let done = 0;
    let lastProgress = now();
    const places = entries.map((e, i) => i);
    const current = () => viewer.S.seq === seq && !reading.fatal;
    async function reader() {
      while (next < entries.length && current()) {
        const index = next++;
        let inner = null;
        try {
          inner = await reading.read(entries[index], places[index]);
        } catch (err) {
          reading.notDicom++;
          if (err instanceof core.ZipError) reading.archiveError ??= err;
        }
        if (inner) {
          reading.archives++;
          inner.forEach((e, k) => {
            entries.push(e);
            places.push(places[index] + (k + 1) / (inner.length + 1));
          });
        }
        done++;
        if (current() && now() - lastProgress > PROGRESS_EVERY_MS) {
          lastProgress = now();
          viewer.say(READING, done + ' of ' + entries.length + ' files · nothing is uploaded');
        }
      }
    }
    const readers = [];
    for (let i = 0; i < READERS; i++) readers.push(reader());
    await Promise.all(readers);
  }

  // The current study: of the studies in the case, the latest (its date is the study date of
  // its first series' header, compared as text, a missing date as empty text); among equal
  // dates the first met. Opened together with its priors, the latest study is the one read.
  function currentStudy(plans) {
    const dates = new Map();
    for (const p of plans) if (!dates.has(p.meta.study)) dates.set(p.meta.study, p.src[0].file.T.studyDate || '');
    let best = null;
    for (const [uid, date] of dates) if (best === null || date > dates.get(best)) best = uid;
    return best;
  }

  // Index of the current study's first series with at least 5 slices, else of its first
  // series: the default series, whose first file's header (the main header) gives the case
  // its patient and study.
  function mainSeries(plans) {
    const study = currentStudy(plans);
    const ofStudy = plans.map((p, i) => i).filter((i) => plans[i].meta.study === study);
    const i = ofStudy.find((k) => plans[k].meta.dims[2] >= MAIN_SERIES_MIN_SLICES);
    return i !== undefined ? i : ofStudy.length ? ofStudy[0] : 0;
  }

  function mainHeader(plans) {
    return plans[mainSeries(plans)].src[0].file.T;
  }

  // The open case as every part of the viewer sees it.
  class CaseMeta {
    constructor(plans, skipNotes) {
      const T = mainHeader(plans);
      this.patient = { name: T.patName || '', id: T.patID || '', age: T.patAge || '', sex: T.patSex || '' };
      this.study = { description: T.studyDesc || '', date: T.studyDate || '', uid: T.studyUID || '' };
      this.series = plans.map((p) => p.meta);
      this.skipNotes = skipNotes;
      this.default_series = mainSeries(plans);
    }
  }

  class CasePlans {
    constructor(plans) {
      this.plans = plans;
    }
  }

  function nothingToShowText(reading, seriesNotes) {
    if (reading.bySyntax.size) return 'The images use a compression the viewer cannot read (' + reading.syntaxNames() + ').';
    // Entries the archive would not give up (password, unusual compression): its sentence says how to mend it.
    if (reading.archiveError) return reading.archiveError.message;
    if (reading.withoutImages) return ONLY_DOCUMENTS;
    // Series met but none could be shown (a 32-bit dose grid, say): say why.
    if (seriesNotes.length) return seriesNotes.join('\n');
    return NO_IMAGES;
  }

  const personText = (v) => String(v || '').trim();

  // Everything opened together is one case titled with the main series' patient: a series
  // of another study says so, and one of another patient (name or ID differing) carries
  // that patient as `otherPatient`, which its button and windows name, and a note.
  function markOtherStudies(plans) {
    const main = mainHeader(plans);
    const study = main.studyUID || '';
    for (const { meta, src } of plans) {
      const T = src[0].file.T;
      if (meta.study !== study) {
        const note = src[0].file.ent instanceof core.ZipEntry ? OTHER_STUDY_IN_ZIP : OTHER_STUDY;
        if (!meta.notes.includes(note)) meta.notes.push(note);
      }
      if (personText(T.patName) !== personText(main.patName) || personText(T.patID) !== personText(main.patID)) {
        meta.otherPatient = { name: personText(T.patName), id: personText(T.patID) };
        if (!meta.notes.includes(OTHER_PATIENT)) meta.notes.unshift(OTHER_PATIENT);
      }
    }
  }

  function tellReportSide(files) {
    const onOpen = globalThis.Pexa_onOpen;
    if (typeof onOpen !== 'function') return;
    try {
      const answer = onOpen(files);
      if (answer && typeof answer.catch === 'function') answer.catch(() => {});
    } catch (err) {
      // The report side never stops an opening.
    }
  }

  async function open(viewer, files, opening) {
    core.openingMark('open', true);
    tellReportSide(files);
    viewer.closeCase();
    const seq = opening.seq = viewer.S.seq;
    viewer.S.files = Array.from(files);
    // Whole files the user picked are read by the read workers, which start meanwhile.
    if (viewer.S.files.some(core.isFileObject)) core.warmReadWorkers();
    viewer.showStartScreen(false);
    viewer.say(READING, NOTHING_UPLOADED);
    const current = () => viewer.S.seq === seq;

    let entries;
    const archiveNotes = [];
    const warn = (note) => archiveNotes.push(note);
    const limit = nestedArchiveLimit(viewer);
    try {
      entries = await entriesOf(files, warn, limit);
    } catch (err) {
      if (current()) viewer.say(OPEN_FAILED, (err && err.message) || String(err), openAnother(viewer));
      return;
    }
    if (!current()) return;
    core.openingMark('entries');
    if (!entries.length) {
      viewer.say(ZIP_EMPTY, '', openAnother(viewer));
      return;
    }

    const reading = new CaseReading();
    reading.expand = (file) => core.expandFiles([file], warn, limit, new Set([file]));
    await readEntries(viewer, entries, seq, reading);
    if (!current()) return;
    core.openingMark('headers');
    if (reading.fatal) {
      viewer.say(OPEN_FAILED, reading.fatal.message || String(reading.fatal), openAnother(viewer));
      return;
    }
    if (entries.length === reading.archives) {
      viewer.say(ZIP_EMPTY, '', openAnother(viewer));
      return;
    }

    const seriesNotes = [];
    const plans = core.groupSeries(reading.itemsInEntryOrder(), seriesNotes, core.seriesLimit(viewer));
    if (!plans.length) {
      viewer.say(NOTHING_TO_SHOW, nothingToShowText(reading, seriesNotes), openAnother(viewer));
      return;
    }
    viewer.casePlans = new CasePlans(plans);
    markOtherStudies(plans);

    const skipNotes = archiveNotes.slice();
    const skipped = reading.skippedForSyntax();
    if (skipped) skipNotes.push(skipped + ' images skipped (' + reading.syntaxNames() + ')');
    for (const note of seriesNotes) skipNotes.push(note);
    const meta = new CaseMeta(plans, skipNotes);

    viewer.S.meta = meta;
    viewer.showCaseTitle();
    viewer.buildSeriesList();
    viewer.showSideList(plans.length >= 2 && viewer.windowWidth() > NARROW_WINDOW);
    core.openingMark('list');
    viewer.resetViews();
    viewer.opened(meta);
    // The first view is bound and the opening hooks (a hanging protocol's layout) have run:
    // what follows is the loader's first reads.
    core.openingMark('views');
  }

  /** Opens the files as the case; resolves when it shows or a card has replaced it; never rejects. */
  async function openCase(viewer, files) {
    if (!files || !files.length) return;
    const opening = { seq: null };
    try {
      await open(viewer, files, opening);
    } catch (err) {
      console.warn('[viewer] open', err);
      // Only the latest opening may touch the page.
      try {
        if (opening.seq === null || viewer.S.seq === opening.seq) viewer.say(OPEN_FAILED, (err && err.message) || String(err), openAnother(viewer));
      } catch (ignored) {
        // nothing more can be shown
      }
    }
  }

  /** Opens the case again from its current files plus these. */
  function openMore(viewer, files) {
    return openCase(viewer, [...(viewer.S.files || []), ...Array.from(files || [])]);
  }

  Object.assign(core, { openCase, openMore, openAnotherButton: openAnother, CaseMeta, CasePlans, CaseReading, caseItemsOf });
})(globalThis.PexaCore ??= {});

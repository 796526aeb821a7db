// Backup files of the report store: writing one, and restoring one only after
// every record in it has been checked. A restore never overwrites a report
// edited after the backup was made, passes every body through the sanitiser
// and says truthfully what it could not write.
(function (Orvel) {
  'use strict';

  const APP = 'orvel-reports';
  const REFS_MAX = 50;
  const NOT_OURS = 'not a reports backup';
  const ID = /^[A-Za-z0-9_.:-]{1,120}$/;
  const PICTURE = /^data:image\/(png|jpeg);base64,[A-Za-z0-9+/=]*$/;
  // What a restore accepts. A report's (or template's) body is at most what the
  // editor holds of one (its undo history keeps at most this many characters,
  // report-edit/history.js); the signature picture likewise. The records of
  // all kinds together, and the file itself, are bounded so that no backup
  // can fill the store or the page.
  const LIMITS = { bodyChars: 20000000, records: 100000, fileBytes: 1024 * 1024 * 1024 };
  // Progress is told at most this often while restoring.
  const PROGRESS_MS = 150;
  // Records are written this many to a transaction (one each is slow by the
  // thousand); a batch the store refuses is written again one by one, so that
  // the restore can say which record failed.
  const BATCH = 250;

  const pad2 = (n) => (n < 10 ? '0' : '') + n;

  function fileName(now) {
    const d = now ? new Date(now) : new Date();
    return 'Orvel-reports-backup-' + d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate()) + '.json';
  }

  async function build() {
    const [reports, templates, overrides, settings, refs] = await Promise.all([
      Orvel.db.all('reports'), Orvel.db.all('templates'), Orvel.db.all('overrides'),
      Orvel.settings.load(), Orvel.kv.get('refs', []),
    ]);
    return { app: APP, v: 1, t: Date.now(), reports, templates, overrides, settings, refs: Array.isArray(refs) ? refs : [] };
  }

  // ---- checking -------------------------------------------------------------

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const isStr = (v) => typeof v === 'string';
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  function bad(what) {
    const e = new Error('malformed backup (' + what + ')');
    e.code = 'malformed';
    return e;
  }

  // Members that must have the given type when present.
  function typed(record, spec, what) {
    for (const [k, test] of Object.entries(spec)) {
      if (record[k] === undefined) continue;
      if (!test(record[k])) throw bad(what + ': ' + k);
    }
  }

  // A body (or picture) no longer than the editor holds.
  function sized(record, keys, what, limits) {
    for (const k of keys) {
      if (isStr(record[k]) && record[k].length > limits.bodyChars) throw bad(what + ': ' + k + ' larger than a report can be');
    }
  }

  const strOrNull = (v) => v === null || isStr(v);
  const fmtOk = (v) => v === null || (isObj(v) && Object.values(v).every((x) => x === null || isStr(x) || isNum(x)));
  const patientOk = (v) => isObj(v) && Object.values(v).every(isStr);

  function checkReport(r, i, limits) {
    const what = 'report ' + (i + 1);
    if (!isObj(r) || !isStr(r.id) || !ID.test(r.id)) throw bad(what + ': id');
    typed(r, {
      name: isStr, html: isStr, updated: isNum, created: isNum, studyKey: isStr, templateId: isStr, templateName: strOrNull,
      showTable: (v) => typeof v === 'boolean', kind: isStr, patient: patientOk, fmt: fmtOk,
    }, what);
    sized(r, ['html'], what, limits);
    const out = Object.assign({}, r);
    if (isStr(out.html)) out.html = Orvel.sanitize(out.html);
    if (out.patient) out.patient = Object.assign({}, out.patient);
    return out;
  }

  function checkTemplate(t, i, limits) {
    const what = 'template ' + (i + 1);
    if (!isObj(t) || !isStr(t.id) || !ID.test(t.id) || t.id.startsWith('b')) throw bad(what + ': id');
    typed(t, { n: isStr, m: isStr, r: isStr, d: isStr, k: isStr, h: isStr, fmt: fmtOk, created: isNum, updated: isNum }, what);
    sized(t, ['h'], what, limits);
    const out = Object.assign({}, t);
    delete out.user;
    if (isStr(out.h)) out.h = Orvel.sanitize(out.h);
    return out;
  }

  function checkOverride(o, i, limits) {
    const what = 'format change ' + (i + 1);
    if (!isObj(o) || !isStr(o.id) || !ID.test(o.id) || !o.id.startsWith('b')) throw bad(what + ': id');
    typed(o, { n: isStr, m: isStr, h: isStr, hidden: (v) => typeof v === 'boolean' }, what);
    sized(o, ['h'], what, limits);
    const out = Object.assign({}, o);
    if (isStr(out.h)) out.h = Orvel.sanitize(out.h);
    return out;
  }

  const margin = (v) => isNum(v) && v >= 0 && v <= 400;
  const SETTINGS = {
    font: (v) => isStr(v) && v.length <= 64 && !/["\\;{}<>]/.test(v),
    size: (v) => isNum(v) && v >= 4 && v <= 96,
    line: (v) => isNum(v) && v > 0 && v <= 5,
    spaceAfter: (v) => isNum(v) && v >= 0 && v <= 100,
    mTop: margin, mBottom: margin, mLeft: margin, mRight: margin,
    tableDefault: (v) => typeof v === 'boolean',
    tableRows: (v) => Array.isArray(v) && v.every((k) => isStr(k) && Orvel.build.ROW_ORDER.includes(k)),
    signOn: (v) => typeof v === 'boolean',
    signText: isStr,
    signImg: (v) => isStr(v) && (v === '' || PICTURE.test(v)),
    lastTemplate: isStr,
  };

  function checkSettings(s, limits) {
    if (!isObj(s)) throw bad('settings');
    sized(s, ['signImg', 'signText'], 'settings', limits);
    const out = {};
    for (const [k, test] of Object.entries(SETTINGS)) {
      if (s[k] === undefined) continue;
      if (!test(s[k])) throw bad('settings: ' + k);
      out[k] = Array.isArray(s[k]) ? s[k].slice() : s[k];
    }
    return out;
  }

  function listOf(value, what) {
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value)) throw bad(what);
    return value;
  }

  // The checked content of a parsed backup file; throws with the reason when
  // it is not one of ours, holds more than a restore takes, or anything in it
  // is malformed. `limits` (tests) replace members of LIMITS.
  function check(data, limits) {
    const bounds = Object.assign({}, LIMITS, limits);
    if (!isObj(data) || data.app !== APP) throw new Error(NOT_OURS);
    const reports = listOf(data.reports, 'reports');
    const templates = listOf(data.templates, 'templates');
    const overrides = listOf(data.overrides, 'format changes');
    const refCount = Array.isArray(data.refs) ? data.refs.length : 0;
    // Counted before any record is looked at: a flood is refused at once.
    if (reports.length + templates.length + overrides.length + refCount > bounds.records) {
      throw bad('more than ' + bounds.records + ' records');
    }
    const out = {
      reports: reports.map((r, i) => checkReport(r, i, bounds)),
      templates: templates.map((t, i) => checkTemplate(t, i, bounds)),
      overrides: overrides.map((o, i) => checkOverride(o, i, bounds)),
      settings: data.settings === undefined || data.settings === null ? null : checkSettings(data.settings, bounds),
      refs: null,
    };
    if (data.refs !== undefined && data.refs !== null) {
      if (!Array.isArray(data.refs) || !data.refs.every(isStr)) throw bad('refs');
      out.refs = data.refs.slice();
    }
    return out;
  }

  // Parses and checks the text of a backup file.
  function read(text, limits) {
    let data;
    try {
      data = JSON.parse(text);
    } catch (err) {
      throw new Error(NOT_OURS);
    }
    return check(data, limits);
  }

  // Reads and checks a chosen backup file (a Blob); one larger than a restore
  // takes is refused before it is read.
  async function readFile(file, limits) {
    const bounds = Object.assign({}, LIMITS, limits);
    if (!(file.size <= bounds.fileBytes)) throw bad('larger than ' + Math.round(bounds.fileBytes / 1048576) + ' MB');
    return read(await file.text(), limits);
  }

  // ---- restoring --------------------------------------------------------------

  // Writes the checked content. Reports edited here after the backup was made
  // are kept. Yields { written, kept, total, failed: [sentences] }. `onProgress`
  // (done, count), when given, hears how far it is, at most every PROGRESS_MS
  // and once at the end.
  async function restore(content, onProgress) {
    const result = { written: 0, kept: 0, total: 0, failed: [] };
    const count = content.reports.length + content.templates.length + content.overrides.length
      + (content.settings ? 1 : 0) + (content.refs ? 1 : 0);
    let told = 0;
    const tell = (last) => {
      if (typeof onProgress !== 'function') return;
      const now = Date.now();
      if (!last && now - told < PROGRESS_MS) return;
      told = now;
      try { onProgress(result.total, count); } catch (err) { /* a listener never stops a restore */ }
    };
    const attempt = async (what, fn) => {
      try {
        await fn();
        return true;
      } catch (err) {
        result.failed.push(what + ' (' + (err && err.message ? err.message : String(err)) + ')');
        return false;
      } finally {
        tell(false);
      }
    };
    tell(true);
    const newerHere = (here, r) => !!here && isNum(here.updated) && (!isNum(r.updated) || here.updated > r.updated);
    // Writes `records` of `store` in batches; `one` writes a single record when its batch failed.
    const batches = async (store, records, skip, one) => {
      for (let at = 0; at < records.length; at += BATCH) {
        const batch = records.slice(at, at + BATCH);
        let skipped = null;
        try {
          skipped = await Orvel.db.putMany(store, batch, skip);
        } catch (err) {
          for (const record of batch) await one(record);
          continue;
        }
        result.total += batch.length;
        result.kept += skipped.length;
        result.written += batch.length - skipped.length;
        tell(false);
      }
    };
    await batches('reports', content.reports, newerHere, async (r) => {
      result.total++;
      await attempt('report ' + (r.name || r.id), async () => {
        const here = await Orvel.db.get('reports', r.id);
        if (newerHere(here, r)) {
          result.kept++;
          return;
        }
        await Orvel.db.put('reports', r);
        result.written++;
      });
    });
    await batches('templates', content.templates, null, async (t) => {
      result.total++;
      if (await attempt('template ' + (t.n || t.id), () => Orvel.db.put('templates', t))) result.written++;
    });
    await batches('overrides', content.overrides, null, async (o) => {
      result.total++;
      if (await attempt('format change ' + o.id, () => Orvel.db.put('overrides', o))) result.written++;
    });
    if (content.settings) {
      result.total++;
      const ok = await attempt('settings', async () => {
        const current = await Orvel.settings.load();
        await Orvel.settings.save(Object.assign(current, content.settings));
      });
      if (ok) result.written++;
    }
    if (content.refs) {
      result.total++;
      const ok = await attempt('referring doctors', async () => {
        const current = await Orvel.kv.get('refs', []);
        const merged = [];
        for (const name of (Array.isArray(current) ? current : []).concat(content.refs)) {
          if (isStr(name) && name && !merged.includes(name)) merged.push(name);
        }
        await Orvel.kv.set('refs', merged.slice(0, REFS_MAX));
      });
      if (ok) result.written++;
    }
    tell(true);
    return result;
  }

  const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');

  // The sentence the user reads after a restore.
  function summary(result) {
    const kept = result.kept
      ? ' · ' + plural(result.kept, 'report') + ' edited after the backup kept as ' + (result.kept === 1 ? 'it is' : 'they are')
      : '';
    if (!result.failed.length) return 'Backup restored' + kept;
    return 'Backup only partly restored: ' + (result.written + result.kept) + ' of ' + result.total +
      ' items restored' + kept + ' · not restored: ' + result.failed.join(', ');
  }

  Orvel.backup = { APP, LIMITS, fileName, build, check, read, readFile, restore, summary, plural };
})(globalThis.Orvel ??= {});

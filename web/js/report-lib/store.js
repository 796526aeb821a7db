// The report database of this computer's web view: reports, the user's own
// templates, the user's changes to the built-in ones and small settings.
// Nothing here is sent anywhere.
(function (Orvel) {
  'use strict';

  const DB_NAME = 'orvel-reports';
  const DB_VERSION = 1;
  // store -> [key path, indexes as [name, field]]
  const STORES = {
    reports: ['id', [['updated', 'updated']]],
    templates: ['id', []],
    overrides: ['id', []],
    kv: ['k', []],
  };

  let opening = null;

  // Opens the database once per page; a failed open stays failed (every later
  // call rejects with the same error) until the page reloads.
  function open() {
    if (opening) return opening;
    opening = new Promise((resolve, reject) => {
      const factory = globalThis.indexedDB;
      if (!factory) { reject(new Error('This browser keeps no report database (IndexedDB is missing).')); return; }
      let request;
      try {
        request = factory.open(DB_NAME, DB_VERSION);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        for (const [name, [keyPath, indexes]] of Object.entries(STORES)) {
          if (db.objectStoreNames.contains(name)) continue;
          const store = db.createObjectStore(name, { keyPath });
          for (const [index, field] of indexes) store.createIndex(index, field, { unique: false });
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error || new Error('The report database could not be opened.'));
    });
    return opening;
  }

  // One transaction on one store with one request; resolves with the
  // request's result once the transaction has completed.
  async function run(storeName, mode, makeRequest) {
    const db = await open();
    return new Promise((resolve, reject) => {
      let tx;
      let request;
      try {
        tx = db.transaction(storeName, mode);
        request = makeRequest(tx.objectStore(storeName));
      } catch (e) {
        if (tx) try { tx.abort(); } catch (_) { /* already finished */ }
        reject(e);
        return;
      }
      let failed = false;
      const fail = (error) => {
        if (failed) return;
        failed = true;
        reject(error || new Error('The report database refused the change.'));
      };
      request.onerror = () => fail(request.error);
      tx.oncomplete = () => { if (!failed) resolve(request.result); };
      tx.onerror = () => fail(tx.error || request.error);
      tx.onabort = () => fail(tx.error || request.error || new Error('The report database transaction was aborted.'));
    });
  }

  // Puts many records in one transaction: all of them or, on any failure,
  // none. `skip(stored, record)`, when given, is asked first with the stored
  // copy of each (undefined when there is none); a true answer leaves that one
  // as it is. Resolves with the records skipped.
  async function putMany(storeName, records, skip) {
    const database = await open();
    return new Promise((resolve, reject) => {
      const skipped = [];
      let tx;
      try {
        tx = database.transaction(storeName, 'readwrite');
        const store = tx.objectStore(storeName);
        for (const record of records) {
          if (!skip) {
            store.put(record);
            continue;
          }
          const read = store.get(record[store.keyPath]);
          read.onsuccess = () => {
            if (skip(read.result, record)) skipped.push(record);
            else store.put(record);
          };
        }
      } catch (e) {
        if (tx) try { tx.abort(); } catch (_) { /* already finished */ }
        reject(e);
        return;
      }
      tx.oncomplete = () => resolve(skipped);
      tx.onabort = () => reject(tx.error || new Error('The report database transaction was aborted.'));
    });
  }

  const db = {
    putMany,
    get: (store, key) => run(store, 'readonly', (s) => s.get(key)),
    all: (store) => run(store, 'readonly', (s) => s.getAll()),
    put: (store, record) => run(store, 'readwrite', (s) => s.put(record)),
    del: (store, key) => run(store, 'readwrite', (s) => s.delete(key)).then(() => undefined),
    clear: (store) => run(store, 'readwrite', (s) => s.clear()).then(() => undefined),
    uid: Orvel.uid,
  };

  const kv = {
    // The stored value of `key`, or `fallback` when the key was never set.
    async get(key, fallback) {
      const record = await db.get('kv', key);
      return record === undefined ? fallback : record.v;
    },
    async set(key, value) {
      await db.put('kv', { k: key, v: value });
      return value;
    },
  };

  const DEFAULTS = {
    font: 'Times New Roman',
    size: 12,
    line: 1.0,
    spaceAfter: 2,
    mTop: 72,
    mBottom: 54,
    mLeft: 54,
    mRight: 54,
    tableDefault: true,
    tableRows: ['name', 'pid', 'agesex', 'date', 'ref'],
    signOn: false,
    signText: '',
    signImg: '',
    lastTemplate: '',
  };

  function copyValue(v) {
    return Array.isArray(v) ? v.slice() : v;
  }

  const settings = {
    DEFAULTS,
    // A new object: the defaults overlaid field by field with the stored
    // settings (a stored field wins even when empty; a missing one defaults).
    async load() {
      const stored = await kv.get('settings', null);
      const out = {};
      for (const k of Object.keys(DEFAULTS)) out[k] = copyValue(DEFAULTS[k]);
      if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
        for (const [k, v] of Object.entries(stored)) if (v !== undefined) out[k] = copyValue(v);
      }
      return out;
    },
    save: (value) => kv.set('settings', value),
  };

  const STALE = 'This report was changed in another window after it was opened here, so this copy was not saved ' +
    'over the newer one. Reload to see the newer version.';
  const GONE = 'This report was deleted in another window, so it was not saved again.';

  function refusal(message, code) {
    const e = new Error(message);
    e.code = code;
    return e;
  }

  // Puts the report in one read-write transaction after checking its base:
  // a record that was saved before (it carries `updated`) is refused when
  // the stored copy is newer (another page saved it since) or gone (another
  // page deleted it). `stamp()` is called only once the check passed.
  async function putReport(record, stamp) {
    const database = await open();
    return new Promise((resolve, reject) => {
      let refused = null;
      let tx;
      try {
        tx = database.transaction('reports', 'readwrite');
        const store = tx.objectStore('reports');
        const base = record.updated;
        const read = store.get(record.id);
        read.onsuccess = () => {
          const stored = read.result;
          if (typeof base === 'number' && base > 0) {
            if (!stored) refused = refusal(GONE, 'gone');
            else if (typeof stored.updated === 'number' && stored.updated > base) refused = refusal(STALE, 'stale');
          }
          if (refused) { tx.abort(); return; }
          stamp();
          store.put(record);
        };
      } catch (e) {
        if (tx) try { tx.abort(); } catch (_) { /* already finished */ }
        reject(e);
        return;
      }
      tx.oncomplete = () => resolve(record);
      tx.onerror = () => { if (!refused) reject(tx.error || new Error('The report database refused the change.')); };
      tx.onabort = () => reject(refused || tx.error || new Error('The report database transaction was aborted.'));
    });
  }

  const reports = {
    // Every report, the most recently saved first.
    async list() {
      const all = await db.all('reports');
      return all.sort((a, b) => (b.updated || 0) - (a.updated || 0));
    },
    // The record or undefined; its body is passed through the sanitiser, as
    // records may have come from a restored backup.
    async get(id) {
      const record = await db.get('reports', id);
      if (record && typeof record.html === 'string') record.html = Orvel.sanitize(record.html);
      return record;
    },
    // Stamps `updated` (and `created` on the first save), keeps only report
    // markup in `html`, stores the record whole and yields the same object.
    // Never overwrites a newer save of another page: a record whose own
    // `updated` is older than the stored one's is refused (error code
    // "stale"), and so is one deleted meanwhile ("gone"); the record is then
    // left as it was.
    async save(record) {
      if (typeof record.html === 'string') record.html = Orvel.sanitize(record.html);
      const before = { updated: record.updated, created: record.created };
      try {
        return await putReport(record, () => {
          const now = Math.max(Date.now(), typeof before.updated === 'number' ? before.updated : 0);
          record.updated = now;
          if (!record.created) record.created = now;
        });
      } catch (e) {
        record.updated = before.updated;
        record.created = before.created;
        throw e;
      }
    },
    remove: (id) => db.del('reports', id),
    uid: () => 'r' + Orvel.uid(''),
  };

  Object.assign(Orvel, { db, kv, settings, reports });
})(globalThis.Orvel ??= {});

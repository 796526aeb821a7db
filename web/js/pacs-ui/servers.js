// PACS server records and what the PACS window and the priors aid share:
// the stored list (never with passwords or tokens: those live only in the
// page's session logins, OrvelPacs.logins), validation and search inputs.
(function (P) {
  'use strict';

  const LIST_KEY = 'orvel_pacs_servers';
  const LAST_KEY = 'orvel_pacs_last';
  const EXAMPLE_URL = 'http://192.168.1.20:8042/dicom-web';
  const KINDS = {
    web: 'DICOMweb (QIDO / WADO-RS)',
    get: 'DICOM — C-FIND + C-GET',
    move: 'DICOM — C-FIND + C-MOVE',
  };
  const FIELDS = ['id', 'name', 'kind', 'url', 'user', 'pass', 'token', 'host', 'port', 'aet', 'myAet', 'myPort', 'plainLogin'];
  const SECRETS = ['pass', 'token'];

  const logins = P.logins || (P.logins = {});

  function storage() {
    try {
      return globalThis.localStorage || null;
    } catch (e) {
      return null;
    }
  }

  const text = (v) => (v === undefined || v === null ? '' : String(v));

  function clean(record) {
    const out = {};
    for (const f of FIELDS) out[f] = text(record && record[f]);
    return out;
  }

  function remember(record) {
    const login = logins[record.id] || (logins[record.id] = { pass: '', token: '' });
    for (const s of SECRETS) if (record[s]) login[s] = record[s];
    return login;
  }

  function write(list) {
    const store = storage();
    try {
      if (store) store.setItem(LIST_KEY, JSON.stringify(list.map((r) => {
        const kept = clean(r);
        for (const s of SECRETS) delete kept[s];
        return kept;
      })));
    } catch (e) {
      // storage refused: the list lasts for this session only
    }
  }

  /** The stored records, each completed with its session login. */
  function load() {
    let list = [];
    try {
      const raw = JSON.parse(storage().getItem(LIST_KEY) || '[]');
      if (Array.isArray(raw)) list = raw.filter((r) => r && typeof r === 'object' && !Array.isArray(r)).map(clean);
    } catch (e) {
      list = [];
    }
    // A list written before secrets were kept out of storage: take them into
    // the session and write the list back without them at once.
    if (list.some((r) => r.pass || r.token)) {
      for (const r of list) remember(r);
      write(list);
    }
    return list.map((r) => {
      const login = logins[r.id] || {};
      return { ...r, pass: text(login.pass), token: text(login.token) };
    });
  }

  /** Writes the list: secrets into the session logins, the rest into storage. */
  function store(list) {
    for (const r of list) {
      const login = logins[r.id] || (logins[r.id] = {});
      login.pass = text(r.pass);
      login.token = text(r.token);
    }
    write(list);
  }

  function lastId() {
    try {
      return storage().getItem(LAST_KEY) || '';
    } catch (e) {
      return '';
    }
  }

  function setLast(id) {
    try {
      storage().setItem(LAST_KEY, id);
    } catch (e) {
      // the choice lasts for this session only
    }
  }

  /** The record the PACS window chose last, else the first, else null. */
  function chosen(list = load()) {
    const id = lastId();
    return list.find((r) => r.id === id) || list[0] || null;
  }

  function socketsUsable() {
    const s = globalThis.OrvelMacSock;
    return !!(s && s.available);
  }

  function hostPart(url) {
    return text(url).trim().replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').split('/')[0];
  }

  function displayName(r) {
    if (r.name) return r.name;
    if (r.kind === 'web') return hostPart(r.url);
    return (r.aet || 'PACS') + ' @ ' + r.host;
  }

  /** The record as saved: trimmed, AE titles upper-cased, the default viewer AE title and a name. */
  function normalised(record) {
    const r = clean(record);
    for (const f of FIELDS) if (!SECRETS.includes(f)) r[f] = r[f].trim();
    r.aet = r.aet.toUpperCase();
    r.myAet = r.myAet.toUpperCase() || 'ORVELVIEWER';
    r.name = displayName(r);
    return r;
  }

  function newRecord(now = Date.now()) {
    return clean({
      id: 's' + now.toString(36), kind: socketsUsable() ? 'move' : 'web', myAet: 'ORVELVIEWER', myPort: '11113', port: '104',
    });
  }

  /** The sentence that stops a test, search or save, or '' when the record will do. */
  function check(r) {
    if (r.kind === 'web') return /^https?:\/\//i.test(text(r.url).trim()) ? '' : 'Enter the DICOMweb address, e.g. ' + EXAMPLE_URL;
    if (!socketsUsable()) return 'DICOM connections need the Orvel DICOM Viewer app. In a browser use a DICOMweb address.';
    const port = Number(text(r.port).trim());
    if (!text(r.host).trim() || !(port > 0) || !Number.isInteger(port) || !text(r.aet).trim()) return 'Enter the PACS address, port and AE title.';
    if (text(r.aet).trim().length > 16 || text(r.myAet).trim().length > 16) return 'AE titles have at most 16 characters.';
    return '';
  }

  /** Keeps an address the DICOMweb client corrected: in the stored list and on the record. */
  function keepFixed(record) {
    if (!record || !record.fixed) return false;
    delete record.fixed;
    const list = load();
    const stored = list.find((r) => r.id === record.id);
    if (stored) {
      stored.url = record.url;
      store(list);
    }
    return true;
  }

  // ---- search inputs -----------------------------------------------------------

  /** The patient-name match: as typed with wildcards, else each word between "*". */
  function namePattern(typed) {
    const t = text(typed).trim();
    if (!t) return '';
    if (/[*?]/.test(t)) return t;
    return '*' + t.replace(/[\s,]+/g, '*') + '*';
  }

  const ymd = (d) => String(d.getFullYear()) + String(d.getMonth() + 1).padStart(2, '0') + String(d.getDate()).padStart(2, '0');
  const daysBefore = (today, n) => new Date(today.getFullYear(), today.getMonth(), today.getDate() - n);

  /** The DICOM date range of a Study date choice ('' for none). */
  function dateRange(choice, from = '', to = '', today = new Date()) {
    switch (choice) {
      case 'today': return ymd(today);
      case 'yesterday': return ymd(daysBefore(today, 1));
      case '7': case '30': case '365': return ymd(daysBefore(today, Number(choice))) + '-' + ymd(today);
      case 'range': {
        const a = text(from).replace(/-/g, '');
        const b = text(to).replace(/-/g, '');
        return a || b ? a + '-' + b : '';
      }
      default: return '';
    }
  }

  P.servers = {
    LIST_KEY, LAST_KEY, KINDS, EXAMPLE_URL,
    load, store, chosen, lastId, setLast, newRecord, normalised, check, keepFixed, displayName, socketsUsable,
    namePattern, dateRange,
  };
})(globalThis.OrvelPacs ??= {});

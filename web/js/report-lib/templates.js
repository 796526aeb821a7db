// The template library the user sees: the built-in formats of the read-only
// library file, the user's changes to them (store `overrides`) and the user's
// own templates (store `templates`), with the ranked search the pages run on
// every keystroke. Ids beginning with "b" are built-in; any other id is a
// record of the user's own.
(function (Orvel) {
  'use strict';

  const MY_FOLDER = 'My templates';
  const UNTITLED = 'Untitled template';
  const EMPTY_BODY = '<p><br></p>';
  const LOGIN_SENTENCE = 'Please log in again to load the report formats.';

  const isBuiltIn = (id) => typeof id === 'string' && id.startsWith('b');

  // ---- the built-in library, downloaded once per page --------------------

  let bundled = null;
  let loading = null;
  const byId = new WeakMap();

  function index(records) {
    let map = byId.get(records);
    if (!map) {
      map = new Map();
      for (const r of records) if (r && typeof r.id === 'string') map.set(r.id, r);
      byId.set(records, map);
    }
    return map;
  }

  // The parent page's template library (the report panel runs in a frame of
  // the viewer page), or null when there is none or it cannot be reached.
  function parentLibrary() {
    try {
      const parent = globalThis.parent;
      if (!parent || parent === globalThis) return null;
      const lib = parent.Orvel && parent.Orvel.templates;
      if (!lib || lib === Orvel.templates || typeof lib.loadBundled !== 'function') return null;
      return lib;
    } catch (_) {
      return null; // another origin
    }
  }

  async function borrow() {
    const lib = parentLibrary();
    if (!lib) return null;
    try {
      const records = await lib.loadBundled();
      return Array.isArray(records) ? records : null;
    } catch (_) {
      return null;
    }
  }

  async function download() {
    const address = globalThis.ORVEL_CONFIG.templatesUrl;
    let response;
    try {
      response = await fetch(address, {
        credentials: 'same-origin', cache: 'no-store', headers: { 'X-Pexa': '1' },
      });
    } catch (e) {
      throw new Error('Could not load the report formats: ' + (e && e.message ? e.message : e));
    }
    if (response.status === 401 || response.status === 403) throw new Error(LOGIN_SENTENCE);
    if (!response.ok) throw new Error('Could not load the report formats (the site answered ' + response.status + ').');
    let records;
    try {
      if (/\.json(\?.*)?$/i.test(address)) {
        records = await response.json();
      } else {
        const plain = response.body.pipeThrough(new DecompressionStream('gzip'));
        records = await new Response(plain).json();
      }
    } catch (e) {
      throw new Error('Could not read the report formats: ' + (e && e.message ? e.message : e));
    }
    if (!Array.isArray(records)) throw new Error('Could not read the report formats: the file holds no list of formats.');
    return records;
  }

  // The built-in records; one download shared by every caller while it runs,
  // or the parent page's copy. A failed download is forgotten.
  function loadBundled() {
    if (bundled) return Promise.resolve(bundled);
    if (!loading) {
      loading = (async () => (await borrow()) || download())()
        .then((records) => { bundled = records; return records; },
          (error) => { loading = null; throw error; });
    }
    return loading;
  }

  // ---- merging -------------------------------------------------------------

  function userRecord(record) {
    const out = Object.assign({}, record, { user: true });
    if (typeof out.h === 'string') out.h = Orvel.sanitize(out.h);
    return out;
  }

  function withOverride(record, override) {
    const out = Object.assign({}, record);
    if (!override) return out;
    if (typeof override.n === 'string' && override.n) { out.n = override.n; out.renamed = true; }
    if (typeof override.m === 'string' && override.m) out.m = override.m;
    if (typeof override.h === 'string') { out.h = Orvel.sanitize(override.h); out.edited = true; }
    if (override.hidden) out.hidden = true;
    return out;
  }

  const byName = (a, b) => String(a.n || '').localeCompare(String(b.n || ''));

  // The merged library: the user's own by name, then the built-in formats in
  // file order with the user's changes; deleted ones only with includeHidden.
  async function list(options) {
    const includeHidden = !!(options && options.includeHidden);
    const [records, own, overrides] = await Promise.all([loadBundled(), Orvel.db.all('templates'), Orvel.db.all('overrides')]);
    const changes = new Map(overrides.map((o) => [o.id, o]));
    const out = own.map(userRecord).sort(byName);
    for (const record of records) {
      const merged = withOverride(record, changes.get(record.id));
      if (merged.hidden && !includeHidden) continue;
      out.push(merged);
    }
    return out;
  }

  // One record with the user's changes, or null; a deleted built-in format is
  // still found so reports made from it keep working.
  async function get(id) {
    if (!id) return null;
    if (!isBuiltIn(id)) {
      const record = await Orvel.db.get('templates', id);
      return record ? userRecord(record) : null;
    }
    const record = index(await loadBundled()).get(id);
    if (!record) return null;
    return withOverride(record, await Orvel.db.get('overrides', id));
  }

  // ---- changes -------------------------------------------------------------

  // Override writes of this page run one after another, so two quick changes
  // to one format (a rename, then a delete) cannot undo each other.
  let overrideQueue = Promise.resolve();

  function changeOverride(id, change) {
    const step = overrideQueue.then(async () => {
      const override = (await Orvel.db.get('overrides', id)) || { id };
      change(override);
      await Orvel.db.put('overrides', override);
    });
    overrideQueue = step.catch(() => {});
    return step;
  }

  async function changeOwn(id, change) {
    const record = await Orvel.db.get('templates', id);
    if (!record) return; // deleted meanwhile: nothing to change
    change(record);
    await Orvel.db.put('templates', record);
  }

  async function rename(id, name, folder) {
    const n = String(name === null || name === undefined ? '' : name).trim();
    if (!n || !id) return;
    const m = String(folder === null || folder === undefined ? '' : folder).trim();
    if (isBuiltIn(id)) {
      await changeOverride(id, (o) => { o.n = n; if (m) o.m = m; else delete o.m; });
    } else {
      await changeOwn(id, (r) => { r.n = n; if (m) r.m = m; });
    }
  }

  async function update(id, html) {
    if (!id) return;
    const h = Orvel.sanitize(html);
    if (isBuiltIn(id)) await changeOverride(id, (o) => { o.h = h; });
    else await changeOwn(id, (r) => { r.h = h; r.updated = Date.now(); });
  }

  async function remove(id) {
    if (!id) return;
    if (isBuiltIn(id)) await changeOverride(id, (o) => { o.hidden = true; });
    else await Orvel.db.del('templates', id);
  }

  const text = (v) => (v === null || v === undefined ? '' : String(v));

  // Stores and yields a new template of the user's own.
  async function add(partial) {
    const p = partial || {};
    const record = {
      id: Orvel.uid('u'),
      n: text(p.n).trim() || UNTITLED,
      m: text(p.m).trim() || MY_FOLDER,
      r: text(p.r),
      d: text(p.d),
      k: text(p.k),
      h: Orvel.sanitize(p.h || EMPTY_BODY) || EMPTY_BODY,
      fmt: p.fmt || null,
      created: Date.now(),
    };
    await Orvel.db.put('templates', record);
    return record;
  }

  // "all": every built-in format back as shipped; "hidden": the deleted ones
  // come back, other changes stay.
  async function restore(mode) {
    if (mode === 'all') {
      await overrideQueue;
      await Orvel.db.clear('overrides');
      return;
    }
    if (mode !== 'hidden') throw new Error('Unknown restore mode: ' + mode);
    await overrideQueue;
    for (const override of await Orvel.db.all('overrides')) {
      if (!override.hidden) continue;
      delete override.hidden;
      if (Object.keys(override).every((k) => k === 'id')) await Orvel.db.del('overrides', override.id);
      else await Orvel.db.put('overrides', override);
    }
  }

  async function resetOne(id) {
    if (!isBuiltIn(id)) return;
    await overrideQueue;
    await Orvel.db.del('overrides', id);
  }

  async function hiddenCount() {
    return (await Orvel.db.all('overrides')).filter((o) => o.hidden).length;
  }

  // ---- search --------------------------------------------------------------

  const NAME_START = 4;
  const NAME_INSIDE = 3;
  const ELSEWHERE = 1;
  const OWN_BONUS = 0.5;
  const NORMAL_BONUS = 0.3;

  // Lower-cased name and haystack per record, rebuilt when a field changes.
  const prepared = new WeakMap();

  function searchText(record) {
    let p = prepared.get(record);
    if (!p || p.n !== record.n || p.m !== record.m || p.r !== record.r || p.d !== record.d || p.k !== record.k) {
      const name = text(record.n).toLowerCase();
      p = {
        n: record.n, m: record.m, r: record.r, d: record.d, k: record.k, name,
        hay: [name, text(record.m), text(record.r), text(record.d), text(record.k)].join(' ').toLowerCase(),
      };
      prepared.set(record, p);
    }
    return p;
  }

  // The records that hold every word of the query, best first (synchronous);
  // an empty query yields the list as given.
  function search(records, query) {
    const q = text(query).toLowerCase().trim();
    if (!q) return records;
    const words = q.split(/\s+/);
    const scored = [];
    for (let i = 0; i < records.length; i++) {
      const record = records[i];
      if (!record || typeof record !== 'object') continue;
      const { name, hay } = searchText(record);
      let score = 0;
      for (const word of words) {
        const at = name.indexOf(word);
        if (at === 0) score += NAME_START;
        else if (at > 0) score += NAME_INSIDE;
        else if (hay.includes(word)) score += ELSEWHERE;
        else { score = -1; break; }
      }
      if (score < 0) continue;
      if (record.user) score += OWN_BONUS;
      if (record.d === 'Normal') score += NORMAL_BONUS;
      scored.push({ record, score, i });
    }
    scored.sort((a, b) => b.score - a.score || a.i - b.i);
    return scored.map((s) => s.record);
  }

  Orvel.templates = {
    loadBundled, list, get, rename, update, remove, add, restore, resetOne, hiddenCount, search,
  };
})(globalThis.Orvel ??= {});

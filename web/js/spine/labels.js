// Spine labels: the vertebra sequence and disc names, the settings, the label key of a
// volume, and the per-key label lists with their storage, undo and selection.
//
// Patient coordinates compare only within one frame of reference, so the label key of a
// volume is its study and frame of reference together: labels placed on a sagittal show on
// every series of that frame (another sagittal, the axials, reformats) and never on a series
// whose millimetres mean another position in the patient.
//
// Storage is a seam: anything with getItem, setItem and removeItem (the page's localStorage).
(function (spine) {
  'use strict';

  const SETTINGS_KEY = 'pexa-spine-set';
  const STORE_PREFIX = 'pexa-spine:';
  const UNDO_DEPTH = 60;
  const STORED_SETTINGS = ['tc', 'lc', 'dir', 'mode', 'discs', 'side'];
  const DEFAULTS = { tc: 12, lc: 5, dir: 'below', mode: 'auto', name: 'L1', discs: true, side: 'ant', show: true };
  const CHOICES = {
    tc: [11, 12, 13], lc: [4, 5, 6], dir: ['below', 'above', 'both'], mode: ['auto', 'manual'],
    side: ['ant', 'post', 'on'],
  };

  /** The label sequence C1…C7, T1…Ttc, L1…Llc, S1. */
  function sequence(tc, lc) {
    const out = [];
    for (let i = 1; i <= 7; i++) out.push('C' + i);
    for (let i = 1; i <= tc; i++) out.push('T' + i);
    for (let i = 1; i <= lc; i++) out.push('L' + i);
    out.push('S1');
    return out;
  }

  /** The disc between two adjacent vertebrae: "L4-5" within a region, "T12-L1" across two. */
  function discName(a, b) {
    return a[0] === b[0] ? a + '-' + b.slice(1) : a + '-' + b;
  }

  /** The settings: the defaults with the stored ones laid over them (bad values ignored). */
  function readSettings(storage) {
    const s = Object.assign({}, DEFAULTS);
    let stored = null;
    try {
      const text = storage && storage.getItem(SETTINGS_KEY);
      stored = text ? JSON.parse(text) : null;
    } catch (err) {
      stored = null;
    }
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      for (const k of STORED_SETTINGS) {
        if (!(k in stored)) continue;
        if (k === 'discs') s.discs = !!stored.discs;
        else if (CHOICES[k].includes(stored[k])) s[k] = stored[k];
      }
    }
    s.show = true;
    return s;
  }

  /** Stores the lasting settings; a refusing storage is ignored (they last for the page). */
  function writeSettings(storage, s) {
    const out = {};
    for (const k of STORED_SETTINGS) out[k] = s[k];
    try {
      storage.setItem(SETTINGS_KEY, JSON.stringify(out));
    } catch (err) {
      // private window or full storage: the settings live as long as the page
    }
  }

  // A short stable digest of a text (53-bit), so that patient details never stand in a
  // storage key as they are.
  function digest(text) {
    let h1 = 0xdeadbeef, h2 = 0x41c6ce57;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      h1 = Math.imul(h1 ^ c, 2654435761);
      h2 = Math.imul(h2 ^ c, 1597334677);
    }
    h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
    h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
    return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
  }

  /**
   * The study part of the storage keys: the Study Instance UID of the case's first series;
   * without one, a digest of the patient and study identity (patient id and name, study
   * date, time, accession and description), so that two such cases never share labels;
   * null when not even that is known (the labels are then kept for the page only).
   */
  function caseStudyKey(studyUid, header) {
    if (studyUid) return studyUid;
    const T = header || {};
    const who = [T.patID, T.patName].map((v) => String(v || '').trim());
    const time = T.studyTime || (T.pet && T.pet.studyTime);
    const when = [T.studyDate, time, T.accession, T.studyDesc].map((v) => String(v || '').trim());
    if (!who.some(Boolean) || !when.some(Boolean)) return null;
    return 'case-' + digest(who.concat(when).join('\u0001'));
  }

  /**
   * The label key of a volume: its study and frame of reference ("study|frame"); a volume
   * without a frame of reference is a space of its own, keyed by its series; '' when neither
   * is known.
   */
  function labelKey(study, frame, seriesUid) {
    const space = frame || (seriesUid ? 'series:' + seriesUid : '');
    if (!space) return '';
    return study ? study + '|' + space : space;
  }

  const isPoint = (P) => Array.isArray(P) && P.length === 3 && P.every((v) => typeof v === 'number' && Number.isFinite(v));

  // The stored list, or an empty one when it is unreadable or not a list of labels.
  function parseList(text) {
    let v;
    try {
      v = JSON.parse(text);
    } catch (err) {
      return [];
    }
    if (!Array.isArray(v)) return [];
    const out = [];
    for (const item of v) {
      if (item && typeof item.name === 'string' && isPoint(item.P) && !out.some((l) => l.name === item.name)) {
        out.push({ name: item.name, P: item.P.slice() });
      }
    }
    return out;
  }

  // Labels by key, loaded lazily from storage, with undo snapshots and the selection.
  class LabelStore {
    constructor(storage) {
      this.storage = storage || null;
      this.study = null;
      this.lists = new Map();
      this.undo = [];
      this.sel = null;
    }

    /** A new case: its study key; every list, snapshot and the selection are dropped. */
    reset(study) {
      this.study = study || null;
      this.lists.clear();
      this.undo.length = 0;
      this.sel = null;
    }

    clear() {
      this.lists.clear();
    }

    storageKey(key) {
      return this.study && key ? STORE_PREFIX + this.study + '|' + key : null;
    }

    /** The key's list (loaded from storage on first use). */
    list(key) {
      let list = this.lists.get(key);
      if (!list) {
        list = [];
        const sk = this.storageKey(key);
        if (sk && this.storage) {
          try {
            const text = this.storage.getItem(sk);
            if (text) list = parseList(text);
          } catch (err) {
            list = [];
          }
        }
        this.lists.set(key, list);
      }
      return list;
    }

    /** Writes the key's list (removing the storage key when empty); false when storage refused it. */
    save(key) {
      const sk = this.storageKey(key);
      if (!sk) return true;
      const list = this.list(key);
      try {
        if (list.length) this.storage.setItem(sk, JSON.stringify(list.map((l) => ({ name: l.name, P: l.P }))));
        else this.storage.removeItem(sk);
        return true;
      } catch (err) {
        return false;
      }
    }

    /** Whether labels for this key are stored at all (a case without identity keeps them for the page only). */
    stores(key) {
      return !!this.storageKey(key) && !!this.storage;
    }

    snapshot(key) {
      this.undo.push({ key, text: JSON.stringify(this.list(key)) });
      if (this.undo.length > UNDO_DEPTH) this.undo.shift();
    }

    dropSnapshot() {
      this.undo.pop();
    }

    /** Restores the last snapshot; its key, or null when there is nothing to undo. */
    restore() {
      const snap = this.undo.pop();
      if (!snap) return null;
      this.lists.set(snap.key, parseList(snap.text));
      this.sel = null;
      return snap.key;
    }

    get(key, name) {
      return this.list(key).find((l) => l.name === name) || null;
    }

    /** Sets (or moves) the label of that name. */
    set(key, name, P) {
      const l = this.get(key, name);
      if (l) l.P = P.slice();
      else this.list(key).push({ name, P: P.slice() });
    }

    remove(key, name) {
      const list = this.list(key);
      const i = list.findIndex((l) => l.name === name);
      if (i >= 0) list.splice(i, 1);
      return i >= 0;
    }

    /** The keys that hold labels in memory. */
    keys() {
      return [...this.lists.keys()].filter((k) => this.lists.get(k).length > 0);
    }
  }

  /** The key's labels whose names are in the sequence, in sequence order. */
  function sortedLabels(list, seq) {
    const pos = new Map(seq.map((n, i) => [n, i]));
    return list.filter((l) => pos.has(l.name)).sort((a, b) => pos.get(a.name) - pos.get(b.name));
  }

  /** Points halfway between consecutive sorted labels that are neighbours in the sequence. */
  function discPoints(sorted, seq) {
    const out = [];
    for (let i = 1; i < sorted.length; i++) {
      const a = sorted[i - 1], b = sorted[i];
      if (seq.indexOf(b.name) !== seq.indexOf(a.name) + 1) continue;
      out.push({ name: discName(a.name, b.name), P: [0, 1, 2].map((k) => (a.P[k] + b.P[k]) / 2) });
    }
    return out;
  }

  /** The next name down the sequence, or null after the last. */
  function nextName(seq, name) {
    const i = seq.indexOf(name);
    return i >= 0 && i + 1 < seq.length ? seq[i + 1] : null;
  }

  Object.assign(spine, {
    SETTINGS_KEY, STORE_PREFIX, UNDO_DEPTH, DEFAULTS, CHOICES,
    sequence, discName, readSettings, writeSettings, caseStudyKey, labelKey, digest, parseList,
    LabelStore, sortedLabels, discPoints, nextName,
  });
})(globalThis.PexaSpine ??= {});

// The update offer's rules, apart from the page: whether a published release
// is newer than this build, the release notes to show and the Later record.
// Build numbers only grow from one release to the next (major, minor and
// patch folded into one number), so an older release is never offered.
(function (Orvel) {
  'use strict';

  const LATER_MS = 2 * 24 * 60 * 60 * 1000;
  const NO_NOTES = 'Improvements and fixes.';
  const NO_ANSWER = 'the program did not answer.';
  const UNREADABLE = 'the update information could not be read.';

  function parsed(value) {
    if (typeof value !== 'string') return value;
    try { return JSON.parse(value); } catch (_) { return null; }
  }

  // The offer for a check reply and this build's release label (null when
  // unknown), or null when there is nothing newer.
  function findOffer(reply, release) {
    const r = parsed(reply);
    if (!r || typeof r !== 'object' || !r.available || r.manifest === undefined || r.manifest === null) return null;
    const manifest = parsed(r.manifest);
    if (!manifest || typeof manifest !== 'object' || !manifest.build) return null;
    const mine = Number(r.build) || 0;
    if (!(Number(manifest.build) > mine)) return null;
    if (release && release === manifest.release) return null;
    return { reply: r, manifest, release: release || null };
  }

  // What a check found: an offer ({ offer }), nothing newer ({ latest }), a
  // build without an update key ({ off }), or a check that could not be made
  // ({ failed: the reason }). Only a verified manifest can say "up to date".
  function checkOutcome(reply, release) {
    const r = parsed(reply);
    if (!r || typeof r !== 'object') return { failed: NO_ANSWER };
    if (r.off) return { off: true };
    if (typeof r.error === 'string' && r.error) return { failed: r.error };
    const manifest = parsed(r.manifest);
    if (!manifest || typeof manifest !== 'object' || !manifest.build) return { failed: UNREADABLE };
    const offer = findOffer(r, release);
    return offer ? { offer } : { latest: true };
  }

  // The releases the user does not have yet: those before this build's own
  // label, or only the newest when that label is unknown.
  function newReleases(manifest, release) {
    const list = Array.isArray(manifest.releases) ? manifest.releases : [];
    const out = [];
    for (const item of list) {
      if (!item || typeof item !== 'object') continue;
      if (release && item.label === release) break;
      out.push({ label: String(item.label ?? ''), notes: (Array.isArray(item.notes) ? item.notes : []).map(String) });
      if (!release) break;
    }
    return out;
  }

  // A Later record suppresses automatic offers of that release and build
  // until its time has run out.
  function laterRecord(manifest, now) {
    return { release: manifest.release, build: manifest.build, until: now + LATER_MS };
  }

  function suppressedByLater(record, manifest, now) {
    return !!record && record.release === manifest.release && record.build === manifest.build
      && Number(record.until) > now;
  }

  Orvel.updateRules = { LATER_MS, NO_NOTES, findOffer, checkOutcome, newReleases, laterRecord, suppressedByLater };
})(globalThis.Orvel ??= {});

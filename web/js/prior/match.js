// Keeping priors to the open patient. A Patient ID is matched on the PACS as
// a C-FIND or QIDO value, where "*", "?" and "\" are wildcards and value
// separators: such an ID, or one made by our own anonymiser ("ANON…", shared
// by every anonymised patient), never searches. Whatever a PACS answers, only
// rows and files whose Patient ID equals the case's exactly are kept. Studies
// opened together are one patient's when their IDs agree; where an ID is
// missing or anonymised, only a known name with a known birth date tells.
(function (R) {
  'use strict';

  const IMPLICIT = '1.2.840.10008.1.2';
  const BIG_ENDIAN = '1.2.840.10008.1.2.2';
  const DEFLATED = '1.2.840.10008.1.2.1.99';
  const PATIENT_ID = 0x00100020;

  const clean = (id) => String(id == null ? '' : id).replace(/[\0\s]+$/, '').replace(/^\s+/, '');

  /** True when a Patient ID can find this patient's studies on a PACS and no other's. */
  function searchable(id) {
    const v = clean(id);
    return !!v && !/[*?\\]/.test(v) && !/^ANON/i.test(v);
  }

  const samePatient = (a, b) => clean(a) !== '' && clean(a) === clean(b);

  const anonymisedId = (id) => /^ANON/i.test(clean(id));
  const nameKey = (name) => clean(name).replace(/[\^\s]+/g, ' ').trim().toUpperCase();
  const knownName = (key) => !!key && !/^ANONYM/.test(key);

  /**
   * True when two patients ({id, name, birth}) are one person: the same Patient ID; where
   * either ID is empty or anonymised, the same name and birth date, both known (an
   * "Anonymous" name is none). Anything less is another patient.
   */
  function samePerson(a, b) {
    const ia = clean(a && a.id);
    const ib = clean(b && b.id);
    if (ia && ib && !anonymisedId(ia) && !anonymisedId(ib)) return ia === ib;
    const na = nameKey(a && a.name);
    const ba = clean(a && a.birth);
    return knownName(na) && !!ba && na === nameKey(b && b.name) && ba === clean(b && b.birth);
  }

  /** The rows of this patient only. */
  function rowsOf(rows, id) {
    return (rows || []).filter((r) => samePatient(r.patientId, id));
  }

  function inflate(bytes) {
    if (globalThis.fflate && globalThis.fflate.inflateSync) return globalThis.fflate.inflateSync(bytes);
    if (typeof require === 'function') return new Uint8Array(require('node:zlib').inflateRawSync(bytes));
    return null;
  }

  /** The Patient ID of a Part 10 file, or null when it cannot be read. */
  function patientIdOf(bytes) {
    const D = globalThis.OrvelPacs && globalThis.OrvelPacs._dimse;
    if (!D || !bytes || bytes.length < 144) return null;
    try {
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      if (view.getUint32(128) !== 0x4449434D) return null; // "DICM"
      const metaLength = view.getUint32(140, true);
      const metaEnd = 144 + metaLength;
      const meta = D.parseDataset(bytes.subarray(132, metaEnd), true);
      const ts = D.dsStr ? D.dsStr(meta, 0x00020010) : '';
      let body = bytes.subarray(metaEnd);
      if (ts === DEFLATED) body = inflate(body);
      if (!body) return null;
      const ds = D.parseDataset(body, ts !== IMPLICIT, ts === BIG_ENDIAN);
      return ds.has(PATIENT_ID) ? clean(D.dsStr(ds, PATIENT_ID)) : '';
    } catch (e) {
      return null;
    }
  }

  /** The files of this patient and how many were set aside. */
  function filesOf(files, id) {
    const kept = files.filter((f) => samePatient(patientIdOf(f.bytes), id));
    return { kept, dropped: files.length - kept.length };
  }

  Object.assign(R, { searchable, samePatient, samePerson, rowsOf, patientIdOf, filesOf });
})(globalThis.PexaPrior ??= {});

// The DICOM upper layer's protocol data units (PS3.8): association request,
// accept and reject, P-DATA-TF, release and abort. All numbers are big-endian;
// a PDU has a 6-byte header (type, 0, length of the rest), an item a 4-byte one
// (type, 0, length in 2 bytes).
(function (D) {
  'use strict';

  const PDU = { ASSOCIATE_RQ: 0x01, ASSOCIATE_AC: 0x02, ASSOCIATE_RJ: 0x03, P_DATA: 0x04, RELEASE_RQ: 0x05, RELEASE_RP: 0x06, ABORT: 0x07 };
  const ITEM = { APP_CONTEXT: 0x10, PC_RQ: 0x20, PC_AC: 0x21, ABSTRACT: 0x30, TRANSFER: 0x40, USER: 0x50, MAX_LENGTH: 0x51, IMPL_UID: 0x52, ROLE: 0x54, IMPL_VER: 0x55 };
  // What this side announces as its maximum PDU length, and so the largest PDU
  // it takes from a peer.
  const MAX_PDU = 262144;

  const REJECT_REASON = {
    1: 'no reason given',
    2: 'application context not supported',
    3: 'calling AE title not recognised',
    7: 'called AE title not recognised',
  };

  const rejectReason = (n) => REJECT_REASON[n] || 'reason ' + n;

  function pdu(type, body) {
    const out = new Uint8Array(6 + body.length);
    out[0] = type;
    new DataView(out.buffer).setUint32(2, body.length);
    out.set(body, 6);
    return out;
  }

  function item(type, content) {
    const out = new Uint8Array(4 + content.length);
    out[0] = type;
    new DataView(out.buffer).setUint16(2, content.length);
    out.set(content, 4);
    return out;
  }

  const uidItem = (type, uid) => item(type, D.singleBytes(uid));

  function aeTitle(text) {
    const out = new Uint8Array(16).fill(0x20);
    out.set(D.singleBytes(String(text).slice(0, 16)));
    return out;
  }

  function u32(n) {
    const out = new Uint8Array(4);
    new DataView(out.buffer).setUint32(0, n);
    return out;
  }

  function userInfo(roles) {
    const parts = [item(ITEM.MAX_LENGTH, u32(MAX_PDU)), uidItem(ITEM.IMPL_UID, D.IMPL_UID)];
    for (const r of roles) {
      const uid = D.singleBytes(r.uid);
      const content = new Uint8Array(2 + uid.length + 2);
      new DataView(content.buffer).setUint16(0, uid.length);
      content.set(uid, 2);
      content[2 + uid.length] = r.scu ? 1 : 0;
      content[3 + uid.length] = r.scp ? 1 : 0;
      parts.push(item(ITEM.ROLE, content));
    }
    parts.push(uidItem(ITEM.IMPL_VER, D.IMPL_VER));
    return item(ITEM.USER, D.concat(parts));
  }

  function associateHead(type, called, calling, items) {
    const fixed = new Uint8Array(68);
    fixed[1] = 1; // protocol version
    fixed.set(aeTitle(called), 4);
    fixed.set(aeTitle(calling), 20);
    return pdu(type, D.concat([fixed, ...items]));
  }

  function associateRQ(called, calling, contexts) {
    const items = [uidItem(ITEM.APP_CONTEXT, D.UID.APP_CONTEXT)];
    const roles = [];
    for (const c of contexts) {
      const head = Uint8Array.of(c.id, 0, 0, 0);
      items.push(item(ITEM.PC_RQ, D.concat([head, uidItem(ITEM.ABSTRACT, c.as), ...c.ts.map((ts) => uidItem(ITEM.TRANSFER, ts))])));
      // One role selection per SOP class, however many contexts it has.
      if (c.role && !roles.some((r) => r.uid === c.as)) roles.push({ uid: c.as, scu: c.role.scu, scp: c.role.scp });
    }
    items.push(userInfo(roles));
    return associateHead(PDU.ASSOCIATE_RQ, called, calling, items);
  }

  const latin1 = new TextDecoder('latin1');
  const text = (bytes) => latin1.decode(bytes).replace(/\0/g, '').trim();

  function parseAssociate(body) {
    const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
    const out = { called: text(body.subarray(4, 20)), calling: text(body.subarray(20, 36)), contexts: [], maxPdu: 0, roles: [] };
    let p = 68;
    while (p + 4 <= body.length) {
      const type = body[p];
      const len = view.getUint16(p + 2);
      const content = body.subarray(p + 4, Math.min(p + 4 + len, body.length));
      p += 4 + len;
      if ((type === ITEM.PC_RQ || type === ITEM.PC_AC) && content.length >= 4) {
        const ctx = { id: content[0], result: content[2], as: '', ts: [] };
        forSubItems(content.subarray(4), (t, sub) => {
          if (t === ITEM.ABSTRACT) ctx.as = text(sub);
          else if (t === ITEM.TRANSFER) ctx.ts.push(text(sub));
        });
        out.contexts.push(ctx);
      } else if (type === ITEM.USER) {
        forSubItems(content, (t, sub) => {
          const sv = new DataView(sub.buffer, sub.byteOffset, sub.byteLength);
          if (t === ITEM.MAX_LENGTH && sub.length >= 4) out.maxPdu = sv.getUint32(0);
          else if (t === ITEM.ROLE && sub.length >= 4) {
            const n = sv.getUint16(0);
            out.roles.push({ uid: text(sub.subarray(2, 2 + n)), scu: sub[2 + n] || 0, scp: sub[3 + n] || 0 });
          }
        });
      }
    }
    return out;
  }

  function forSubItems(bytes, fn) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let p = 0;
    while (p + 4 <= bytes.length) {
      const len = view.getUint16(p + 2);
      fn(bytes[p], bytes.subarray(p + 4, Math.min(p + 4 + len, bytes.length)));
      p += 4 + len;
    }
  }

  function associateAC(request, decisions) {
    const items = [uidItem(ITEM.APP_CONTEXT, D.UID.APP_CONTEXT)];
    for (const d of decisions) items.push(item(ITEM.PC_AC, D.concat([Uint8Array.of(d.id, 0, d.result, 0), uidItem(ITEM.TRANSFER, d.ts)])));
    items.push(userInfo(request.roles));
    return associateHead(PDU.ASSOCIATE_AC, request.called, request.calling, items);
  }

  // result 1 (rejected permanent), source 1 (service user), the reason.
  const associateRJ = (reason) => pdu(PDU.ASSOCIATE_RJ, Uint8Array.of(0, 1, 1, reason));

  function pData(pcid, control, fragment) {
    const body = new Uint8Array(6 + fragment.length);
    const view = new DataView(body.buffer);
    view.setUint32(0, fragment.length + 2);
    body[4] = pcid;
    body[5] = control;
    body.set(fragment, 6);
    return pdu(PDU.P_DATA, body);
  }

  const releaseRQ = () => pdu(PDU.RELEASE_RQ, new Uint8Array(4));
  const releaseRP = () => pdu(PDU.RELEASE_RP, new Uint8Array(4));
  const abortPdu = () => pdu(PDU.ABORT, new Uint8Array(4));

  Object.assign(D, { PDU, MAX_PDU, REJECT_REASON, rejectReason, associateRQ, parseAssociate, associateAC, associateRJ, pData, releaseRQ, releaseRP, abortPdu });
})((globalThis.OrvelPacs ??= {})._dimse ??= {});

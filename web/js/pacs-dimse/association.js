// One DICOM association on one socket of the SocketTransport contract: cuts
// the byte stream into whole PDUs, carries DIMSE messages in P-DATA-TF PDUs
// (fragmented on the way out, reassembled on the way in) and runs the
// requester's side of the negotiation. The acceptor's decisions are the
// storage receiver's (services.js).
(function (D) {
  'use strict';

  const CLOSED = 'The PACS closed the connection.';
  // The host's sentence for a write on a connection it no longer has.
  const SOCKET_CLOSED = 'The connection is closed.';
  const TIMED_OUT = 'The PACS did not answer in time.';
  const ABORTED = 'The PACS aborted the connection.';
  const TOO_LARGE = 'The PACS sent a message larger than the agreed maximum, so the connection was ended.';
  const NO_ROOM = 'The PACS sent a data set larger than there is room for, so the connection was ended.';
  // The code of the error thrown when a data set being received outgrows `dataRoom`.
  const OVER_ROOM = 'OVER_ROOM';
  const DEFAULT_AE = 'ORVELVIEWER';
  const DEFAULT_CALLED = 'ANY-SCP';
  // Waits, in ms; tests shorten them.
  const TIMEOUT = { pdu: 60000, associate: 30000, release: 5000, tick: 1000 };
  // Largest PDU accepted before the negotiation: an association request or
  // answer is a few kilobytes.
  const FIRST_PDU_LIMIT = 65536;
  // Bytes a data set may take unless the association is given room of its own
  // (a retrieve gives its budget): a query answer or a status holds a few
  // kilobytes. Tests shrink it.
  const ROOM = { answer: 64 * 1024 * 1024 };

  let messageCounter = 1;

  // Message ids run 2, 3, ..., 65000, 1, 2, ... for the whole page.
  function nextId() {
    messageCounter = (messageCounter % 65000) + 1;
    return messageCounter;
  }

  const messageOf = (e) => (e && e.message ? e.message : String(e));

  class Association {
    constructor(sock) {
      this.sock = sock;
      this.buf = new Uint8Array(65536);
      this.bufStart = 0;
      this.bufEnd = 0;
      this.pdus = [];
      this.waiters = [];
      this.closed = false;
      this.failure = null;
      this.msgs = [];
      this.cur = null;
      this.peerMax = 16384;
      this.negotiated = false;
      this.ts = new Map();
      this.as = new Map();
      // A function answering how many bytes the data set being received may
      // still take. Its fragments are counted as they arrive, and the association is
      // aborted the moment they pass it, before the data set is whole.
      this.dataRoom = () => ROOM.answer;
      sock.onData = (chunk) => this._feed(chunk);
      sock.onClose = () => {
        this.closed = true;
        this._wake();
      };
    }

    _append(chunk) {
      const held = this.bufEnd - this.bufStart;
      if (this.bufEnd + chunk.length > this.buf.length) {
        if (held + chunk.length > this.buf.length) {
          let size = this.buf.length;
          while (size < held + chunk.length) size *= 2;
          const grown = new Uint8Array(size);
          grown.set(this.buf.subarray(this.bufStart, this.bufEnd));
          this.buf = grown;
        } else {
          this.buf.copyWithin(0, this.bufStart, this.bufEnd);
        }
        this.bufStart = 0;
        this.bufEnd = held;
      }
      this.buf.set(chunk, this.bufEnd);
      this.bufEnd += chunk.length;
    }

    _feed(chunk) {
      if (this.failure) return;
      this._append(chunk);
      const limit = this.negotiated ? D.MAX_PDU : FIRST_PDU_LIMIT;
      while (this.bufEnd - this.bufStart >= 6) {
        const at = this.bufStart;
        const length = ((this.buf[at + 2] << 24) >>> 0) + (this.buf[at + 3] << 16) + (this.buf[at + 4] << 8) + this.buf[at + 5];
        if (length > limit) {
          // A peer that announces more than agreed would make us buffer without bound.
          this.failure = TOO_LARGE;
          this.abort();
          break;
        }
        if (this.bufEnd - at < 6 + length) break;
        this.pdus.push({ type: this.buf[at], body: this.buf.slice(at + 6, at + 6 + length) });
        this.bufStart = at + 6 + length;
      }
      if (this.bufStart === this.bufEnd) this.bufStart = this.bufEnd = 0;
      this._wake();
    }

    _wake() {
      const waiters = this.waiters;
      this.waiters = [];
      for (const wake of waiters) wake();
    }

    async nextPdu(timeout = TIMEOUT.pdu) {
      const start = Date.now();
      while (!this.pdus.length) {
        if (this.failure) throw new Error(this.failure);
        if (this.closed) throw new Error(CLOSED);
        const left = timeout - (Date.now() - start);
        if (left < 0) throw new Error(TIMED_OUT);
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, Math.min(TIMEOUT.tick, left + 1));
          this.waiters.push(() => {
            clearTimeout(timer);
            resolve();
          });
        });
      }
      return this.pdus.shift();
    }

    // A write that finds the connection gone (the host has dropped it, its end
    // not yet reported here) reads as the PACS having closed it.
    send(bytes) {
      if (this.closed) return Promise.reject(new Error(CLOSED));
      return this.sock.send(bytes).catch((e) => {
        throw this.closed || messageOf(e) === SOCKET_CLOSED ? new Error(CLOSED) : e;
      });
    }

    // Fragments follow the peer's maximum length, however small it is.
    fragmentSize() {
      const max = this.peerMax > 0 ? Math.min(this.peerMax, D.MAX_PDU) : D.MAX_PDU;
      return Math.max(1, max - 6);
    }

    async _sendFragments(pcid, bytes, command) {
      const size = this.fragmentSize();
      let at = 0;
      do {
        const end = Math.min(at + size, bytes.length);
        const control = (command ? 1 : 0) | (end === bytes.length ? 2 : 0);
        await this.send(D.pData(pcid, control, bytes.subarray(at, end)));
        at = end;
      } while (at < bytes.length);
    }

    async sendMessage(pcid, command, data) {
      await this._sendFragments(pcid, D.encodeCommand(command), true);
      if (data) await this._sendFragments(pcid, data, false);
    }

    _reassemble(body) {
      const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
      let p = 0;
      while (body.length - p >= 6) {
        const length = view.getUint32(p);
        const pcid = body[p + 4];
        const control = body[p + 5];
        const fragment = body.subarray(p + 6, Math.min(p + 4 + length, body.length));
        p += 4 + length;
        if (!this.cur) this.cur = { pcid, command: [], data: [], bytes: 0, cmd: null };
        const cur = this.cur;
        const last = (control & 2) !== 0;
        if (control & 1) {
          cur.command.push(fragment);
          if (!last) continue;
          cur.cmd = D.parseDataset(D.concat(cur.command), false);
          if (D.dsUS(cur.cmd, 0x00000800) === D.NO_DATA) {
            this.msgs.push({ pcid: cur.pcid, cmd: cur.cmd, data: null });
            this.cur = null;
          }
        } else {
          cur.data.push(fragment);
          cur.bytes += fragment.length;
          if (cur.bytes > this.dataRoom()) {
            this.cur = null;
            this.failure = NO_ROOM;
            this.abort();
            throw Object.assign(new Error(NO_ROOM), { code: OVER_ROOM });
          }
          if (!last) continue;
          this.msgs.push({ pcid: cur.pcid, cmd: cur.cmd || new Map(), data: D.concat(cur.data) });
          this.cur = null;
        }
      }
    }

    async nextMessage(timeout = TIMEOUT.pdu) {
      while (true) {
        if (this.msgs.length) return this.msgs.shift();
        const pdu = await this.nextPdu(timeout);
        if (pdu.type === D.PDU.P_DATA) {
          this._reassemble(pdu.body);
        } else if (pdu.type === D.PDU.RELEASE_RQ) {
          await this.send(D.releaseRP()).catch(() => {});
          this.close();
          return { release: true };
        } else if (pdu.type === D.PDU.ABORT) {
          this.close();
          throw new Error(ABORTED);
        } else {
          throw new Error('Unexpected message from the PACS (type ' + pdu.type + ').');
        }
      }
    }

    async release() {
      if (this.closed) return;
      try {
        await this.send(D.releaseRQ());
        const start = Date.now();
        while (true) {
          const left = TIMEOUT.release - (Date.now() - start);
          const pdu = await this.nextPdu(Math.max(0, left));
          if (pdu.type === D.PDU.RELEASE_RP) break;
        }
      } catch (e) {
        // the peer went first or did not answer: the socket is closed anyway
      }
      this.close();
    }

    abort() {
      if (!this.closed) this.sock.send(D.abortPdu()).catch(() => {});
      this.close();
    }

    close() {
      if (!this.closed) this.sock.close();
      this.closed = true;
      this._wake();
    }
  }

  async function associate(transport, server, contexts) {
    const host = server.host;
    const port = Number(server.port);
    let sock;
    try {
      sock = await transport.connect(host, port);
    } catch (e) {
      throw new Error('Could not connect to ' + host + ':' + server.port + ' (' + messageOf(e) + ').');
    }
    const assoc = new Association(sock);
    const calling = server.myAet || DEFAULT_AE;
    let reply;
    try {
      await assoc.send(D.associateRQ(server.aet || DEFAULT_CALLED, calling, contexts));
      reply = await assoc.nextPdu(TIMEOUT.associate);
    } catch (e) {
      assoc.close();
      throw new Error(e && e.message === TIMED_OUT ? TIMED_OUT : CLOSED);
    }
    if (reply.type === D.PDU.ASSOCIATE_RJ) {
      assoc.close();
      throw new Error('The PACS refused the connection: ' + D.rejectReason(reply.body[3]) +
        '. Check the AE titles (the PACS must know "' + calling + '").');
    }
    if (reply.type !== D.PDU.ASSOCIATE_AC) {
      assoc.close();
      throw new Error('The PACS answered unexpectedly (PDU ' + reply.type + ').');
    }
    const ac = D.parseAssociate(reply.body);
    assoc.peerMax = ac.maxPdu;
    assoc.negotiated = true;
    for (const c of ac.contexts) {
      if (c.result !== 0) continue;
      const proposed = contexts.find((p) => p.id === c.id);
      if (!proposed) continue;
      assoc.ts.set(c.id, c.ts[0] || D.UID.IMPLICIT);
      assoc.as.set(c.id, proposed.as);
    }
    return assoc;
  }

  Object.assign(D, { Association, associate, nextId, TIMEOUT, ROOM, DEFAULT_AE, messageOf, OVER_ROOM });
})((globalThis.OrvelPacs ??= {})._dimse ??= {});

// The images of one retrieve: which received data sets are kept (only those
// of the study and series asked for, while the retrieve runs, within the
// memory budget), the C-STORE answer for each, and the storage receiver that
// serves the associations a PACS opens towards us during a C-MOVE. Every image
// kept becomes a Part 10 file in memory, named IM00001.dcm, IM00002.dcm, ...
// in arrival order.
(function (D) {
  'use strict';

  const { UID, CMD, NO_DATA, dsUS, dsUI } = D;
  const STUDY_UID = 0x0020000D;
  const SERIES_UID = 0x0020000E;
  const STATUS = 0x00000900;
  const COMMAND_FIELD = 0x00000100;
  const SUB_OPS_FAILED = 0xB000;
  const BIG_ENDIAN = '1.2.840.10008.1.2.2';
  // C-STORE answers of the receiver.
  const STORE_OK = 0x0000;
  const STORE_OUT_OF_RESOURCES = 0xA700;
  const STORE_CANNOT_UNDERSTAND = 0xC000;

  Object.assign(D.TIMEOUT, { store: 300000, firstPdu: 30000 });
  const T = D.TIMEOUT;

  // Bytes the retrieved files may take: the same tiers as the volume budget.
  function retrieveBudget() {
    const hint = Number(globalThis.navigator && globalThis.navigator.deviceMemory) || 4;
    return hint >= 8 ? 1600000000 : hint >= 4 ? 700000000 : 300000000;
  }

  function inflateRaw(bytes) {
    if (globalThis.fflate && globalThis.fflate.inflateSync) return globalThis.fflate.inflateSync(bytes);
    if (typeof require === 'function') return new Uint8Array(require('node:zlib').inflateRawSync(bytes));
    return null;
  }

  // The study and series UIDs of a received data set, or null when it cannot be read.
  function identityOf(data, ts) {
    let bytes = data;
    if (ts === UID.DEFLATED) {
      try {
        bytes = inflateRaw(data);
      } catch (e) {
        bytes = null;
      }
      if (!bytes) return null;
    }
    const ds = D.parseDataset(bytes, ts !== UID.IMPLICIT, ts === BIG_ENDIAN);
    return { study: dsUI(ds, STUDY_UID), series: dsUI(ds, SERIES_UID) };
  }

  // Keeps the images of one retrieve: only those of the study and series asked
  // for, while the retrieve runs, within the memory budget.
  class Collector {
    constructor(query, onProgress, budget, expected) {
      this.query = query;
      this.onProgress = typeof onProgress === 'function' ? onProgress : null;
      this.budget = budget || retrieveBudget();
      // The images the search answer counted, until the PACS announces its own count.
      this.expected = Number(expected) > 0 ? Number(expected) : 0;
      this.projected = 0;
      this.files = [];
      this.bytes = 0;
      this.total = 0;
      this.counts = { completed: 0, failed: 0, warning: 0 };
      this.refused = 0;
      this.late = 0;
      this.overBudget = false;
      this.active = true;
      // Settles when an image being received outgrows the budget (overrun).
      this.overrunning = new Promise((resolve) => { this.endOverrun = resolve; });
    }

    // Bytes the image being received may still take.
    room() {
      return this.overBudget ? 0 : this.budget - this.bytes;
    }

    // An image outgrew the budget while it arrived: its association was aborted.
    overrun() {
      this.overBudget = true;
      this.endOverrun();
    }

    // The C-STORE status for one received data set.
    take(msg, ts) {
      if (!msg.data || !msg.data.length) return { status: STORE_CANNOT_UNDERSTAND, comment: 'No data set.' };
      if (this.overBudget) return { status: STORE_OUT_OF_RESOURCES, comment: 'Memory budget exceeded.' };
      const ident = identityOf(msg.data, ts);
      const q = this.query;
      if (!ident || ident.study !== q.studyUID || (q.seriesUID && ident.series !== q.seriesUID)) {
        this.refused++;
        return { status: STORE_CANNOT_UNDERSTAND, comment: 'Not part of the study being retrieved.' };
      }
      if (this.bytes + msg.data.length > this.budget) {
        this.overBudget = true;
        return { status: STORE_OUT_OF_RESOURCES, comment: 'Memory budget exceeded.' };
      }
      const bytes = D.part10(dsUI(msg.cmd, 0x00000002), dsUI(msg.cmd, 0x00001000), ts, msg.data);
      this.bytes += msg.data.length;
      this.files.push({ name: 'IM' + String(this.files.length + 1).padStart(5, '0') + '.dcm', bytes });
      this.progress();
      if (this.wontFit()) this.overBudget = true;
      return { status: STORE_OK };
    }

    // True when the images announced will not fit, judged by the size of those
    // that came: the retrieve then stops before fetching the rest.
    wontFit() {
      const count = this.total || this.expected;
      const received = this.files.length;
      if (!received || count <= received) return false;
      const projected = this.bytes + (this.bytes / received) * (count - received);
      if (projected <= this.budget) return false;
      this.projected = projected;
      this.projectedCount = count;
      return true;
    }

    update(cmd) {
      const remaining = dsUS(cmd, 0x00001020);
      const completed = dsUS(cmd, 0x00001021);
      const failed = dsUS(cmd, 0x00001022);
      const warning = dsUS(cmd, 0x00001023);
      if (completed !== undefined) this.counts.completed = completed;
      if (failed !== undefined) this.counts.failed = failed;
      if (warning !== undefined) this.counts.warning = warning;
      if (remaining !== undefined) this.total = Math.max(this.total, remaining + (completed || 0) + (failed || 0) + (warning || 0));
    }

    progress() {
      if (this.onProgress) this.onProgress({ received: this.files.length, total: this.total });
    }

    tooLarge() {
      if (this.projected) return new Error(tooLargeSentence(!!this.query.seriesUID, this.projectedCount, this.projected, this.budget));
      return new Error('The images are too large to keep in memory (more than ' + Math.round(this.budget / 1e6) +
        ' MB after ' + this.files.length + ' images). Retrieve one series at a time.');
    }

    // The files with their outcome; `ended` is the final status, or the
    // failure that ended the retrieve early.
    result(status, failure) {
      const received = this.files.length;
      const expected = Math.max(this.total, this.counts.completed + this.counts.warning);
      const short = [];
      if (failure) short.push(clause(failure.message));
      else if (status === undefined) short.push('the PACS ended the retrieve without a final answer');
      if (status === SUB_OPS_FAILED || this.counts.failed) short.push(this.counts.failed + ' failed on the PACS');
      if (this.refused) short.push(this.refused + ' refused as not part of the study');
      if (this.late) short.push(this.late + ' arrived too late');
      const missing = expected > received;
      const complete = !short.length && !missing && status === 0;
      const count = received + (missing ? ' of ' + expected : '') + ' image' + (received === 1 && !missing ? '' : 's');
      const files = this.files.slice();
      files.outcome = {
        complete,
        received,
        expected,
        failed: this.counts.failed,
        warning: this.counts.warning,
        status,
        message: complete ? '' : 'Only ' + count + ' arrived' + (short.length ? ' (' + short.join('; ') + ')' : '') + '.',
      };
      return files;
    }
  }

  // A sentence as a clause inside brackets: "The PACS closed the connection."
  // reads "the PACS closed the connection".
  const clause = (sentence) => String(sentence).replace(/\.$/, '').replace(/^[A-Z](?=[a-z])/, (c) => c.toLowerCase());

  const MB = (bytes) => Math.round(bytes / 1e6);

  // A retrieve whose announced images will not fit the memory budget.
  function tooLargeSentence(series, count, bytes, budget) {
    return (series ? 'This series' : 'This study') + ' has ' + count + ' images, about ' + MB(bytes) + ' MB: more than the ' +
      MB(budget) + ' MB this computer can keep in memory.' + (series ? '' : ' Retrieve one series at a time.');
  }

  async function storeReply(assoc, msg, answer) {
    const elements = [
      [0x00000002, dsUI(msg.cmd, 0x00000002)], [COMMAND_FIELD, CMD.STORE_RSP], [0x00000120, dsUS(msg.cmd, 0x00000110) || 0],
      [0x00000800, NO_DATA], [STATUS, answer.status], [0x00001000, dsUI(msg.cmd, 0x00001000)],
    ];
    if (answer.comment) elements.push([0x00000902, answer.comment]);
    await assoc.sendMessage(msg.pcid, elements);
  }

  // ---- Storage receiver (C-MOVE) -------------------------------------------

  // Serves one association the PACS opened towards the receiver; resolves when
  // it has ended, however it ended.
  async function serveStorage(sock, destination, col) {
    const assoc = new D.Association(sock);
    try {
      const first = await assoc.nextPdu(T.firstPdu);
      if (first.type !== D.PDU.ASSOCIATE_RQ) {
        assoc.abort();
        return;
      }
      const request = D.parseAssociate(first.body);
      if (request.called.trim() !== destination) {
        await assoc.send(D.associateRJ(7)).catch(() => {});
        assoc.close();
        return;
      }
      const decisions = request.contexts.map((c) => {
        const ts = c.ts.find((t) => D.STORE_TS.includes(t));
        if (ts) {
          assoc.ts.set(c.id, ts);
          assoc.as.set(c.id, c.as);
          return { id: c.id, result: 0, ts };
        }
        return { id: c.id, result: 4, ts: c.ts[0] || UID.IMPLICIT };
      });
      assoc.peerMax = request.maxPdu;
      assoc.negotiated = true;
      assoc.dataRoom = () => col.room();
      await assoc.send(D.associateAC(request, decisions));
      while (true) {
        const msg = await assoc.nextMessage(T.store);
        if (msg.release) break;
        const field = dsUS(msg.cmd, COMMAND_FIELD);
        if (field === CMD.STORE_RQ) {
          if (!col.active) {
            // The retrieve is over: what comes now reaches nobody.
            col.late++;
            assoc.abort();
            break;
          }
          if (col.projected) {
            // Known not to fit: the PACS need not send the rest.
            assoc.abort();
            break;
          }
          await storeReply(assoc, msg, col.take(msg, assoc.ts.get(msg.pcid) || UID.EXPLICIT));
        } else if (field === CMD.ECHO_RQ) {
          await assoc.sendMessage(msg.pcid, [[0x00000002, UID.VERIFY], [COMMAND_FIELD, CMD.ECHO_RSP],
            [0x00000120, dsUS(msg.cmd, 0x00000110) || 0], [0x00000800, NO_DATA], [STATUS, 0]]);
        }
      }
    } catch (e) {
      if (e && e.code === D.OVER_ROOM) col.overrun();
      assoc.abort();
    } finally {
      assoc.close();
    }
  }

  Object.assign(D, { STATUS, COMMAND_FIELD, SUB_OPS_FAILED, Collector, storeReply, serveStorage, retrieveBudget, tooLargeSentence });
})((globalThis.OrvelPacs ??= {})._dimse ??= {});

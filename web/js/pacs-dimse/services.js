// The DIMSE services on top of the association: C-ECHO, C-FIND (studies and
// series), and retrieval by C-GET (the PACS sends the images back on our own
// association) or C-MOVE (the PACS connects to the storage receiver of
// storage.js, listening here for the length of the retrieve).
//
// A retrieve that ends short (warning status, failures, images reported but
// not delivered) still resolves with what arrived, and the list's `outcome`
// says so with counts; only a retrieve that brought nothing fails.
(function (P, D) {
  'use strict';

  const { UID, CMD, NO_DATA, dsUS, dsStr, dsUI } = D;
  const TS_PAIR = [UID.EXPLICIT, UID.IMPLICIT];
  const LEVEL = 0x00080052;
  const CHARSET = 0x00080005;
  const STUDY_UID = 0x0020000D;
  const SERIES_UID = 0x0020000E;
  const { STATUS, COMMAND_FIELD, SUB_OPS_FAILED, Collector, storeReply, serveStorage } = D;
  const UTF8_CHARSET = 'ISO_IR 192';
  const PENDING = 0xFF00;
  const PENDING_WARNING = 0xFF01;
  const CANCELLED = 0xFE00;
  const MOVE_DESTINATION_UNKNOWN = 0xA801;
  const DEFAULT_MOVE_PORT = 11113;

  Object.assign(D.TIMEOUT, { echo: 20000, find: 60000, get: 120000, move: 300000, drain: 15000, drainTick: 100 });
  const T = D.TIMEOUT;

  const STUDY_KEYS = [0x00080020, 0x00080030, 0x00080050, 0x00080061, 0x00080090, 0x00081030, 0x00100010, 0x00100020,
    0x00100030, 0x00100040, 0x0020000D, 0x00201206, 0x00201208];
  const SERIES_KEYS = [0x00080060, 0x0008103E, 0x0020000E, 0x00200011, 0x00201209, 0x0020000D];

  const hex = (n) => (n === undefined ? 'none' : n.toString(16));
  const quoted = (text) => '"' + text + '"';

  // ---- C-ECHO --------------------------------------------------------------

  async function echo(transport, server) {
    const assoc = await D.associate(transport, server, [{ id: 1, as: UID.VERIFY, ts: TS_PAIR }]);
    try {
      if (!assoc.ts.has(1)) throw new Error('The PACS does not accept C-ECHO.');
      await assoc.sendMessage(1, [[0x00000002, UID.VERIFY], [COMMAND_FIELD, CMD.ECHO_RQ], [0x00000110, D.nextId()], [0x00000800, NO_DATA]]);
      const msg = await assoc.nextMessage(T.echo);
      if (msg.release) throw new Error('The PACS closed the connection.');
      const status = dsUS(msg.cmd, STATUS);
      if (status !== 0) throw new Error('C-ECHO answered with status 0x' + hex(status));
      return true;
    } finally {
      await assoc.release();
    }
  }

  // ---- C-FIND --------------------------------------------------------------

  const spaced = (name) => name.replace(/\^+/g, ' ').trim();
  // "=" parts a name's alphabetic, ideographic and phonetic forms; empty
  // trailing ones are left out, so "Yamada^Tarou=^=^" reads "Yamada Tarou".
  function personName(value) {
    const groups = value.split('=').map(spaced);
    while (groups.length > 1 && !groups[groups.length - 1]) groups.pop();
    return groups.join('=');
  }

  function rowFrom(ds) {
    return {
      patientName: personName(dsStr(ds, 0x00100010)),
      patientId: dsStr(ds, 0x00100020),
      birthDate: dsStr(ds, 0x00100030),
      sex: dsStr(ds, 0x00100040),
      studyDate: dsStr(ds, 0x00080020),
      studyTime: dsStr(ds, 0x00080030),
      accession: dsStr(ds, 0x00080050),
      modalities: dsStr(ds, 0x00080061).split('\\').map((s) => s.trim()).filter(Boolean).join(', '),
      referring: personName(dsStr(ds, 0x00080090)),
      studyDescription: dsStr(ds, 0x00081030),
      studyUID: dsUI(ds, STUDY_UID),
      nSeries: dsStr(ds, 0x00201206),
      nImages: dsStr(ds, 0x00201208),
      seriesUID: dsUI(ds, SERIES_UID),
      modality: dsStr(ds, 0x00080060),
      seriesNumber: dsStr(ds, 0x00200011),
      seriesDescription: dsStr(ds, 0x0008103E),
      nSeriesImages: dsStr(ds, 0x00201209),
    };
  }

  // Some PACS answer once per image: one row per key, holes filled from the
  // later answers, and the answers counted when the PACS gave no count.
  function dedupe(rows, level) {
    const keyName = level === 'SERIES' ? 'seriesUID' : 'studyUID';
    const countName = level === 'SERIES' ? 'nSeriesImages' : 'nImages';
    const out = [];
    const kept = new Map();
    for (const row of rows) {
      const key = row[keyName];
      if (!key) {
        out.push(row);
        continue;
      }
      const seen = kept.get(key);
      if (!seen) {
        const copy = Object.assign({}, row);
        kept.set(key, { row: copy, n: 1 });
        out.push(copy);
        continue;
      }
      seen.n++;
      for (const name of Object.keys(row)) if (!seen.row[name] && row[name]) seen.row[name] = row[name];
    }
    for (const { row, n } of kept.values()) if (n > 1 && !row[countName]) row[countName] = String(n);
    return out;
  }

  function entriesOf(match) {
    if (!match) return [];
    if (match instanceof Map) return [...match.entries()];
    return Object.entries(match).map(([tag, value]) => [Number(tag), value]);
  }

  function findIdentifier(level, match, explicit) {
    const keys = new Map();
    for (const tag of level === 'SERIES' ? SERIES_KEYS : STUDY_KEYS) keys.set(tag, '');
    keys.set(LEVEL, level);
    // Names are written in UTF-8; saying so lets the PACS match non-ASCII names.
    keys.set(CHARSET, UTF8_CHARSET);
    for (const [tag, value] of entriesOf(match)) if (value !== undefined && value !== null && value !== '') keys.set(tag >>> 0, value);
    return D.encodeDataset([...keys.entries()], explicit);
  }

  async function find(transport, server, level, match, limit = 500) {
    level = level === 'SERIES' ? 'SERIES' : 'STUDY';
    const assoc = await D.associate(transport, server, [{ id: 1, as: UID.FIND, ts: TS_PAIR }]);
    try {
      if (!assoc.ts.has(1)) throw new Error('The PACS does not accept study searches (C-FIND).');
      const explicit = assoc.ts.get(1) !== UID.IMPLICIT;
      const id = D.nextId();
      await assoc.sendMessage(1, [[0x00000002, UID.FIND], [COMMAND_FIELD, CMD.FIND_RQ], [0x00000110, id], [0x00000700, 0], [0x00000800, 0]],
        findIdentifier(level, match, explicit));
      const rows = [];
      // The limit counts rows as they will be shown: after merging duplicates.
      const keys = new Set();
      let distinct = 0;
      let cancelled = false;
      const keyName = level === 'SERIES' ? 'seriesUID' : 'studyUID';
      while (true) {
        const msg = await assoc.nextMessage(T.find);
        if (msg.release) break;
        const status = dsUS(msg.cmd, STATUS);
        if (status === PENDING || status === PENDING_WARNING) {
          if (msg.data) {
            const row = rowFrom(D.parseDataset(msg.data, explicit));
            rows.push(row);
            const key = row[keyName];
            if (!key || !keys.has(key)) distinct++;
            if (key) keys.add(key);
          }
          // One row past the limit proves the list is cut; then the PACS may stop.
          if (!cancelled && distinct > limit) {
            cancelled = true;
            await assoc.sendMessage(1, [[COMMAND_FIELD, CMD.CANCEL], [0x00000120, id], [0x00000800, NO_DATA]]);
          }
          continue;
        }
        if (status === 0 || status === CANCELLED) break;
        throw new Error('The search failed (status 0x' + hex(status) + ').');
      }
      const merged = dedupe(rows, level);
      const list = merged.slice(0, limit);
      // The PACS holds more than the list shows.
      list.cut = merged.length > limit;
      return list;
    } finally {
      await assoc.release();
    }
  }

  // ---- Retrieval ---------------------------------------------------------------

  function retrieveKeys(query, explicit) {
    const elements = [[LEVEL, query.seriesUID ? 'SERIES' : 'STUDY'], [STUDY_UID, query.studyUID]];
    if (query.seriesUID) elements.push([SERIES_UID, query.seriesUID]);
    return D.encodeDataset(elements, explicit);
  }

  async function cancel(assoc, id) {
    await assoc.sendMessage(1, [[COMMAND_FIELD, CMD.CANCEL], [0x00000120, id], [0x00000800, NO_DATA]]).catch(() => {});
  }

  // A retrieve over its budget asks the PACS to stop, once; one known not to fit from the
  // images announced also ends its association, so nothing more is fetched. True to stop reading.
  async function stopOverBudget(col, assoc, id, asked) {
    if (!col.overBudget || asked.cancelled) return false;
    asked.cancelled = true;
    await cancel(assoc, id);
    if (!col.projected) return false;
    assoc.abort();
    return true;
  }

  // The compressed syntaxes the viewer decodes, each offered in a context of
  // its own, and the storage classes that get them first (a study is mostly
  // of these); an association holds at most 128 contexts.
  const KEPT_AS_STORED = ['1.2.840.10008.1.2.4.90', '1.2.840.10008.1.2.4.91', '1.2.840.10008.1.2.4.70', '1.2.840.10008.1.2.4.57',
    '1.2.840.10008.1.2.4.80', '1.2.840.10008.1.2.4.81', '1.2.840.10008.1.2.5', '1.2.840.10008.1.2.4.50'];
  const COMMON_FIRST = ['2', '4', '1', '1.1', '1.2', '6.1', '3.1', '7', '12.1', '12.2', '20', '128', '2.1', '4.1']
    .map((s) => '1.2.840.10008.5.1.4.1.1.' + s);
  const MAX_CONTEXTS = 128;

  // The contexts of a C-GET: per storage class one with every syntax the viewer
  // reads, uncompressed first, which a PACS that may choose answers
  // uncompressed; then one per compressed syntax, so that a PACS that cannot
  // transcode sends an image kept compressed as it is.
  function getContexts() {
    const role = { scu: 0, scp: 1 };
    const contexts = [{ id: 1, as: UID.GET, ts: TS_PAIR }];
    const add = (as, ts) => contexts.push({ id: 1 + 2 * contexts.length, as, ts, role });
    for (const uid of D.STORAGE) add(uid, D.STORE_TS);
    const order = COMMON_FIRST.concat(D.STORAGE.filter((uid) => !COMMON_FIRST.includes(uid)));
    for (const uid of order) {
      for (const ts of KEPT_AS_STORED) {
        if (contexts.length === MAX_CONTEXTS) return contexts;
        add(uid, [ts]);
      }
    }
    return contexts;
  }

  async function get(transport, server, query, onProgress, options = {}) {
    const assoc = await D.associate(transport, server, getContexts());
    const col = new Collector(query, onProgress, options.budget, options.expected);
    let status;
    let failure = null;
    try {
      if (!assoc.ts.has(1)) throw new Error('The PACS does not offer C-GET. Use C-MOVE for this PACS.');
      assoc.dataRoom = () => col.room();
      const explicit = assoc.ts.get(1) !== UID.IMPLICIT;
      const id = D.nextId();
      await assoc.sendMessage(1, [[0x00000002, UID.GET], [COMMAND_FIELD, CMD.GET_RQ], [0x00000110, id], [0x00000700, 0], [0x00000800, 0]],
        retrieveKeys(query, explicit));
      const asked = { cancelled: false };
      while (true) {
        const msg = await assoc.nextMessage(T.get);
        if (msg.release) break;
        const field = dsUS(msg.cmd, COMMAND_FIELD);
        if (field === CMD.STORE_RQ) {
          await storeReply(assoc, msg, col.take(msg, assoc.ts.get(msg.pcid) || UID.EXPLICIT));
        } else if (field === CMD.GET_RSP) {
          col.update(msg.cmd);
          if (!col.overBudget && col.wontFit()) col.overBudget = true;
          status = dsUS(msg.cmd, STATUS);
          if (status !== PENDING && status !== PENDING_WARNING) break;
          col.progress();
        }
        if (await stopOverBudget(col, assoc, id, asked)) break;
      }
    } catch (e) {
      if (e && e.code === D.OVER_ROOM) col.overrun();
      else if (!col.files.length || !assoc.ts.has(1)) throw e;
      failure = e;
    } finally {
      await assoc.release();
    }
    if (col.overBudget) throw col.tooLarge();
    if (!failure && status !== 0 && status !== SUB_OPS_FAILED && status !== CANCELLED && !col.files.length)
      throw new Error('The PACS could not send the images (C-GET status 0x' + hex(status) + ').');
    if (!col.files.length) throw new Error(nothingArrived(col, 'C-GET'));
    return col.result(status, failure);
  }

  function nothingArrived(col, service) {
    if (col.refused) return 'The PACS sent ' + col.refused + ' image' + (col.refused === 1 ? '' : 's') + ' of another study or series; none was kept.';
    if (col.total || col.counts.completed) {
      return 'The PACS reported ' + Math.max(col.total, col.counts.completed) + ' images but none arrived (' + service + ').';
    }
    return 'The PACS found no images to send for this ' + (col.query.seriesUID ? 'series.' : 'study.');
  }


  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  async function move(transport, server, query, onProgress, options = {}) {
    const port = Number(server.myPort) || DEFAULT_MOVE_PORT;
    const destination = server.myAet || D.DEFAULT_AE;
    const col = new Collector(query, onProgress, options.budget, options.expected);
    let open = 0;
    let listener;
    try {
      listener = await transport.listen(port, (sock) => {
        open++;
        serveStorage(sock, destination, col).finally(() => open--);
      });
    } catch (e) {
      throw new Error('Could not listen on port ' + port + ' for the images (' + D.messageOf(e) + '). Is another program using it?');
    }
    let status;
    let failure = null;
    try {
      const assoc = await D.associate(transport, server, [{ id: 1, as: UID.MOVE, ts: TS_PAIR }]);
      try {
        if (!assoc.ts.has(1)) throw new Error('The PACS does not offer C-MOVE.');
        const explicit = assoc.ts.get(1) !== UID.IMPLICIT;
        const id = D.nextId();
        await assoc.sendMessage(1, [[0x00000002, UID.MOVE], [COMMAND_FIELD, CMD.MOVE_RQ], [0x00000110, id],
          [0x00000600, destination], [0x00000700, 0], [0x00000800, 0]], retrieveKeys(query, explicit));
        const asked = { cancelled: false };
        while (true) {
          // An image outgrowing the budget on the receiver ends the retrieve at once:
          // the PACS is told to stop, and this association ends too.
          const msg = await Promise.race([assoc.nextMessage(T.move), col.overrunning]);
          if (!msg) {
            await cancel(assoc, id);
            assoc.abort();
            break;
          }
          if (msg.release) break;
          if (dsUS(msg.cmd, COMMAND_FIELD) !== CMD.MOVE_RSP) continue;
          col.update(msg.cmd);
          status = dsUS(msg.cmd, STATUS);
          if (!col.overBudget && col.wontFit()) col.overBudget = true;
          if (await stopOverBudget(col, assoc, id, asked)) break;
          if (status === PENDING || status === PENDING_WARNING) {
            col.progress();
            continue;
          }
          break;
        }
      } catch (e) {
        if (!col.files.length || !assoc.ts.has(1)) throw e;
        failure = e;
      } finally {
        await assoc.release();
      }
      // The PACS's own connections normally end before its final answer.
      const start = Date.now();
      while (open > 0 && Date.now() - start < T.drain) await sleep(T.drainTick);
    } finally {
      col.active = false;
      listener.close();
    }
    if (col.overBudget) throw col.tooLarge();
    const where = ' at this computer\'s IP address, port ' + port + '.';
    if (status === MOVE_DESTINATION_UNKNOWN && !col.files.length) {
      throw new Error('The PACS does not know the destination ' + quoted(destination) + '. Add it on the PACS with this computer\'s IP address and port ' + port + '.');
    }
    if (!failure && status !== undefined && status !== 0 && status !== SUB_OPS_FAILED && status !== CANCELLED && !col.files.length) {
      throw new Error('The PACS could not send the images (C-MOVE status 0x' + hex(status) + '). Check that the PACS has ' +
        quoted(destination) + ' set up with this computer\'s IP address and port ' + port + '.');
    }
    if (!col.files.length) {
      if (!col.total && !col.counts.completed && !col.refused)
        throw new Error('Nothing was received. Check that the PACS sends to ' + quoted(destination) + where);
      throw new Error(nothingArrived(col, 'C-MOVE') + ' Check that the PACS sends to ' + quoted(destination) + where);
    }
    return col.result(status, failure);
  }

  P.dimse = {
    echo, find, get, move,
    part10: D.part10, parseDataset: D.parseDataset, encodeDataset: D.encodeDataset,
    UID: D.UID, STORAGE: D.STORAGE, STORE_TS: D.STORE_TS,
  };
  Object.assign(D, { dedupe, rowFrom, findIdentifier, retrieveKeys, getContexts });
  if (typeof module === 'object' && module && module.exports) module.exports = P.dimse;
})(globalThis.OrvelPacs ??= {}, globalThis.OrvelPacs._dimse);

'use strict';
// In-memory sockets of the SocketTransport contract and a scripted PACS on
// the other end, for the cases a real PACS will not produce on demand.
function socketPair() {
  const ends = [0, 1].map(() => ({ held: [], onDataFn: null, onCloseFn: null, ended: false, sent: [] }));
  const make = (me, peer) => {
    const s = {
      get onData() { return me.onDataFn; },
      set onData(fn) {
        me.onDataFn = fn;
        while (fn && me.held.length) fn(me.held.shift());
      },
      get onClose() { return me.onCloseFn; },
      set onClose(fn) {
        me.onCloseFn = fn;
        if (me.ended && fn) fn();
      },
      async send(bytes) {
        if (me.ended) throw new Error('The connection is closed.');
        const copy = Uint8Array.from(bytes);
        me.sent.push(copy);
        setImmediate(() => {
          if (peer.ended) return;
          if (peer.onDataFn) peer.onDataFn(copy);
          else peer.held.push(copy);
        });
        return true;
      },
      close() {
        for (const end of [me, peer]) {
          if (end.ended) continue;
          end.ended = true;
          setImmediate(() => end.onCloseFn && end.onCloseFn());
        }
      },
      sent: me.sent,
    };
    return s;
  };
  return [make(ends[0], ends[1]), make(ends[1], ends[0])];
}

// A transport whose every connection reaches `pacs(peerSocket)`.
function fakeTransport(pacs) {
  const opened = [];
  return {
    opened,
    async connect() {
      const [mine, theirs] = socketPair();
      opened.push(mine);
      pacs(theirs);
      return mine;
    },
    async listen() { throw new Error('no listening here'); },
  };
}

module.exports = { socketPair, fakeTransport };

'use strict';
// The SocketTransport contract over Node's TCP sockets, so that the DICOM
// client runs in Node against real peers exactly as it does over the bridge.
const net = require('node:net');

function wrap(socket) {
  const held = [];
  let onData = null;
  let onClose = null;
  let ended = false;
  socket.setNoDelay(true);
  socket.on('data', (buf) => {
    const chunk = new Uint8Array(buf.buffer, buf.byteOffset, buf.length);
    if (onData) onData(chunk);
    else held.push(chunk);
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    ended = true;
    if (onClose) onClose();
  });
  return {
    get onData() { return onData; },
    set onData(fn) {
      onData = fn;
      while (fn && held.length) fn(held.shift());
    },
    get onClose() { return onClose; },
    set onClose(fn) {
      onClose = fn;
      if (ended && fn) fn();
    },
    send(bytes) {
      return new Promise((resolve, reject) => {
        if (socket.destroyed) return reject(new Error('The connection is closed.'));
        socket.write(bytes, (err) => (err ? reject(new Error(err.message)) : resolve(true)));
      });
    },
    close() { socket.destroy(); },
  };
}

function tcpTransport() {
  return {
    available: true,
    connect(host, port) {
      return new Promise((resolve, reject) => {
        const socket = net.connect({ host: String(host), port: Number(port) });
        const fail = (err) => reject(new Error(err.code === 'ECONNREFUSED' ? `Connection refused by ${host}:${port}` : err.message));
        socket.once('error', fail);
        socket.once('connect', () => {
          socket.off('error', fail);
          resolve(wrap(socket));
        });
      });
    },
    listen(port, onSock) {
      return new Promise((resolve, reject) => {
        const server = net.createServer((socket) => onSock(wrap(socket)));
        server.once('error', (err) => reject(new Error(err.code === 'EADDRINUSE' ? `Port ${port} is already in use on this computer.` : err.message)));
        server.listen(Number(port), '127.0.0.1', () => resolve({ close: () => server.close() }));
      });
    },
  };
}

// A port nobody listens on right now.
function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

module.exports = { tcpTransport, freePort };

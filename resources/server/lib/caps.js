'use strict';
// Bounds on what clients can hold open. A household's TVs and browsers keep a
// handful of connections each; thousands from one address, or a body sent
// byte by byte, are someone holding the server's memory hostage.

const { isLoopbackAddress } = require('./auth');

const PER_PEER = 64;
const TOTAL = 1024;

// Closes a new connection at once when its address already holds `perPeer`
// (loopback is spared: the application and its pages, and a forwarder's
// clients, all come from there) or when the server holds `total`.
function capConnections(server, { perPeer = PER_PEER, total = TOTAL, spared = isLoopbackAddress } = {}) {
  server.maxConnections = total;
  const open = new Map(); // address -> connections
  server.on('connection', (socket) => {
    const address = socket.remoteAddress;
    if (!address || spared(address)) return;
    const count = open.get(address) || 0;
    if (count >= perPeer) {
      socket.destroy();
      return;
    }
    open.set(address, count + 1);
    socket.once('close', () => {
      const left = open.get(address) - 1;
      if (left > 0) open.set(address, left);
      else open.delete(address);
    });
  });
}

// Node reads a request's whole body after the answer, to keep the connection
// for the next request, whatever Content-Length says. A request answered
// before its body was read (a refusal) has its connection closed instead.
function closeIfBodyUnread(req, res) {
  const length = req.headers['content-length'];
  if (req.headers['transfer-encoding'] === undefined && (length === undefined || length === '0')) return;
  const writeHead = res.writeHead;
  res.writeHead = function writeHeadClosing(...args) {
    if (!req.complete) this.setHeader('Connection', 'close');
    return writeHead.apply(this, args);
  };
}

module.exports = { capConnections, closeIfBodyUnread, PER_PEER, TOTAL };

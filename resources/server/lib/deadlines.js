'use strict';
// The deadlines of a request's arrival, kept by a timer of each connection's
// own. Node's own keeping of them wakes the process on an interval for as long
// as the server listens, connections or not; a server that nobody uses must
// sleep until someone connects.
//
// A connection must send a request's headers within `headersMs` of opening
// (a connection kept open for another request has `keepAliveMs` more, its
// time to wait); a request's body must have come within `requestMs` of its
// headers. Else the connection is closed.

const deadlines = new WeakMap(); // socket -> until(ms): the connection's deadline from now, 0 for none

function keepDeadlines(server, { headersMs, requestMs, keepAliveMs }) {
  server.on('connection', (socket) => {
    let timer = null;
    const until = (ms) => {
      clearTimeout(timer);
      timer = ms > 0 ? setTimeout(() => socket.destroy(), ms) : null;
    };
    until(headersMs);
    socket.once('close', () => until(0));
    deadlines.set(socket, until);
  });

  server.on('request', (req, res) => {
    const until = deadlines.get(req.socket);
    if (!until) return;
    if (req.complete) {
      until(0);
    } else {
      until(requestMs);
      req.once('end', () => until(0));
    }
    // The next request on a connection kept open gets its own time.
    res.once('finish', () => {
      if (!req.socket.destroyed) until(keepAliveMs + headersMs);
    });
  });
}

module.exports = { keepDeadlines };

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
//
// A TV asking what plays now sends request after request on one connection,
// each moving its deadline: the deadline is a number, and the connection's
// one timer is set again only when it would come too late. It wakes when the
// earliest deadline set since could fall, and sleeps again until the one
// that holds then, if any.

const DEADLINE = Symbol('deadline');

class Deadline {
  constructor(socket, keepOpenMs) {
    this.socket = socket;
    this.keepOpenMs = keepOpenMs; // a kept-open connection's time for its next request
    this.at = 0; // performance.now() past which the connection is closed; 0 for none
    this.timer = null;
    this.wakes = 0; // when the timer fires
  }

  // The connection's deadline `ms` from now, or none for 0.
  set(ms) {
    if (ms <= 0) {
      this.at = 0;
      return;
    }
    this.at = performance.now() + ms;
    if (this.timer === null || this.wakes > this.at) this.arm(ms);
  }

  arm(ms) {
    clearTimeout(this.timer);
    this.wakes = performance.now() + ms;
    this.timer = setTimeout(due, ms, this);
  }

  stop() {
    clearTimeout(this.timer);
    this.timer = null;
    this.at = 0;
  }
}

function due(deadline) {
  deadline.timer = null;
  if (deadline.at === 0) return;
  const left = deadline.at - performance.now();
  // A timer may fire a little before its time by this clock.
  if (left > 1) deadline.arm(Math.ceil(left));
  else deadline.socket.destroy();
}

function closed() {
  this[DEADLINE].stop();
}

// The response has gone: the connection, kept open, waits for the next request.
function finished() {
  const socket = this.req.socket;
  if (!socket.destroyed) socket[DEADLINE].set(socket[DEADLINE].keepOpenMs);
}

function bodyEnded() {
  this.socket[DEADLINE].set(0);
}

// Returns what each request must pass through first, called by the server's
// one request listener: a second listener would have its emitter copy its
// list of listeners for every request.
function keepDeadlines(server, { headersMs, requestMs, keepAliveMs }) {
  server.on('connection', (socket) => {
    const deadline = new Deadline(socket, keepAliveMs + headersMs);
    socket[DEADLINE] = deadline;
    deadline.set(headersMs);
    socket.once('close', closed);
  });

  return function requestArrived(req, res) {
    const deadline = req.socket[DEADLINE];
    if (!deadline) return;
    if (req.complete) {
      deadline.set(0);
    } else {
      deadline.set(requestMs);
      req.once('end', bodyEnded);
    }
    res.on('finish', finished);
  };
}

module.exports = { keepDeadlines };

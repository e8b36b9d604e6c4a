'use strict';
// The HTTP server with the time-outs a web server keeps: a client that sends
// nothing, or stops reading what it asked for, is let go after IDLE_MS without
// progress; a slow stream that keeps moving is never cut; headers must come
// within HEADERS_MS and a request's body within REQUEST_MS. With no
// connection open nothing wakes the server.

const http = require('node:http');
const { arrived } = require('./turns');
const { capConnections } = require('./caps');
const { keepDeadlines } = require('./deadlines');

const IDLE_MS = 60000;
const HEADERS_MS = 20000;
const REQUEST_MS = 300000;
const KEEP_ALIVE_MS = 5000;
// Node's interval check of the same deadlines is left to run this seldom:
// each connection's own timers keep them (see deadlines.js).
const NODE_CHECKS_MS = 2 ** 31 - 1;

function createHttpServer(handle, { idleMs = IDLE_MS, headersMs = HEADERS_MS, requestMs = REQUEST_MS, keepAliveMs = KEEP_ALIVE_MS, caps } = {}) {
  const server = http.createServer({ headersTimeout: headersMs, requestTimeout: requestMs, connectionsCheckingInterval: NODE_CHECKS_MS });
  const requestArrived = keepDeadlines(server, { headersMs, requestMs, keepAliveMs });
  server.on('request', (req, res) => {
    requestArrived(req, res);
    handle(req, res);
  });
  server.keepAliveTimeout = keepAliveMs;
  // Inactivity on the socket, reads and writes alike: a stalled reader's
  // socket stops taking writes and so goes quiet, a slow one does not.
  server.setTimeout(idleMs, (socket) => socket.destroy());
  // Accepting one connection per turn of the loop, the streams' writes keep
  // the turns short while connections arrive (see turns.js).
  server.on('connection', arrived);
  capConnections(server, caps);
  return server;
}

module.exports = { createHttpServer, IDLE_MS };

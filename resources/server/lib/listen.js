'use strict';
// The HTTP server with the time-outs a web server keeps: a client that sends
// nothing, or stops reading what it asked for, is let go after IDLE_MS without
// progress; a slow stream that keeps moving is never cut.

const http = require('node:http');
const { arrived } = require('./turns');
const { capConnections } = require('./caps');

const IDLE_MS = 60000;
const HEADERS_MS = 20000;
const KEEP_ALIVE_MS = 5000;

function createHttpServer(handle, { idleMs = IDLE_MS, headersMs = HEADERS_MS, keepAliveMs = KEEP_ALIVE_MS, caps } = {}) {
  const server = http.createServer({ headersTimeout: headersMs, connectionsCheckingInterval: Math.min(headersMs, 1000) }, handle);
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

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { tempDir, makeTree, startApp, request } = require('./helpers');

const SIZE = 32 * 1024 * 1024; // well past what the socket buffers hold
const IDLE_MS = 500;

async function app(t) {
  const root = makeTree(tempDir(t), { 'News/big.mp4': Buffer.alloc(SIZE, 7) });
  const { base } = await startApp(t, { mediaRoot: root, timeouts: { idleMs: IDLE_MS } });
  return Number(new URL(base).port);
}

function connect(port) {
  const socket = net.connect(port, '127.0.0.1');
  const closed = new Promise((resolve) => socket.on('close', resolve));
  let received = 0;
  socket.on('data', (chunk) => (received += chunk.length));
  // The server may let a client go with a reset (a body it will not read is left unread), and a
  // write after that fails: either is a way of closing, which 'close' then reports.
  socket.on('error', () => {});
  return { socket, closed, received: () => received };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('a client that stops reading, or never asks, is let go', { timeout: 10000 }, async (t) => {
  const port = await app(t);
  const stalled = connect(port);
  stalled.socket.write('GET /media/News/big.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  stalled.socket.pause();
  const silent = connect(port);
  await sleep(IDLE_MS * 4);
  stalled.socket.resume();
  await Promise.all([stalled.closed, silent.closed]);
  assert.ok(stalled.received() < SIZE, `${stalled.received()} of ${SIZE} bytes arrived`);
});

test('a slow reader that keeps reading gets the whole file', { timeout: 10000 }, async (t) => {
  const port = await app(t);
  const slow = connect(port);
  slow.socket.write('GET /media/News/big.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n');
  let reading = true;
  slow.closed.then(() => (reading = false));
  while (reading) {
    slow.socket.pause();
    await sleep(IDLE_MS / 3);
    slow.socket.resume();
    await sleep(10);
  }
  assert.ok(slow.received() > SIZE, `${slow.received()} bytes`);
});

test('clients that hang up in the middle of streams leave the server serving', { timeout: 10000 }, async (t) => {
  const port = await app(t);
  // Hanging up at varied moments: some land while the server waits for a
  // read with a write in flight, whose failure must be caught.
  for (let i = 0; i < 60; i++) {
    const quitter = connect(port);
    quitter.socket.write('GET /media/News/big.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
    await new Promise((resolve) => quitter.socket.once('data', resolve));
    await sleep(i % 6);
    quitter.socket.resetAndDestroy();
    await quitter.closed;
  }
  await sleep(200);
  const res = await request(`http://127.0.0.1:${port}`, '/media/News/big.mp4', { headers: { Range: 'bytes=0-9' } });
  assert.equal(res.status, 206);
});

test('a request\'s headers and body must come in time; a connection kept open waits for the next', { timeout: 10000 }, async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'a' });
  const { base } = await startApp(t, { mediaRoot: root, timeouts: { headersMs: 300, requestMs: 900, keepAliveMs: 1000 } });
  const port = Number(new URL(base).port);
  const started = Date.now();
  const halfHeaders = connect(port);
  halfHeaders.socket.write('GET /player HTTP/1.1\r\nHost: 127.0.0.1\r\n');
  const dripping = connect(port);
  dripping.socket.write('POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\n');
  const drip = setInterval(() => dripping.socket.write('x'), 100);
  t.after(() => clearInterval(drip));
  const kept = connect(port);
  const ask = () => kept.socket.write('GET /api/auth/verify HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  ask();
  await sleep(600); // past the headers' time, within the keep-alive
  const before = kept.received();
  ask();
  await halfHeaders.closed;
  const headersAfter = Date.now() - started;
  await dripping.closed;
  const bodyAfter = Date.now() - started;
  assert.ok(headersAfter >= 250 && headersAfter < 2000, `half a request's headers were let go after ${headersAfter} ms`);
  assert.ok(bodyAfter >= 850 && bodyAfter < 5000, `a dripping body was let go after ${bodyAfter} ms`);
  assert.ok(before > 0 && kept.received() > before, 'the connection kept open answered its second request');
  await kept.closed;
  assert.ok(Date.now() - started < 4000, 'an idle connection is closed after its keep-alive');
});

test('with no connection open the server does not wake', { timeout: 30000 }, async (t) => {
  const fs = require('node:fs');
  const { makeDataDir, spawnServer } = require('./helpers');
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'a' });
  const server = spawnServer(t, { cwd: makeDataDir(t, root), env: { PORT: '0' } });
  await server.ready;
  const pid = server.child.pid;
  const switches = () => Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/task/${pid}/status`, 'utf8'))[1]);
  await sleep(3000); // the first scan and its catalog
  const before = switches();
  await sleep(4000);
  const woke = switches() - before;
  assert.ok(woke <= 1, `the server's main thread woke ${woke} times in 4 s`);
});

'use strict';
// What one client can hold: connections, a body nobody reads, a form sent
// byte by byte; and ranges only of the file the client began with.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const http = require('node:http');
const { createHttpServer } = require('../lib/listen');
const { readForm } = require('../lib/http');
const { tempDir, makeTree, startApp, request } = require('./helpers');

async function listen(t, handle, options) {
  const server = createHttpServer(handle, options);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  }));
  return server.address().port;
}

// Resolves to whether the server closed the connection within `ms` (true) or kept it (false).
function closedWithin(socket, ms) {
  return new Promise((resolve) => {
    if (socket.destroyed) return resolve(true);
    const timer = setTimeout(() => resolve(false), ms);
    socket.once('close', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

async function connect(port) {
  const socket = net.connect(port, '127.0.0.1');
  socket.on('error', () => {});
  await new Promise((resolve) => socket.once('connect', resolve));
  return socket;
}

test('connections are capped per address and in total', async (t) => {
  const port = await listen(t, (req, res) => res.end('ok'), { caps: { perPeer: 3, total: 5, spared: () => false } });
  const first = [];
  for (let i = 0; i < 3; i++) first.push(await connect(port));
  const fourth = await connect(port);
  assert.equal(await closedWithin(fourth, 2000), true, 'one over the address\'s share is closed at once');
  for (const s of first) assert.equal(s.destroyed, false);
  first.pop().destroy();
  await new Promise((r) => setTimeout(r, 50));
  const again = await connect(port);
  assert.equal(await closedWithin(again, 300), false, 'a closed one makes room');
  for (const s of [...first, again]) s.destroy();

  // Loopback is spared the share of an address, never the total.
  const all = await listen(t, (req, res) => res.end('ok'), { caps: { perPeer: 1, total: 4 } });
  const held = [];
  for (let i = 0; i < 4; i++) held.push(await connect(all));
  await new Promise((r) => setTimeout(r, 50));
  for (const s of held) assert.equal(s.destroyed, false);
  const over = await connect(all);
  assert.equal(await closedWithin(over, 2000), true);
  for (const s of held) s.destroy();
});

test('a refused request with a huge body is answered and its connection closed, not read on', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'v' });
  const { base } = await startApp(t, { mediaRoot: root });
  const socket = await connect(new URL(base).port);
  let answer = '';
  socket.on('data', (d) => (answer += d.toString('latin1')));
  socket.write(`POST /api/library/scan HTTP/1.1\r\nHost: ${new URL(base).host}\r\nx-test-peer: lan\r\nContent-Type: application/json\r\nContent-Length: 1000000000000\r\n\r\n`);
  const chunk = Buffer.alloc(256 * 1024);
  let sent = 0;
  const closed = closedWithin(socket, 5000);
  const send = () => {
    while (!socket.destroyed && sent < 4 * 1024 ** 3 && socket.write(chunk)) sent += chunk.length;
  };
  socket.on('drain', send);
  send();
  assert.equal(await closed, true, `still reading after ${sent} bytes`);
  assert.match(answer, /^HTTP\/1\.1 403 /);
  assert.match(answer, /connection: close/i);
});

test('a sign-in form sent too slowly is dropped without trying the password', async (t) => {
  let form = 'pending';
  const port = await listen(t, async (req, res) => {
    form = await readForm(req, { withinMs: 300 });
    if (form) res.end('read');
  });
  const socket = await connect(port);
  socket.write('POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\npass');
  const drip = setInterval(() => socket.write('w'), 50);
  t.after(() => clearInterval(drip));
  assert.equal(await closedWithin(socket, 3000), true);
  assert.equal(form, undefined);
});

test('If-Range keeps a range only while the file is the one the client began with', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': '0123456789' });
  let clock = Date.now();
  const { base } = await startApp(t, { mediaRoot: root, now: () => clock });
  const first = await request(base, '/media/News/a.mp4', { headers: { Range: 'bytes=0-3' } });
  assert.equal(first.status, 206);
  const { etag, 'last-modified': lastModified } = first.headers;
  assert.match(etag, /^"[0-9a-f]+-[0-9a-f]+"$/);
  const cases = [
    [etag, 206],
    [lastModified, 206],
    [`W/${etag}`, 200],
    ['"another"', 200],
    ['Thu, 01 Jan 1970 00:00:00 GMT', 200],
  ];
  for (const [ifRange, status] of cases) {
    const res = await request(base, '/media/News/a.mp4', { headers: { Range: 'bytes=4-', 'If-Range': ifRange } });
    assert.equal(res.status, status, ifRange);
    assert.equal(res.text, status === 206 ? '456789' : '0123456789', ifRange);
  }
  // A converted copy takes the name: the old validators no longer hold.
  const file = path.join(root, 'News', 'a.mp4');
  fs.writeFileSync(file, 'a converted copy');
  fs.utimesSync(file, new Date(Date.now() + 5000), new Date(Date.now() + 5000));
  clock += 5000; // past the moment a found file is remembered
  for (const ifRange of [etag, lastModified]) {
    const res = await request(base, '/media/News/a.mp4', { headers: { Range: 'bytes=4-', 'If-Range': ifRange } });
    assert.deepEqual([res.status, res.text], [200, 'a converted copy'], ifRange);
  }
});

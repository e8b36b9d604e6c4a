'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const http = require('node:http');
const { runWebServerTest, checkFtpServer, checkPublicUrl } = require('../lib/webtest');

// A fake FTP server: `greet` is written on connect, `answers` maps commands to replies.
function ftpServer(t, greet, answers = {}) {
  const seen = [];
  const server = net.createServer((socket) => {
    socket.on('error', () => {});
    if (greet) socket.write(greet);
    socket.on('data', (d) => {
      for (const line of d.toString().split('\r\n').filter(Boolean)) {
        seen.push(line);
        if (answers[line]) socket.write(answers[line]);
      }
    });
  });
  t.after(() => server.close());
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ port: server.address().port, seen })));
}

function httpServer(t, status) {
  const server = http.createServer((req, res) => res.writeHead(status).end('hi'));
  t.after(() => server.close());
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/media/`)));
}

const ftp = (port, extra = {}) => ({ host: '127.0.0.1', port, user: 'me', password: 'hunter2', remotePath: '/m/i.json', secure: false, publicBase: undefined, ...extra });

test('the FTP check wants a 220 greeting in time', async (t) => {
  const cases = [
    ['220 Welcome\r\n', {}, 'ok'],
    ['220-Welcome\r\n220-to this host\r\n220 ready\r\n', {}, 'ok'],
    ['421 Too many connections\r\n', {}, 'fail'],
    ['HTTP/1.1 400 Bad Request\r\n\r\n', {}, 'fail'],
    [null, {}, 'fail'], // accepts, never greets
  ];
  for (const [greet, answers, status] of cases) {
    const { port } = await ftpServer(t, greet, answers);
    const started = Date.now();
    const c = await checkFtpServer(ftp(port), 400);
    assert.equal(c.status, status, `${JSON.stringify(greet)}: ${c.detail}`);
    assert.ok(Date.now() - started < 2000);
  }
  // A port that was just free: nothing listens there.
  const probe = net.createServer();
  await new Promise((r) => probe.listen(0, '127.0.0.1', r));
  const freePort = probe.address().port;
  await new Promise((r) => probe.close(r));
  const c = await checkFtpServer(ftp(freePort), 400);
  assert.equal(c.status, 'fail');
  assert.match(c.detail, /ECONNREFUSED/);
});

test('FTPS needs AUTH TLS to be accepted', async (t) => {
  const yes = await ftpServer(t, '220 hi\r\n', { 'AUTH TLS': '234 go ahead\r\n' });
  assert.equal((await checkFtpServer(ftp(yes.port, { secure: true }), 400)).status, 'ok');
  assert.deepEqual(yes.seen, ['AUTH TLS']);
  const no = await ftpServer(t, '220 hi\r\n', { 'AUTH TLS': '502 not here\r\n' });
  const c = await checkFtpServer(ftp(no.port, { secure: true }), 400);
  assert.equal(c.status, 'fail');
  assert.match(c.detail, /502/);
});

test('the public URL check', async (t) => {
  assert.equal((await checkPublicUrl(await httpServer(t, 200), 400, fetch)).status, 'warn', 'plain HTTP works but is flagged');
  assert.equal((await checkPublicUrl(await httpServer(t, 403), 400, fetch)).status, 'warn');
  assert.equal((await checkPublicUrl(await httpServer(t, 503), 400, fetch)).status, 'fail');
  assert.equal((await checkPublicUrl('http://127.0.0.1:1/', 400, fetch)).status, 'fail');
  assert.equal((await checkPublicUrl('not a url', 400, fetch)).status, 'fail');
  assert.equal((await checkPublicUrl('ftp://example.org/', 400, fetch)).status, 'fail');
  const https200 = async (url) => ({ status: 200, url });
  assert.equal((await checkPublicUrl('https://videos.example/media/', 400, https200)).status, 'ok');
  const hang = (url, { signal }) => new Promise((_, reject) => signal.addEventListener('abort', () => reject(signal.reason)));
  const slow = await checkPublicUrl('https://videos.example/media/', 200, hang);
  assert.equal(slow.status, 'fail');
  assert.match(slow.detail, /no answer within/);
});

test('the whole test is ok only when no check fails, and never shows the password', async (t) => {
  const { port } = await ftpServer(t, '220 hi\r\n');
  const good = await runWebServerTest(ftp(port, { publicBase: 'https://videos.example/media/' }), { timeoutMs: 400, fetchImpl: async () => ({ status: 200 }) });
  assert.equal(good.ok, true);
  assert.deepEqual(good.checks.map((c) => [c.id, c.label, c.status]), [['settings', 'Settings', 'ok'], ['ftp', 'FTP server', 'ok'], ['public', 'Public URL', 'ok']]);

  const warned = await runWebServerTest(ftp(port, { publicBase: await httpServer(t, 404) }), { timeoutMs: 400 });
  assert.equal(warned.ok, true, 'a warning is not a failure');
  assert.equal(warned.checks[2].status, 'warn');

  const none = await runWebServerTest({ port: 21, secure: false }, { timeoutMs: 400 });
  assert.equal(none.ok, false);
  assert.deepEqual(none.checks.map((c) => c.status), ['fail', 'skip', 'skip']);

  for (const report of [good, warned, none]) assert.ok(!JSON.stringify(report).includes('hunter2'));
});

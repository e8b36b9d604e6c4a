'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { runWebServerTest } = require('../lib/webtest');
const { ftpServer, webServer, makeCertificate } = require('./ftp-fixture');
const { tempDir, makeTree } = require('./helpers');

const settings = (port, extra = {}) => ({ host: '127.0.0.1', port, user: 'me', password: 'hunter2', remotePath: '/media/media-index.json', secure: false, publicBase: undefined, ...extra });
const summary = (report) => report.checks.map((c) => [c.id, c.status]);
const detailOf = (report, id) => report.checks.find((c) => c.id === id).detail;

// An HTTPS host as the players see it: the same folder, answering over "https:".
const asHttps = (web) => (url, init) => fetch(url.replace(/^https:\/\/videos\.example/, web), init);

test('a good login that can write to the index folder, whose public address serves it, passes', async (t) => {
  const root = makeTree(tempDir(t), { 'media/keep.txt': 'x' });
  const ftp = await ftpServer(t, root);
  const web = await webServer(t, root);
  const report = await runWebServerTest(settings(ftp.port, { publicBase: 'https://videos.example/media' }), { timeoutMs: 2000, fetchImpl: asHttps(web) });
  assert.equal(report.ok, true, JSON.stringify(report));
  assert.deepEqual(summary(report), [['settings', 'ok'], ['ftp', 'ok'], ['folder', 'ok'], ['public', 'ok']]);
  assert.match(detailOf(report, 'public'), /A test file put in “\/media” is served at/);
  // It really logged in, wrote a file and took it away again.
  assert.deepEqual(ftp.seen.filter((c) => /^(USER|PASS|CWD|STOR|DELE)/.test(c)).map((c) => c.split(' ')[0]), ['USER', 'PASS', 'CWD', 'STOR', 'DELE']);
  assert.equal(ftp.stored.length, 1);
  assert.deepEqual(fs.readdirSync(path.join(root, 'media')), ['keep.txt']);

  // Once the index is there, its own public address is fetched.
  fs.writeFileSync(path.join(root, 'media', 'media-index.json'), '{"videos":[]}');
  const again = await runWebServerTest(settings(ftp.port, { publicBase: `${web}/media/` }), { timeoutMs: 2000 });
  assert.deepEqual(summary(again), [['settings', 'ok'], ['ftp', 'ok'], ['folder', 'ok'], ['public', 'warn']], 'plain HTTP is flagged');
  assert.match(detailOf(again, 'public'), new RegExp(`The index is served at ${web}/media/media-index\\.json\\. It is plain HTTP`));
  for (const r of [report, again]) assert.ok(!JSON.stringify(r).includes('hunter2'), 'never shows the password');
});

test('each thing that is wrong is told in words', async (t) => {
  const root = makeTree(tempDir(t), { 'media/keep.txt': 'x', 'other/keep.txt': 'y' });
  const ftp = await ftpServer(t, root);
  const readOnly = await ftpServer(t, root, { readOnly: true });
  const web = await webServer(t, root);
  const probe = net.createServer();
  await new Promise((r) => probe.listen(0, '127.0.0.1', r));
  const freePort = probe.address().port;
  await new Promise((r) => probe.close(r));
  const silent = net.createServer((s) => s.on('error', () => {}));
  await new Promise((r) => silent.listen(0, '127.0.0.1', r));
  t.after(() => silent.close());
  const busy = net.createServer((s) => s.on('error', () => {}).end('421 Too many connections\r\n'));
  await new Promise((r) => busy.listen(0, '127.0.0.1', r));
  t.after(() => busy.close());

  const cases = [
    [{ password: 'wrong' }, 'ftp', 'fail', /^The FTP server refused the user name or password \(530\)\.$/],
    [{ user: 'nobody' }, 'ftp', 'fail', /refused the user name or password \(530\)/],
    [{ host: 'ftp.example.invalid' }, 'ftp', 'fail', /^Couldn't find ftp\.example\.invalid: check the host name\.$/],
    [{ port: freePort }, 'ftp', 'fail', new RegExp(`^127\\.0\\.0\\.1 refused the connection on port ${freePort}: check the port`)],
    [{ port: silent.address().port }, 'ftp', 'fail', /didn't answer on port \d+ within 1 s/],
    [{ port: busy.address().port }, 'ftp', 'fail', /answered 421 Too many connections instead of an FTP greeting/],
    [{ remotePath: '/missing/media-index.json' }, 'folder', 'fail', /^The folder “\/missing” isn't on the FTP server, or this login can't open it \(550/],
    [{ port: readOnly.port }, 'folder', 'fail', /^This login can't write in “\/media” \(553/],
    [{ publicBase: `${web}/other/` }, 'public', 'fail', /isn't at .*\(HTTP 404\): the public URL must be the address of that folder/],
    [{ publicBase: 'ftp://videos.example/' }, 'public', 'fail', /is not a web address/],
    [{ password: 'two\r\nDELE keep.txt' }, 'settings', 'fail', /can't contain line breaks/],
  ];
  for (const [change, id, status, detail] of cases) {
    const report = await runWebServerTest(settings(ftp.port, { publicBase: `${web}/media/`, ...change }), { timeoutMs: 1000 });
    const c = report.checks.find((x) => x.id === id);
    assert.equal(c.status, status, `${JSON.stringify(change)}: ${c.detail}`);
    assert.match(c.detail, detail, JSON.stringify(change));
    assert.equal(report.ok, false, JSON.stringify(change));
    assert.doesNotMatch(JSON.stringify(report), /E[A-Z]{4,}|hunter2/, 'no bare error code, no password');
  }
  assert.ok(fs.existsSync(path.join(root, 'media', 'keep.txt')), 'a line break never became a command');

  const none = await runWebServerTest({ port: 21, secure: false }, { timeoutMs: 400 });
  assert.equal(none.ok, false);
  assert.deepEqual(none.checks.map((c) => c.status), ['fail', 'skip', 'skip', 'skip']);
});

test('FTPS logs in and writes over TLS, and says plainly when the certificate cannot be trusted', async (t) => {
  const root = makeTree(tempDir(t), { 'media/keep.txt': 'x' });
  const credentials = makeCertificate(tempDir(t));
  const ftp = await ftpServer(t, root, { tls: credentials });
  const web = await webServer(t, root);
  const plainOnly = await ftpServer(t, root);

  const trusted = await runWebServerTest(settings(ftp.port, { secure: true, publicBase: `${web}/media/` }), { timeoutMs: 2000, tlsOptions: { ca: credentials.cert } });
  assert.deepEqual(summary(trusted), [['settings', 'ok'], ['ftp', 'ok'], ['folder', 'ok'], ['public', 'warn']], JSON.stringify(trusted));
  assert.equal(ftp.seen[0], 'AUTH TLS', 'nothing before TLS');
  assert.deepEqual(ftp.stored.map((s) => s.secure), [true], 'the test file went encrypted');

  const selfSigned = await runWebServerTest(settings(ftp.port, { secure: true, publicBase: `${web}/media/` }), { timeoutMs: 2000 });
  assert.equal(selfSigned.ok, false);
  assert.equal(detailOf(selfSigned, 'ftp'), "The FTP server's certificate is self-signed, so this computer can't tell it is really 127.0.0.1.");

  const elsewhere = await ftpServer(t, root, { tls: credentials, address: '127.0.0.2' });
  const otherName = await runWebServerTest(settings(elsewhere.port, { host: '127.0.0.2', secure: true, publicBase: `${web}/media/` }), { timeoutMs: 2000, tlsOptions: { ca: credentials.cert } });
  assert.match(detailOf(otherName, 'ftp'), /^The FTP server's certificate is for another name than 127\.0\.0\.2/);

  const noTls = await runWebServerTest(settings(plainOnly.port, { secure: true, publicBase: `${web}/media/` }), { timeoutMs: 2000 });
  assert.match(detailOf(noTls, 'ftp'), /^The FTP server doesn't offer FTPS \(AUTH TLS answered 502/);
  assert.ok(!plainOnly.seen.some((c) => c.startsWith('USER') || c.startsWith('PASS')), 'the login never goes in the clear');
});

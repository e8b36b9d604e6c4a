'use strict';
// Who counts as what: the Host check against DNS rebinding, the application's
// token, and the sign-in limits per client and for the whole server.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { createSignInLimiter, clientKey, SERVER_FAILURES_PER_MINUTE } = require('../lib/signin-limit');
const { tempDir, makeTree, makeDataDir, startApp, request, spawnServer, untilReady } = require('./helpers');

const TOKEN = 'f00d'.repeat(16);

test('a page on a rebound name reads nothing from the network either, the machine\'s own names work', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'video-bytes' });
  const { base } = await startApp(t, { mediaRoot: root, env: { NEXTAUTH_URL: 'http://den.local:3000' } });
  const port = new URL(base).port;
  for (const url of ['/api/library', '/media/News/a.mp4', '/player', '/api/channels', '/api/channels/news/now']) {
    for (const host of ['rebind.evil.example', `rebind.evil.example:${port}`, `192.168.1.20.evil.example:${port}`, `[::1].evil.example`]) {
      const res = await request(base, url, { lan: true, headers: { Host: host } });
      assert.equal(res.status, 403, `${host} ${url}`);
      assert.ok(!res.text.includes('video-bytes'));
    }
  }
  for (const host of [`192.168.1.20:${port}`, '192.168.1.20', `[fe80::1c2:3ff:fe4:5]:${port}`, `[2001:db8::7]`, `den.local:${port}`, 'den.local.', 'DEN.LOCAL', `localhost:${port}`]) {
    assert.equal((await request(base, '/api/library', { lan: true, headers: { Host: host } })).status, 200, host);
  }
  for (const host of ['[fe80::1', '[::1]x', '[not-an-address]:80']) {
    assert.equal((await request(base, '/api/library', { lan: true, headers: { Host: host } })).status, 403, JSON.stringify(host));
  }
});

test('loopback trust goes to the application\'s token, not to any program on this machine', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'video-bytes', 'Telvane Originals/o.mp4': 'o' });
  const cwd = makeDataDir(t, root);
  const server = spawnServer(t, { cwd, env: { PORT: '0', TL_APP_TOKEN: TOKEN, VIEWER_PASSWORD: 'pw', NEXTAUTH_SECRET: 's' } });
  const [, port] = await server.ready;
  const base = `http://127.0.0.1:${port}`;
  await untilReady(base);
  const app = { 'X-Telvane-Token': TOKEN };
  // A forwarder on this machine (a reverse proxy) passes the network's requests on from loopback.
  for (const headers of [{}, { 'X-Telvane-Token': 'f00d' }, { 'X-Telvane-Token': `${TOKEN}0` }]) {
    for (const [method, url, status] of [['GET', '/api/setup', 403], ['GET', '/admin', 403], ['GET', '/studio?source=local', 403], ['DELETE', '/api/convert/originals', 403], ['GET', '/api/library', 401], ['GET', '/media/News/a.mp4', 401]]) {
      const res = await request(base, url, { method, headers });
      assert.equal(res.status, status, `${method} ${url} ${JSON.stringify(headers)}`);
      assert.ok(!res.text.includes('video-bytes'));
    }
    assert.equal((await request(base, '/api/source', { headers })).json().local.root, null, 'the folder is not told');
  }
  assert.ok(fs.existsSync(path.join(root, 'Telvane Originals', 'o.mp4')));
  for (const url of ['/api/setup', '/admin', '/api/library', '/media/News/a.mp4']) assert.equal((await request(base, url, { headers: app })).status, 200, url);
  assert.equal((await request(base, '/api/source', { headers: app })).json().local.root, root);
  assert.equal((await request(`http://[::1]:${port}`, '/api/setup', { headers: app })).status, 200, 'IPv6 loopback too');

  // Guesses passed on from loopback are counted like any other client's.
  const guess = () => request(base, '/login', { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: 'password=guess' });
  for (let i = 0; i < 5; i++) assert.equal((await guess()).status, 401);
  assert.equal((await guess()).status, 429);
  assert.equal((await request(base, '/login', { method: 'POST', headers: { ...app, 'Content-Type': 'application/x-www-form-urlencoded' }, body: 'password=guess' })).status, 401, 'the application is never held up');

  server.child.kill('SIGTERM');
  const { output } = await server.exited;
  assert.ok(!output.includes(TOKEN), 'the token is never printed');
});

test('sign-in mistakes count per IPv4 address and per IPv6 /64', () => {
  const cases = [
    ['10.0.0.2', '10.0.0.2'],
    ['::ffff:10.0.0.2', '10.0.0.2'],
    ['2001:db8:1:2::1', '2001:db8:1:2::/64'],
    ['2001:DB8:1:2:ffff:eeee:dddd:cccc', '2001:db8:1:2::/64'],
    ['2001:db8::1', '2001:db8:0:0::/64'],
    ['fe80::1%eth0', 'fe80:0:0:0::/64'],
    ['::1', '0:0:0:0::/64'],
    ['2001:db8:1:2:3:4:1.2.3.4', '2001:db8:1:2::/64'],
  ];
  for (const [address, key] of cases) assert.equal(clientKey(address), key, address);

  let clock = 0;
  const limiter = createSignInLimiter({ now: () => clock });
  // A new address of the /64 for every guess gains nothing.
  for (let i = 1; i <= 5; i++) limiter.failed(`2001:db8:1:2::${i.toString(16)}`);
  assert.ok(limiter.waitFor('2001:db8:1:2:abcd::99') > 0);
  assert.equal(limiter.waitFor('2001:db8:1:3::1'), 0, 'another /64 is another client');
});

test('past the server\'s allowance of mistakes a minute, every client waits, longer each time', () => {
  let clock = 0;
  const limiter = createSignInLimiter({ now: () => clock });
  const address = (i) => `2001:db8:${i.toString(16)}::1`; // each its own /64
  for (let i = 0; i < SERVER_FAILURES_PER_MINUTE; i++) {
    clock += 100;
    assert.equal(limiter.waitFor(address(i)), 0, `mistake ${i + 1} is free`);
    limiter.failed(address(i));
  }
  assert.equal(limiter.waitFor('10.9.9.9'), 0, 'the allowance is not spent yet');
  limiter.failed(address(1000));
  assert.equal(limiter.waitFor('10.9.9.9'), 1000);
  assert.equal(limiter.waitFor('10.9.9.9', { server: false }), 0, 'a signed-in viewer is not held up');
  clock += 1000;
  limiter.failed(address(1001));
  assert.equal(limiter.waitFor('10.9.9.9'), 2000, 'the wait doubles');
  // A minute later the old mistakes are forgotten and the waits start again.
  clock += 61000;
  assert.equal(limiter.waitFor('10.9.9.9'), 0);
  limiter.failed(address(1002));
  assert.equal(limiter.waitFor('10.9.9.8'), 0);
});

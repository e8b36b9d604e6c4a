'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { createAuth, isLoopbackAddress, isLocalHostHeader, safeNext } = require('../lib/auth');
const { libraryIdle, tempDir, makeTree, startApp, request } = require('./helpers');

const env = { VIEWER_PASSWORD: 'open sesame', NEXTAUTH_SECRET: 'server-secret' };

async function viewerApp(t, extraEnv = {}) {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'video-bytes' });
  return startApp(t, { mediaRoot: root, env: { ...env, ...extraEnv } });
}

async function signIn(base, password, next = '/player?channel=news') {
  const body = new URLSearchParams({ password, next }).toString();
  return request(base, '/login', { method: 'POST', lan: true, headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body) }, body });
}

test('loopback addresses', () => {
  for (const a of ['127.0.0.1', '127.8.9.10', '::1', '::ffff:127.0.0.1', '::FFFF:127.0.0.2']) assert.ok(isLoopbackAddress(a), a);
  for (const a of ['10.0.0.2', '192.168.1.4', '::ffff:192.168.1.4', 'fe80::1', '::', '0.0.0.0', '', undefined, '1127.0.0.1']) assert.ok(!isLoopbackAddress(a), String(a));
});

test('viewers on the network sign in before the player and its media', async (t) => {
  const { base } = await viewerApp(t);
  const page = await request(base, '/player?channel=news', { lan: true });
  assert.equal(page.status, 303);
  assert.equal(page.headers.location, '/login?next=%2Fplayer%3Fchannel%3Dnews');
  for (const url of ['/media/News/a.mp4', '/api/library', '/api/channels', '/api/channels/news/now']) {
    const res = await request(base, url, { lan: true });
    assert.equal(res.status, 401, url);
    assert.ok(!res.text.includes('video-bytes'));
  }
  const form = await request(base, '/login?next=/player', { lan: true });
  assert.equal(form.status, 200);
  assert.match(form.text, /type="password"/);

  const wrong = await signIn(base, 'open sesame!');
  assert.equal(wrong.status, 401);
  assert.equal(wrong.headers['set-cookie'], undefined);

  const right = await signIn(base, 'open sesame');
  assert.equal(right.status, 303);
  assert.equal(right.headers.location, '/player?channel=news');
  const cookie = right.headers['set-cookie'][0];
  assert.match(cookie, /^tl_viewer=\d+\.[0-9a-f]{32}\.[0-9a-f]{64}; HttpOnly; SameSite=Lax; Path=\/; Max-Age=\d+$/);
  const session = cookie.split(';')[0];
  const media = await request(base, '/media/News/a.mp4', { lan: true, headers: { Cookie: session, Range: 'bytes=0-4' } });
  assert.deepEqual([media.status, media.text], [206, 'video']);
  assert.equal((await request(base, '/player', { lan: true, headers: { Cookie: session } })).status, 200);

  const deep = await signIn(base, 'open sesame', '/player?file=日本 € é/a.mp4');
  assert.equal(deep.status, 303);
  assert.equal(deep.headers.location, '/player?file=%E6%97%A5%E6%9C%AC%20%E2%82%AC%20%C3%A9/a.mp4');
  assert.ok(deep.headers['set-cookie']);
});

test('the application on loopback needs no credentials, even with a viewer password', async (t) => {
  const { base } = await viewerApp(t);
  for (const url of ['/api/auth/verify', '/api/source', '/api/setup', '/api/channels?source=remote', '/player', '/media/News/a.mp4', '/studio?source=local', '/admin']) {
    assert.equal((await request(base, url)).status, 200, url);
  }
});

test('forged, tampered and expired cookies are refused', async (t) => {
  const { base, sessions } = await viewerApp(t);
  const expiry = Math.floor(Date.now() / 1000) + 3600;
  const id = 'ab'.repeat(16);
  const sign = (secret, e, pw = 'open sesame') => crypto.createHmac('sha256', secret).update(`viewer:${e}.${id}:${sessions.generation}:${pw}`).digest('hex');
  const good = `tl_viewer=${expiry}.${id}.${sign('server-secret', expiry)}`;
  assert.equal((await request(base, '/api/library', { lan: true, headers: { Cookie: good } })).status, 200);
  const bad = [
    `tl_viewer=${expiry}.${id}.${sign('another-secret', expiry)}`,
    `tl_viewer=${expiry + 1}.${id}.${sign('server-secret', expiry)}`,
    `tl_viewer=${expiry}.${'cd'.repeat(16)}.${sign('server-secret', expiry)}`,
    `tl_viewer=${expiry - 7200}.${id}.${sign('server-secret', expiry - 7200)}`,
    `tl_viewer=${expiry}.${id}.${sign('server-secret', expiry).slice(0, 63)}`,
    `tl_viewer=${expiry}.${sign('server-secret', expiry)}`,
    'tl_viewer=',
    `tl_viewer=${expiry}`,
  ];
  for (const cookie of bad) assert.equal((await request(base, '/api/library', { lan: true, headers: { Cookie: cookie } })).status, 401, cookie);
});

test('sessions are signed with NEXTAUTH_SECRET: another secret does not accept them', () => {
  const a = createAuth({ password: 'pw', secret: 'one' });
  const b = createAuth({ password: 'pw', secret: 'two' });
  const cookie = a.sessionCookie().split(';')[0];
  assert.ok(a.hasSession({ headers: { cookie } }));
  assert.ok(!b.hasSession({ headers: { cookie } }));
  assert.ok(!createAuth({ password: 'new pw', secret: 'one' }).hasSession({ headers: { cookie } }), 'a new password ends the old sessions');
  assert.ok(a.checkPassword('pw') && !a.checkPassword('pw ') && !a.checkPassword('') && !a.checkPassword(undefined));
  assert.ok(!createAuth({ password: undefined, secret: 'x' }).checkPassword(''), 'no password: nobody signs in');
});

test('without a viewer password the player is open to the network, the controls never are', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'v', 'Telvane Originals/o.mp4': 'o' });
  const { base } = await startApp(t, { mediaRoot: root });
  assert.equal((await request(base, '/player', { lan: true })).status, 200);
  assert.equal((await request(base, '/media/News/a.mp4', { lan: true })).status, 200);
  assert.equal((await request(base, '/api/auth/verify', { lan: true })).status, 200);
  for (const [method, url] of [['DELETE', '/api/convert/originals'], ['POST', '/api/library/scan'], ['GET', '/api/setup'], ['GET', '/admin'], ['GET', '/studio?source=local'], ['POST', '/api/web-server/test']]) {
    assert.equal((await request(base, url, { method, lan: true })).status, 403, `${method} ${url}`);
  }
  assert.equal((await request(base, '/api/setup')).json().originals.files, 1);
});

test('a sign-in only ever leads to a page of this server', () => {
  const cases = [['/player?x=1', '/player?x=1'], ['//evil.example/', '/player'], ['/\\evil.example', '/player'], ['https://evil.example', '/player'], [undefined, '/player'], ['player', '/player'], ['/\t/evil.example', '/player'], ['/\n/evil.example', '/player'], ['/x\r\nSet-Cookie: a=b', '/player']];
  for (const [next, expected] of cases) assert.equal(safeNext(next), expected, String(next));
});

test('loopback controls refuse requests that name a foreign host', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'v', 'Telvane Originals/o.mp4': 'o' });
  const { base, config } = await startApp(t, { mediaRoot: root, env: { NEXTAUTH_URL: 'http://den.local:3000' } });
  const port = new URL(base).port;
  for (const host of ['evil.example', `evil.example:${port}`, `127.0.0.1.evil.example:${port}`]) {
    const res = await request(base, '/api/convert/originals', { method: 'DELETE', headers: { Host: host } });
    assert.equal(res.status, 403, host);
  }
  assert.equal((await request(base, '/api/setup')).json().originals.files, 1);
  assert.ok(!isLocalHostHeader('', []) && !isLocalHostHeader(undefined, []));
  for (const host of [`127.0.0.1:${port}`, `localhost:${port}`, `[::1]:${port}`, `den.local:${port}`, 'LOCALHOST', config.localNames[0]]) {
    assert.equal((await request(base, '/api/setup', { headers: { Host: host } })).status, 200, host);
  }
  // Each request is judged by its own Host, whatever the one before carried.
  for (const [host, status] of [['evil.example', 403], ['evil.example', 403], [`127.0.0.1:${port}`, 200], ['evil.example', 403]]) {
    assert.equal((await request(base, '/api/setup', { headers: { Host: host } })).status, status, host);
  }
});

test('signing out ends the session; a session in use is renewed', async (t) => {
  let clock = Date.now();
  const auth = createAuth({ password: 'pw', secret: 's', now: () => clock });
  const req = (cookie) => ({ headers: { cookie: cookie.split(';')[0] } });
  const first = auth.sessionCookie();
  assert.ok(auth.hasSession(req(first)));
  assert.equal(auth.renewal(auth.sessionOf(req(first))), undefined, 'fresh: nothing to renew');
  clock += 2 * 24 * 3600 * 1000;
  const renewed = auth.renewal(auth.sessionOf(req(first)));
  assert.match(renewed, /Max-Age=604800/);
  clock += 6 * 24 * 3600 * 1000; // the first cookie has expired, the renewed one lives on
  assert.ok(!auth.hasSession(req(first)));
  assert.ok(auth.hasSession(req(renewed)));
  auth.revoke(req(renewed));
  assert.ok(!auth.hasSession(req(renewed)), 'revoked');

  // Through the routes: the cookie is worthless after /logout.
  const { base } = await viewerApp(t);
  const session = (await signIn(base, 'open sesame')).headers['set-cookie'][0].split(';')[0];
  assert.equal((await request(base, '/api/library', { lan: true, headers: { Cookie: session } })).status, 200);
  const out = await request(base, '/logout', { method: 'POST', lan: true, headers: { Cookie: session } });
  assert.equal(out.status, 303);
  assert.equal((await request(base, '/api/library', { lan: true, headers: { Cookie: session } })).status, 401);
});

test('repeated wrong passwords slow a client down, then lock it out', async (t) => {
  let clock = Date.UTC(2031, 0, 1);
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'v' });
  const { base } = await startApp(t, { mediaRoot: root, env, now: () => clock });
  for (let i = 0; i < 5; i++) assert.equal((await signIn(base, 'guess')).status, 401, `free attempt ${i + 1}`);
  // Too early: refused without looking at the password, the right one included.
  const early = await signIn(base, 'open sesame');
  assert.equal(early.status, 429);
  assert.equal(early.headers['retry-after'], '1');
  assert.equal(early.headers['set-cookie'], undefined);
  assert.match(early.text, /Too many wrong passwords\. Try again in 1 second\./);
  clock += 1000;
  assert.equal((await signIn(base, 'guess')).status, 401);
  assert.equal((await signIn(base, 'guess')).status, 429, 'the wait doubles');
  clock += 2000;
  assert.equal((await signIn(base, 'open sesame')).status, 303, 'the right password after the wait');

  // Twenty mistakes lock the address out for a quarter of an hour.
  for (let i = 0; i < 20; i++) {
    clock += 61000;
    await signIn(base, 'guess');
  }
  clock += 61000;
  assert.equal((await signIn(base, 'open sesame')).status, 429);
  clock += 15 * 60000;
  assert.equal((await signIn(base, 'open sesame')).status, 303);
  // The machine itself is never held up.
  const local = await request(base, '/login', { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: 'password=guess' });
  assert.equal(local.status, 401);
});

test('the limiter keeps one count per client address', () => {
  let clock = 0;
  const { createSignInLimiter } = require('../lib/signin-limit');
  const limiter = createSignInLimiter({ now: () => clock });
  for (let i = 0; i < 6; i++) limiter.failed('10.0.0.2');
  assert.ok(limiter.waitFor('10.0.0.2') > 0);
  assert.equal(limiter.waitFor('10.0.0.3'), 0);
  limiter.succeeded('10.0.0.2');
  assert.equal(limiter.waitFor('10.0.0.2'), 0);
});

test('on this machine a foreign Host is refused on every route, viewer routes included', async (t) => {
  const { base } = await viewerApp(t);
  for (const url of ['/api/library', '/api/source', '/media/News/a.mp4', '/player', '/api/channels', '/api/channels/news/now', '/api/auth/verify']) {
    const res = await request(base, url, { headers: { Host: 'rebound.example:3000' } });
    assert.equal(res.status, 403, url);
    assert.ok(!res.text.includes('video-bytes'), url);
  }
});

test('the folder path is told to this machine only', async (t) => {
  const { base, config } = await viewerApp(t);
  assert.equal((await request(base, '/api/source')).json().local.root, config.mediaRoot);
  const lan = (await request(base, '/api/source', { lan: true })).json();
  assert.equal(lan.local.root, null);
  assert.equal(lan.local.videos, 1);
});

test('state-changing requests from other sites are refused; the app\'s and the pages\' own pass', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'v', 'Telvane Originals/o.mp4': 'o' });
  const app = await startApp(t, { mediaRoot: root });
  const own = app.base; // http://127.0.0.1:PORT, the Host the requests carry
  const cases = [
    [{ Origin: 'http://localhost:8080' }, 403],
    [{ Origin: 'null' }, 403], // a file:// page
    [{ Origin: 'http://127.0.0.1:1' }, 403],
    [{ 'Sec-Fetch-Site': 'cross-site' }, 403],
    [{ 'Sec-Fetch-Site': 'same-site', Origin: 'http://localhost:8080' }, 403],
    [{ 'Sec-Fetch-Site': 'none' }, 403],
    [{ 'Sec-Fetch-Site': 'same-origin', Origin: own }, 200],
    [{ Origin: own }, 200], // a browser without Sec-Fetch headers
    [{}, 200], // the application
  ];
  for (const [headers, status] of cases) {
    const res = await request(app.base, '/api/convert/originals', { method: 'POST', headers });
    assert.equal(res.status, status, JSON.stringify(headers));
    const scan = await request(app.base, '/api/library/scan', { method: 'POST', headers: { ...headers, 'Content-Type': 'text/plain' }, body: '{}' });
    assert.equal(scan.status, status === 200 ? 202 : 403, JSON.stringify(headers));
  }
  // The scans asked for must end before the test's folders go.
  await libraryIdle(app.library);
  assert.equal(app.library.scansDone, app.library.scansAsked);
  assert.equal(app.revealed.length, 3, 'the file manager opened only for the allowed requests');
  assert.equal((await request(app.base, '/api/convert/originals', { method: 'DELETE', headers: { Origin: 'null' } })).status, 403);
  assert.equal((await request(app.base, '/api/setup')).json().originals.files, 1);
  assert.equal((await request(app.base, '/api/setup', { headers: { Origin: 'http://localhost:8080' } })).status, 200, 'reading is not refused');
});

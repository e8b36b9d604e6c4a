'use strict';
// Viewer sessions across restarts of the real server: a sign-out stays, and a
// changed password ends the old sessions for good, even when it is set back.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { fileSessionStore } = require('../lib/sessions');
const { createAuth } = require('../lib/auth');
const { tempDir, makeTree, makeDataDir, request, spawnServer, untilReady } = require('./helpers');

async function start(t, cwd, password) {
  // Without the application's token, loopback requests count as the network's.
  const server = spawnServer(t, { cwd, env: { PORT: '0', TL_APP_TOKEN: 'app-token', VIEWER_PASSWORD: password, NEXTAUTH_SECRET: 'secret' } });
  const [, port] = await server.ready;
  const base = `http://127.0.0.1:${port}`;
  await untilReady(base);
  return {
    base,
    async stop() {
      server.child.kill('SIGTERM');
      await server.exited;
    },
  };
}

async function signIn(base, password) {
  const res = await request(base, '/login', { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: `password=${encodeURIComponent(password)}` });
  assert.equal(res.status, 303);
  return res.headers['set-cookie'][0].split(';')[0];
}

const status = async (base, cookie) => (await request(base, '/api/library', { headers: { Cookie: cookie } })).status;

test('a sign-out outlasts a restart; a password change ends the old sessions for good', async (t) => {
  const cwd = makeDataDir(t, makeTree(tempDir(t), { 'News/a.mp4': 'v' }));
  let server = await start(t, cwd, 'first');
  const kept = await signIn(server.base, 'first');
  const gone = await signIn(server.base, 'first');
  assert.equal((await request(server.base, '/logout', { method: 'POST', headers: { Cookie: gone } })).status, 303);
  await server.stop();

  server = await start(t, cwd, 'first');
  assert.equal(await status(server.base, gone), 401, 'signed out before the restart');
  assert.equal(await status(server.base, kept), 200);
  await server.stop();

  server = await start(t, cwd, 'second');
  assert.equal(await status(server.base, kept), 401, 'the password changed');
  const second = await signIn(server.base, 'second');
  await server.stop();

  server = await start(t, cwd, 'first');
  assert.equal(await status(server.base, kept), 401, 'setting the old password back does not bring its sessions back');
  assert.equal(await status(server.base, second), 401);
  assert.equal(await status(server.base, await signIn(server.base, 'first')), 200);
  await server.stop();
  const file = fs.readFileSync(path.join(cwd, 'local', 'sessions.json'), 'utf8');
  assert.ok(!file.includes('first') && !file.includes('second'), 'the password is not in the file');
});

test('a sessions file that cannot be read ends every session instead of reviving revoked ones', async (t) => {
  const dir = tempDir(t);
  const file = path.join(dir, 'sessions.json');
  const lines = [];
  const make = () => fileSessionStore({ file, secret: 's', password: 'pw', log: (l) => lines.push(l) });
  const first = make();
  const auth = createAuth({ password: 'pw', secret: 's', store: first });
  const cookie = auth.sessionCookie().split(';')[0];
  await first.saved();
  assert.equal(make().generation, first.generation, 'read back as written');
  for (const content of ['{"generation": 1', '[]', '']) {
    fs.writeFileSync(file, content);
    const store = make();
    assert.notEqual(store.generation, first.generation, JSON.stringify(content));
    assert.ok(!createAuth({ password: 'pw', secret: 's', store }).hasSession({ headers: { cookie } }));
    await store.saved();
  }
  assert.match(lines[0], /Couldn't read the viewer sessions/);
  fs.rmSync(file);
  assert.notEqual(make().generation, first.generation, 'a file that is gone starts a new generation too');
});

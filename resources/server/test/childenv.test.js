'use strict';
// The environment of the programs the real server starts, read from /proc of those very
// processes: the secrets the app gave the server never reach them.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, makeTree, makeDataDir, request, spawnServer } = require('./helpers');
const { toolEnvironment, desktopEnvironment, forgetSecrets, SECRETS } = require('../lib/childenv');
const { probeStreams } = require('../lib/convert/formats');
const { runFfmpeg } = require('../lib/convert/ffmpeg');

const GIVEN = {
  VIEWER_PASSWORD: 'viewer-pw-1',
  NEXTAUTH_SECRET: 'a'.repeat(64),
  ANTHROPIC_API_KEY: 'sk-ant-2',
  ANTHROPIC_AUTH_TOKEN: 'auth-3',
  TMDB_API_KEY: 'tmdb-4',
  FTP_PASS: 'ftp-pw-5',
};

// A stand-in that copies its own /proc/PID/environ beside itself, then acts its part. The copy
// goes beside the script because no variable of the caller's may be relied on to name a place.
function recorder(dir, name, body) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, `#!/bin/sh\ncat /proc/$$/environ > "$(dirname "$0")/${name}.env.$$"\n${body}\n`, { mode: 0o755 });
  return file;
}

function recorded(dir, name) {
  return fs.readdirSync(dir).filter((f) => f.startsWith(`${name}.env.`)).map((f) => {
    const text = fs.readFileSync(path.join(dir, f), 'utf8');
    return Object.fromEntries(text.split('\0').filter(Boolean).map((kv) => [kv.slice(0, kv.indexOf('=')), kv.slice(kv.indexOf('=') + 1)]));
  });
}

async function until(check, ms = 10000) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

function assertNoSecret(env) {
  for (const [name, value] of Object.entries(GIVEN)) {
    assert.equal(env[name], undefined, name);
    for (const [other, text] of Object.entries(env)) assert.ok(!text.includes(value), `${other} holds ${name}`);
  }
}

test('the server\'s ffprobe and folder handler get a minimal environment without its secrets', async (t) => {
  const bin = tempDir(t, 'tl-bin-');
  const ffprobe = recorder(bin, 'ffprobe', 'echo 12.5');
  recorder(bin, 'gdbus', 'exit 0');
  const root = makeTree(tempDir(t, 'tl-media-'), { 'Films/a.mp4': 'not really a video', 'Telvane Originals/b.mp4': 'x' });
  const desktop = { HOME: bin, LANG: 'C.UTF-8', DISPLAY: ':42', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent', XDG_RUNTIME_DIR: bin };
  const server = spawnServer(t, {
    cwd: makeDataDir(t, root),
    env: { PORT: '0', PATH: `${bin}:${process.env.PATH}`, FFPROBE_PATH: ffprobe, NEXTAUTH_URL: 'http://box.local:3000', ...desktop, ...GIVEN, FIXTURE_OTHER: 'kept-out' },
  });
  const [, port] = await server.ready;
  await until(() => recorded(bin, 'ffprobe').length > 0);
  const res = await request(`http://127.0.0.1:${port}`, '/api/convert/originals', { method: 'POST' });
  assert.equal(res.json().shown, 'file manager');

  const [probe] = recorded(bin, 'ffprobe');
  assertNoSecret(probe);
  assert.equal(probe.PATH, `${bin}:${process.env.PATH}`);
  assert.equal(probe.HOME, bin);
  assert.equal(probe.LANG, 'C.UTF-8');
  // A tool needs neither the display, nor the bus, nor the server's own configuration.
  for (const name of ['DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'PORT', 'NEXTAUTH_URL', 'FIXTURE_OTHER']) assert.equal(probe[name], undefined, name);

  const [handler] = recorded(bin, 'gdbus');
  assertNoSecret(handler);
  for (const [name, value] of Object.entries(desktop)) assert.equal(handler[name], value, name);
  assert.equal(handler.PORT, undefined);

  // The secrets were still read: the viewer password is asked for on the network.
  assert.match(server.output(), /sign in with the viewer password/);
});

test('the conversion\'s ffprobe and ffmpeg get no secret the server still held', async (t) => {
  const bin = tempDir(t, 'tl-bin-');
  const ffprobe = recorder(bin, 'ffprobe', 'echo \'{"format":{},"streams":[]}\'');
  const ffmpeg = recorder(bin, 'ffmpeg', 'exit 0');
  // As if the secrets had never left the server's environment.
  const saved = { ...process.env };
  Object.assign(process.env, GIVEN);
  t.after(() => {
    for (const name of Object.keys(GIVEN)) delete process.env[name];
    Object.assign(process.env, saved);
  });
  assert.deepEqual(await probeStreams(ffprobe, path.join(bin, 'a.mkv')), { format: {}, streams: [] });
  assert.equal((await runFfmpeg({ ffmpeg, input: path.join(bin, 'a.mkv'), output: path.join(bin, 'a.mp4'), args: [], duration: 1 }).done).ok, true);
  for (const name of ['ffprobe', 'ffmpeg']) {
    const [env] = recorded(bin, name);
    assertNoSecret(env);
    assert.equal(env.PATH, process.env.PATH, name);
  }
});

test('the helpers keep only what a child needs, and the secrets leave the environment', () => {
  const env = { ...GIVEN, PATH: '/bin', HOME: '/h', LC_ALL: 'C', DISPLAY: ':0', NODE_OPTIONS: '--inspect', TL_DATA_DIR: '/d' };
  assert.deepEqual(toolEnvironment(env), { PATH: '/bin', HOME: '/h', LC_ALL: 'C' });
  assert.deepEqual(desktopEnvironment(env), { PATH: '/bin', HOME: '/h', LC_ALL: 'C', DISPLAY: ':0' });
  forgetSecrets(env);
  assert.deepEqual(Object.keys(env).filter((name) => SECRETS.includes(name)), []);
  assert.equal(env.PATH, '/bin');
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadConfig } = require('../lib/config');
const { tempDir } = require('./helpers');

function dataDir(t, files) {
  const dir = tempDir(t);
  fs.mkdirSync(path.join(dir, 'local'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, 'local', name), text);
  return dir;
}

test('the video folder comes from local/config.json', (t) => {
  const cases = [
    ['{"mediaRoot":"/srv/videos","coversFolder":null,"theirs":{"a":1}}', '/srv/videos'],
    ['{"mediaRoot":""}', undefined],
    ['{"mediaRoot":42}', undefined],
    ['{"mediaRoot":"relative/path"}', undefined],
    ['["/srv/videos"]', undefined],
    ['not json', undefined],
  ];
  for (const [text, root] of cases) assert.equal(loadConfig({}, dataDir(t, { 'config.json': text })).mediaRoot, root, text);
  assert.equal(loadConfig({}, dataDir(t, {})).mediaRoot, undefined);
});

test('a data file that is a FIFO or larger than 1 MiB reads as no file', (t) => {
  const dir = dataDir(t, { 'originals.json': `{"mode":"trash","pad":"${'x'.repeat(1024 * 1024)}"}` });
  // A reader of the FIFO would wait for a writer that never comes: the test would not end.
  execFileSync('mkfifo', [path.join(dir, 'local', 'config.json')]);
  const config = loadConfig({}, dir);
  assert.equal(config.mediaRoot, undefined);
  assert.equal(config.keepOriginals, true);
  const small = dataDir(t, { 'config.json': `{"mediaRoot":"/srv/v","pad":"${'x'.repeat(1024 * 1024 - 40)}"}` });
  assert.equal(loadConfig({}, small).mediaRoot, '/srv/v');
});

test('TL_DATA_DIR names the data folder, else the working directory', (t) => {
  const a = dataDir(t, { 'config.json': '{"mediaRoot":"/a"}' });
  const b = dataDir(t, { 'config.json': '{"mediaRoot":"/b"}' });
  assert.equal(loadConfig({ TL_DATA_DIR: a }, b).mediaRoot, '/a');
  assert.equal(loadConfig({}, b).mediaRoot, '/b');
});

test('originals.json decides over KEEP_ORIGINALS, which defaults to keeping', (t) => {
  const cases = [
    [{ 'originals.json': '{"chosen":true,"mode":"keep"}' }, { KEEP_ORIGINALS: 'false' }, true],
    [{ 'originals.json': '{"chosen":true,"mode":"trash"}' }, {}, false],
    [{ 'originals.json': '{"mode":"shred"}' }, { KEEP_ORIGINALS: 'false' }, false],
    [{ 'originals.json': 'garbage' }, {}, true],
    [{}, { KEEP_ORIGINALS: 'false' }, false],
    [{}, {}, true],
  ];
  for (const [files, env, keep] of cases) assert.equal(loadConfig(env, dataDir(t, files)).keepOriginals, keep, JSON.stringify([files, env]));
});

test('environment: port, addresses, tools and services', (t) => {
  const dir = dataDir(t, {});
  const c = loadConfig({
    PORT: '3005', HOSTNAME: '0.0.0.0', NEXTAUTH_URL: 'http://den.local:3005', NEXTAUTH_SECRET: 's3',
    FFPROBE_PATH: '/nonexistent/ffprobe', FFMPEG_PATH: process.execPath, VIEWER_PASSWORD: 'pw',
    FTP_HOST: 'ftp.example', FTP_PORT: '2121', FTP_USER: 'me', FTP_PASS: 'p', FTP_REMOTE_PATH: '/m/i.json', FTP_SECURE: 'true',
    REMOTE_MEDIA_BASE: 'https://example.org/m/', ANTHROPIC_API_KEY: 'k', ANTHROPIC_BASE_URL: 'https://proxy/api/ai-proxy',
  }, dir);
  assert.equal(c.port, 3005);
  assert.equal(c.displayAddress, 'http://den.local:3005');
  assert.equal(c.authSecret, 's3');
  assert.equal(c.ffprobe, undefined, 'a missing ffprobe means nominal durations');
  assert.equal(c.ffmpeg, process.execPath);
  assert.deepEqual(c.ftp, { host: 'ftp.example', port: 2121, user: 'me', password: 'p', remotePath: '/m/i.json', secure: true, publicBase: 'https://example.org/m/' });
  assert.deepEqual(c.ai, { configured: true, proxy: true });
  assert.deepEqual(c.tmdb, { configured: false });

  const d = loadConfig({ HOSTNAME: 'studio-pc', PORT: 'x' }, dir);
  assert.equal(d.port, 3000);
  assert.equal(d.displayAddress, 'http://studio-pc:3000');
  assert.equal(d.ftp.port, 21);
  assert.equal(d.ftp.secure, false);
  assert.equal(d.viewerPassword, undefined);
  assert.match(d.authSecret, /^[0-9a-f]{64}$/, 'no secret given: a random one, never a built-in one');
  assert.notEqual(loadConfig({}, dir).authSecret, d.authSecret);
});

test('the Host names this machine answers to include what the network announces', (t) => {
  const os = require('node:os');
  const real = os.hostname;
  t.after(() => (os.hostname = real));
  os.hostname = () => 'Den.example.org';
  const names = loadConfig({ NEXTAUTH_URL: 'http://den-tv.local:3000' }, '/nonexistent').localNames;
  for (const name of ['den.example.org', 'den.example.org.local', 'den', 'den.local', 'den-tv.local']) assert.ok(names.includes(name), name);
});

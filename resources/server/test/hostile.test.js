'use strict';
// Requests meant to stall the server: each must leave it answering everyone else.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { execFileSync } = require('node:child_process');
const { tempDir, makeTree, makeDataDir, request, spawnServer } = require('./helpers');

function get(port, pathname, headers = {}, deadlineMs = 2000) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: pathname, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.setTimeout(deadlineMs, () => req.destroy(new Error(`no answer to ${pathname.slice(0, 40)} within ${deadlineMs} ms`)));
    req.on('error', reject);
  });
}

async function startServer(t, files, prepare = () => {}) {
  const root = makeTree(tempDir(t), files);
  prepare(root);
  const server = spawnServer(t, { cwd: makeDataDir(t, root), env: { PORT: '0' } });
  const [, port] = await server.ready;
  return Number(port);
}

async function untilLoaded(port) {
  for (let i = 0; i < 100; i++) {
    if ((await get(port, '/api/auth/verify')) === 200) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error('never loaded');
}

test('a Range header of long blank runs and a path of many slashes hold nobody up', async (t) => {
  const port = await startServer(t, { 'News/a.mp4': 'video' });
  await untilLoaded(port);
  const evil = `bytes=${' '.repeat(4000)}-${' '.repeat(4000)}x`;
  const answers = [get(port, '/media/News/a.mp4', { Range: evil }, 10000)];
  for (let i = 0; i < 20; i++) answers.push(get(port, '/'.repeat(16000), {}, 10000));
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(await get(port, '/api/auth/verify'), 200, 'health answers meanwhile');
  const [range, ...slashes] = await Promise.all(answers);
  assert.equal(range, 200, 'an unreadable Range is ignored: the whole file');
  for (const status of slashes) assert.ok(status === 414 || status === 404, String(status));
});

test('a catalog on a hung share does not freeze the server', async (t) => {
  // A named pipe with no writer blocks whoever opens it for reading, as a
  // file on a share that stopped answering does.
  const port = await startServer(t, { 'News/a.mp4': 'video' }, (root) => {
    fs.mkdirSync(path.join(root, '.telvane'));
    execFileSync('mkfifo', [path.join(root, '.telvane', 'catalog.json')]);
  });
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(await get(port, '/api/auth/verify'), 503, 'still loading, but answering');
  assert.equal(await get(port, '/login'), 200);
});

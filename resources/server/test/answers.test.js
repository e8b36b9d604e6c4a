'use strict';
// Kept answers: built in chunks yet equal to the answer built at once, never
// older than the last change, and sent whole however they are cut.
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const zlib = require('node:zlib');
const { tempDir, makeTree, startApp, request } = require('./helpers');
const { AnswerCache, sendCached } = require('../lib/answers');
const { playerPage } = require('../lib/player');
const { mediaUrl } = require('../lib/files');

test('a listing and a player page built in chunks equal the ones built at once', async (t) => {
  // Enough videos for many chunks and several Buffers, with names that need escaping.
  const files = {};
  for (let i = 0; i < 1200; i++) files[`Show ${i % 7} & "co"/Épisode <${i}>.mp4`] = 'v'.repeat(i % 5);
  const app = await startApp(t, { mediaRoot: makeTree(tempDir(t), files) });
  const { videos, channels } = app.library;

  const listing = await request(app.base, '/api/library');
  const atOnce = JSON.stringify({
    videos: videos.map((v) => ({ name: v.name, path: v.path, size: v.size, url: mediaUrl(v.path) })),
    channels: channels.map((c) => ({ id: c.id, name: c.name, videos: c.videos })),
  });
  assert.equal(listing.text, atOnce);

  const picks = channels.map((c) => ({ id: c.id, name: c.name }));
  for (const playing of [null, videos[0].path, videos[617].path, videos[videos.length - 1].path]) {
    const url = playing ? `/player?${new URLSearchParams({ file: playing })}` : '/player';
    const page = await request(app.base, url);
    assert.equal(page.text, playerPage({ lang: 'en', inApp: false, source: 'local', videos, playing, channels: picks }), url);
    assert.equal(Number(page.headers['content-length']), page.buffer.length, url);
  }
});

test('an answer asked for after a change is built after it, even while an older build runs', async () => {
  let version = 1;
  const builds = [];
  const cache = new AnswerCache({
    version: () => version,
    type: 'text/plain',
    build: () => new Promise((resolve, reject) => builds.push({ seen: version, resolve, reject })),
  });
  const first = cache.get();
  await new Promise(setImmediate);
  version = 2; // the library changes while the first answer is being built
  const second = cache.get();
  await new Promise(setImmediate);
  assert.equal(builds.length, 2, 'the request after the change does not wait for the old build');
  assert.equal(cache.get(), second, 'the new build answers every later request');

  builds[1].resolve(`built at ${builds[1].seen}`);
  builds[0].reject(new Error('the old build failed'));
  await assert.rejects(first);
  const entry = await second;
  assert.equal(Buffer.concat(entry.parts).toString(), 'built at 2');
  assert.equal(cache.get(), second, "the old build's failure does not drop the new answer");

  version = 3;
  const third = cache.get();
  await new Promise(setImmediate);
  builds[2].resolve('built at 3');
  assert.notEqual((await third).etag, entry.etag);
});

test('a big answer cut into many parts goes out whole, plain, compressed or as headers only', async (t) => {
  // Over the size sent in one write: parts of every size, down to one byte.
  const parts = [];
  // Counting, not repeating: a piece sent from the wrong offset shows.
  let n = 0;
  const counting = (length) => Buffer.from(Array.from({ length }, () => n++).join(' '));
  for (let i = 0; i < 60; i++) parts.push(counting(1 + ((i * 7919) % 12000)), Buffer.from(','));
  parts.splice(31, 0, counting(100000)); // bigger than a piece
  const whole = Buffer.concat(parts);
  assert.ok(whole.length > 2 * 1024 * 1024);
  const cache = new AnswerCache({ version: () => 1, type: 'text/plain', build: () => parts });
  const server = http.createServer(async (req, res) => sendCached(req, res, await cache.get()));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const base = `http://127.0.0.1:${server.address().port}`;

  const plain = await request(base, '/');
  assert.equal(Number(plain.headers['content-length']), whole.length);
  assert.ok(plain.buffer.equals(whole));
  const packed = await request(base, '/', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(packed.headers['content-encoding'], 'gzip');
  assert.ok(zlib.gunzipSync(packed.buffer).equals(whole));
  const head = await request(base, '/', { method: 'HEAD' });
  assert.equal(Number(head.headers['content-length']), whole.length);
  assert.equal(head.buffer.length, 0);
});

test('a sort in slices orders as a stable sort does, and leaves the loop between slices', async () => {
  const { sortInSlices } = require('../lib/answers');
  const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
  const compare = (x, y) => collator.compare(x.name, y.name);
  for (const n of [0, 1, 64, 65, 1000, 20001]) {
    // Names that repeat in other cases, so a stable order can be told from another.
    const items = Array.from({ length: n }, (_, i) => ({ name: `Episode ${(i * 7919) % Math.max(1, Math.floor(n / 3))}${i % 2 ? '' : ' '}`, i }));
    let turns = 0;
    const ticking = setInterval(() => turns++, 0);
    const sorted = await sortInSlices(items, compare);
    clearInterval(ticking);
    assert.deepEqual(sorted.map((x) => x.i), items.slice().sort(compare).map((x) => x.i), `${n} items`);
    assert.equal(items.length, n, 'the input is left as it was');
    if (n === 20001) assert.ok(turns > 1, `the timers ran ${turns} times during the sort`);
  }
});

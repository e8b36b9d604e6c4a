'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { tempDir, makeTree, startApp, request } = require('./helpers');

const LIBRARY = {
  'News/a.mp4': 'aaaa',
  'News/b.mkv': 'bb',
  'Films/x.webm': 'x',
  'loose.mov': 'l',
  'Telvane Originals/old.avi': '1234567',
};

function keys(obj) {
  return Object.keys(obj).sort();
}

test('readiness endpoints answer 503 until the library is loaded, then 200', async (t) => {
  const root = makeTree(tempDir(t), LIBRARY);
  const app = await startApp(t, { mediaRoot: root, scan: false });
  for (const p of ['/api/auth/verify', '/api/source']) assert.equal((await request(app.base, p)).status, 503, p);
  await app.library.scan();
  assert.deepEqual((await request(app.base, '/api/auth/verify')).json(), { ok: true, viewer: true });
  const source = await request(app.base, '/api/source');
  assert.equal(source.status, 200);
  assert.deepEqual(source.json(), {
    ok: true,
    local: { configured: true, root, online: true, videos: 4, channels: 2 },
    remote: { configured: false, base: null },
  });
});

test('a server without a video folder is ready at once, with an empty library', async (t) => {
  const app = await startApp(t, {});
  assert.equal((await request(app.base, '/api/auth/verify')).status, 200);
  const setup = (await request(app.base, '/api/setup')).json();
  assert.equal(setup.library.total, 0);
  assert.deepEqual(setup.channels, []);
  assert.deepEqual(setup.originals, { files: 0, bytes: 0, folder: null, keep: true });
});

test('api/setup carries library, channels, convert and originals', async (t) => {
  const root = makeTree(tempDir(t), LIBRARY);
  const app = await startApp(t, { mediaRoot: root, env: { KEEP_ORIGINALS: 'false', ANTHROPIC_API_KEY: 'k' } });
  const setup = await request(app.base, '/api/setup');
  assert.equal(setup.status, 200);
  const body = setup.json();
  assert.deepEqual(keys(body), ['channels', 'convert', 'library', 'originals', 'remote', 'services']);
  assert.equal(body.library.total, 4);
  assert.equal(body.library.bytes, 8);
  assert.equal(body.library.catalog, 'disk');
  assert.deepEqual(body.channels, [
    { id: 'films', name: 'Films', videos: 1, duration: 1800 },
    { id: 'news', name: 'News', videos: 2, duration: 3600 },
  ]);
  assert.deepEqual(body.convert, { active: 0, queued: 0, available: false, checking: false, needed: 0, batch: null, failed: [], elsewhere: null, unfinished: [] });
  assert.deepEqual(body.originals, { files: 1, bytes: 7, folder: path.join(root, 'Telvane Originals'), keep: false });
  assert.deepEqual(body.services, { ffprobe: false, ffmpeg: false, ai: true, tmdb: false, viewerPassword: false });
});

test('api/library lists videos with streamable urls and the channels', async (t) => {
  const root = makeTree(tempDir(t), { ...LIBRARY, 'Late Show/ep #1 & more?.mp4': 'q' });
  const app = await startApp(t, { mediaRoot: root });
  const body = (await request(app.base, '/api/library')).json();
  assert.deepEqual(keys(body), ['channels', 'videos']);
  const odd = body.videos.find((v) => v.name === 'ep #1 & more?.mp4');
  assert.deepEqual(odd, { name: 'ep #1 & more?.mp4', path: 'Late Show/ep #1 & more?.mp4', size: 1, url: '/media/Late%20Show/ep%20%231%20%26%20more%3F.mp4' });
  assert.equal((await request(app.base, odd.url)).text, 'q');
  assert.deepEqual(body.channels.find((c) => c.id === 'news'), { id: 'news', name: 'News', videos: ['News/a.mp4', 'News/b.mkv'] });
  for (const v of body.videos) assert.deepEqual(keys(v), ['name', 'path', 'size', 'url']);
});

test('a rescan picks up new videos', async (t) => {
  const root = makeTree(tempDir(t), LIBRARY);
  const app = await startApp(t, { mediaRoot: root });
  makeTree(root, { 'Sport/match.mp4': 'm' });
  const res = await request(app.base, '/api/library/scan', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
  assert.equal(res.status, 202);
  await app.library.scan();
  assert.deepEqual((await request(app.base, '/api/channels?source=local')).json().channels.map((c) => c.id), ['films', 'news', 'sport']);
});

test('a channel tells what plays now', async (t) => {
  const root = makeTree(tempDir(t), LIBRARY);
  const at = Date.UTC(2031, 4, 6, 12, 45, 0); // 45 min into a one-hour loop of two nominal videos
  const app = await startApp(t, { mediaRoot: root, now: () => at });
  const now = (await request(app.base, '/api/channels/news/now')).json();
  assert.deepEqual(now.channel, { id: 'news', name: 'News' });
  assert.equal(now.index, 1);
  assert.equal(now.offset, 900);
  assert.equal(now.startsAt, '2031-05-06T12:30:00.000Z');
  assert.equal(now.endsAt, '2031-05-06T13:00:00.000Z');
  assert.deepEqual(now.video, { name: 'b.mkv', path: 'News/b.mkv', url: '/media/News/b.mkv', duration: 1800 });
  assert.equal(now.next.path, 'News/a.mp4');
  assert.deepEqual(now.upcoming.map((v) => v.path), ['News/a.mp4', 'News/b.mkv', 'News/a.mp4'], 'the few after it, round the loop');
  assert.equal(now.count, 2);
  assert.equal(now.videos, undefined, 'never the whole channel');
  assert.equal((await request(app.base, '/api/channels/nope/now')).status, 404);
});

test('the conversion and originals controls answer 200', async (t) => {
  const root = makeTree(tempDir(t), LIBRARY);
  const app = await startApp(t, { mediaRoot: root });
  const stop = await request(app.base, '/api/convert', { method: 'DELETE' });
  assert.deepEqual([stop.status, stop.json()], [200, { ok: true, active: 0, stopped: 0 }]);
  const reveal = await request(app.base, '/api/convert/originals', { method: 'POST' });
  assert.equal(reveal.status, 200);
  assert.deepEqual(reveal.json(), { ok: true, folder: path.join(root, 'Telvane Originals'), exists: true, shown: 'file manager', files: 1, bytes: 7 });
  assert.deepEqual(app.revealed, [path.join(root, 'Telvane Originals')]);
  assert.ok(fs.existsSync(path.join(root, 'Telvane Originals', 'old.avi')), 'revealing changes nothing');
  assert.equal((await request(app.base, '/api/convert/originals', { method: 'DELETE' })).status, 200);
  assert.equal(fs.existsSync(path.join(root, 'Telvane Originals')), false);
  assert.equal((await request(app.base, '/api/setup', { method: 'POST' })).status, 405);
  assert.equal((await request(app.base, '/api/nothing')).status, 404);
});

function serveIndex(t, handler) {
  const server = http.createServer(handler);
  t.after(() => server.close());
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/media/`)));
}

test('remote channels come from the web library index', async (t) => {
  let fail = false;
  const hits = [];
  const base = await serveIndex(t, (req, res) => {
    hits.push(req.url);
    if (fail) return res.writeHead(500).end();
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({
      channels: [
        { id: 'Kids', name: 'Kids', videos: [{ path: 'kids/one.mp4', duration: 60 }, 'kids/two.mp4'] },
        { name: 'Docs', videos: [{ url: 'https://cdn.example/d.mp4', name: 'D' }, { url: 'javascript:alert(1)' }] },
      ],
    }));
  });
  const env = { REMOTE_MEDIA_BASE: base, FTP_REMOTE_PATH: '/public_html/media/index.json' };
  const app = await startApp(t, { env });
  const body = (await request(app.base, '/api/channels?source=remote')).json();
  assert.deepEqual(hits, ['/media/index.json']);
  assert.equal(body.source, 'remote');
  assert.deepEqual(body.channels, [
    { id: 'kids', name: 'Kids', videos: 2, duration: 1860 },
    { id: 'docs', name: 'Docs', videos: 1, duration: 1800 },
  ]);
  const now = (await request(app.base, '/api/channels/kids/now?source=remote')).json();
  assert.ok([now.video, ...now.upcoming].every((v) => v.url.startsWith(base + 'kids/')));
  assert.equal(now.count, 2);
  assert.deepEqual((await request(app.base, '/api/source')).json().remote, { configured: true, base });
});

test('remote channels: none when not configured, the last good list when the index fails', async (t) => {
  const none = await startApp(t, {});
  assert.deepEqual((await request(none.base, '/api/channels?source=remote')).json(), { source: 'remote', configured: false, channels: [] });

  const base = await serveIndex(t, (req, res) => res.writeHead(404).end());
  const app = await startApp(t, { env: { REMOTE_MEDIA_BASE: base } });
  const body = (await request(app.base, '/api/channels?source=remote')).json();
  assert.deepEqual(body, { source: 'remote', configured: true, channels: [], problem: 'HTTP 404', stale: false });
});

test('a web library index is read only up to its cap', async (t) => {
  let sent = 0;
  let closed;
  const gone = new Promise((resolve) => { closed = resolve; });
  const base = await serveIndex(t, (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    const chunk = Buffer.alloc(64 * 1024, 0x20);
    // An index without end: only the reader stopping ends it.
    const more = () => { while (res.write(chunk)) sent += chunk.length; sent += chunk.length; };
    res.on('drain', more);
    res.on('close', closed);
    res.write('{"videos":[');
    more();
  });
  const app = await startApp(t, { env: { REMOTE_MEDIA_BASE: base } });
  const body = (await request(app.base, '/api/channels?source=remote')).json();
  assert.deepEqual(body, { source: 'remote', configured: true, channels: [], problem: 'index too large', stale: false });
  await gone;
  assert.ok(sent < 64 * 1024 * 1024, `${sent} bytes sent`);
});

test('the web server test route reports its checks', async (t) => {
  const app = await startApp(t, { env: { FTP_HOST: '127.0.0.1', FTP_PORT: '1', FTP_USER: 'u' } });
  const res = await request(app.base, '/api/web-server/test', { method: 'POST' });
  assert.equal(res.status, 200);
  const body = res.json();
  assert.equal(body.ok, false);
  assert.deepEqual(body.checks.map((c) => [c.id, c.status]), [['settings', 'fail'], ['ftp', 'skip'], ['folder', 'skip'], ['public', 'skip']]);
  assert.match(body.checks[0].detail, /FTP_PASS, FTP_REMOTE_PATH, REMOTE_MEDIA_BASE/);
  for (const c of body.checks) assert.deepEqual(keys(c), ['detail', 'id', 'label', 'status']);
});

test('the server never rewrites the app\'s config file', async (t) => {
  const root = makeTree(tempDir(t), LIBRARY);
  const app = await startApp(t, { mediaRoot: root });
  const file = path.join(app.dataDir, 'local', 'config.json');
  const before = fs.readFileSync(file, 'utf8');
  await request(app.base, '/api/library/scan', { method: 'POST', body: '{}' });
  await app.library.scan();
  assert.equal(fs.readFileSync(file, 'utf8'), before);
});

test('listings and pages are kept until the library changes, revalidated by ETag and compressed', async (t) => {
  const zlib = require('node:zlib');
  const videos = Object.fromEntries(Array.from({ length: 60 }, (_, i) => [`Show ${i}/episode.mp4`, 'v']));
  const root = makeTree(tempDir(t), videos);
  const app = await startApp(t, { mediaRoot: root });
  for (const url of ['/api/library', '/api/channels?source=local', '/player', '/player?file=Show%200%2Fepisode.mp4', '/studio?source=local']) {
    const first = await request(app.base, url, { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(first.status, 200, url);
    assert.equal(first.headers['content-encoding'], 'gzip', url);
    const plain = await request(app.base, url);
    assert.equal(plain.headers['content-encoding'], undefined, url);
    assert.equal(zlib.gunzipSync(first.buffer).toString('utf8'), plain.text, url);
    const etag = first.headers.etag;
    assert.equal(plain.headers.etag, etag, url);
    assert.equal((await request(app.base, url, { headers: { 'If-None-Match': etag } })).status, 304, url);
    await app.library.scan();
    assert.equal((await request(app.base, url, { headers: { 'If-None-Match': etag } })).status, 304, `${url} after a rescan that found nothing new`);

    makeTree(root, { [`Sport/${encodeURIComponent(url)}.mp4`]: 'new' });
    await app.library.scan();
    const after = await request(app.base, url, { headers: { 'If-None-Match': etag } });
    assert.equal(after.status, 200, `${url} after a rescan`);
    assert.notEqual(after.headers.etag, etag, url);
    assert.ok(after.text.includes('Sport'), url);
  }
  const body = (await request(app.base, '/api/library')).json();
  assert.equal(body.videos.length, 65);
  assert.deepEqual(Object.keys(body.videos[0]).sort(), ['name', 'path', 'size', 'url']);
});

test('the admin, add-videos, find and web library pages are kept until what they show changes', async (t) => {
  const zlib = require('node:zlib');
  let indexUp = false;
  const remoteBase = await serveIndex(t, (req, res) => {
    if (!indexUp) return res.writeHead(404).end();
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ channels: [{ name: 'Kids', videos: ['kids/one.mp4'] }] }));
  });
  const root = makeTree(tempDir(t), LIBRARY);
  const app = await startApp(t, { mediaRoot: root, env: { REMOTE_MEDIA_BASE: remoteBase } });
  const get = (url, headers = {}) => request(app.base, url, { headers });
  for (const url of ['/admin', '/admin/upload', '/admin/find', '/studio?source=remote', '/player?source=remote']) {
    const packed = await get(url, { 'Accept-Encoding': 'gzip' });
    assert.equal(packed.headers['content-encoding'], 'gzip', url);
    const plain = await get(url);
    assert.equal(plain.status, 200, url);
    assert.equal(zlib.gunzipSync(packed.buffer).toString('utf8'), plain.text, url);
    assert.equal(plain.headers.etag, packed.headers.etag, url);
    assert.equal(plain.headers['x-frame-options'], 'SAMEORIGIN', url);
    assert.equal((await get(url, { 'If-None-Match': plain.headers.etag })).status, 304, url);
    // The app's own web view gets its own page, with its own tag.
    const inApp = await get(url, { 'User-Agent': 'TelvaneMac', 'If-None-Match': plain.headers.etag });
    assert.equal(inApp.status, 200, url);
    assert.notEqual(inApp.headers.etag, plain.headers.etag, url);
  }

  // Each change below alters what the page shows: the old tag no longer matches.
  const changes = [
    ['/admin', () => (makeTree(root, { 'News/c.mp4': 'c' }), app.library.scan()), /5 videos/],
    ['/admin', () => request(app.base, '/api/convert/originals', { method: 'DELETE' }), /None kept/],
    ['/studio?source=remote', () => (indexUp = true), /Kids/],
  ];
  for (const [url, change, shows] of changes) {
    const before = await get(url);
    assert.doesNotMatch(before.text, shows, url);
    await change();
    const after = await get(url, { 'If-None-Match': before.headers.etag });
    assert.equal(after.status, 200, url);
    assert.notEqual(after.headers.etag, before.headers.etag, url);
    assert.match(after.text, shows, url);
  }
});

test('answers made for one request go compressed to clients that take it, when that pays', async (t) => {
  const zlib = require('node:zlib');
  const videos = Object.fromEntries(Array.from({ length: 60 }, (_, i) => [`Show ${i}/episode.mp4`, 'v']));
  const app = await startApp(t, { mediaRoot: makeTree(tempDir(t), videos) });
  // A page also varies with the language asked for.
  for (const [url, packs, vary] of [['/api/setup', true, 'Accept-Encoding'], ['/login', true, 'Accept-Encoding, Accept-Language'], ['/api/library/scan', false]]) {
    const packed = await request(app.base, url, { headers: { 'Accept-Encoding': 'gzip, deflate' } });
    const plain = await request(app.base, url);
    assert.equal(packed.status, 200, url);
    assert.equal(packed.headers['content-encoding'], packs ? 'gzip' : undefined, url);
    assert.equal(plain.headers['content-encoding'], undefined, url);
    const text = packs ? zlib.gunzipSync(packed.buffer).toString('utf8') : packed.text;
    assert.equal(Number(packed.headers['content-length']), packed.buffer.length, url);
    assert.equal(text.slice(0, 40), plain.text.slice(0, 40), url);
    assert.equal(text.length, plain.text.length, url);
    if (packs) assert.equal(packed.headers.vary, vary, url);
  }
});

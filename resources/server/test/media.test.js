'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { parseRange } = require('../lib/media');
const { tempDir, makeTree, startApp, request } = require('./helpers');

test('range headers are read as HTTP says', () => {
  const size = 1000;
  const cases = [
    [undefined, undefined],
    ['bytes=0-99', { start: 0, end: 99 }],
    ['bytes=100-', { start: 100, end: 999 }],
    ['bytes=-100', { start: 900, end: 999 }],
    ['bytes=-5000', { start: 0, end: 999 }],
    ['bytes=990-5000', { start: 990, end: 999 }],
    ['bytes=999-999', { start: 999, end: 999 }],
    ['bytes=1000-', { unsatisfiable: true }],
    ['bytes=1000-1200', { unsatisfiable: true }],
    ['bytes=-0', { unsatisfiable: true }],
    ['bytes=50-10', undefined], // invalid: ignored, whole file
    ['bytes=0-1,5-9', undefined], // several ranges: whole file
    ['items=0-9', undefined],
    ['bytes=-', undefined],
    ['bytes=abc', undefined],
  ];
  for (const [header, expected] of cases) assert.deepEqual(parseRange(header, size), expected, String(header));
  assert.deepEqual(parseRange('bytes=0-', 0), { unsatisfiable: true });
  assert.deepEqual(parseRange('bytes=-1', 0), { unsatisfiable: true });
});

test('media streams with range requests', async (t) => {
  const bytes = Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 251));
  const root = makeTree(tempDir(t), { 'News/clip one.mp4': bytes, 'News/empty.webm': '' });
  const { base } = await startApp(t, { mediaRoot: root });
  const url = '/media/News/clip%20one.mp4';

  const full = await request(base, url);
  assert.equal(full.status, 200);
  assert.equal(full.headers['accept-ranges'], 'bytes');
  assert.equal(full.headers['content-type'], 'video/mp4');
  assert.deepEqual(full.buffer, bytes);

  const cases = [
    ['bytes=0-99', 206, 'bytes 0-99/1000', bytes.subarray(0, 100)],
    ['bytes=100-', 206, 'bytes 100-999/1000', bytes.subarray(100)],
    ['bytes=-10', 206, 'bytes 990-999/1000', bytes.subarray(990)],
    ['bytes=500-2000', 206, 'bytes 500-999/1000', bytes.subarray(500)],
    ['bytes=1000-', 416, 'bytes */1000', Buffer.alloc(0)],
  ];
  for (const [range, status, contentRange, body] of cases) {
    const res = await request(base, url, { headers: { Range: range } });
    assert.equal(res.status, status, range);
    assert.equal(res.headers['content-range'], contentRange, range);
    assert.equal(Number(res.headers['content-length']), body.length, range);
    assert.deepEqual(res.buffer, body, range);
  }

  const head = await request(base, url, { method: 'HEAD', headers: { Range: 'bytes=10-19' } });
  assert.equal(head.status, 206);
  assert.equal(head.headers['content-length'], '10');
  assert.equal(head.buffer.length, 0);

  const empty = await request(base, '/media/News/empty.webm');
  assert.equal(empty.status, 200);
  assert.equal(empty.headers['content-length'], '0');
  assert.equal((await request(base, '/media/News/empty.webm', { headers: { Range: 'bytes=0-' } })).status, 416);
});

test('a file of several reads arrives whole and in order, ranges too', async (t) => {
  const crypto = require('node:crypto');
  const bytes = crypto.randomBytes(9 * 1024 * 1024 + 123); // three large reads and a bit
  const root = makeTree(tempDir(t), { 'News/long.mp4': bytes });
  const { base } = await startApp(t, { mediaRoot: root });
  const url = '/media/News/long.mp4';
  const whole = await Promise.all([request(base, url), request(base, url)]);
  for (const res of whole) assert.ok(res.buffer.equals(bytes), 'two streams at once, each intact');
  const from = 3 * 1024 * 1024 + 7;
  const to = 8 * 1024 * 1024 + 11;
  const part = await request(base, url, { headers: { Range: `bytes=${from}-${to}` } });
  assert.equal(part.status, 206);
  assert.ok(part.buffer.equals(bytes.subarray(from, to + 1)));
});

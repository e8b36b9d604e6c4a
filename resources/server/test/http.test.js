'use strict';
// Answers built per request: a short text goes out as it is, a longer one
// compressed for a client that takes gzip; either way its length is its bytes'.
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const zlib = require('node:zlib');
const { sendBody, JSON_HEADERS } = require('../lib/http');

function ask(port, path, method, headers) {
  return new Promise((resolve, reject) => {
    const req = http.request({ port, host: '127.0.0.1', path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('a text answer carries the length of its bytes, short or long, plain, gzipped or as a head', async (t) => {
  const texts = {
    ascii: JSON.stringify({ name: 'Channel 1' }),
    // Fewer UTF-16 units than bytes: a length taken from the string would cut it short.
    letters: JSON.stringify({ name: '東京の夜 — épisode ünë' }),
    long: JSON.stringify({ names: Array.from({ length: 200 }, (_, i) => `Épisode ${i} 東京`) }),
  };
  const server = http.createServer((req, res) => sendBody(res, 200, texts[req.url.slice(1)], JSON_HEADERS));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => new Promise((resolve) => server.close(resolve)));
  const { port } = server.address();
  const cases = [
    ['ascii', 'GET', {}, 'identity'],
    ['letters', 'GET', {}, 'identity'],
    ['letters', 'GET', { 'Accept-Encoding': 'gzip' }, 'identity'], // too short to compress
    ['long', 'GET', {}, 'identity'],
    ['long', 'GET', { 'Accept-Encoding': 'gzip' }, 'gzip'],
    ['letters', 'HEAD', {}, 'identity'],
  ];
  for (const [name, method, headers, coding] of cases) {
    const what = `${method} ${name} ${JSON.stringify(headers)}`;
    const r = await ask(port, `/${name}`, method, headers);
    const bytes = Buffer.from(texts[name], 'utf8');
    assert.equal(r.headers['content-encoding'] || 'identity', coding, what);
    if (method === 'HEAD') {
      assert.equal(Number(r.headers['content-length']), bytes.length, what);
      assert.equal(r.body.length, 0, what);
      continue;
    }
    assert.equal(Number(r.headers['content-length']), r.body.length, what);
    const text = (coding === 'gzip' ? zlib.gunzipSync(r.body) : r.body).toString('utf8');
    assert.equal(text, texts[name], what);
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { convertCardBody } = require('../lib/convert/page');
const { startApp, tempDir, makeTree, request } = require('./helpers');

const idle = { active: 0, queued: 0, available: true, checking: false, needed: 0, batch: null, failed: [] };

test('the conversion card shows what the engine is doing', () => {
  const running = {
    ...idle,
    active: 2,
    batch: { progress: 0.4999, finished: 1, total: 3, failed: 0, current: { path: 'News/b <2>.avi', progress: 0.5 } },
  };
  const cases = [
    // [state, kept originals, texts present, texts absent]
    [{ ...idle, available: false }, [], ['ffmpeg and ffprobe, which were not found'], ['Ready them']],
    [{ ...idle, checking: true }, [], ['Checking which videos play', 'data-live'], ['Ready them']],
    [{ ...idle, needed: 1 }, [], ['1 video needs readying', 'Ready them for Apple TV'], ['data-live']],
    [{ ...idle, needed: 4, checking: true }, [], ['4 videos need readying', 'data-live'], []],
    [idle, [], ['Every video plays on Apple TV'], ['Stop']],
    [running, [], ['Converting for Apple TV · 1 of 3 done', '· 49%', 'News/b &lt;2&gt;.avi</code> · 50% · 2 videos left', '>Stop<', 'the one in progress is discarded', 'data-live'], ['Ready them']],
    [{ ...idle, failed: [{ path: 'x.avi', reason: 'No space left on device' }] }, [], ['Couldn&#39;t convert', 'x.avi', 'No space left on device', 'Try again'], []],
    [idle, [{ original: 'News/a.mkv', converted: 'News/a.mp4' }], ['Originals kept', 'News/a.mkv', 'Put back', '“Telvane Originals”'], []],
  ];
  for (const [state, kept, present, absent] of cases) {
    const text = convertCardBody(state, kept, 'en').text;
    for (const p of present) assert.ok(text.includes(p), `${p} in ${text}`);
    for (const a of absent) assert.ok(!text.includes(a), `${a} not in ${text}`);
  }
});

test('the studio and the setup steps carry the card; the web library studio does not', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'a' });
  const app = await startApp(t, { mediaRoot: root });
  for (const [page, has] of [['/studio?source=local', true], ['/studio/setup?source=local', true], ['/studio?source=remote', false]]) {
    const text = (await request(app.base, page)).text;
    assert.equal(text.includes('id="tl-convert"'), has, page);
    assert.equal(text.includes('function tlConvert'), has, page);
  }
  const card = await request(app.base, '/studio/convert');
  assert.equal(card.status, 200);
  assert.match(card.text, /ffmpeg and ffprobe, which were not found/);
  assert.equal((await request(app.base, '/studio/convert', { lan: true })).status, 403, 'only on this computer');
});

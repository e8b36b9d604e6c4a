'use strict';
// The player page's own script, run against the server's answers: what it
// reads of "what plays now" must be there.
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { tempDir, makeTree, startApp, request } = require('./helpers');

// Just enough of a page for the player's script: the elements it touches by id.
function fakePage(base, search) {
  const listeners = {};
  const element = () => ({ style: {}, dataset: {}, textContent: '', innerHTML: '', classList: { toggle() {} }, appendChild() {}, querySelector: () => ({}) });
  const video = {
    ...element(),
    src: '',
    currentTime: 0,
    duration: Infinity,
    addEventListener: (name, fn) => (listeners[name] = fn),
    removeEventListener: (name) => delete listeners[name],
    play: () => Promise.resolve(),
  };
  const elements = { video, title: element(), next: element(), tap: element(), chips: element() };
  const fetched = [];
  const context = {
    document: { getElementById: (id) => elements[id] || element(), querySelectorAll: () => [], querySelector: () => null, createElement: element, addEventListener() {} },
    location: { search, pathname: '/player', href: '' },
    URLSearchParams,
    fetch: (url) => (fetched.push(url), fetch(new URL(url, base))),
    console,
  };
  return { context, elements, listeners, fetched };
}

const settle = async (check) => {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 10));
};

test('the player tunes in at the server\'s video and offset, says what comes next, and moves on when one ends early', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'a', 'News/b.mkv': 'b', 'News/c.mp4': 'c' });
  const at = Date.UTC(2031, 4, 6, 12, 45, 0); // 45 min into a loop of three nominal half hours: b.mkv
  const app = await startApp(t, { mediaRoot: root, now: () => at });
  const html = (await request(app.base, '/player?channel=news')).text;
  const script = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join('\n');
  const page = fakePage(app.base, '?channel=news');
  vm.runInNewContext(script, page.context);
  const { video, title, next } = page.elements;
  await settle(() => video.src);
  assert.deepEqual(page.fetched, ['/api/channels/news/now?source=local']);
  assert.equal(title.textContent, 'News · b.mkv');
  assert.equal(next.textContent, 'Up next: c.mp4');
  assert.equal(video.src, '/media/News/b.mkv');
  page.listeners.loadedmetadata();
  assert.ok(video.currentTime >= 900 && video.currentTime < 901, `seeks to ${video.currentTime}`);

  // b.mkv was shorter than its nominal length: the clock still says b.mkv, the player goes on to c.mp4.
  video.src = '';
  page.listeners.ended();
  await settle(() => video.src);
  assert.equal(title.textContent, 'News · c.mp4');
  assert.equal(next.textContent, 'Up next: a.mp4');
  assert.equal(video.src, '/media/News/c.mp4');
  video.currentTime = 0;
  page.listeners.loadedmetadata();
  assert.equal(video.currentTime, 0, 'from its start');
});

test('the player\'s script says what comes next and what is off the air in the page\'s language', async (t) => {
  // A name that a text's replacement would read as a pattern.
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'a', "News/b $&$' .mp4": 'b' });
  const app = await startApp(t, { mediaRoot: root, now: () => Date.UTC(2031, 4, 6, 12, 0, 0) });
  const cases = [
    // [Accept-Language, channel, title, next]
    ['en', 'news', 'News · a.mp4', "Up next: b $&$' .mp4"],
    ['de-DE,de;q=0.9', 'news', 'News · a.mp4', "Als Nächstes: b $&$' .mp4"],
    ['de', 'gone', 'Dieser Kanal ist nicht auf Sendung.', ''],
  ];
  for (const [language, channel, shows, next] of cases) {
    const html = (await request(app.base, `/player?channel=${channel}`, { headers: { 'Accept-Language': language } })).text;
    const script = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join('\n');
    const page = fakePage(app.base, `?channel=${channel}`);
    vm.runInNewContext(script, page.context);
    await settle(() => page.fetched.length && page.elements.title.textContent);
    assert.equal(page.elements.title.textContent, shows, language);
    assert.equal(page.elements.next.textContent, next, language);
  }
});

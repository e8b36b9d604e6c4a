'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { tempDir, makeTree, startApp, request } = require('./helpers');

const APP_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108 Safari/537.36 TelvaneMac';
const PAGES = ['/studio?source=local', '/studio?source=remote', '/studio/setup?source=local', '/admin', '/admin/upload', '/admin/find', '/player', '/player?channel=news', '/login'];

async function app(t, extra = {}) {
  const root = makeTree(tempDir(t), {
    'News/a.mp4': 'a',
    '<img src=x onerror=alert(1)>/</script><script>alert(2)</script>.mp4': 'x',
    'Telvane Originals/o.mp4': 'o',
    ...extra,
  });
  return startApp(t, { mediaRoot: root });
}

function inlineScripts(text) {
  return [...text.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
}

test('every page is self-contained HTML whose scripts compile', async (t) => {
  const { base } = await app(t);
  for (const url of PAGES) {
    const res = await request(base, url, { headers: { 'User-Agent': APP_UA } });
    assert.equal(res.status, 200, url);
    assert.match(res.headers['content-type'], /^text\/html; charset=utf-8/, url);
    assert.match(res.text, /^<!doctype html>/, url);
    assert.equal(res.headers['content-security-policy'], "frame-ancestors 'self'", url);
    assert.equal(res.headers['x-frame-options'], 'SAMEORIGIN', url);
    // Nothing is fetched from elsewhere: links and sources stay on this server or go to the app.
    for (const [, attr, value] of res.text.matchAll(/\b(src|href|action)="([^"]*)"/g)) {
      assert.match(value, /^(\/(?!\/)|tlapp:\/\/(home|settings|setup)$)/, `${url}: ${attr}="${value}"`);
    }
    assert.doesNotMatch(res.text, /<link\b|@import|url\(/, url);
    for (const code of inlineScripts(res.text)) assert.doesNotThrow(() => new vm.Script(code), url);
  }
});

test('file and folder names are escaped in pages', async (t) => {
  const { base } = await app(t);
  for (const url of ['/studio?source=local', '/studio/setup?source=local', '/player']) {
    const text = (await request(base, url)).text;
    assert.ok(!text.includes('<img src=x'), url);
    assert.ok(!text.includes('<script>alert(2)'), url);
  }
  const studio = (await request(base, '/studio?source=local')).text;
  assert.ok(studio.includes('&lt;img src=x onerror=alert(1)&gt;'));
  // The channel list the player embeds cannot close its script element.
  const player = (await request(base, '/player')).text;
  assert.equal(inlineScripts(player).length, 1);
  assert.ok(player.includes('\\u003cimg src=x onerror=alert(1)>'));
});

test('the studio links to the player and admin pages, and back into the app inside it', async (t) => {
  const { base } = await app(t);
  const inApp = (await request(base, '/studio?source=local', { headers: { 'User-Agent': APP_UA } })).text;
  assert.match(inApp, /<a class="button primary" target="_blank" href="\/player\?source=local&amp;channel=news">Tune in<\/a>/);
  assert.match(inApp, /target="_blank" href="\/admin"/);
  assert.match(inApp, /href="\/player\?file=News%2Fa\.mp4"/);
  assert.match(inApp, /href="tlapp:\/\/settings"/);
  // In a plain browser the app's own links would lead nowhere.
  const browser = (await request(base, '/studio?source=local', { headers: { 'User-Agent': 'Firefox' } })).text;
  assert.doesNotMatch(browser, /tlapp:/);
});

test('the player lists the folder\'s videos, each playing its file here', async (t) => {
  const { base } = await app(t, { 'Films/Night & Day.mkv': 'bb', 'loose.webm': 'c' });
  const text = (await request(base, '/player')).text;
  const rows = [...text.matchAll(/<tr[^>]*><td><a href="([^"]*)">([^<]*)<\/a><\/td><td class="muted">([^<]*)<\/td>/g)].map((m) => m.slice(1));
  // The hostile name's slashes make folders: its file is "script>.mp4" deep in the first one.
  assert.deepEqual(rows, [
    ['/player?file=%3Cimg+src%3Dx+onerror%3Dalert%281%29%3E%2F%3C%2Fscript%3E%3Cscript%3Ealert%282%29%3C%2Fscript%3E.mp4', 'script&gt;.mp4', '&lt;img src=x onerror=alert(1)&gt;'],
    ['/player?file=Films%2FNight+%26+Day.mkv', 'Night &amp; Day.mkv', 'Films'],
    ['/player?file=loose.webm', 'loose.webm', ''],
    ['/player?file=News%2Fa.mp4', 'a.mp4', 'News'],
  ]);
  // A listed link leads to a player that plays exactly that file, marked in the list.
  const film = '/player?file=Films%2FNight+%26+Day.mkv';
  const playing = (await request(base, film)).text;
  assert.match(playing, /<tr class="on" aria-current="true"><td><a href="\/player\?file=Films%2FNight\+%26\+Day\.mkv">/);
  assert.equal((playing.match(/aria-current/g) || []).length, 1);
  assert.equal(new URLSearchParams(film.split('?')[1]).get('file'), 'Films/Night & Day.mkv');
  assert.equal((await request(base, '/media/Films/Night%20%26%20Day.mkv')).text, 'bb');
  // The web library's player has no folder to list.
  assert.doesNotMatch((await request(base, '/player?source=remote')).text, /<table class="videos">/);
  const none = await startApp(t, { mediaRoot: tempDir(t) });
  assert.match((await request(none.base, '/player')).text, /No videos in the folder yet/);
});

test('the setup steps tell what was found and how to tune in', async (t) => {
  const { base } = await app(t, { 'Films/b.mkv': 'b' });
  const text = (await request(base, '/studio/setup?source=local', { headers: { 'User-Agent': APP_UA } })).text;
  assert.match(text, /<strong>3 videos<\/strong> found in/);
  assert.match(text, /on <strong>3 channels<\/strong>/);
  assert.match(text, />Tune in</);
  assert.match(text, /href="tlapp:\/\/home"/);
  assert.match(text, /href="tlapp:\/\/setup"/);

  const empty = await startApp(t, { mediaRoot: makeTree(tempDir(t), { 'loose.mp4': 'x' }) });
  const loose = (await request(empty.base, '/studio/setup?source=local')).text;
  assert.match(loose, /Put them into folders/);
});

test('the studio of an unconnected web library sends the user to the settings', async (t) => {
  const { base } = await startApp(t, {});
  const text = (await request(base, '/studio?source=remote', { headers: { 'User-Agent': APP_UA } })).text;
  assert.match(text, /No web server library is connected/);
  assert.match(text, /href="tlapp:\/\/settings"/);
  const local = (await request(base, '/studio?source=local', { headers: { 'User-Agent': APP_UA } })).text;
  assert.match(local, /href="tlapp:\/\/setup"/);
});

test('the admin page shows the originals and offers to delete them', async (t) => {
  const { base } = await app(t);
  const text = (await request(base, '/admin')).text;
  assert.match(text, /1 file · 1 byte/);
  assert.match(text, /tlAction\(this,'DELETE','\/api\/convert\/originals'/);
});

test('find links leave for a movie database search', async (t) => {
  const { base } = await startApp(t, {});
  const res = await request(base, '/api/find/link?q=Night%20%26%20Day');
  assert.equal(res.status, 302);
  assert.equal(res.headers.location, 'https://www.themoviedb.org/search?query=Night%20%26%20Day');
});

// Runs a page's script against the live server, as its web view would, and
// clicks the button whose onclick calls `call`.
async function click(base, pageUrl, call, headers = {}) {
  const text = (await request(base, pageUrl, { headers })).text;
  const out = { textContent: '' };
  const button = { dataset: {}, disabled: false, parentNode: { querySelector: () => out } };
  const context = vm.createContext({
    fetch: (url, init) => fetch(new URL(url, base), init),
    setTimeout, URLSearchParams, location: { search: '', reload() {} }, confirm: () => true,
    document: { getElementById: () => ({ addEventListener() {}, querySelector: () => ({}), style: {}, appendChild() {} }), querySelectorAll: () => [] },
  });
  for (const code of inlineScripts(text)) vm.runInContext(code, context);
  assert.match(text, new RegExp(`onclick="${call.replace(/[()]/g, '\\$&')}"`), pageUrl);
  vm.runInContext(call.replace('this', 'button'), Object.assign(context, { button }));
  return out;
}

test('"Rescan when you\'re done" reports when the library is read again', async (t) => {
  const { base, library } = await app(t);
  const root = library.root;
  makeTree(root, { 'Sport/match.mp4': 'm' });
  const out = await click(base, '/admin/upload', 'tlRescan(this)');
  assert.equal(out.textContent, 'Reading the folder again…');
  for (let i = 0; i < 100 && out.textContent === 'Reading the folder again…'; i++) await new Promise((r) => setTimeout(r, 50));
  assert.equal(out.textContent, 'Done: 3 videos in the library.');
  assert.ok(library.video('Sport/match.mp4'));
});

test('the buttons\' script reports in the page\'s language', async (t) => {
  const { base } = await app(t);
  const out = await click(base, '/admin/upload', 'tlRescan(this)', { 'Accept-Language': 'de' });
  assert.equal(out.textContent, 'Der Ordner wird neu eingelesen…');
  for (let i = 0; i < 100 && out.textContent.startsWith('Der Ordner'); i++) await new Promise((r) => setTimeout(r, 50));
  assert.equal(out.textContent, 'Fertig: 2 Videos in der Bibliothek.');
});

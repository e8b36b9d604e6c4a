'use strict';
// The pages in the browser's language: which one a request gets, the tables
// of texts behind them, and the kept pages per language.
const test = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const vm = require('node:vm');
const { tempDir, makeTree, startApp, request } = require('./helpers');
const { chooseLanguage, textTable, scriptTexts, tables } = require('../lib/language');
require('../lib/app'); // every page, with its table

const APP_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) TelvaneMac';
const GERMAN = 'de-DE,de;q=0.9,en-US;q=0.8,en;q=0.7';

test('the language follows Accept-Language: weights, regions, "*" and q=0, English when nothing matches', () => {
  const cases = [
    // [header, language chosen]
    [undefined, 'en'],
    ['', 'en'],
    ['de', 'de'],
    ['de-DE', 'de'],
    ['DE-at', 'de'],
    [GERMAN, 'de'],
    ['en-US,en;q=0.9', 'en'],
    ['fr-FR, fr;q=0.9, de;q=0.5', 'de'],
    ['fr', 'en'],
    ['en;q=0.5, de;q=0.8', 'de'],
    ['en-US;q=0.1, de-CH;q=0.2', 'de'],
    [' de ; q=0.8 , en ;q=0.7', 'de'],
    // Equal weights: the one asked for first.
    ['de, en', 'de'],
    ['en, de', 'en'],
    ['de;q=1.0, en;q=1', 'de'],
    ['*', 'en'],
    ['fr, *;q=0.5', 'en'],
    // q=0 refuses a language, "*" stands for those not named.
    ['en;q=0, *', 'de'],
    ['en;q=0, de;q=0.001', 'de'],
    ['de;q=0', 'en'],
    ['de;q=0, *', 'en'],
    ['*;q=0, de', 'de'],
    ['de-AT, de;q=0', 'en'],
    ['en;q=0', 'en'],
    // Items that are not a range with a valid weight count for nothing.
    ['de;q=2, en', 'en'],
    ['de;q=0.5000, en;q=0.1', 'en'],
    ['de;q=x', 'en'],
    ['de;level=1', 'en'],
    ['de_DE', 'en'],
    ['deutsch', 'en'],
    [',;, de', 'de'],
  ];
  for (const [header, language] of cases) assert.equal(chooseLanguage(header), language, `Accept-Language: ${header}`);
});

test('a table of texts refuses a text missing, empty or shaped otherwise in one language', () => {
  const refused = [
    [{ a: { en: 'Play' } }, /table\.a: no text in de/],
    [{ a: { en: 'Play', de: '' } }, /no text in de/],
    [{ a: { de: 'Abspielen' } }, /no text in en/],
    [{ a: { en: 'Play', de: 'Abspielen', fr: 'Lire' } }, /no such language: fr/],
    [{ a: { en: (n) => `${n} videos`, de: 'Videos' } }, /other arguments/],
    [{ a: { en: (n) => `${n} videos`, de: (n, m) => `${n} ${m}` } }, /other arguments/],
    [{ a: { en: 3, de: 3 } }, /neither a text nor a function/],
  ];
  for (const [entries, message] of refused) assert.throws(() => textTable('table', entries), message);
  const t = textTable('table', { play: { en: 'Play', de: 'Abspielen' }, count: { en: (n) => `${n}`, de: (n) => `${n}` } });
  assert.deepEqual(scriptTexts(t, ['play']), { en: { play: 'Play' }, de: { play: 'Abspielen' } });
  assert.throws(() => scriptTexts(t, ['count']), /a script needs it as a text/);
  assert.throws(() => scriptTexts(t, ['missing']), /a script needs it as a text/);
  tables.splice(tables.findIndex((x) => x.table === t), 1);
});

// German words that are English ones too.
const SAME = new Set(['Studio', 'Player', 'Video', 'Videos']);
const textOf = (value) => (typeof value === 'string' ? value : value.text);

test('every text of every table is German in German, with German typography', () => {
  assert.deepEqual(tables.map((t) => t.name).sort(), ['conversion card', 'frame', 'pages', 'player']);
  for (const { name, table } of tables) {
    for (const key of Object.keys(table.en)) {
      const where = `${name}.${key}`;
      const [en, de] = ['en', 'de'].map((lang) => {
        const text = table[lang][key];
        // Functions are asked with counts of 2 and more (or a name as a count).
        const shown = textOf(typeof text === 'function' ? text(...Array.from({ length: text.length }, (_, i) => i + 2)) : text);
        return shown.replace(/<[^>]*>/g, '');
      });
      assert.ok(de.length > 0 && en.length > 0, where);
      if (!SAME.has(en)) assert.notEqual(de, en, `${where} is not translated`);
      assert.doesNotMatch(de, /\.\.\.|"|”|'/, `${where}: German quotes are „…“, an ellipsis is one sign`);
      assert.equal((de.match(/„/g) || []).length, (de.match(/“/g) || []).length, `${where}: „ closes with “`);
    }
  }
});

// The visible texts of a page: its text between tags, its title and placeholders.
function visibleTexts(page) {
  const body = page.replace(/<(script|style)>[\s\S]*?<\/\1>/g, '');
  const texts = [...body.matchAll(/>([^<]+)</g)].map((m) => m[1]);
  texts.push(...[...body.matchAll(/placeholder="([^"]*)"/g)].map((m) => m[1]));
  return texts.map((t) => t.replace(/&#39;/g, "'").replace(/&amp;/g, '&').trim()).filter(Boolean);
}

function scriptText(page) {
  return JSON.parse(/const TEXT = (\{.*?\});/.exec(page)[1]);
}

test('each page comes in German and in English: every text it shows, its scripts\' texts and its lang', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'a', 'Films/b.mkv': 'bb', 'Telvane Originals/o.mp4': 'o' });
  const app = await startApp(t, { mediaRoot: root });
  const pages = ['/studio?source=local', '/studio?source=remote', '/studio/setup?source=local', '/admin', '/admin/upload', '/admin/find', '/player', '/player?file=News%2Fa.mp4', '/player?source=remote', '/login'];
  // What both languages show alike: the library's own names, numbers and the brand.
  const data = /^(Telvane|Telvane Studio|Telvane Player|News|Films|a\.mp4|b\.mkv|News\/a\.mp4|Films\/b\.mkv|\/.*|http:\/\/.*|\d+ min|[\d ·.,:;]*)$/;
  for (const url of pages) {
    const [en, de] = await Promise.all(['en-GB,en;q=0.8', GERMAN].map((l) => request(app.base, url, { headers: { 'User-Agent': APP_UA, 'Accept-Language': l } })));
    assert.match(en.text, /^<!doctype html>\n<html lang="en">/, url);
    assert.match(de.text, /^<!doctype html>\n<html lang="de">/, url);
    const english = new Set(visibleTexts(en.text));
    for (const text of visibleTexts(de.text)) {
      if (english.has(text) && !SAME.has(text) && !data.test(text)) assert.fail(`${url}: "${text}" is English in the German page`);
    }
    for (const [, code] of de.text.matchAll(/<script>([\s\S]*?)<\/script>/g)) assert.doesNotThrow(() => new vm.Script(code), url);
    const [enScript, deScript] = [scriptText(en.text), scriptText(de.text)];
    assert.deepEqual(Object.keys(deScript), Object.keys(enScript), url);
    for (const key of Object.keys(deScript)) assert.notEqual(deScript[key], enScript[key], `${url}: the script's ${key}`);
  }
  // A sample of each, whole: the texts sit where the page's markup wants them.
  const setup = (await request(app.base, '/studio/setup?source=local', { headers: { 'Accept-Language': 'de' } })).text;
  assert.match(setup, /<strong>2 Videos<\/strong> in <code>[^<]+<\/code> gefunden, auf <strong>2 Kanälen<\/strong>\./);
  assert.match(setup, /<a class="button primary" target="_blank" href="\/player">Einschalten<\/a>/);
  const admin = (await request(app.base, '/admin', { headers: { 'Accept-Language': 'de' } })).text;
  assert.match(admin, /<th>Bibliothek<\/th><td>2 Videos · 2 Kanäle · 3 Bytes<\/td>/);
  assert.match(admin, /onclick="tlAction\(this,'DELETE','\/api\/convert\/originals',&quot;Die Originale löschen\? Das lässt sich nicht rückgängig machen\.&quot;,&quot;Gelöscht\.&quot;\)">Originale löschen…</);
  assert.match((await request(app.base, '/studio/convert', { headers: { 'Accept-Language': 'de' } })).text, /Zum Umwandeln werden ffmpeg und ffprobe gebraucht/);
  makeTree(root, { 'Films/big.mp4': Buffer.alloc(1500) });
  await app.library.scan();
  assert.match((await request(app.base, '/player', { headers: { 'Accept-Language': 'de' } })).text, /<td class="num">1,5 KB<\/td>/);
  assert.match((await request(app.base, '/player')).text, /<td class="num">1\.5 KB<\/td>/);
});

test('a kept page is kept per language: its own ETag, Vary: Accept-Language, and a 304 only for its language\'s tag', async (t) => {
  const root = makeTree(tempDir(t), Object.fromEntries(Array.from({ length: 30 }, (_, i) => [`Show ${i}/episode.mp4`, 'v'])));
  const app = await startApp(t, { mediaRoot: root });
  const get = (url, headers) => request(app.base, url, { headers: { 'User-Agent': APP_UA, ...headers } });
  for (const url of ['/player', '/player?file=Show%201%2Fepisode.mp4', '/player?source=remote', '/studio?source=local', '/studio?source=remote', '/admin', '/admin/find']) {
    const en = await get(url, { 'Accept-Language': 'en-US' });
    const de = await get(url, { 'Accept-Language': GERMAN, 'Accept-Encoding': 'gzip' });
    const none = await get(url, {});
    assert.equal(de.headers['content-encoding'], 'gzip', url);
    assert.match(zlib.gunzipSync(de.buffer).toString(), /<html lang="de">/, url);
    assert.match(none.text, /<html lang="en">/, url);
    assert.equal(none.headers.etag, en.headers.etag, `${url}: no language is English`);
    assert.notEqual(de.headers.etag, en.headers.etag, url);
    for (const res of [en, de]) assert.equal(res.headers.vary, 'Accept-Encoding, Accept-Language', url);
    const cases = [
      // [Accept-Language, If-None-Match, status]
      [GERMAN, de.headers.etag, 304],
      ['de-AT', de.headers.etag, 304],
      ['en', de.headers.etag, 200],
      [undefined, de.headers.etag, 200],
      [GERMAN, en.headers.etag, 200],
      ['fr', en.headers.etag, 304],
    ];
    for (const [language, tag, status] of cases) {
      const res = await get(url, { 'If-None-Match': tag, ...(language ? { 'Accept-Language': language } : {}) });
      assert.equal(res.status, status, `${url} in ${language} with the tag of ${tag === de.headers.etag ? 'de' : 'en'}`);
      assert.equal(res.headers.vary, 'Accept-Encoding, Accept-Language', url);
      if (status === 200) assert.equal(res.headers.etag, language && language.startsWith('de') ? de.headers.etag : en.headers.etag, url);
    }
  }
  // Pages made for one request vary with the language too.
  for (const url of ['/login', '/studio/convert']) assert.match((await get(url, {})).headers.vary, /Accept-Language/, url);
});

test('signing in answers in the language of the form\'s request, the wait included', async (t) => {
  const app = await startApp(t, { mediaRoot: makeTree(tempDir(t), { 'News/a.mp4': 'a' }), env: { VIEWER_PASSWORD: 'open sesame' } });
  const body = 'password=guess&next=%2Fplayer';
  const signIn = (language) => request(app.base, '/login', { method: 'POST', lan: true, headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Accept-Language': language }, body });
  const wrong = await signIn('de');
  assert.equal(wrong.status, 401);
  assert.match(wrong.text, /<html lang="de">[\s\S]*<p class="bad">Das Passwort ist nicht richtig\.<\/p>/);
  let held = wrong;
  for (let i = 0; i < 10 && held.status !== 429; i++) held = await signIn('de-CH, en;q=0.5');
  assert.equal(held.status, 429);
  assert.match(held.text, /Zu viele falsche Passwörter\. Versuchen Sie es in \d+ Sekunden? erneut\./);
  assert.match((await signIn('en')).text, /Too many wrong passwords\. Try again in \d+ seconds?\./);
});

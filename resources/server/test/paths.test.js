'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { resolveInLibrary, isInside } = require('../lib/files');
const { tempDir, makeTree, startApp, request } = require('./helpers');

function fixture(t) {
  const outside = makeTree(tempDir(t), { 'secret.mp4': 'SECRET-BYTES', 'passwd.mp4': 'x' });
  // A sibling whose name starts like the root's: a plain string prefix check would let it through.
  const parent = tempDir(t);
  const root = path.join(parent, 'media');
  makeTree(root, {
    'A/ok.mp4': 'inside',
    'A/notes.txt': 'text',
    'A/link-in.mp4': { link: 'ok.mp4' },
    'A/link-out.mp4': { link: path.join(outside, 'secret.mp4') },
    'A/dir-out': { link: outside },
    'A/link-orig.mp4': { link: '../Telvane Originals/orig.mp4' },
    'A/link-hidden.mp4': { link: '../.telvane/catalog.mp4' },
    '.telvane/catalog.mp4': 'c',
    '.telvane/catalog.json': '{}',
    'Telvane Originals/orig.mp4': 'o',
  });
  makeTree(path.join(parent, 'media-other'), { 'x.mp4': 'neighbour' });
  return { root, outside };
}

test('library paths resolve only inside the folder', async (t) => {
  const { root } = fixture(t);
  const ok = await resolveInLibrary(root, 'A/ok.mp4');
  assert.equal(ok.file, path.join(root, 'A', 'ok.mp4'));
  assert.equal((await resolveInLibrary(root, 'A/link-in.mp4')).file, path.join(root, 'A', 'ok.mp4'));

  const refused = [
    ['../media-other/x.mp4', 400],
    ['A/../../media-other/x.mp4', 400],
    ['A/./ok.mp4', 400],
    ['/etc/passwd', 400],
    ['A//ok.mp4', 400],
    ['A\\..\\..\\x.mp4', 400],
    ['A/ok.mp4\0.txt', 400],
    ['', 400],
    ['A/link-out.mp4', 403],
    ['A/dir-out/secret.mp4', 403],
    ['.telvane/catalog.json', 403],
    ['Telvane Originals/orig.mp4', 403],
    ['A/link-orig.mp4', 403],
    ['A/link-hidden.mp4', 403],
    ['A/missing.mp4', 404],
  ];
  for (const [rel, status] of refused) {
    const r = await resolveInLibrary(root, rel);
    assert.equal(r.file, undefined, rel);
    assert.equal(r.status, status, rel);
  }
  assert.equal((await resolveInLibrary(undefined, 'A/ok.mp4')).status, 404);
});

test('the prefix check compares whole path components', () => {
  assert.ok(isInside('/v/media', '/v/media/a.mp4'));
  assert.ok(isInside('/v/media', '/v/media'));
  assert.ok(!isInside('/v/media', '/v/media-other/a.mp4'));
  assert.ok(!isInside('/v/media', '/v/medi'));
  assert.ok(isInside('/', '/a'));
});

test('media requests cannot leave the folder', async (t) => {
  const { root } = fixture(t);
  const { base } = await startApp(t, { mediaRoot: root });
  assert.equal((await request(base, '/media/A/ok.mp4')).text, 'inside');
  const attempts = [
    '/media/..%2Fmedia-other%2Fx.mp4',
    '/media/A%2F..%2F..%2Fmedia-other%2Fx.mp4',
    '/media/%2Fetc%2Fpasswd',
    '/media/A/link-out.mp4',
    '/media/A/dir-out/secret.mp4',
    '/media/A/dir-out/passwd.mp4',
    '/media/.telvane/catalog.json',
    '/media/Telvane%20Originals/orig.mp4',
    '/media/A/notes.txt',
    '/media/A/%E0%A4%A.mp4',
    '/media/../../etc/passwd',
  ];
  for (const url of attempts) {
    const res = await request(base, url);
    assert.ok([400, 403, 404].includes(res.status), `${url}: ${res.status}`);
    assert.ok(!res.text.includes('SECRET-BYTES') && !res.text.includes('neighbour'), url);
  }
});

test('deleting the originals acts only inside "Telvane Originals"', async (t) => {
  const outside = makeTree(tempDir(t), { 'keep.mp4': 'precious', 'sub/keep2.mp4': 'precious' });
  const root = makeTree(tempDir(t), {
    'A/show.mp4': 'on the air',
    'Telvane Originals/a.mp4': '12345',
    'Telvane Originals/deep/b.mkv': '123',
    'Telvane Originals/link-file.mp4': { link: path.join(outside, 'keep.mp4') },
    'Telvane Originals/link-dir': { link: path.join(outside, 'sub') },
  });
  const { base } = await startApp(t, { mediaRoot: root });
  const setup = (await request(base, '/api/setup')).json();
  assert.deepEqual([setup.originals.files, setup.originals.bytes], [2, 8], 'links are not counted');

  const res = await request(base, '/api/convert/originals', { method: 'DELETE' });
  assert.equal(res.status, 200);
  assert.deepEqual(res.json().deleted, { files: 2, bytes: 8 });
  assert.equal(fs.existsSync(path.join(root, 'Telvane Originals')), false);
  assert.equal(fs.readFileSync(path.join(outside, 'keep.mp4'), 'utf8'), 'precious');
  assert.equal(fs.readFileSync(path.join(outside, 'sub', 'keep2.mp4'), 'utf8'), 'precious');
  assert.equal(fs.readFileSync(path.join(root, 'A', 'show.mp4'), 'utf8'), 'on the air');
  assert.deepEqual((await request(base, '/api/setup')).json().originals.files, 0);
});

test('an originals folder that is itself a link is neither counted nor emptied', async (t) => {
  const elsewhere = makeTree(tempDir(t), { 'mine.mp4': 'not yours' });
  const root = makeTree(tempDir(t), { 'A/show.mp4': 'x', 'Telvane Originals': { link: elsewhere } });
  const { base } = await startApp(t, { mediaRoot: root });
  assert.equal((await request(base, '/api/setup')).json().originals.files, 0);
  assert.deepEqual((await request(base, '/api/convert/originals', { method: 'DELETE' })).json().deleted, { files: 0, bytes: 0 });
  assert.equal(fs.readFileSync(path.join(elsewhere, 'mine.mp4'), 'utf8'), 'not yours');
});

test('a media file found a moment ago is served from memory only for that moment', async (t) => {
  let clock = Date.UTC(2031, 0, 1);
  const root = makeTree(tempDir(t), { 'A/clip.mp4': 'first' });
  const { base } = await startApp(t, { mediaRoot: root, now: () => clock });
  assert.equal((await request(base, '/media/A/clip.mp4')).text, 'first');
  fs.rmSync(path.join(root, 'A', 'clip.mp4'));
  clock += 1000;
  assert.equal((await request(base, '/media/A/clip.mp4')).status, 404, 'gone once the moment has passed');
  fs.writeFileSync(path.join(root, 'A', 'clip.mp4'), 'second, longer');
  assert.equal((await request(base, '/media/A/clip.mp4')).text, 'second, longer', 'a miss is never kept');
});

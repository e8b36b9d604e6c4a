'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Library, buildChannels } = require('../lib/library');
const { createProber } = require('../lib/probe');
const { tempDir, makeTree } = require('./helpers');

function library(root, prober = createProber(undefined)) {
  const lines = [];
  return { lib: new Library({ root, prober, nominalDuration: 1800, log: (l) => lines.push(l) }), lines };
}

test('the scan finds videos by extension, any case, and skips what is not the library', async (t) => {
  const outside = makeTree(tempDir(t), { 'far.mp4': 'x' });
  const root = makeTree(tempDir(t), {
    'News/monday.mp4': 'a',
    'News/deep/er/tuesday.WebM': 'bb',
    'Films/Old.MKV': 'c',
    'Films/poster.jpg': 'not a video',
    'Films/notes.mp4.txt': 'no',
    'loose.MoV': 'd',
    'Clips/a.avi': 'e',
    'Clips/b.m4v': 'f',
    '.hidden/secret.mp4': 'h',
    'News/.sneaky.mp4': 'h',
    '.telvane/cached.mp4': 'h',
    'Telvane Originals/orig.mp4': 'o',
    'Films/Telvane Originals/deeper.mp4': 'o',
    'Empty/readme.txt': 'no videos here',
    'Links/inside.mp4': { link: '../News/monday.mp4' },
    'Links/outside.mp4': { link: path.join(outside, 'far.mp4') },
    'Links/dangling.mp4': { link: 'nowhere.mp4' },
    'Linked': { link: outside },
  });
  const { lib } = library(root);
  await lib.scan();
  assert.deepEqual(lib.videos.map((v) => v.path), [
    'Clips/a.avi',
    'Clips/b.m4v',
    'Films/Old.MKV',
    'Links/inside.mp4',
    'loose.MoV',
    'News/deep/er/tuesday.WebM',
    'News/monday.mp4',
  ]);
  assert.equal(lib.video('News/deep/er/tuesday.WebM').size, 2);
  assert.equal(lib.video('News/deep/er/tuesday.WebM').name, 'tuesday.WebM');
  // One channel per first-level folder with videos; a loose video is on none.
  assert.deepEqual(lib.channels.map((c) => [c.id, c.name, c.videos]), [
    ['clips', 'Clips', ['Clips/a.avi', 'Clips/b.m4v']],
    ['films', 'Films', ['Films/Old.MKV']],
    ['links', 'Links', ['Links/inside.mp4']],
    ['news', 'News', ['News/deep/er/tuesday.WebM', 'News/monday.mp4']],
  ]);
  assert.ok(lib.loaded && lib.online);
});

test('channel ids are readable and unique', () => {
  const videos = ['Café Noir/a.mp4', 'cafe noir!/b.mp4', '日本/c.mp4', 'top.mp4'].map((p) => ({ path: p }));
  assert.deepEqual(buildChannels(videos).map((c) => [c.id, c.name]), [['cafe-noir', 'Café Noir'], ['cafe-noir-2', 'cafe noir!'], ['channel', '日本']]);
});

test('a channel plays its videos in natural file-name order', async (t) => {
  const root = makeTree(tempDir(t), { 'Ep/10.mp4': '1', 'Ep/2.mp4': '1', 'Ep/1.mp4': '1', 'Ep/b/1.mp4': '1' });
  const { lib } = library(root);
  await lib.scan();
  assert.deepEqual(lib.channel('ep').videos, ['Ep/1.mp4', 'Ep/2.mp4', 'Ep/10.mp4', 'Ep/b/1.mp4']);
});

test('the catalog is written atomically into .telvane and a rescan sees changes', async (t) => {
  const root = makeTree(tempDir(t), { 'A/one.mp4': '1' });
  const { lib } = library(root);
  await lib.scan();
  const file = path.join(root, '.telvane', 'catalog.json');
  const catalog = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(catalog.channels, [{ id: 'a', name: 'A', videos: ['A/one.mp4'] }]);
  assert.deepEqual(catalog.videos.map((v) => [v.path, v.duration, v.durationSource]), [['A/one.mp4', 1800, 'nominal']]);
  assert.deepEqual(fs.readdirSync(path.join(root, '.telvane')), ['catalog.json'], 'no temporary file is left behind');
  assert.equal(lib.catalogStore, 'disk');

  makeTree(root, { 'B/two.mp4': '22' });
  fs.rmSync(path.join(root, 'A'), { recursive: true });
  await lib.scan();
  assert.deepEqual(lib.channels.map((c) => c.id), ['b']);
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')).videos.map((v) => v.path), ['B/two.mp4']);
});

test('a folder that refuses the catalog keeps it in memory and says so once', async (t) => {
  // ".telvane" as a plain file makes the catalog unwritable even for root.
  const root = makeTree(tempDir(t), { 'A/one.mp4': '1', '.telvane': 'in the way' });
  const { lib, lines } = library(root);
  await lib.scan();
  await lib.scan();
  assert.equal(lib.catalogStore, 'memory');
  assert.deepEqual(lib.videos.map((v) => v.path), ['A/one.mp4']);
  assert.equal(lines.filter((l) => l.includes('keeping the catalog in memory')).length, 1);
});

test('a missing folder loads as an empty, offline library', async (t) => {
  const { lib, lines } = library(path.join(tempDir(t), 'unplugged'));
  await lib.scan();
  assert.ok(lib.loaded);
  assert.equal(lib.online, false);
  assert.deepEqual([lib.videos, lib.channels], [[], []]);
  assert.match(lines.join('\n'), /not reachable/);
});

test('durations come from ffprobe when present, are remembered, and fall back to nominal', async (t) => {
  const dir = tempDir(t);
  const calls = path.join(dir, 'calls');
  const ffprobe = path.join(dir, 'ffprobe');
  // A stand-in ffprobe: "short" files last 12.5 s, anything else cannot be read.
  fs.writeFileSync(ffprobe, `#!/bin/sh\nfor last; do :; done\necho "$last" >> "${calls}"\ncase "$last" in *short*) echo 12.5 ;; *) echo "invalid data" >&2; exit 1 ;; esac\n`, { mode: 0o755 });
  const root = makeTree(tempDir(t), { 'A/short.mp4': 's', 'A/broken.mp4': 'b' });
  const { lib } = library(root, createProber(ffprobe));
  await lib.scan();
  assert.equal(lib.video('A/short.mp4').duration, 12.5);
  assert.equal(lib.video('A/broken.mp4').duration, 1800);

  // A new process reads the measured duration back from the catalog instead of probing again.
  fs.writeFileSync(calls, '');
  const { lib: again } = library(root, createProber(ffprobe));
  await again.scan();
  assert.equal(again.video('A/short.mp4').duration, 12.5);
  assert.deepEqual(fs.readFileSync(calls, 'utf8').trim().split('\n').map((p) => path.basename(p)), ['broken.mp4']);
});

test('a scan asked for while one runs queues exactly one more', async (t) => {
  const root = makeTree(tempDir(t), { 'A/one.mp4': '1' });
  const { lib, lines } = library(root);
  await Promise.all([lib.scan(), lib.scan(), lib.scan(), lib.scan()]);
  assert.equal(lines.filter((l) => l.startsWith('Library:')).length, 2);
});

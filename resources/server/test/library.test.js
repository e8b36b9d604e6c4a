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
    'Links/original.mp4': { link: '../Telvane Originals/orig.mp4' },
    'Links/hidden.mp4': { link: '../.hidden/secret.mp4' },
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

// A stand-in ffprobe. Its answer per file name: "short" 12.5 s, "absurd" a
// container claiming 9.0e12 s, "gated" waits for the file "open" beside it,
// "stuck" ignores SIGTERM and never ends; anything else cannot be read.
function fakeFfprobe(dir) {
  const calls = path.join(dir, 'calls');
  const ffprobe = path.join(dir, 'ffprobe');
  fs.writeFileSync(calls, '');
  fs.writeFileSync(ffprobe, `#!/bin/sh
for last; do :; done
echo "$last" >> "${calls}"
case "$last" in
  *short*) echo 12.5 ;;
  *absurd*) echo 9.0e12 ;;
  *gated*) while [ ! -e "${dir}/open" ]; do sleep 0.02; done; echo 60 ;;
  *stuck*) trap '' TERM; exec sleep 30 ;;
  *) echo "invalid data" >&2; exit 1 ;;
esac
`, { mode: 0o755 });
  const probed = () => fs.readFileSync(calls, 'utf8').split('\n').filter(Boolean).map((p) => path.basename(p)).sort();
  return { ffprobe, probed, open: () => fs.writeFileSync(path.join(dir, 'open'), '') };
}

function catalogOf(root) {
  return JSON.parse(fs.readFileSync(path.join(root, '.telvane', 'catalog.json'), 'utf8'));
}

test('durations come from ffprobe, are remembered with failures, and fall back to nominal', async (t) => {
  const fake = fakeFfprobe(tempDir(t));
  const root = makeTree(tempDir(t), { 'A/short.mp4': 's', 'A/broken.mp4': 'b', 'A/absurd.mkv': 'x' });
  const { lib } = library(root, createProber(fake.ffprobe));
  await lib.scan();
  await lib.whenMeasured();
  assert.equal(lib.video('A/short.mp4').duration, 12.5);
  assert.equal(lib.video('A/broken.mp4').duration, 1800);
  assert.equal(lib.video('A/absurd.mkv').duration, 1800, 'an absurd duration counts as unknown');

  // A new process reads the measured duration and the failures back from the
  // catalog: nothing is probed again until a file changes.
  fs.writeFileSync(path.join(root, 'A/broken.mp4'), 'changed');
  assert.deepEqual(fake.probed(), ['absurd.mkv', 'broken.mp4', 'short.mp4']);
  const { lib: again } = library(root, createProber(fake.ffprobe));
  await again.scan();
  await again.whenMeasured();
  assert.equal(again.video('A/short.mp4').duration, 12.5);
  assert.deepEqual(fake.probed(), ['absurd.mkv', 'broken.mp4', 'broken.mp4', 'short.mp4']);
});

test('a catalog entry with an absurd duration counts as unknown', async (t) => {
  const root = makeTree(tempDir(t), { 'A/one.mp4': '1', '.telvane/catalog.json': '' });
  const st = fs.statSync(path.join(root, 'A/one.mp4'));
  const entry = { path: 'A/one.mp4', size: 1, mtimeMs: Math.round(st.mtimeMs), duration: 1e308, durationSource: 'ffprobe' };
  fs.writeFileSync(path.join(root, '.telvane/catalog.json'), JSON.stringify({ version: 1, videos: [entry] }));
  const { lib } = library(root);
  await lib.scan();
  assert.deepEqual([lib.video('A/one.mp4').duration, lib.video('A/one.mp4').durationSource], [1800, 'nominal']);
});

test('a rescan lists new and removed files at once while durations fill in, saved as they come', async (t) => {
  const fake = fakeFfprobe(tempDir(t));
  const root = makeTree(tempDir(t), { 'A/short.mp4': 's', 'A/gated-1.mp4': '1', 'A/gated-2.mp4': '2' });
  const { lib } = library(root, createProber(fake.ffprobe));
  lib.saveEveryMs = 0;
  await lib.scan();
  assert.equal(lib.videos.length, 3, 'listed before any probe ends');
  // short.mp4 answers while the gated probes wait: its duration is on disk already.
  for (let i = 0; i < 200 && catalogOf(root).videos.find((v) => v.path === 'A/short.mp4').duration !== 12.5; i++) await new Promise((r) => setTimeout(r, 10));
  assert.equal(catalogOf(root).videos.find((v) => v.path === 'A/short.mp4').duration, 12.5);

  makeTree(root, { 'B/new.mp4': 'n' });
  fs.rmSync(path.join(root, 'A/gated-2.mp4'));
  await lib.scan();
  assert.deepEqual(lib.videos.map((v) => v.path), ['A/gated-1.mp4', 'A/short.mp4', 'B/new.mp4']);
  assert.equal(lib.video('A/short.mp4').duration, 12.5, 'kept across the rescan');
  fake.open();
  await lib.whenMeasured();
  assert.equal(lib.video('A/gated-1.mp4').duration, 60);
  assert.deepEqual(catalogOf(root).videos.map((v) => [v.path, v.durationSource]), [['A/gated-1.mp4', 'ffprobe'], ['A/short.mp4', 'ffprobe'], ['B/new.mp4', 'unreadable']]);
});

test('a probe that ignores SIGTERM is killed at its bound and the next scan runs', async (t) => {
  const fake = fakeFfprobe(tempDir(t));
  const root = makeTree(tempDir(t), { 'A/stuck.mp4': 's', 'A/short.mp4': 's' });
  const prober = createProber(fake.ffprobe, { timeoutMs: 300 });
  t.after(() => prober.stop());
  const { lib } = library(root, prober);
  await lib.scan();
  await lib.whenMeasured();
  assert.equal(lib.video('A/short.mp4').duration, 12.5);
  assert.equal(lib.video('A/stuck.mp4').durationSource, 'nominal', 'a time-out is tried again later, not remembered');
  makeTree(root, { 'A/short-2.mp4': 's' });
  await lib.scan();
  await lib.whenMeasured();
  assert.equal(lib.video('A/short-2.mp4').duration, 12.5);
});

test('stale temporary catalog files are removed at start', async (t) => {
  const root = makeTree(tempDir(t), {
    'A/one.mp4': '1',
    '.telvane/.catalog.json.0b1e-dead.tmp': 'half a catalog',
    '.telvane/.catalog.json.77aa.tmp': 'another',
    '.telvane/channels.json': 'kept',
  });
  const { lib } = library(root);
  await lib.scan();
  assert.deepEqual(fs.readdirSync(path.join(root, '.telvane')).sort(), ['catalog.json', 'channels.json']);
});

test('a scan asked for while one runs queues exactly one more', async (t) => {
  const root = makeTree(tempDir(t), { 'A/one.mp4': '1' });
  const { lib, lines } = library(root);
  await Promise.all([lib.scan(), lib.scan(), lib.scan(), lib.scan()]);
  assert.equal(lines.filter((l) => l.startsWith('Library:')).length, 2);
});

test('the catalog it writes reads back as JSON.parse reads it, and another shape still reads', async (t) => {
  const { CatalogFile } = require('../lib/catalog');
  const cases = [
    ['no videos', {}],
    ['one video', { 'A/one.mp4': '1' }],
    ['many, with awkward names', Object.fromEntries(Array.from({ length: 260 }, (_, i) => [`Show ${i % 3}/"${i}" ],\n, "channels": ${i}.mp4`.replace(/\n/g, ' '), 'x'.repeat(i % 4)]))],
  ];
  for (const [label, files] of cases) {
    const root = makeTree(tempDir(t), files);
    const { lib } = library(root);
    await lib.scan();
    const catalog = new CatalogFile(root);
    assert.deepEqual(await catalog.read(), JSON.parse(fs.readFileSync(catalog.file, 'utf8')), label);
  }
  const root = tempDir(t);
  const catalog = new CatalogFile(root);
  fs.mkdirSync(path.dirname(catalog.file));
  const pretty = { version: 1, videos: [{ path: 'A/x.mp4', size: 1, mtimeMs: 2, duration: 60, durationSource: 'ffprobe' }], channels: [] };
  fs.writeFileSync(catalog.file, JSON.stringify(pretty, null, 2));
  assert.deepEqual(await catalog.read(), pretty, 'a pretty-printed catalog');
  fs.writeFileSync(catalog.file, '{"version":1,\n"videos":[{"path":');
  assert.equal(await catalog.read(), undefined, 'a cut-off catalog');
});

test('a version moves only when what the answers show changes', async (t) => {
  const root = makeTree(tempDir(t), { 'A/one.mp4': '1', 'A/two.mp4': '2', 'A/three.mp4': '3', 'B/four.mp4': '4' });
  const answers = new Map();
  const prober = { available: true, probeOne: (file) => new Promise((resolve) => answers.set(path.basename(file), resolve)) };
  const lib = new Library({ root, prober, nominalDuration: 1800, log: () => {}, showDurationsEveryMs: 60000 });
  await lib.scan();
  const [version, listVersion] = [lib.version, lib.listVersion];
  const tick = () => new Promise((r) => setTimeout(r, 20));

  await lib.scan();
  assert.deepEqual([lib.version, lib.listVersion], [version, listVersion], 'a rescan that found nothing new');
  for (let i = 0; i < 100 && answers.size < 4; i++) await tick();
  answers.get('one.mp4')({ duration: 12 });
  answers.get('two.mp4')({ unreadable: true }); // still shown with its nominal length
  answers.get('three.mp4')({ duration: 1800 }); // the same as the nominal one
  await tick();
  assert.equal(lib.version, version, 'durations measured meanwhile wait to be shown together');
  answers.get('four.mp4')({ duration: 30 });
  await tick();
  assert.deepEqual([lib.version, lib.listVersion], [version + 1, listVersion], 'the last one shows them all, and lists the same files');
  assert.equal(lib.video('A/one.mp4').duration, 12);

  await lib.scan();
  assert.equal(lib.version, version + 1, 'measured durations read back the same');
  makeTree(root, { 'B/five.mp4': '5' });
  await lib.scan();
  assert.deepEqual([lib.version, lib.listVersion], [version + 2, listVersion + 1]);
  assert.equal(lib.video('A/one.mp4').duration, 12);
});

test('the probes run at the lowest CPU priority and in the idle I/O class', async (t) => {
  const dir = tempDir(t);
  // A probe that answers with its own priorities: its nice value, plus 100 in the idle I/O class.
  const priorities = 'io=0; case "$(ionice -p $$)" in idle*) io=100 ;; esac; n=$(( $(nice) + io ))';
  const durationProbe = path.join(dir, 'ffprobe');
  fs.writeFileSync(durationProbe, `#!/bin/sh\n${priorities}\necho "$n"\n`, { mode: 0o755 });
  const formatsProbe = path.join(dir, 'ffprobe-json');
  fs.writeFileSync(formatsProbe, `#!/bin/sh\n${priorities}\necho "{\\"format\\":{\\"priority\\":$n},\\"streams\\":[]}"\n`, { mode: 0o755 });
  assert.deepEqual(await createProber(durationProbe).probeOne(path.join(dir, 'a.mp4')), { duration: 119 });
  const { probeStreams } = require('../lib/convert/formats');
  assert.deepEqual(await probeStreams(formatsProbe, path.join(dir, 'a.mp4')), { format: { priority: 119 }, streams: [] });
});

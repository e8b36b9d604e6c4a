'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, startApp, request, convertAll } = require('./helpers');
const { FFMPEG, FFPROBE, haveFfmpeg, makeClip, probe, streamHash } = require('./clips');

const skip = haveFfmpeg ? false : 'ffmpeg and ffprobe are not installed';
const TOOLS = { FFMPEG_PATH: FFMPEG, FFPROBE_PATH: FFPROBE };
const json = (body) => ({ headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });


function listTree(root) {
  const out = [];
  (function visit(dir, rel) {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) visit(path.join(dir, e.name), r);
      else out.push(r);
    }
  })(root, '');
  return out.sort();
}

const workFiles = (root) => fs.readdirSync(path.join(root, '.telvane', 'convert'));

test('the batch readies what needs it: MKV remuxed, AVI transcoded, a playing MP4 left alone; originals kept aside', { skip }, async (t) => {
  const root = tempDir(t);
  makeClip(path.join(root, 'News', 'remux me.mkv'), { seconds: 2, subtitles: true, chapters: true });
  makeClip(path.join(root, 'News', 'old.avi'), { seconds: 2, video: 'mpeg4', audio: 'libmp3lame' });
  makeClip(path.join(root, 'Films', 'fine.mp4'), { seconds: 1 });
  const fineBefore = fs.statSync(path.join(root, 'Films', 'fine.mp4'));
  const mkvHash = streamHash(path.join(root, 'News', 'remux me.mkv'), 'v');
  const mkvSize = fs.statSync(path.join(root, 'News', 'remux me.mkv')).size;
  const app = await startApp(t, { mediaRoot: root, env: TOOLS });

  await app.converter.refresh();
  const before = (await request(app.base, '/api/setup')).json().convert;
  assert.equal(before.needed, 2, 'the MP4 that plays is not counted');
  assert.equal(before.available, true);

  const started = await convertAll(app);
  assert.equal(started.added, 2);
  assert.equal(started.convert.batch.total, 2);

  const remuxed = probe(path.join(root, 'News', 'remux me.mp4'));
  // (MP4 carries the chapters in a data track of their own.)
  assert.deepEqual(remuxed.streams.filter((s) => s.codec_type !== 'data').map((s) => s.codec_name), ['h264', 'aac', 'mov_text']);
  assert.equal(streamHash(path.join(root, 'News', 'remux me.mp4'), 'v'), mkvHash, 'the video was copied, not encoded again');
  assert.deepEqual(remuxed.chapters.map((c) => c.tags.title), ['One', 'Two']);
  assert.equal(remuxed.format.tags.title, 'Test Card');

  const transcoded = probe(path.join(root, 'News', 'old.mp4'));
  assert.deepEqual(transcoded.streams.map((s) => [s.codec_name, s.channels]), [['h264', undefined], ['aac', 2]]);
  assert.ok(Math.abs(Number(transcoded.format.duration) - 2) < 0.5, transcoded.format.duration);

  assert.deepEqual(fs.statSync(path.join(root, 'Films', 'fine.mp4')).mtimeMs, fineBefore.mtimeMs);
  assert.deepEqual(listTree(root).filter((p) => !p.startsWith('.telvane/')), [
    'Films/fine.mp4',
    'News/old.mp4',
    'News/remux me.mp4',
    'Telvane Originals/News/old.avi',
    'Telvane Originals/News/remux me.mkv',
  ]);
  assert.deepEqual(workFiles(root), []);

  // The channel keeps its videos under their new names; the originals are counted.
  const setup = (await request(app.base, '/api/setup')).json();
  assert.deepEqual(setup.channels.map((c) => [c.id, c.videos]), [['films', 1], ['news', 2]]);
  assert.equal(setup.convert.active, 0);
  assert.equal(setup.convert.batch, null);
  assert.equal(setup.convert.needed, 0);
  assert.equal(setup.originals.files, 2);
  assert.equal(setup.originals.bytes, mkvSize + fs.statSync(path.join(root, 'Telvane Originals', 'News', 'old.avi')).size);
  const lib = (await request(app.base, '/api/library')).json();
  assert.deepEqual(lib.channels.find((c) => c.id === 'news').videos, ['News/old.mp4', 'News/remux me.mp4']);
  // A player that still has the old address is sent on to the new one.
  const old = await request(app.base, '/media/News/remux%20me.mkv', { headers: { Range: 'bytes=0-9' } });
  assert.deepEqual([old.status, old.headers.location], [307, '/media/News/remux%20me.mp4']);
  assert.equal((await request(app.base, '/media/News/gone.mkv')).status, 404);

  // Named, a video that plays is left alone and counts as finished.
  await convertAll(app, { paths: ['Films/fine.mp4'] });
  assert.equal(fs.statSync(path.join(root, 'Films', 'fine.mp4')).mtimeMs, fineBefore.mtimeMs);
  assert.deepEqual(app.converter.status().failed, []);

  // Put back: the original returns to its place and the converted copy goes.
  const back = await request(app.base, '/api/convert/putback', { method: 'POST', ...json({ path: 'News/old.avi' }) });
  assert.equal(back.status, 200, back.text);
  assert.ok(fs.existsSync(path.join(root, 'News', 'old.avi')));
  assert.ok(!fs.existsSync(path.join(root, 'News', 'old.mp4')));
  assert.ok(!fs.existsSync(path.join(root, 'Telvane Originals', 'News', 'old.avi')));
  assert.deepEqual((await request(app.base, '/api/library')).json().channels.find((c) => c.id === 'news').videos, ['News/old.avi', 'News/remux me.mp4']);
  const again = await request(app.base, '/api/convert/putback', { method: 'POST', ...json({ path: 'News/old.avi' }) });
  assert.equal(again.status, 409);
  const kept = (await request(app.base, '/api/convert')).json().originals;
  assert.deepEqual(kept.map((e) => [e.original, e.converted]), [['News/remux me.mkv', 'News/remux me.mp4']]);

  // A ledger entry leading out of the folder is never offered nor followed.
  const outside = makeClip(path.join(tempDir(t), 'elsewhere.mkv'));
  const ledgerFile = path.join(root, '.telvane', 'converted.json');
  const ledger = JSON.parse(fs.readFileSync(ledgerFile, 'utf8'));
  ledger.push({ original: 'News/x.mkv', converted: 'News/x.mp4', aside: path.relative(root, outside), kept: true });
  fs.writeFileSync(ledgerFile, JSON.stringify(ledger));
  assert.equal((await request(app.base, '/api/convert')).json().originals.length, 1);
  assert.equal((await request(app.base, '/api/convert/putback', { method: 'POST', ...json({ path: 'News/x.mkv' }) })).status, 409);
  assert.ok(fs.existsSync(outside) && !fs.existsSync(path.join(root, 'News', 'x.mkv')));
});

test('"trash" moves the original to the home trash with its .trashinfo', { skip }, async (t) => {
  const root = tempDir(t);
  makeClip(path.join(root, 'Kids', 'cartoon #1.mkv'));
  const app = await startApp(t, { mediaRoot: root, env: { ...TOOLS, KEEP_ORIGINALS: 'false' } });
  const trash = path.join(app.dataDir, 'share', 'Trash');
  const asked = new Date();
  await convertAll(app);

  assert.ok(fs.existsSync(path.join(root, 'Kids', 'cartoon #1.mp4')));
  assert.ok(fs.existsSync(path.join(trash, 'files', 'cartoon #1.mkv')));
  assert.ok(!fs.existsSync(path.join(root, 'Telvane Originals')));
  const info = fs.readFileSync(path.join(trash, 'info', 'cartoon #1.mkv.trashinfo'), 'utf8');
  const m = /^\[Trash Info\]\nPath=(.+)\nDeletionDate=(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)\n$/.exec(info);
  assert.ok(m, info);
  assert.equal(m[1], path.join(root, 'Kids', 'cartoon%20%231.mkv'));
  assert.equal(decodeURIComponent(m[1]), path.join(root, 'Kids', 'cartoon #1.mkv'));
  // Local time without a zone, as the freedesktop trash has it.
  assert.ok(Math.abs(new Date(m[2]).getTime() - asked.getTime()) < 60000, m[2]);

  // A second original of the same name takes a free name in the trash.
  makeClip(path.join(root, 'Kids', 'cartoon #1.avi'), { video: 'mpeg4', audio: null });
  fs.rmSync(path.join(root, 'Kids', 'cartoon #1.mp4'));
  await app.library.scan();
  await convertAll(app);
  assert.ok(fs.existsSync(path.join(trash, 'files', 'cartoon #1.avi')));
  makeClip(path.join(root, 'Kids', 'cartoon #1.mkv'), { audio: null });
  fs.rmSync(path.join(root, 'Kids', 'cartoon #1.mp4'));
  await app.library.scan();
  await convertAll(app);
  assert.deepEqual(fs.readdirSync(path.join(trash, 'info')).sort(), ['cartoon #1.2.mkv.trashinfo', 'cartoon #1.avi.trashinfo', 'cartoon #1.mkv.trashinfo']);
  assert.deepEqual(fs.readdirSync(path.join(trash, 'files')).sort(), ['cartoon #1.2.mkv', 'cartoon #1.avi', 'cartoon #1.mkv']);
});

// An ffmpeg that writes only half a second of every copy.
function shortFfmpeg(t) {
  const dir = tempDir(t, 'tl-bin-');
  const file = path.join(dir, 'ffmpeg');
  fs.writeFileSync(file, `#!/bin/bash\nargs=("$@")\nout="\${args[-1]}"\nunset 'args[-1]'\nexec ${FFMPEG} "\${args[@]}" -t 0.5 "$out"\n`, { mode: 0o755 });
  return file;
}

test('a copy shorter than its source fails the check: the original stays, the reason is shown', { skip }, async (t) => {
  const root = tempDir(t);
  const source = makeClip(path.join(root, 'News', 'long.mkv'), { seconds: 3 });
  const bytes = fs.readFileSync(source);
  const app = await startApp(t, { mediaRoot: root, env: { ...TOOLS, FFMPEG_PATH: shortFfmpeg(t) } });
  await convertAll(app);

  assert.deepEqual(fs.readFileSync(source), bytes);
  assert.deepEqual(listTree(root).filter((p) => !p.startsWith('.telvane/')), ['News/long.mkv']);
  assert.deepEqual(workFiles(root), []);
  const { failed, needed } = (await request(app.base, '/api/setup')).json().convert;
  assert.equal(failed.length, 1);
  assert.equal(failed[0].path, 'News/long.mkv');
  assert.match(failed[0].reason, /is 0\.\d s long, the original 3\.0 s/);
  assert.equal(needed, 1, 'it still needs converting');
});

test('ffmpeg\'s last error line is the reason a conversion failed', { skip }, async (t) => {
  const root = tempDir(t);
  const source = makeClip(path.join(root, 'News', 'clip.avi'), { video: 'mpeg4' });
  const dir = tempDir(t, 'tl-bin-');
  const broken = path.join(dir, 'ffmpeg');
  fs.writeFileSync(broken, '#!/bin/sh\necho "Some warning" >&2\necho "Conversion failed: Device or resource busy" >&2\nexit 1\n', { mode: 0o755 });
  const app = await startApp(t, { mediaRoot: root, env: { ...TOOLS, FFMPEG_PATH: broken } });
  await convertAll(app);
  assert.ok(fs.existsSync(source));
  assert.deepEqual(app.converter.status().failed.map((f) => f.reason), ['Conversion failed: Device or resource busy']);
  assert.deepEqual(workFiles(root), []);
});

test('a request to convert everything is answered while a long formats pass goes on, and the batch follows it', { skip }, async (t) => {
  const root = tempDir(t);
  makeClip(path.join(root, 'News', 'a.mkv'));
  const dir = tempDir(t, 'tl-bin-');
  const slowProbe = path.join(dir, 'ffprobe');
  fs.writeFileSync(slowProbe, `#!/bin/sh\nsleep 0.6\nexec ${FFPROBE} "$@"\n`, { mode: 0o755 });
  const app = await startApp(t, { mediaRoot: root, env: { ...TOOLS, FFPROBE_PATH: slowProbe }, convert: { answerWithinMs: 100 } });
  const asked = Date.now();
  const res = await request(app.base, '/api/convert', { method: 'POST', ...json({}) });
  assert.ok(Date.now() - asked < 500, 'answered before the pass ended');
  assert.deepEqual([res.status, res.json().pending, res.json().added], [202, true, 0]);
  for (let i = 0; i < 200 && !fs.existsSync(path.join(root, 'News', 'a.mp4')); i++) await new Promise((r) => setTimeout(r, 25));
  await app.converter.running;
  assert.ok(fs.existsSync(path.join(root, 'News', 'a.mp4')));
});

test('the formats read once serve the next start; a changed file is read again', { skip }, async (t) => {
  const root = tempDir(t);
  makeClip(path.join(root, 'News', 'a.mkv'));
  makeClip(path.join(root, 'News', 'b.mp4'));
  const first = await startApp(t, { mediaRoot: root, env: TOOLS });
  await first.converter.refresh();
  assert.equal(first.converter.status().needed, 1);
  // The next run's ffprobe answers nothing: what it knows comes from the saved reading.
  const dir = tempDir(t, 'tl-bin-');
  const mute = path.join(dir, 'ffprobe');
  fs.writeFileSync(mute, '#!/bin/sh\necho "no answer" >&2\nexit 1\n', { mode: 0o755 });
  const second = await startApp(t, { mediaRoot: root, env: { ...TOOLS, FFPROBE_PATH: mute } });
  await second.converter.refresh();
  assert.equal(second.converter.status().needed, 1);
  makeClip(path.join(root, 'News', 'b.mp4'), { seconds: 2, video: 'mpeg4' });
  await second.library.scan();
  await second.converter.refresh();
  assert.equal(second.converter.formats.get('News/b.mp4').error, 'no answer');
});

test('DELETE mid-batch keeps the finished ones and discards the one in progress', { skip }, async (t) => {
  const root = tempDir(t);
  makeClip(path.join(root, 'A', '1 first.mkv'));
  makeClip(path.join(root, 'A', '2 second.avi'), { seconds: 2, video: 'mpeg4' });
  makeClip(path.join(root, 'A', '3 third.avi'), { video: 'mpeg4' });
  let paused;
  const atPause = new Promise((resolve) => {
    paused = resolve;
  });
  // Freeze the second conversion while ffmpeg is writing, as the server's pause point does.
  const pause = (step, { onPause } = {}) => {
    if (step !== 'writing' || !app.converter.current || !app.converter.current.path.startsWith('A/2')) return Promise.resolve();
    onPause();
    paused();
    return new Promise(() => {});
  };
  const app = await startApp(t, { mediaRoot: root, env: TOOLS, convert: { pause } });
  const started = await request(app.base, '/api/convert', { method: 'POST', ...json({}) });
  assert.equal(started.json().added, 3);
  await atPause;

  const during = (await request(app.base, '/api/setup')).json().convert;
  assert.equal(during.active, 2);
  assert.deepEqual([during.batch.finished, during.batch.total, during.batch.current.path], [1, 3, 'A/2 second.avi']);
  assert.ok(during.batch.progress > 1 / 3 && during.batch.progress < 2 / 3, String(during.batch.progress));
  const journal = JSON.parse(fs.readFileSync(path.join(root, '.telvane', 'convert', workFiles(root).find((n) => n.endsWith('.json'))), 'utf8'));
  assert.ok(fs.statSync(journal.temp).size > 0, 'ffmpeg had written part of the copy');

  const stopped = await request(app.base, '/api/convert', { method: 'DELETE' });
  assert.deepEqual(stopped.json(), { ok: true, active: 0, stopped: 2 });
  assert.deepEqual(listTree(root).filter((p) => !p.startsWith('.telvane/')), ['A/1 first.mp4', 'A/2 second.avi', 'A/3 third.avi', 'Telvane Originals/A/1 first.mkv']);
  assert.deepEqual(workFiles(root), []);
  assert.throws(() => process.kill(journal.pid, 0), /ESRCH/, 'the ffmpeg of the discarded copy is gone');
  const after = (await request(app.base, '/api/setup')).json().convert;
  assert.deepEqual([after.active, after.batch, after.failed], [0, null, []]);
});

'use strict';
// Conversions on a drive of their own: a small tmpfs, mounted for the test.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, startApp, request, convertAll } = require('./helpers');
const { FFMPEG, FFPROBE, haveFfmpeg, makeClip } = require('./clips');
const { mountTmpfs } = require('./mounts');

const TOOLS = { FFMPEG_PATH: FFMPEG, FFPROBE_PATH: FFPROBE };

test('a full disk fails the one conversion cleanly: the original stays, no partial file', { skip: !haveFfmpeg && 'no ffmpeg' }, async (t) => {
  const scratch = tempDir(t);
  const clip = makeClip(path.join(scratch, 'big.mkv'), { seconds: 3, size: '320x240' });
  const small = makeClip(path.join(scratch, 'small.avi'), { seconds: 1, video: 'mpeg4', size: '64x48', audio: null });
  const bytes = fs.readFileSync(clip);
  // Room for the two files and a few pages of catalog and journal, not for a second copy of the big one.
  const page = 4096;
  const room = (Math.ceil(bytes.length / page) + Math.ceil(fs.statSync(small).size / page) + 12) * page;
  assert.ok(bytes.length > 14 * page, 'the big copy cannot fit in what is left');
  const mount = mountTmpfs(t, room);
  if (mount.skip) return t.skip(mount.skip);
  const root = mount.dir;
  fs.mkdirSync(path.join(root, 'News'));
  fs.copyFileSync(clip, path.join(root, 'News', 'big.mkv'));
  fs.copyFileSync(small, path.join(root, 'News', 'small.avi'));
  const app = await startApp(t, { mediaRoot: root, env: TOOLS });
  await convertAll(app);

  assert.deepEqual(fs.readFileSync(path.join(root, 'News', 'big.mkv')), bytes);
  assert.ok(!fs.existsSync(path.join(root, 'News', 'big.mp4')));
  assert.ok(!fs.existsSync(path.join(root, 'Telvane Originals', 'News', 'big.mkv')));
  assert.deepEqual(fs.readdirSync(path.join(root, '.telvane', 'convert')), []);
  const { failed } = app.converter.status();
  assert.deepEqual(failed.map((f) => f.path), ['News/big.mkv'], JSON.stringify(failed));
  assert.match(failed[0].reason, /No space left on device/i);
  // Once the big one's copy is gone there is room for the small one, converted in the same batch.
  assert.ok(fs.existsSync(path.join(root, 'News', 'small.mp4')));
});

test('"trash" on another drive uses that drive\'s trash, relative to its top', { skip: !haveFfmpeg && 'no ffmpeg' }, async (t) => {
  const cases = [
    // [prepare the drive, where the file lands]
    ['no trash yet', () => {}, `.Trash-${process.getuid()}`],
    ['a shared sticky .Trash', (root) => fs.mkdirSync(path.join(root, '.Trash'), { mode: 0o1777 }), `.Trash/${process.getuid()}`],
    ['a .Trash without the sticky bit is not used', (root) => fs.mkdirSync(path.join(root, '.Trash'), { mode: 0o777 }), `.Trash-${process.getuid()}`],
  ];
  for (const [name, prepare, trashDir] of cases) {
    const mount = mountTmpfs(t, 4 * 1024 * 1024);
    if (mount.skip) return t.skip(mount.skip);
    const root = mount.dir;
    prepare(root);
    fs.chmodSync(path.join(root), 0o755);
    if (fs.existsSync(path.join(root, '.Trash'))) fs.chmodSync(path.join(root, '.Trash'), fs.statSync(path.join(root, '.Trash')).mode & 0o7777);
    makeClip(path.join(root, 'Kids', 'a b.mkv'), { audio: null });
    const app = await startApp(t, { mediaRoot: root, env: { ...TOOLS, KEEP_ORIGINALS: 'false' } });
    await convertAll(app);
    assert.ok(fs.existsSync(path.join(root, 'Kids', 'a b.mp4')), name);
    assert.ok(fs.existsSync(path.join(root, ...trashDir.split('/'), 'files', 'a b.mkv')), name);
    const info = fs.readFileSync(path.join(root, ...trashDir.split('/'), 'info', 'a b.mkv.trashinfo'), 'utf8');
    assert.match(info, /^\[Trash Info\]\nPath=Kids\/a%20b\.mkv\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n$/, name);
    assert.ok(!fs.existsSync(path.join(app.dataDir, 'share', 'Trash')), `${name}: not the home trash`);
  }
});

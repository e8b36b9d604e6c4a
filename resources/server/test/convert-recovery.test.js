'use strict';
// The real server started again after a kill, with something changed around
// the conversion it left, or beside a second server on the same folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, makeDataDir, request } = require('./helpers');
const { haveFfmpeg, makeClip, probe } = require('./clips');
const { startServer, untilOutput, gone, writersIn, contents, assertNothingLost } = require('./crash');
const { readOnly } = require('./mounts');

const skip = haveFfmpeg ? false : 'ffmpeg and ffprobe are not installed';
const json = (body) => ({ method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });

// Runs a server until it is killed with the original set aside and the copy not yet in place.
async function killedAside(t, servers, root, cwd) {
  const first = await startServer(t, cwd, { NODE_ENV: 'test', TL_CONVERT_PAUSE: 'aside' });
  servers.push(first);
  assert.equal((await request(first.base, '/api/convert', json({}))).status, 202);
  await untilOutput(first, /Conversion paused at aside/);
  first.child.kill('SIGKILL');
  await first.exited;
}

test('a conversion that cannot be finished at the start is kept, shown, and finished at a later one', { skip }, async (t) => {
  const rows = [
    // [what changed before the restart, (root) → undo]
    ['the channel folder was renamed', (root) => {
      fs.renameSync(path.join(root, 'News'), path.join(root, 'News old'));
      return () => fs.renameSync(path.join(root, 'News old'), path.join(root, 'News'));
    }],
    ['the channel folder was made read-only', (root) => {
      const ro = readOnly(t, path.join(root, 'News'));
      return ro.skip ? { skip: ro.skip } : ro.undo;
    }],
  ];
  for (const [name, change] of rows) await t.test(name, async (t) => {
    const servers = [];
    t.after(() => servers.forEach((s) => s.child.kill('SIGKILL')));
    const root = tempDir(t);
    const original = makeClip(path.join(root, 'News', 'show.mkv'), { seconds: 2 });
    const bytes = fs.readFileSync(original);
    const cwd = makeDataDir(t, root);
    await killedAside(t, servers, root, cwd);
    const work = path.join(root, '.telvane', 'convert');
    const left = fs.readdirSync(work).sort();
    const undo = change(root);
    if (undo.skip) return t.skip(undo.skip);
    const users = contents([root]);

    const second = await startServer(t, cwd, {});
    servers.push(second);
    assert.deepEqual(fs.readdirSync(work).sort(), left, `${name}: the journal and the copy it names are kept`);
    assertNothingLost(users, root, { label: name });
    const kept = path.join(root, 'Telvane Originals', 'News', 'show.mkv');
    assert.deepEqual(fs.readFileSync(kept), bytes, name);
    const setup = (await request(second.base, '/api/setup')).json();
    assert.equal(setup.originals.files, 0, `${name}: the only copy is not counted as a spare original`);
    assert.deepEqual(setup.convert.unfinished.map((u) => u.path), ['News/show.mkv'], name);
    const card = (await request(second.base, '/studio/convert')).text;
    assert.match(card, /Couldn&#39;t finish converting/, name);
    assert.equal((await request(second.base, '/api/convert/originals', { method: 'DELETE' })).status, 200, name);
    assert.deepEqual(fs.readFileSync(kept), bytes, `${name}: "Delete originals" leaves it`);
    second.child.kill('SIGKILL');
    await second.exited;

    undo();
    const third = await startServer(t, cwd, {});
    servers.push(third);
    assert.match(third.output(), /Finished the interrupted conversion of News\/show\.mkv/, name);
    assert.deepEqual(probe(path.join(root, 'News', 'show.mp4')).streams.map((s) => s.codec_name), ['h264', 'aac'], name);
    assert.deepEqual(fs.readFileSync(kept), bytes, name);
    assert.deepEqual(fs.readdirSync(work), [], name);
    assert.deepEqual((await request(third.base, '/api/convert')).json().originals.map((e) => e.original), ['News/show.mkv'], name);
  });
});

test('two servers on one folder: the second neither converts nor recovers there while the first converts', { skip }, async (t) => {
  const servers = [];
  t.after(() => servers.forEach((s) => s.child.kill('SIGKILL')));
  const root = tempDir(t);
  const original = makeClip(path.join(root, 'News', 'show.mkv'), { seconds: 2 });
  const bytes = fs.readFileSync(original);
  const work = path.join(root, '.telvane', 'convert');

  // Held as soon as ffmpeg has started: a copy this short may be written out
  // whole before the first progress, where "writing" would pause.
  const first = await startServer(t, makeDataDir(t, root), { NODE_ENV: 'test', TL_CONVERT_PAUSE: 'started' });
  servers.push(first);
  assert.equal((await request(first.base, '/api/convert', json({}))).status, 202);
  await untilOutput(first, /Conversion paused at started/);
  const [ffmpeg] = writersIn(work);
  assert.ok(ffmpeg, 'the first server\'s ffmpeg writes the copy');
  const left = fs.readdirSync(work).sort();

  const second = await startServer(t, makeDataDir(t, root), {});
  servers.push(second);
  assert.ok(!(await gone(ffmpeg)), 'the first server\'s ffmpeg still runs');
  assert.deepEqual(fs.readdirSync(work).sort(), left, 'its journal and copy are left alone');
  const refused = await request(second.base, '/api/convert', json({}));
  assert.equal(refused.status, 409, refused.text);
  assert.match(refused.json().message, /Another Telvane server on this computer is converting videos in this folder/);
  const setup = (await request(second.base, '/api/setup')).json();
  assert.deepEqual(setup.convert.elsewhere, { host: require('node:os').hostname(), here: true });
  assert.match((await request(second.base, '/studio/convert')).text, /Another Telvane server on this computer is converting videos in this folder/);
  assert.equal((await request(second.base, '/api/convert/putback', json({ path: 'News/show.mkv' }))).status, 409);
  const deleting = await request(second.base, '/api/convert/originals', { method: 'DELETE' });
  assert.match(deleting.json().message, /is converting videos in this folder/, 'nor deletes the originals meanwhile');

  // The first one dies: the second takes the folder over, ends its ffmpeg, and converts.
  first.child.kill('SIGKILL');
  await first.exited;
  assert.equal((await request(second.base, '/api/convert', json({}))).status, 202);
  for (let i = 0; i < 400 && !fs.existsSync(path.join(root, 'News', 'show.mp4')); i++) await new Promise((r) => setTimeout(r, 25));
  for (let i = 0; i < 400 && (await request(second.base, '/api/convert')).json().batch; i++) await new Promise((r) => setTimeout(r, 25));
  assert.ok(await gone(ffmpeg), 'the ffmpeg the first one left is ended');
  assert.deepEqual(fs.readdirSync(path.join(root, 'Telvane Originals', 'News')), ['show.mkv'], 'set aside once, as itself');
  assert.deepEqual(fs.readFileSync(path.join(root, 'Telvane Originals', 'News', 'show.mkv')), bytes);
  assert.deepEqual(fs.readdirSync(work), []);
  assert.equal((await request(second.base, '/api/setup')).json().convert.elsewhere, null);
});

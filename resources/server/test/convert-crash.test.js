'use strict';
// The server killed with SIGKILL at each step of a replacement and of a put
// back, then started again: every original is in its place, or set aside with
// its checked copy in place; never neither, no byte is lost, no ffmpeg is
// left running and no temporary file is left.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, makeDataDir, request } = require('./helpers');
const { haveFfmpeg, makeClip, probe } = require('./clips');
const { startServer, untilOutput, gone, writersIn, contents, assertNothingLost } = require('./crash');

const skip = haveFfmpeg ? false : 'ffmpeg and ffprobe are not installed';
const json = (body) => ({ method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });

const cases = [
  // [step, originals mode, the original afterwards: 'in place' or 'aside']
  ['started', 'keep', 'in place'], // ffmpeg runs, its pid not yet in the journal
  ['writing', 'keep', 'in place'],
  ['synced', 'keep', 'in place'],
  ['aside', 'keep', 'aside'],
  ['synced', 'trash', 'in place'],
  ['aside', 'trash', 'aside'],
];

for (const [step, mode, outcome] of cases) {
  test(`killed at "${step}" with originals set to "${mode}": the original is ${outcome} afterwards`, { skip }, async (t) => {
    // The servers go before their folders do (hooks run in the order they were added).
    const servers = [];
    t.after(() => servers.forEach((s) => s.child.kill('SIGKILL')));
    const root = tempDir(t);
    const original = makeClip(path.join(root, 'News', 'show.mkv'), { seconds: 2 });
    const bytes = fs.readFileSync(original);
    const cwd = makeDataDir(t, root);
    fs.writeFileSync(path.join(cwd, 'local', 'originals.json'), JSON.stringify({ chosen: true, mode }));
    const xdg = { XDG_DATA_HOME: path.join(cwd, 'share') };
    const trash = path.join(cwd, 'share', 'Trash');
    const work = path.join(root, '.telvane', 'convert');
    const before = contents([root]);

    const first = await startServer(t, cwd, { ...xdg, NODE_ENV: 'test', TL_CONVERT_PAUSE: step });
    servers.push(first);
    const asked = await request(first.base, '/api/convert', json({}));
    assert.equal(asked.status, 202, asked.text);
    await untilOutput(first, new RegExp(`Conversion paused at ${step}`));
    const writers = writersIn(work);
    // (At "writing" a short copy may be written out before the pause.)
    if (step === 'started') assert.equal(writers.length, 1, 'ffmpeg is writing the copy');
    if (step === 'writing') {
      const journal = JSON.parse(fs.readFileSync(path.join(work, fs.readdirSync(work).find((n) => n.endsWith('.json'))), 'utf8'));
      assert.ok(fs.statSync(journal.temp).size > 0, 'killed with half a copy written');
    }
    first.child.kill('SIGKILL');
    await first.exited;

    const second = await startServer(t, cwd, xdg);
    servers.push(second);
    const copy = path.join(root, 'News', 'show.mp4');
    const kept = path.join(root, 'Telvane Originals', 'News', 'show.mkv');
    const trashed = path.join(trash, 'files', 'show.mkv');
    const trashInfo = path.join(trash, 'info', 'show.mkv.trashinfo');
    const aside = mode === 'keep' ? kept : trashed;
    if (outcome === 'in place') {
      assert.deepEqual(fs.readFileSync(original), bytes);
      assert.ok(!fs.existsSync(copy), 'no copy in the library');
      assert.ok(!fs.existsSync(aside) && !fs.existsSync(kept));
      assert.ok(!fs.existsSync(trashInfo), 'no trash entry for a file that is not there');
    } else {
      assert.ok(!fs.existsSync(original));
      assert.deepEqual(fs.readFileSync(aside), bytes);
      if (mode === 'trash') assert.match(fs.readFileSync(trashInfo, 'utf8'), /^\[Trash Info\]\nPath=/);
      const read = probe(copy);
      assert.deepEqual(read.streams.map((s) => s.codec_name), ['h264', 'aac']);
      assert.ok(Math.abs(Number(read.format.duration) - 2) < 1);
    }
    assertNothingLost(before, root, { trash, label: step });
    assert.deepEqual(fs.readdirSync(work), [], 'no temporary file is left');
    for (const pid of writers) assert.ok(await gone(pid), 'the ffmpeg left writing was ended');

    const lib = (await request(second.base, '/api/library')).json();
    assert.deepEqual(lib.videos.map((v) => v.path), [outcome === 'in place' ? 'News/show.mkv' : 'News/show.mp4']);
    const convert = (await request(second.base, '/api/convert')).json();
    assert.deepEqual(convert.originals.map((e) => e.original), outcome === 'aside' && mode === 'keep' ? ['News/show.mkv'] : []);
  });
}

const putBackCases = [
  // [step, afterwards: 'undone' (the copy plays, the original kept) or 'finished' (the original is back)]
  ['held', 'undone'],
  ['returned', 'finished'],
];

for (const [step, outcome] of putBackCases) {
  test(`a put back killed at "${step}" is ${outcome} at the next start`, { skip }, async (t) => {
    const servers = [];
    t.after(() => servers.forEach((s) => s.child.kill('SIGKILL')));
    const root = tempDir(t);
    const original = makeClip(path.join(root, 'News', 'show.mkv'));
    const bytes = fs.readFileSync(original);
    const cwd = makeDataDir(t, root);
    const first = await startServer(t, cwd, { NODE_ENV: 'test', TL_CONVERT_PAUSE: step });
    servers.push(first);
    assert.equal((await request(first.base, '/api/convert', json({}))).status, 202);
    const copy = path.join(root, 'News', 'show.mp4');
    const converted = async () => {
      const c = (await request(first.base, '/api/convert')).json();
      return c.batch === null && c.originals.length === 1;
    };
    for (let i = 0; i < 400 && !(await converted()); i++) await new Promise((r) => setTimeout(r, 25));
    const copyBytes = fs.readFileSync(copy);
    const before = contents([root]);
    request(first.base, '/api/convert/putback', json({ path: 'News/show.mkv' })).catch(() => {});
    await untilOutput(first, new RegExp(`Conversion paused at ${step}`));
    first.child.kill('SIGKILL');
    await first.exited;

    const second = await startServer(t, cwd, {});
    servers.push(second);
    const kept = path.join(root, 'Telvane Originals', 'News', 'show.mkv');
    const originals = (await request(second.base, '/api/convert')).json().originals.map((e) => e.original);
    if (outcome === 'undone') {
      assert.deepEqual(fs.readFileSync(copy), copyBytes);
      assert.deepEqual(fs.readFileSync(kept), bytes);
      assert.ok(!fs.existsSync(original));
      assert.deepEqual(originals, ['News/show.mkv'], 'it can still be put back');
      assertNothingLost(before, root, { label: step });
    } else {
      assert.deepEqual(fs.readFileSync(original), bytes);
      assert.ok(!fs.existsSync(copy) && !fs.existsSync(kept));
      assert.deepEqual(originals, []);
    }
    assert.deepEqual(fs.readdirSync(path.join(root, '.telvane', 'convert')), [], 'no temporary file is left');
  });
}

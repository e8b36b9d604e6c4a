'use strict';
// Things that change around a conversion while it runs, or around the files
// it left: whatever the user did, every byte they had is still on disk, in its
// place or set aside in "Telvane Originals", and nothing the server did not
// write is deleted or overwritten.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, startApp, request, convertAll } = require('./helpers');
const { FFMPEG, FFPROBE, haveFfmpeg, makeClip, probe } = require('./clips');
const { contents, assertNothingLost } = require('./crash');
const { mountTmpfs } = require('./mounts');

const skip = haveFfmpeg ? false : 'ffmpeg and ffprobe are not installed';
const TOOLS = { FFMPEG_PATH: FFMPEG, FFPROBE_PATH: FFPROBE };
const json = (body) => ({ method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
const work = (root) => fs.readdirSync(path.join(root, '.telvane', 'convert'));
const originalsIn = (root) => [...contents([path.join(root, 'Telvane Originals')]).values()].flat().map((p) => path.relative(root, p));

// A pause hook that does `act` at `step` and goes on; `every` repeats it at each file's step.
function acting(step, act, { every = false } = {}) {
  let done = false;
  return async (at) => {
    if (at !== step || (done && !every)) return;
    done = true;
    await act();
  };
}

test('changes while a video converts: a file at the converted name, the source replaced or still growing', { skip }, async (t) => {
  const rows = [
    // [what happens, at which step, how often, what the user has afterwards]
    ['a file appears at the converted name while ffmpeg writes', 'writing', false, 'failed'],
    ['a file appears at the converted name once the original is aside', 'aside', false, 'failed'],
    ['the source is replaced by another video while ffmpeg writes', 'writing', false, 'converted anew'],
    ['the source is still being written (appended to) while ffmpeg writes', 'writing', true, 'changing'],
  ];
  for (const [name, step, every, outcome] of rows) await t.test(name, async (t) => {
    const root = tempDir(t);
    const source = makeClip(path.join(root, 'Show', 'v.mkv'), { seconds: 2 });
    const target = path.join(root, 'Show', 'v.mp4');
    const replacement = makeClip(path.join(tempDir(t), 'new.mkv'), { seconds: 4, size: '160x120' });
    const newBytes = fs.readFileSync(replacement);
    let users;
    const act = () => {
      if (outcome === 'failed') fs.writeFileSync(target, 'the user\'s own file');
      else if (outcome === 'converted anew') fs.renameSync(replacement, source);
      else fs.appendFileSync(source, Buffer.alloc(4096, 7));
      users = contents([root]);
    };
    const app = await startApp(t, { mediaRoot: root, env: TOOLS, convert: { pause: acting(step, act, { every }) } });
    await convertAll(app);

    assertNothingLost(users, root, { label: name });
    const failed = app.converter.status().failed;
    if (outcome === 'failed') {
      assert.equal(fs.readFileSync(target, 'utf8'), 'the user\'s own file', name);
      assert.ok(fs.existsSync(source), `${name}: the original is back in its place`);
      assert.deepEqual(originalsIn(root), [], name);
      assert.match(failed[0] && failed[0].reason, /v\.mp4 is already there/, name);
    } else if (outcome === 'converted anew') {
      // The copy in place is of what the file is now, and what is aside is that file.
      assert.ok(Math.abs(Number(probe(target).format.duration) - 4) < 0.5, `${name}: ${probe(target).format.duration}`);
      assert.deepEqual(originalsIn(root), ['Telvane Originals/Show/v.mkv'], name);
      assert.deepEqual(fs.readFileSync(path.join(root, 'Telvane Originals', 'Show', 'v.mkv')), newBytes, name);
      assert.deepEqual(failed, [], name);
    } else {
      assert.ok(!fs.existsSync(target), `${name}: no copy of a file still being written`);
      assert.deepEqual(originalsIn(root), [], name);
      assert.match(failed[0] && failed[0].reason, /changed while it was being converted/, name);
    }
    assert.deepEqual(work(root), [], `${name}: no temporary file is left`);
  });
});

test('put back leaves a file at the converted name alone unless it is the copy the conversion made', { skip }, async (t) => {
  const notTheCopy = /Show\/remux\.mp4 is not the converted copy any more/;
  const rows = [
    // [what happened, (converted file, ledger file) → nothing, the reason given]
    ['another file put in its place', (file) => {
      fs.writeFileSync(`${file}.new`, 'the user\'s own file');
      fs.renameSync(`${file}.new`, file);
    }, notTheCopy],
    ['the copy written to in place', (file) => fs.appendFileSync(file, 'more'), notTheCopy],
    ['converted by a version that kept no record of the copy', (file, ledger) => {
      fs.writeFileSync(ledger, JSON.stringify(JSON.parse(fs.readFileSync(ledger, 'utf8')).map(({ copy, ...e }) => e)));
    }, /Nothing tells whether Show\/remux\.mp4 is still the converted copy/],
  ];
  for (const [name, change, reason] of rows) await t.test(name, async (t) => {
    const root = tempDir(t);
    makeClip(path.join(root, 'Show', 'remux.mkv'));
    const app = await startApp(t, { mediaRoot: root, env: TOOLS });
    await convertAll(app);
    const converted = path.join(root, 'Show', 'remux.mp4');
    change(converted, path.join(root, '.telvane', 'converted.json'));
    const users = contents([root]);
    const back = await request(app.base, '/api/convert/putback', json({ path: 'Show/remux.mkv' }));
    assert.equal(back.status, 409, `${name}: ${back.text}`);
    assert.match(back.json().message, reason, name);
    assertNothingLost(users, root, { label: name });
    assert.ok(fs.existsSync(converted) && !fs.existsSync(path.join(root, 'Show', 'remux.mkv')), name);
    assert.deepEqual((await request(app.base, '/api/convert')).json().originals.map((e) => e.original), ['Show/remux.mkv'], `${name}: still offered`);
    // Once the user moves their file away, the original can go back.
    fs.renameSync(converted, path.join(root, 'Show', 'mine.mp4'));
    assert.equal((await request(app.base, '/api/convert/putback', json({ path: 'Show/remux.mkv' }))).status, 200, name);
    assertNothingLost(users, root, { label: `${name}, put back` });
  });
});

test('planted ledger entries, journals and links never bring a file from outside the folder in', { skip }, async (t) => {
  const uuid = (n) => `00000000-0000-4000-8000-00000000000${n}`;
  const rows = [
    // [what is planted, (root, outside file) → nothing, started again afterwards]
    ['a ledger entry through a link to a folder outside, inside Telvane Originals', (root, secret) => {
      fs.mkdirSync(path.join(root, 'Telvane Originals'));
      fs.symlinkSync(path.dirname(secret), path.join(root, 'Telvane Originals', 'evil'));
      plantLedger(root, { original: 'Show/secret.mkv', converted: 'Show/secret.mp4', aside: 'Telvane Originals/evil/secret.mkv', kept: true });
    }],
    ['a ledger entry naming a link to a file outside, inside Telvane Originals', (root, secret) => {
      fs.mkdirSync(path.join(root, 'Telvane Originals', 'Show'), { recursive: true });
      fs.symlinkSync(secret, path.join(root, 'Telvane Originals', 'Show', 'secret.mkv'));
      plantLedger(root, { original: 'Show/secret.mkv', converted: 'Show/secret.mp4', aside: 'Telvane Originals/Show/secret.mkv', kept: true });
    }],
    ['a journal whose copy is a file outside', (root, secret) => {
      plantJournal(root, uuid(1), { kind: 'convert', state: 'checked', source: 'Show/secret.mkv', target: 'Show/secret.mp4', temp: secret, aside: path.join(root, 'Telvane Originals', 'Show', 'secret.mkv'), info: null, kept: true });
    }],
    ['a journal whose copy is a link to a file outside', (root, secret) => {
      const temp = path.join(root, '.telvane', 'convert', `${uuid(2)}.part.mp4`);
      fs.mkdirSync(path.dirname(temp), { recursive: true });
      fs.symlinkSync(secret, temp);
      plantJournal(root, uuid(2), { kind: 'convert', state: 'checked', source: 'Show/secret.mkv', target: 'Show/secret.mp4', temp, aside: path.join(root, 'Telvane Originals', 'Show', 'secret.mkv'), info: null, kept: true });
    }],
    ['a put-back journal that would bring a file outside in', (root, secret) => {
      plantJournal(root, uuid(3), { kind: 'putback', original: 'Show/secret.mkv', converted: 'Show/secret.mp4', aside: path.join(root, 'Telvane Originals', 'Show', 'secret.mkv'), held: secret });
    }],
  ];
  for (const [name, plant] of rows) await t.test(name, async (t) => {
    const root = tempDir(t);
    makeClip(path.join(root, 'Show', 'a.mp4'));
    const secret = makeClip(path.join(tempDir(t, 'tl-home-'), 'secret.mkv'));
    const bytes = fs.readFileSync(secret);
    plant(root, secret);
    const before = contents([root]);
    const app = await startApp(t, { mediaRoot: root, env: TOOLS });
    const offered = (await request(app.base, '/api/convert')).json().originals;
    assert.deepEqual(offered, [], `${name}: not offered`);
    const back = await request(app.base, '/api/convert/putback', json({ path: 'Show/secret.mkv' }));
    assert.equal(back.status, 409, `${name}: ${back.text}`);
    assert.deepEqual(fs.readFileSync(secret), bytes, `${name}: the file outside is where it was`);
    assert.ok(!fs.existsSync(path.join(root, 'Show', 'secret.mkv')) && !fs.existsSync(path.join(root, 'Show', 'secret.mp4')), name);
    assert.deepEqual((await request(app.base, '/api/library')).json().videos.map((v) => v.path), ['Show/a.mp4'], name);
    assertNothingLost(before, root, { label: name });
  });
});

test('a link inside Telvane Originals never takes an original out of the folder', { skip }, async (t) => {
  const root = tempDir(t);
  const source = makeClip(path.join(root, 'Show', 'v.mkv'));
  const outside = tempDir(t, 'tl-home-');
  fs.mkdirSync(path.join(root, 'Telvane Originals'));
  fs.symlinkSync(outside, path.join(root, 'Telvane Originals', 'Show'));
  const before = contents([root]);
  const app = await startApp(t, { mediaRoot: root, env: TOOLS });
  await convertAll(app);
  assertNothingLost(before, root);
  assert.ok(fs.existsSync(source) && !fs.existsSync(path.join(root, 'Show', 'v.mp4')));
  assert.deepEqual(fs.readdirSync(outside), []);
  assert.match(app.converter.status().failed[0].reason, /Telvane Originals holds a link where the original would go/);
});

function plantLedger(root, entry) {
  fs.mkdirSync(path.join(root, '.telvane'), { recursive: true });
  fs.writeFileSync(path.join(root, '.telvane', 'converted.json'), JSON.stringify([{ at: new Date().toISOString(), ...entry }]));
}

function plantJournal(root, id, journal) {
  fs.mkdirSync(path.join(root, '.telvane', 'convert'), { recursive: true });
  fs.writeFileSync(path.join(root, '.telvane', 'convert', `${id}.json`), JSON.stringify(journal));
}

// Fills the drive to its last byte, in ".telvane" where the user's files are not.
function fillDrive(root) {
  const filler = path.join(root, '.telvane', 'filler');
  const chunk = Buffer.alloc(64 * 1024, 1);
  for (let size = chunk.length; size >= 1; size = Math.floor(size / 2)) {
    try {
      for (;;) fs.appendFileSync(filler, chunk.subarray(0, size));
    } catch (err) {
      if (err.code !== 'ENOSPC') throw err;
    }
  }
}

test('a drive that fills at each step of a conversion: converted with its ledger entry, or left as it was', { skip }, async (t) => {
  const rows = [
    // [step at which the drive is full, outcome]
    ['writing', 'left'],
    ['synced', 'left'], // the copy is checked, and the ledger cannot be written
    ['aside', 'converted'], // the ledger was written before the original moved
  ];
  for (const [step, outcome] of rows) await t.test(`full at "${step}"`, async (t) => {
    const mount = mountTmpfs(t, 8 * 1024 * 1024);
    if (mount.skip) return t.skip(mount.skip);
    const root = mount.dir;
    const source = makeClip(path.join(root, 'Show', 'v.mkv'), { seconds: 2 });
    const before = contents([root]);
    const app = await startApp(t, { mediaRoot: root, env: TOOLS, convert: { pause: acting(step, () => fillDrive(root)) } });
    await convertAll(app);
    assertNothingLost(before, root, { label: step });
    const status = app.converter.status();
    const offered = (await request(app.base, '/api/convert')).json().originals.map((e) => e.original);
    if (outcome === 'left') {
      assert.ok(fs.existsSync(source) && !fs.existsSync(path.join(root, 'Show', 'v.mp4')), step);
      assert.deepEqual(originalsIn(root), [], step);
      assert.match(status.failed[0] && status.failed[0].reason, /No space left on device/, step);
      assert.deepEqual(offered, [], step);
    } else {
      assert.ok(fs.existsSync(path.join(root, 'Show', 'v.mp4')), step);
      assert.deepEqual(offered, ['Show/v.mkv'], `${step}: it can be put back`);
      const old = await request(app.base, '/media/Show/v.mkv');
      assert.deepEqual([old.status, old.headers.location], [307, '/media/Show/v.mp4'], step);
    }
    assert.deepEqual(work(root), [], `${step}: no temporary file is left`);
  });
});

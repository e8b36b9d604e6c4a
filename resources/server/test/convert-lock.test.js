'use strict';
// The lock that lets one server at a time convert in a folder: taken over
// only from a holder that is gone, judged by this server's own clock.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { tempDir } = require('./helpers');
const { FolderLock } = require('../lib/convert/folderlock');

function lockOf(dir, host, clock, extra = {}) {
  return new FolderLock({ dir, host, now: () => clock.t, heartbeatMs: 1 << 30, staleMs: 60000, ...extra });
}

test('another computer\'s lock is taken over only once its heartbeat has stopped for a while', async (t) => {
  const dir = tempDir(t);
  const clock = { t: Date.now() };
  const theirs = lockOf(dir, 'living-room', clock, { pid: 4242 });
  const ours = lockOf(dir, 'study', clock);
  t.after(() => Promise.all([theirs.release(), ours.release()]));
  assert.deepEqual(await theirs.acquire(), { ok: true });

  const refused = await ours.acquire();
  assert.equal(refused.ok, false);
  assert.deepEqual([refused.holder.host, refused.holder.pid, refused.holder.here], ['living-room', 4242, false]);
  // Beating: never stale, however long it runs.
  for (let i = 0; i < 3; i++) {
    clock.t += 50000;
    await theirs.heartbeat();
    assert.equal((await ours.acquire()).ok, false, `beat ${i}`);
  }
  // Silent for a minute of our own time: gone.
  clock.t += 59000;
  assert.equal((await ours.acquire()).ok, false, 'not quite a minute');
  clock.t += 2000;
  assert.deepEqual(await ours.acquire(), { ok: true });
  assert.equal(JSON.parse(fs.readFileSync(path.join(dir, 'convert.lock'), 'utf8')).host, 'study');
  assert.equal(await theirs.stillHeld(), false, 'the old holder sees it lost the lock');
  assert.equal(await ours.stillHeld(), true);
});

test('a lock of this computer is over when its process is', async (t) => {
  const dir = tempDir(t);
  const clock = { t: Date.now() };
  const ended = spawnSync(process.execPath, ['-e', 'process.stdout.write(String(process.pid))'], { encoding: 'utf8' }).stdout;
  const rows = [
    // [holder's pid, taken over at once]
    [Number(ended), true],
    [process.ppid, false],
  ];
  for (const [pid, taken] of rows) {
    const theirs = lockOf(dir, 'here', clock, { pid });
    theirs.start = undefined; // a holder whose start time is not known is judged by its pid alone
    assert.deepEqual(await theirs.acquire(), { ok: true });
    const ours = lockOf(dir, 'here', clock);
    const got = await ours.acquire();
    assert.equal(got.ok, taken, `pid ${pid}`);
    if (!taken) assert.deepEqual([got.holder.here, got.holder.pid], [true, pid]);
    await ours.release();
    await theirs.release();
    fs.rmSync(path.join(dir, 'convert.lock'), { force: true });
  }
});

test('a lock is released only by its holder, and holding it keeps no timer once released', async (t) => {
  const dir = tempDir(t);
  const clock = { t: Date.now() };
  const a = lockOf(dir, 'here', clock, { heartbeatMs: 10 });
  assert.deepEqual(await a.acquire(), { ok: true });
  assert.ok(a.timer, 'a heartbeat while held');
  await a.release();
  assert.equal(a.timer, null);
  assert.ok(!fs.existsSync(path.join(dir, 'convert.lock')));
  // A lock that is no longer ours stays where it is.
  const b = lockOf(dir, 'here', clock);
  assert.deepEqual(await a.acquire(), { ok: true });
  fs.writeFileSync(path.join(dir, 'convert.lock'), JSON.stringify({ host: 'there', pid: 1, token: 'theirs' }));
  await a.release();
  assert.ok(fs.existsSync(path.join(dir, 'convert.lock')));
  assert.equal((await b.acquire()).ok, false);
});

test('a folder that is not there (a share not mounted) is not made by taking its lock', async (t) => {
  const root = path.join(tempDir(t), 'Share', 'Videos');
  const lock = lockOf(path.join(root, '.telvane'), 'here', { t: Date.now() });
  await assert.rejects(lock.acquire(), { code: 'ENOENT' });
  assert.ok(!fs.existsSync(root));
});

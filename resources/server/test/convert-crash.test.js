'use strict';
// The server killed with SIGKILL at each step of a replacement, then started
// again: every original is in its place, or set aside with its checked copy in
// place; never neither, and no temporary file is left.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { tempDir, makeDataDir, request, spawnServer } = require('./helpers');
const { FFMPEG, FFPROBE, haveFfmpeg, makeClip, probe } = require('./clips');

const skip = haveFfmpeg ? false : 'ffmpeg and ffprobe are not installed';

async function untilReady(base) {
  for (let i = 0; i < 200; i++) {
    const res = await request(base, '/api/auth/verify').catch(() => ({ status: 0 }));
    if (res.status === 200) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('never ready');
}

async function startServer(t, cwd, env) {
  const server = spawnServer(t, { cwd, env: { PORT: '0', FFMPEG_PATH: FFMPEG, FFPROBE_PATH: FFPROBE, ...env } });
  const [, port] = await server.ready;
  const base = `http://127.0.0.1:${port}`;
  await untilReady(base);
  return { ...server, base };
}

function untilOutput(server, pattern) {
  return new Promise((resolve, reject) => {
    const timer = setInterval(() => {
      if (pattern.test(server.output())) {
        clearInterval(timer);
        resolve();
      }
    }, 10);
    server.exited.then(() => {
      clearInterval(timer);
      reject(new Error(`exited before ${pattern}: ${server.output()}`));
    });
  });
}

const ended = (pid) => {
  try {
    return /^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8')); // a zombie holds no file
  } catch {
    return true;
  }
};
// SIGKILL takes effect when the process next runs: give it a moment.
async function gone(pid) {
  for (let i = 0; i < 100 && !ended(pid); i++) await new Promise((r) => setTimeout(r, 20));
  return ended(pid);
}

const cases = [
  // [step, originals mode, the original afterwards: 'in place' or 'aside']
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

    const first = await startServer(t, cwd, { ...xdg, NODE_ENV: 'test', TL_CONVERT_PAUSE: step });
    servers.push(first);
    const asked = await request(first.base, '/api/convert', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
    assert.equal(asked.status, 202, asked.text);
    await untilOutput(first, new RegExp(`Conversion paused at ${step}`));
    const journal = JSON.parse(fs.readFileSync(path.join(work, fs.readdirSync(work).find((n) => n.endsWith('.json'))), 'utf8'));
    first.child.kill('SIGKILL');
    await first.exited;
    if (step === 'writing') assert.ok(fs.statSync(journal.temp).size > 0, 'killed with half a copy written');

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
    assert.deepEqual(fs.readdirSync(work), [], 'no temporary file is left');
    if (step === 'writing') assert.ok(await gone(journal.pid), 'the ffmpeg left writing was ended');

    const lib = (await request(second.base, '/api/library')).json();
    assert.deepEqual(lib.videos.map((v) => v.path), [outcome === 'in place' ? 'News/show.mkv' : 'News/show.mp4']);
    const convert = (await request(second.base, '/api/convert')).json();
    assert.deepEqual(convert.originals.map((e) => e.original), outcome === 'aside' && mode === 'keep' ? ['News/show.mkv'] : []);
  });
}

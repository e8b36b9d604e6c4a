'use strict';
// The conversion engine's two goals (see bench/README.md):
//  1. the remux path against `ffmpeg -c copy` run by hand on the same file (goal: within 1.1×);
//  2. the latency of "api/setup" while a transcode runs (goal: p99 under 50 ms).
// Usage: node bench/server/convert.js [runs]

const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { performance } = require('node:perf_hooks');
const { WORK, sh, get, until, median, freePort } = require('./common');
const { Library } = require('../../resources/server/lib/library');
const { createProber } = require('../../resources/server/lib/probe');
const { Converter } = require('../../resources/server/lib/convert/converter');

const SERVER_JS = path.join(__dirname, '..', '..', 'resources', 'server', 'server.js');
const FFMPEG = process.env.FFMPEG_PATH || '/usr/bin/ffmpeg';
const FFPROBE = process.env.FFPROBE_PATH || '/usr/bin/ffprobe';
const RUNS = Number(process.argv[2]) || 5;
const REMUX_GOAL = 1.1;
const P99_GOAL_MS = 50;

// Kept between runs: 720p H.264/AAC Matroska files of about 140 MB and 1 GB
// (a film's size), and a 5-minute 720p MPEG-4/MP3 AVI for the transcode path.
function fixture(name, args) {
  const file = path.join(WORK, 'convert', name);
  if (!fs.existsSync(file)) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    sh(FFMPEG, ['-v', 'error', '-y', ...args, `${file}.tmp${path.extname(file)}`]);
    fs.renameSync(`${file}.tmp${path.extname(file)}`, file);
  }
  return file;
}

const lavfi = (seconds) => ['-f', 'lavfi', '-i', `testsrc2=size=1280x720:rate=25:duration=${seconds}`, '-f', 'lavfi', '-i', `sine=frequency=440:duration=${seconds}`];

function freshLibrary(source, rel) {
  const root = path.join(WORK, 'convert', 'library');
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(path.join(root, path.dirname(rel)), { recursive: true });
  fs.copyFileSync(source, path.join(root, rel));
  return root;
}

async function engineRemux(source) {
  const root = freshLibrary(source, 'Films/movie.mkv');
  sh('sync', []);
  const config = { ffmpeg: FFMPEG, ffprobe: FFPROBE, keepOriginals: true };
  const library = new Library({ root, prober: createProber(undefined), nominalDuration: 1800, log: () => {} });
  const converter = new Converter({ config, library, env: { XDG_DATA_HOME: path.join(WORK, 'convert', 'share') } });
  await library.scan();
  // The studio has read the formats before anyone starts a batch.
  await converter.refresh();
  const t0 = performance.now();
  await converter.start(['Films/movie.mkv']);
  await converter.running;
  const ms = performance.now() - t0;
  if (!fs.existsSync(path.join(root, 'Films', 'movie.mp4'))) throw new Error(`the remux failed: ${JSON.stringify(converter.status().failed)}`);
  return ms;
}

// withSync: and the copy's bytes on the disk afterwards, as the engine must
// have them before it moves the original.
function handRemux(source, withSync = false) {
  const out = path.join(WORK, 'convert', 'by-hand.mp4');
  fs.rmSync(out, { force: true });
  sh('sync', []);
  const t0 = performance.now();
  sh(FFMPEG, ['-v', 'error', '-y', '-i', source, '-map', '0', '-c', 'copy', out]);
  if (withSync) {
    const fd = fs.openSync(out, 'r');
    fs.fsyncSync(fd);
    fs.closeSync(fd);
  }
  return performance.now() - t0;
}

async function latencyDuringTranscode(source) {
  const root = freshLibrary(source, 'Films/old.avi');
  const dataDir = path.join(WORK, 'convert', 'data');
  fs.rmSync(dataDir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dataDir, 'local'), { recursive: true });
  fs.writeFileSync(path.join(dataDir, 'local', 'config.json'), JSON.stringify({ mediaRoot: root }));
  const port = await freePort();
  const child = spawn(process.execPath, [SERVER_JS], {
    cwd: dataDir,
    env: { PATH: process.env.PATH, PORT: String(port), FFMPEG_PATH: FFMPEG, FFPROBE_PATH: FFPROBE, XDG_DATA_HOME: path.join(dataDir, 'share') },
    stdio: 'ignore',
  });
  try {
    await until(async () => (await get(port, '/api/auth/verify')).status === 200, 'the media server');
    const sample = async (ms) => {
      const times = [];
      const end = performance.now() + ms;
      while (performance.now() < end) {
        const t0 = performance.now();
        const res = await get(port, '/api/setup');
        if (res.status !== 200) throw new Error(`api/setup answered ${res.status}`);
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 5));
      }
      return times.sort((a, b) => a - b);
    };
    const idle = await sample(3000);
    await new Promise((resolve, reject) => {
      const req = require('node:http').request({ host: '127.0.0.1', port, path: '/api/convert', method: 'POST', headers: { 'Content-Type': 'application/json' } }, (res) => {
        res.resume();
        res.on('end', () => (res.statusCode === 202 ? resolve() : reject(new Error(`api/convert answered ${res.statusCode}`))));
      });
      req.on('error', reject);
      req.end('{}');
    });
    await until(async () => JSON.parse((await get(port, '/api/setup')).body).convert.active > 0, 'the transcode');
    const busy = await sample(10000);
    const still = JSON.parse((await get(port, '/api/setup')).body).convert;
    if (!still.active) throw new Error('the transcode ended before the sampling did: use a longer source');
    return { idle, busy, progress: still.batch.progress };
  } finally {
    child.kill('SIGTERM');
  }
}

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];

async function compareRemux(mkv) {
  await engineRemux(mkv);
  handRemux(mkv);
  const engine = [];
  const hand = [];
  const synced = [];
  for (let i = 0; i < RUNS; i++) {
    hand.push(handRemux(mkv));
    synced.push(handRemux(mkv, true));
    engine.push(await engineRemux(mkv));
  }
  const ms = (list) => `${median(list).toFixed(0)} ms (best ${Math.min(...list).toFixed(0)})`;
  const ratio = median(engine) / median(hand);
  console.log(`remux of ${(fs.statSync(mkv).size / 1e6).toFixed(0)} MB: engine ${ms(engine)}; ffmpeg -c copy by hand ${ms(hand)}, ratio ${ratio.toFixed(2)}; by hand and synced ${ms(synced)}, ratio ${(median(engine) / median(synced)).toFixed(2)}`);
  return ratio;
}

async function main() {
  const small = fixture('remux-source.mkv', [...lavfi(180), '-c:v', 'libx264', '-preset', 'ultrafast', '-b:v', '6M', '-c:a', 'aac']);
  const part = fixture('remux-part.mkv', [...lavfi(240), '-c:v', 'libx264', '-preset', 'ultrafast', '-b:v', '32M', '-c:a', 'aac']);
  const list = path.join(WORK, 'convert', 'parts.txt');
  fs.writeFileSync(list, `file '${part}'\n`.repeat(4));
  const large = fixture('remux-large.mkv', ['-f', 'concat', '-safe', '0', '-i', list, '-c', 'copy']);
  const avi = fixture('transcode-long.avi', [...lavfi(300), '-c:v', 'mpeg4', '-q:v', '3', '-c:a', 'libmp3lame']);
  console.log(`${RUNS} runs of each after one warm-up; the engine's time runs from the batch's start (formats already read) to the copy in place: ffmpeg, the check with ffprobe, the syncs and the renames`);
  await compareRemux(small);
  const ratio = await compareRemux(large);
  console.log(`goal: the film-sized remux within ${REMUX_GOAL}× of ffmpeg by hand: ${ratio <= REMUX_GOAL ? 'met' : 'missed'}`);

  const { idle, busy, progress } = await latencyDuringTranscode(avi);
  console.log(`api/setup idle: ${idle.length} requests, p50 ${pct(idle, 50).toFixed(1)} ms, p99 ${pct(idle, 99).toFixed(1)} ms, max ${idle[idle.length - 1].toFixed(1)} ms`);
  console.log(`api/setup during the transcode: ${busy.length} requests, p50 ${pct(busy, 50).toFixed(1)} ms, p99 ${pct(busy, 99).toFixed(1)} ms, max ${busy[busy.length - 1].toFixed(1)} ms (goal p99 < ${P99_GOAL_MS} ms; batch at ${Math.floor(progress * 100)} %)`);

  fs.rmSync(path.join(WORK, 'convert', 'library'), { recursive: true, force: true });
  fs.rmSync(path.join(WORK, 'convert', 'data'), { recursive: true, force: true });
  const missed = ratio > REMUX_GOAL || pct(busy, 99) >= P99_GOAL_MS;
  process.exit(missed ? 1 : 0);
}

main().catch((err) => {
  console.error(err.message);
  process.exit(2);
});

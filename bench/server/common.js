'use strict';
// Shared by the media server benchmarks: fixture folders, the two servers, wrk.

const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { spawn, execFile, execFileSync } = require('node:child_process');

const WORK = process.env.BENCH_DIR || '/tmp/telvane-server-bench';
const SERVER_JS = path.join(__dirname, '..', '..', 'resources', 'server', 'server.js');
const LUA = path.join(__dirname, 'ranges.lua');
const BIG_SIZE = 1.5 * 1024 ** 3;

function sh(file, args, opts = {}) {
  return execFileSync(file, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...opts });
}

const RANGE_FILES = 4;
const RANGE_SIZE = 256 * 1024 ** 2;

function randomFile(file, size) {
  if (fs.existsSync(file) && fs.statSync(file).size === size) return;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const block = require('node:crypto').randomBytes(16 * 1024 * 1024);
  const fd = fs.openSync(file, 'w');
  for (let written = 0; written < size; written += block.length) fs.writeSync(fd, block);
  fs.closeSync(fd);
}

// A 1.5 GiB file of random blocks to download, and RANGE_FILES files of
// 256 MiB that players ask ranges of, kept between runs.
function bigFolder() {
  const root = path.join(WORK, 'big');
  const file = path.join(root, 'Movies', 'big.mp4');
  randomFile(file, BIG_SIZE);
  const ranges = [];
  for (let i = 0; i < RANGE_FILES; i++) {
    const name = `Episode ${i + 1}.mp4`;
    randomFile(path.join(root, 'Shows', name), RANGE_SIZE);
    ranges.push({ file: path.join(root, 'Shows', name), url: `/media/Shows/${encodeURIComponent(name)}`, size: RANGE_SIZE });
  }
  return { root, file, size: BIG_SIZE, url: '/media/Movies/big.mp4', ranges };
}

// `count` small videos in folders of 100, named like a real library's.
function manyFolder(count) {
  const root = path.join(WORK, `videos-${count}`);
  const marker = path.join(root, '.complete');
  if (!fs.existsSync(marker)) {
    fs.rmSync(root, { recursive: true, force: true });
    for (let i = 0; i < count; i++) {
      const dir = path.join(root, `Channel ${String(Math.floor(i / 100)).padStart(3, '0')}`);
      if (i % 100 === 0) fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, `Episode ${i} of the long-running show (1080p).mp4`), 'x');
    }
    fs.writeFileSync(marker, '');
  }
  return root;
}

// `count` small videos in one folder, as a download folder may hold them.
function oneFolder(count) {
  const root = path.join(WORK, `one-folder-${count}`);
  const marker = path.join(root, '.complete');
  if (!fs.existsSync(marker)) {
    fs.rmSync(root, { recursive: true, force: true });
    const dir = path.join(root, 'Downloads');
    fs.mkdirSync(dir, { recursive: true });
    for (let i = 0; i < count; i++) fs.writeFileSync(path.join(dir, `Episode ${i} of the long-running show (1080p).mp4`), 'x');
    fs.writeFileSync(marker, '');
  }
  return root;
}

function freePort() {
  return new Promise((resolve) => {
    const s = require('node:net').createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function get(port, pathname) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: pathname }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

async function until(check, what, ms = 30000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check().catch(() => false)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// CPU seconds of a process and its children's threads (utime + stime).
function cpuSeconds(pids) {
  const tick = Number(sh('getconf', ['CLK_TCK']).trim());
  let total = 0;
  for (const pid of pids) {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    total += (Number(fields[11]) + Number(fields[12])) / tick;
  }
  return total;
}

// serverJs: another copy of the server (an older one, to compare with).
async function startMediaServer(mediaRoot, serverJs = SERVER_JS) {
  const dataDir = fs.mkdtempSync(path.join(WORK, 'data-'));
  fs.mkdirSync(path.join(dataDir, 'local'));
  fs.writeFileSync(path.join(dataDir, 'local', 'config.json'), JSON.stringify({ mediaRoot }));
  const port = await freePort();
  const log = fs.openSync(path.join(dataDir, 'server.log'), 'w');
  const child = spawn(process.execPath, [serverJs], { cwd: dataDir, env: { PATH: process.env.PATH, PORT: String(port), FFPROBE_PATH: '/nonexistent' }, stdio: ['ignore', log, log] });
  child.on('exit', (code, signal) => {
    if (signal !== 'SIGKILL') process.stderr.write(`the media server ended (${code ?? signal}); its output is in ${path.join(dataDir, 'server.log')}\n`);
  });
  await until(async () => (await get(port, '/api/auth/verify')).status === 200, 'the media server');
  return { port, pids: () => [child.pid], stop: () => child.kill('SIGKILL'), dataDir };
}

// nginx on a private port with its own configuration and prefix: one worker,
// sendfile, the same folder under /media/ and any extra files under /.
async function startNginx(mediaRoot, extraRoot) {
  const prefix = fs.mkdtempSync(path.join(WORK, 'nginx-'));
  const port = await freePort();
  const conf = `worker_processes 1;
daemon off;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log;
events { worker_connections 4096; }
http {
  types { video/mp4 mp4; application/json json; }
  gzip_static on;
  sendfile on; tcp_nopush on; access_log off; keepalive_requests 1000000;
  client_body_temp_path ${prefix}/body; proxy_temp_path ${prefix}/proxy; fastcgi_temp_path ${prefix}/fastcgi;
  uwsgi_temp_path ${prefix}/uwsgi; scgi_temp_path ${prefix}/scgi;
  server {
    listen 127.0.0.1:${port};
    root ${extraRoot};
    location /media/ { alias ${mediaRoot}/; }
  }
}
`;
  fs.writeFileSync(path.join(prefix, 'nginx.conf'), conf);
  const child = spawn('nginx', ['-p', prefix, '-c', path.join(prefix, 'nginx.conf')], { stdio: 'ignore' });
  await until(async () => (await get(port, '/')).status > 0, 'nginx');
  const pids = () => {
    const children = fs.readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
    return [child.pid, ...children.map(Number)];
  };
  return { port, pids, stop: () => child.kill('SIGTERM') };
}

// wrk against one URL, or random 1 MiB ranges of `files` ([{ url, size }]);
// resolves to { rps, p50, p99, errors, status } (milliseconds). It runs beside
// this process's event loop, which may sample the servers meanwhile.
function wrk(port, pathname, { connections, seconds = 5, size = 0, files = [], headers = [] }) {
  const threads = String(Math.min(4, connections));
  const args = ['-t', threads, '-c', String(connections), '-d', `${seconds}s`, '--timeout', '10s', '-s', LUA, ...headers.flatMap((h) => ['-H', h]), `http://127.0.0.1:${port}${pathname}`];
  const env = { ...process.env, BENCH_SIZE: String(size), BENCH_FILES: files.map((f) => `${f.url}:${f.size}`).join(',') };
  return new Promise((resolve, reject) => {
    execFile('wrk', args, { env, encoding: 'utf8' }, (err, out) => {
      const line = !err && out.split('\n').find((l) => l.startsWith('BENCH '));
      if (!line) reject(new Error(`wrk said: ${err ? err.message : out}`));
      else resolve(JSON.parse(line.slice(6)));
    });
  });
}

// The resident memory of a process, in MiB.
function residentMiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]) / 1024;
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

module.exports = { WORK, sh, bigFolder, manyFolder, oneFolder, get, until, cpuSeconds, residentMiB, startMediaServer, startNginx, wrk, median, freePort };

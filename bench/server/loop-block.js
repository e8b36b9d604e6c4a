#!/usr/bin/env node
'use strict';
// The media server's routes in this process over a library of 20,000 videos,
// in folders of 100 and then all in one folder, with the event loop's delays
// recorded while clients (wrk, curl: other processes) ask for the listing,
// the pages and the channels, and while the folder is rescanned or read again
// after a restart. Prints the longest delay per phase; the goal is 10 ms.
// Usage: node bench/server/loop-block.js [videos]

const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const { WORK, manyFolder, oneFolder, sh } = require('./common');
const server = path.join(__dirname, '..', '..', 'resources', 'server', 'lib');
const { loadConfig } = require(path.join(server, 'config'));
const { Library } = require(path.join(server, 'library'));
const { createProber } = require(path.join(server, 'probe'));
const { createRemote } = require(path.join(server, 'remote'));
const { createAuth } = require(path.join(server, 'auth'));
const { createApp } = require(path.join(server, 'app'));
const { createHttpServer } = require(path.join(server, 'listen'));

const count = Number(process.argv[2] || 20000);

// The clients live in another process, which also starts wrk: starting a
// process from here would itself hold this event loop up.
const CLIENT = `
const http = require('node:http');
const { execFile } = require('node:child_process');
const get = (url) => new Promise((resolve) => http.get(url, (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); }).on('error', () => resolve(0)));
process.on('message', async (m) => {
  if (m.urls) process.send({ done: await Promise.all(m.urls.map(get)) });
  else execFile('wrk', m.wrk, (err, out) => process.send({ done: err ? String(err) : out }));
});`;
let client;
let answered;
function ask(message) {
  return new Promise((resolve) => {
    answered = resolve;
    client.send(message);
  });
}

async function measure(label, work) {
  const h = monitorEventLoopDelay({ resolution: 1 });
  h.enable();
  const started = Date.now();
  await work();
  h.disable();
  const ms = (ns) => (ns / 1e6).toFixed(1);
  console.log(`${label.padEnd(48)} max ${ms(h.max).padStart(7)} ms   p99 ${ms(h.percentile(99)).padStart(6)} ms   (${Date.now() - started} ms)`);
  return h.max / 1e6;
}

const GOAL_MS = 10;

async function main() {
  sh(path.join(__dirname, 'setup'), [], { stdio: 'inherit' });
  fs.mkdirSync(WORK, { recursive: true });
  client = spawn(process.execPath, ['-e', CLIENT], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  client.on('message', (m) => answered(m.done));
  const worst = [];
  for (const [shape, root, channel, file] of [
    ['folders of 100', manyFolder(count), 'channel-000', 'Channel%20000%2FEpisode%200%20of%20the%20long-running%20show%20(1080p).mp4'],
    ['one folder', oneFolder(count), 'downloads', 'Downloads%2FEpisode%200%20of%20the%20long-running%20show%20(1080p).mp4'],
  ]) {
    console.log(`${count} videos in ${shape}:`);
    worst.push(...(await phases(root, channel, file)));
  }
  client.kill();
  const max = Math.max(...worst);
  console.log(`${max <= GOAL_MS ? 'met   ' : 'MISSED'} no block over ${GOAL_MS} ms (longest ${max.toFixed(1)} ms)`);
  process.exitCode = max <= GOAL_MS ? 0 : 1;
}

async function phases(root, channel, file) {
  const sub = fs.readdirSync(root).find((n) => !n.startsWith('.'));
  fs.rmSync(path.join(root, '.telvane'), { recursive: true, force: true });
  const dataDir = fs.mkdtempSync(path.join(WORK, 'data-'));
  fs.mkdirSync(path.join(dataDir, 'local'));
  fs.writeFileSync(path.join(dataDir, 'local', 'config.json'), JSON.stringify({ mediaRoot: root }));
  const config = loadConfig({ FFPROBE_PATH: '/nonexistent' }, dataDir);
  const library = new Library({ root, prober: createProber(undefined), nominalDuration: config.nominalDuration, log: () => {} });
  const handle = createApp({
    config, library, log: () => {}, webTest: async () => ({ ok: true, checks: [] }),
    remote: createRemote({ ftp: config.ftp, nominalDuration: config.nominalDuration }),
    auth: createAuth({ password: undefined, secret: 'bench' }),
  });
  const http = createHttpServer(handle);
  await new Promise((resolve) => http.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${http.address().port}`;
  const urls = ['/api/library', '/player', '/studio?source=local', '/studio/setup?source=local', '/api/channels?source=local', `/api/channels/${channel}/now`, `/player?file=${file}`];
  const curlAll = async () => {
    const statuses = await ask({ urls: urls.map((u) => base + u) });
    if (!statuses.every((s) => s === 200)) throw new Error(`answers: ${statuses}`);
  };
  const worst = [];
  worst.push(await measure(`first scan of ${count} videos`, () => library.scan()));
  worst.push(await measure('every route once, nothing ready yet', curlAll));
  worst.push(await measure('every route once more, kept answers', curlAll));
  worst.push(await measure('wrk api/library, 4 connections, 3 s', () => ask({ wrk: ['-t2', '-c4', '-d3s', `${base}/api/library`] })));
  fs.writeFileSync(path.join(root, sub, 'new.mp4'), 'x');
  worst.push(await measure('rescan with one new file', () => library.scan()));
  worst.push(await measure('every route after the rescan', curlAll));
  fs.rmSync(path.join(root, sub, 'new.mp4'));
  // A server started again reads the durations it measured from the catalog.
  const restarted = new Library({ root, prober: createProber(undefined), nominalDuration: config.nominalDuration, log: () => {} });
  worst.push(await measure('first scan after a restart (reads the catalog)', () => restarted.scan()));
  http.close();
  http.closeAllConnections();
  return worst;
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});

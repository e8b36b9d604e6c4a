#!/usr/bin/env node
'use strict';
// The media server against nginx (one worker, sendfile, gzip_static) serving
// the same folder and the same answers, side by side in one run; the figures
// are medians of `runs` rounds, the two servers taking turns at going first.
// See bench/README.md. Usage: node bench/server/bench.js [runs]

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { WORK, sh, bigFolder, manyFolder, oneFolder, get, cpuSeconds, residentMiB, startMediaServer, startNginx, wrk, median } = require('./common');

const runs = Number(process.argv[2] || 3);
const AFTER_MS = 60000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function download(server, url) {
  const before = cpuSeconds(server.pids());
  const [speed, bytes] = sh('curl', ['-s', '-o', '/dev/null', '-w', '%{speed_download} %{size_download}', `http://127.0.0.1:${server.port}${url}`]).trim().split(' ').map(Number);
  const cpu = cpuSeconds(server.pids()) - before;
  return { mbps: speed / 1e6, cpuPerGB: cpu / (bytes / 1e9), cpu };
}

// Runs `work` while sampling the resident memory of `pid` every 100 ms; resolves to [result, peak MiB].
async function sampled(pid, work) {
  let peak = residentMiB(pid);
  const timer = setInterval(() => (peak = Math.max(peak, residentMiB(pid))), 100);
  try {
    const result = await work();
    return [result, Math.max(peak, residentMiB(pid))];
  } finally {
    clearInterval(timer);
  }
}

async function main() {
  sh(path.join(__dirname, 'setup'), [], { stdio: 'inherit' });
  fs.mkdirSync(WORK, { recursive: true });
  const big = bigFolder();
  for (const f of [big.file, ...big.ranges.map((r) => r.file)]) sh('cat', [f], { stdio: ['ignore', 'ignore', 'inherit'] }); // into the page cache

  const node = await startMediaServer(big.root);
  const listing = await startMediaServer(manyFolder(2000)); // channels of 100 videos
  const long = await startMediaServer(oneFolder(20000)); // one channel of 20,000
  // nginx serves the media server's own answers as files, each beside its gzip.
  const www = path.join(WORK, 'www');
  fs.mkdirSync(www, { recursive: true });
  const answers = { 'library.json': [listing, '/api/library'], 'now-100.json': [listing, '/api/channels/channel-000/now'], 'now-20000.json': [long, '/api/channels/downloads/now'] };
  for (const [name, [server, url]] of Object.entries(answers)) {
    const body = (await get(server.port, url)).body;
    fs.writeFileSync(path.join(www, name), body);
    fs.writeFileSync(path.join(www, `${name}.gz`), zlib.gzipSync(body, { level: 6 }));
  }
  const nginx = await startNginx(big.root, www);
  const idle = residentMiB(node.pids()[0]);
  const gzip = ['Accept-Encoding: gzip'];
  // What each server is asked: [name, port and path, options].
  const asks = (name) => {
    const s = name === 'node' ? { big: node, listing, long } : { big: nginx, listing: nginx, long: nginx };
    const url = (nodeUrl, nginxUrl) => (name === 'node' ? nodeUrl : nginxUrl);
    return {
      lib: [s.listing.port, url('/api/library', '/library.json'), { connections: 50 }],
      libGzip: [s.listing.port, url('/api/library', '/library.json'), { connections: 50, headers: gzip }],
      now100: [s.listing.port, url('/api/channels/channel-000/now', '/now-100.json'), { connections: 50 }],
      now20000: [s.long.port, url('/api/channels/downloads/now', '/now-20000.json'), { connections: 50 }],
    };
  };
  const servers = { node, nginx };
  const figures = { node: [], nginx: [] };
  const after = [];
  const during = [];
  let settled = idle;
  try {
    // A round that is not counted, alike for both: the first requests of a
    // fresh process find code not yet compiled and buffers not yet made.
    for (const name of ['node', 'nginx']) {
      download(servers[name], big.url);
      await wrk(servers[name].port, '/', { connections: 50, files: big.ranges, seconds: 2 });
      for (const [port, url, options] of Object.values(asks(name))) await wrk(port, url, { ...options, seconds: 1 });
    }
    await sleep(AFTER_MS); // the warm-up's streams are over too: the idle figure to compare with
    settled = residentMiB(node.pids()[0]);
    for (let run = 0; run < runs; run++) {
      let streamsEnded = 0;
      for (const name of run % 2 ? ['nginx', 'node'] : ['node', 'nginx']) {
        const s = servers[name];
        const f = { one: download(s, big.url) };
        f.c50 = await wrk(s.port, '/', { connections: 50, files: big.ranges });
        const [c200, peak] = await sampled(s.pids()[0], () => wrk(s.port, '/', { connections: 200, files: big.ranges }));
        f.c200 = c200;
        if (name === 'node') {
          during.push(peak);
          streamsEnded = Date.now();
        }
        for (const [key, [port, url, options]] of Object.entries(asks(name))) f[key] = await wrk(port, url, options);
        figures[name].push(f);
        process.stderr.write(`run ${run + 1} ${name}: ${JSON.stringify(f)}\n`);
      }
      // Nothing asks the streaming server anything until its next round.
      await sleep(Math.max(0, streamsEnded + AFTER_MS - Date.now()));
      after.push(residentMiB(node.pids()[0]));
      process.stderr.write(`run ${run + 1}: node resident ${during[run].toFixed(0)} MiB during 200 connections, ${after[run].toFixed(0)} MiB 60 s after\n`);
    }
  } finally {
    for (const s of [node, listing, long, nginx]) s.stop();
  }

  const m = (name, pick) => median(figures[name].map(pick));
  const rows = [
    ['one client, 1.5 GiB, MB/s', (f) => f.one.mbps],
    ['CPU seconds per GB', (f) => f.one.cpuPerGB],
    ['50 connections, 1 MiB ranges of 4 files, req/s', (f) => f.c50.rps],
    ['50 connections, p99 ms', (f) => f.c50.p99],
    ['200 connections, 1 MiB ranges of 4 files, req/s', (f) => f.c200.rps],
    ['200 connections, p99 ms', (f) => f.c200.p99],
    ['api/library 2,000 videos, 50 conn, req/s', (f) => f.lib.rps],
    ['api/library 2,000 videos, 50 conn, p50 ms', (f) => f.lib.p50],
    ['api/library gzip, 50 conn, req/s', (f) => f.libGzip.rps],
    ['api/library gzip, 50 conn, p50 ms', (f) => f.libGzip.p50],
    ['now, channel of 100, 50 conn, req/s', (f) => f.now100.rps],
    ['now, channel of 100, 50 conn, p50 ms', (f) => f.now100.p50],
    ['now, channel of 20,000, 50 conn, req/s', (f) => f.now20000.rps],
    ['now, channel of 20,000, 50 conn, p50 ms', (f) => f.now20000.p50],
  ];
  const result = {};
  console.log(`${'measure'.padEnd(50)}${'node'.padStart(10)}${'nginx'.padStart(10)}${'ratio'.padStart(8)}`);
  for (const [label, pick] of rows) {
    const a = m('node', pick);
    const b = m('nginx', pick);
    result[label] = { node: a, nginx: b, ratio: a / b };
    console.log(`${label.padEnd(50)}${a.toFixed(2).padStart(10)}${b.toFixed(2).padStart(10)}${(a / b).toFixed(2).padStart(8)}`);
  }
  const peak = median(during);
  const later = median(after);
  console.log(`media server resident: ${idle.toFixed(0)} MiB fresh, ${settled.toFixed(0)} MiB idle after the warm-up, ${peak.toFixed(0)} MiB during 200 connections (${during.map((x) => x.toFixed(0)).join(', ')}), ${later.toFixed(0)} MiB 60 s after (${after.map((x) => x.toFixed(0)).join(', ')})`);
  const kinds = ['c50', 'c200', 'lib', 'libGzip', 'now100', 'now20000'];
  const errors = ['node', 'nginx'].map((n) => figures[n].reduce((s, f) => s + kinds.reduce((k, key) => k + f[key].errors + f[key].status, 0), 0));
  console.log(`errors (connect/read/write/timeout and non-2xx): node ${errors[0]}, nginx ${errors[1]}`);
  const r = (label) => result[label].ratio;
  const goals = [
    ['one client at least 0.8x nginx', r('one client, 1.5 GiB, MB/s') >= 0.8],
    ['CPU per GB at most 1.3x nginx', r('CPU seconds per GB') <= 1.3],
    ['50 connections at least 1.0x nginx', r('50 connections, 1 MiB ranges of 4 files, req/s') >= 1],
    ['50 connections p99 at most 1.5x nginx', r('50 connections, p99 ms') <= 1.5],
    ['200 connections at least 1.0x nginx', r('200 connections, 1 MiB ranges of 4 files, req/s') >= 1],
    ['200 connections p99 at most 1.5x nginx', r('200 connections, p99 ms') <= 1.5],
    ['resident at most 96 MiB during 200 connections', peak <= 96],
    ['resident within 20 % of idle (fresh) 60 s after', later <= idle * 1.2],
    ['no errors', errors[0] === 0],
    ['api/library p50 under 5 ms', result['api/library 2,000 videos, 50 conn, p50 ms'].node < 5],
    ['now (100 videos) p50 within 1.5x nginx', r('now, channel of 100, 50 conn, p50 ms') <= 1.5],
    ['now (20,000 videos) p50 within 1.5x nginx', r('now, channel of 20,000, 50 conn, p50 ms') <= 1.5],
  ];
  for (const [goal, met] of goals) console.log(`${met ? 'met   ' : 'MISSED'} ${goal}`);
  process.exitCode = goals.every(([, met]) => met) ? 0 : 1;
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});

#!/usr/bin/env node
'use strict';
// The media server against nginx (one worker, sendfile) serving the same
// folder, side by side in one run; the figures are medians of `runs` rounds.
// See bench/README.md. Usage: node bench/server/bench.js [runs]

const fs = require('node:fs');
const path = require('node:path');
const { WORK, sh, bigFolder, manyFolder, get, cpuSeconds, startMediaServer, startNginx, wrk, median } = require('./common');

const runs = Number(process.argv[2] || 3);

function download(server, url) {
  const before = cpuSeconds(server.pids());
  const [speed, bytes] = sh('curl', ['-s', '-o', '/dev/null', '-w', '%{speed_download} %{size_download}', `http://127.0.0.1:${server.port}${url}`]).trim().split(' ').map(Number);
  const cpu = cpuSeconds(server.pids()) - before;
  return { mbps: speed / 1e6, cpuPerGB: cpu / (bytes / 1e9), cpu };
}

async function main() {
  sh(path.join(__dirname, 'setup'), [], { stdio: 'inherit' });
  fs.mkdirSync(WORK, { recursive: true });
  const big = bigFolder();
  const many = manyFolder(2000);
  sh('cat', [big.file], { stdio: ['ignore', 'ignore', 'inherit'] }); // into the page cache

  const node = await startMediaServer(big.root);
  const listing = await startMediaServer(many);
  const www = path.join(WORK, 'www');
  fs.mkdirSync(www, { recursive: true });
  fs.writeFileSync(path.join(www, 'library.json'), (await get(listing.port, '/api/library')).body);
  const nginx = await startNginx(big.root, www);
  const servers = { node, nginx };
  const figures = { node: [], nginx: [] };
  try {
    // A round that is not counted, alike for both: the first requests of a
    // fresh process find code not yet compiled and buffers not yet made.
    for (const name of ['node', 'nginx']) {
      download(servers[name], big.url);
      wrk(servers[name].port, big.url, { connections: 50, size: big.size, seconds: 2 });
    }
    for (let run = 0; run < runs; run++) {
      for (const name of ['node', 'nginx']) {
        const s = servers[name];
        const one = download(s, big.url);
        const c50 = wrk(s.port, big.url, { connections: 50, size: big.size });
        const c200 = wrk(s.port, big.url, { connections: 200, size: big.size });
        const lib = name === 'node' ? wrk(listing.port, '/api/library', { connections: 50 }) : wrk(s.port, '/library.json', { connections: 50 });
        // Browsers and TVs take gzip: the media server's compressed listing, for information.
        const libGzip = name === 'node' ? wrk(listing.port, '/api/library', { connections: 50, headers: ['Accept-Encoding: gzip'] }) : lib;
        figures[name].push({ one, c50, c200, lib, libGzip });
        process.stderr.write(`run ${run + 1} ${name}: ${JSON.stringify({ one, c50, c200, lib })}\n`);
      }
    }
  } finally {
    for (const s of [node, listing, nginx]) s.stop();
  }

  const m = (name, pick) => median(figures[name].map(pick));
  const rows = [
    ['one client, 1.5 GiB, MB/s', (f) => f.one.mbps, 'ratio'],
    ['CPU seconds per GB', (f) => f.one.cpuPerGB, 'ratio'],
    ['50 connections, 1 MiB ranges, req/s', (f) => f.c50.rps, 'ratio'],
    ['50 connections, p99 ms', (f) => f.c50.p99, 'ratio'],
    ['200 connections, 1 MiB ranges, req/s', (f) => f.c200.rps, 'ratio'],
    ['200 connections, p99 ms', (f) => f.c200.p99, 'ratio'],
    ['api/library 2,000 videos, 50 conn, req/s', (f) => f.lib.rps, 'ratio'],
    ['api/library 2,000 videos, 50 conn, p50 ms', (f) => f.lib.p50, 'ratio'],
  ];
  const result = {};
  console.log(`${'measure'.padEnd(44)}${'node'.padStart(10)}${'nginx'.padStart(10)}${'ratio'.padStart(8)}`);
  for (const [label, pick] of rows) {
    const a = m('node', pick);
    const b = m('nginx', pick);
    result[label] = { node: a, nginx: b, ratio: a / b };
    console.log(`${label.padEnd(44)}${a.toFixed(2).padStart(10)}${b.toFixed(2).padStart(10)}${(a / b).toFixed(2).padStart(8)}`);
  }
  const gz = (pick) => median(figures.node.map((f) => pick(f.libGzip)));
  console.log(`api/library with Accept-Encoding: gzip (media server only): ${gz((l) => l.rps).toFixed(0)} req/s, p50 ${gz((l) => l.p50).toFixed(2)} ms`);
  const errors = ['node', 'nginx'].map((n) => figures[n].reduce((s, f) => s + f.c50.errors + f.c200.errors + f.c50.status + f.c200.status + f.lib.errors + f.lib.status + f.libGzip.errors + f.libGzip.status, 0));
  console.log(`errors (connect/read/write/timeout and non-2xx): node ${errors[0]}, nginx ${errors[1]}`);
  const r = (label) => result[label].ratio;
  const goals = [
    ['one client at least 0.8x nginx', r('one client, 1.5 GiB, MB/s') >= 0.8],
    ['CPU per GB at most 2x nginx', r('CPU seconds per GB') <= 2],
    ['50 connections at least 0.7x nginx', r('50 connections, 1 MiB ranges, req/s') >= 0.7],
    ['50 connections p99 at most 2x nginx', r('50 connections, p99 ms') <= 2],
    ['200 connections at least 0.7x nginx', r('200 connections, 1 MiB ranges, req/s') >= 0.7],
    ['200 connections p99 at most 2x nginx', r('200 connections, p99 ms') <= 2],
    ['no errors', errors[0] === 0],
    ['api/library p50 under 5 ms', result['api/library 2,000 videos, 50 conn, p50 ms'].node < 5],
  ];
  for (const [goal, met] of goals) console.log(`${met ? 'met   ' : 'MISSED'} ${goal}`);
  process.exitCode = goals.every(([, met]) => met) ? 0 : 1;
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});

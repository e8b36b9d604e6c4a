#!/usr/bin/env node
'use strict';
// The kept player page of a folder of 2,000 videos under 50 connections, as
// browsers in English and German and a client without a language ask for it,
// and revalidated by ETag. Given another copy of the server (an older one),
// both serve the same folder and answer each case in turn, taking turns at
// going first; the goal is that this one is not slower. See bench/README.md.
// Usage: node bench/server/pages.js [runs] [other/server.js]

const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { WORK, sh, manyFolder, startMediaServer, wrk, median, cpuSeconds } = require('./common');

const runs = Number(process.argv[2] || 3);
const other = process.argv[3] ? path.resolve(process.argv[3]) : null;
// The cases fall within a few percent of each other between rounds on a quiet machine.
const GOAL = 0.95;
const SECONDS = 5;

const GERMAN = 'de-DE,de;q=0.9,en-US;q=0.8,en;q=0.7';
const ENGLISH = 'en-US,en;q=0.9';

function headOf(port, pathname, headers) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: pathname, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.headers));
    }).on('error', reject);
  });
}

// [label, headers] of each case; the revalidation carries the tag this server gave.
async function casesOf(port) {
  const german = { 'Accept-Language': GERMAN, 'Accept-Encoding': 'gzip, deflate' };
  const { etag } = await headOf(port, '/player', german);
  return [
    ['no language, plain', {}],
    ['English browser, gzip', { 'Accept-Language': ENGLISH, 'Accept-Encoding': 'gzip, deflate' }],
    ['German browser, gzip', german],
    ['German browser, revalidated (304)', { ...german, 'If-None-Match': etag }],
  ];
}

async function main() {
  sh(path.join(__dirname, 'setup'), [], { stdio: 'inherit' });
  fs.mkdirSync(WORK, { recursive: true });
  const root = manyFolder(2000);
  const servers = { this: await startMediaServer(root) };
  if (other) servers.other = await startMediaServer(root, other);
  const names = Object.keys(servers);
  const figures = Object.fromEntries(names.map((n) => [n, []]));
  try {
    const cases = {};
    for (const name of names) {
      cases[name] = await casesOf(servers[name].port);
      // Not counted: every variant built, the code compiled.
      for (const [, headers] of cases[name]) await wrk(servers[name].port, '/player', { connections: 50, seconds: 1, headers: Object.entries(headers).map(([k, v]) => `${k}: ${v}`) });
    }
    // Each case on both servers one after the other, so that a change of the
    // machine's load between cases falls on both alike.
    for (let run = 0; run < runs; run++) {
      for (const name of names) figures[name].push([]);
      for (let i = 0; i < cases.this.length; i++) {
        for (const name of (run + i) % 2 ? [...names].reverse() : names) {
          const before = cpuSeconds(servers[name].pids());
          const f = await wrk(servers[name].port, '/player', { connections: 50, seconds: SECONDS, headers: Object.entries(cases[name][i][1]).map(([k, v]) => `${k}: ${v}`) });
          // The server's own CPU time per answer: what load elsewhere on the machine moves least.
          f.cpu = ((cpuSeconds(servers[name].pids()) - before) * 1e6) / (f.rps * SECONDS);
          figures[name][run].push(f);
          process.stderr.write(`run ${run + 1} ${name} ${cases[name][i][0]}: ${JSON.stringify(f)}\n`);
        }
      }
    }
    console.log(`${'/player, 2,000 videos, 50 connections'.padEnd(40)}${'req/s'.padStart(9)}${'p50 ms'.padStart(8)}${'p99 ms'.padStart(8)}${'CPU µs'.padStart(8)}${other ? `${'other req/s'.padStart(12)}${'CPU µs'.padStart(8)}${'ratio'.padStart(7)}${'CPU'.padStart(6)}` : ''}`);
    const goals = [];
    cases.this.forEach(([label], i) => {
      const m = (name, key) => median(figures[name].map((f) => f[i][key]));
      let line = `${label.padEnd(40)}${m('this', 'rps').toFixed(0).padStart(9)}${m('this', 'p50').toFixed(2).padStart(8)}${m('this', 'p99').toFixed(2).padStart(8)}${m('this', 'cpu').toFixed(1).padStart(8)}`;
      if (other) {
        const ratio = m('this', 'rps') / m('other', 'rps');
        const cpu = m('this', 'cpu') / m('other', 'cpu');
        line += `${m('other', 'rps').toFixed(0).padStart(12)}${m('other', 'cpu').toFixed(1).padStart(8)}${ratio.toFixed(2).padStart(7)}${cpu.toFixed(2).padStart(6)}`;
        goals.push([`${label}: at least ${GOAL}x the other's req/s`, ratio >= GOAL]);
      }
      console.log(line);
    });
    // wrk counts statuses from 400 up: a revalidation's 304 is not one.
    const errors = figures.this.flat().reduce((s, f) => s + f.errors + f.status, 0);
    console.log(`errors (connect, read, write, time-out and statuses from 400 up): ${errors}`);
    goals.push(['no errors', errors === 0]);
    for (const [goal, met] of goals) console.log(`${met ? 'met   ' : 'MISSED'} ${goal}`);
    process.exitCode = goals.every(([, met]) => met) ? 0 : 1;
  } finally {
    for (const s of Object.values(servers)) s.stop();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});

#!/usr/bin/env node
'use strict';
// The server's own work for the kept player page, without a socket: this copy
// of the server and another one (an older one) load in this process over the
// same folder of 2,000 videos, and their request handlers are called in turns
// of batches with requests that carry what a browser sends, the answer going
// nowhere. It prints the CPU time per request of each; the goal is that this
// copy takes at most 1.05x the other's. See bench/README.md.
// Usage: node bench/server/page-cost.js OTHER_SERVER_DIR [rounds]

const fs = require('node:fs');
const path = require('node:path');
const { WORK, manyFolder, median } = require('./common');

const THIS = path.join(__dirname, '..', '..', 'resources', 'server');
const other = process.argv[2] && path.resolve(process.argv[2]);
const rounds = Number(process.argv[3] || 15);
const BATCH = 20000;
const GOAL = 1.05;

const BROWSER = 'Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0';
const CASES = [
  ['no language, plain', {}],
  ['English browser, gzip', { 'accept-language': 'en-US,en;q=0.9', 'accept-encoding': 'gzip, deflate' }],
  ['German browser, gzip', { 'accept-language': 'de-DE,de;q=0.9,en-US;q=0.8,en;q=0.7', 'accept-encoding': 'gzip, deflate' }],
  ['German browser, revalidated (304)', { 'accept-language': 'de-DE,de;q=0.9,en-US;q=0.8,en;q=0.7', 'accept-encoding': 'gzip, deflate', 'if-none-match': null }],
];

async function handlerOf(dir, root) {
  const lib = (name) => require(path.join(dir, 'lib', name));
  const dataDir = fs.mkdtempSync(path.join(WORK, 'data-'));
  fs.mkdirSync(path.join(dataDir, 'local'));
  fs.writeFileSync(path.join(dataDir, 'local', 'config.json'), JSON.stringify({ mediaRoot: root }));
  const config = lib('config').loadConfig({ FFPROBE_PATH: '/nonexistent' }, dataDir);
  const library = new (lib('library').Library)({ root, prober: lib('probe').createProber(undefined), nominalDuration: config.nominalDuration, log: () => {} });
  await library.scan();
  return lib('app').createApp({
    config, library, log: () => {}, webTest: async () => ({ ok: true, checks: [] }),
    remote: lib('remote').createRemote({ ftp: config.ftp, nominalDuration: config.nominalDuration }),
    auth: lib('auth').createAuth({ password: undefined, secret: 'bench' }),
  });
}

// An answer that goes nowhere; resolves with its status once it has ended.
function sink(req) {
  let done;
  const ended = new Promise((resolve) => (done = resolve));
  let status = 0;
  const res = {
    req, headersSent: false, destroyed: false,
    writeHead(s) { status = s; this.headersSent = true; return this; },
    setHeader() {}, write: () => true, once() {},
    end() { done(status); },
  };
  return { res, ended };
}

// The header values come from Buffers for every request, as the HTTP parser
// makes them: a new string each time, whose hash nothing has computed yet.
function requestOf(headers) {
  const raw = Object.entries({ host: '127.0.0.1:3000', 'user-agent': BROWSER, accept: 'text/html', ...headers }).map(([k, v]) => [k, Buffer.from(v, 'latin1')]);
  return () => ({ url: '/player', method: 'GET', socket: { remoteAddress: '127.0.0.1' }, headers: Object.fromEntries(raw.map(([k, v]) => [k, v.toString('latin1')])) });
}

async function ask(handle, make) {
  const req = make();
  const { res, ended } = sink(req);
  await handle(req, res);
  return ended;
}

async function main() {
  if (!other) throw new Error('usage: node bench/server/page-cost.js OTHER_SERVER_DIR [rounds]');
  fs.mkdirSync(WORK, { recursive: true });
  const root = manyFolder(2000);
  const handlers = { this: await handlerOf(THIS, root), other: await handlerOf(other, root) };
  const names = Object.keys(handlers);
  const figures = Object.fromEntries(names.map((n) => [n, CASES.map(() => [])]));
  for (let i = 0; i < CASES.length; i++) {
    const [, headers] = CASES[i];
    const makers = {};
    for (const name of names) {
      // The revalidation carries the tag this copy gave for the same request.
      let tag = null;
      if ('if-none-match' in headers) {
        const first = requestOf({ ...headers, 'if-none-match': 'none' })();
        const { res, ended } = sink(first);
        res.writeHead = function (s, h) { tag = h.ETag; this.headersSent = true; return this; };
        await handlers[name](first, res);
        await ended;
      }
      makers[name] = requestOf(tag ? { ...headers, 'if-none-match': tag } : headers);
      const status = await ask(handlers[name], makers[name]);
      if (status !== (tag ? 304 : 200)) throw new Error(`${name}: ${CASES[i][0]} answered ${status}`);
      for (let n = 0; n < BATCH; n++) await ask(handlers[name], makers[name]); // warm
    }
    for (let round = 0; round < rounds; round++) {
      for (const name of round % 2 ? [...names].reverse() : names) {
        const before = process.cpuUsage();
        for (let n = 0; n < BATCH; n++) await ask(handlers[name], makers[name]);
        const used = process.cpuUsage(before);
        figures[name][i].push(((used.user + used.system) * 1000) / BATCH);
      }
    }
  }
  console.log(`${'/player, 2,000 videos, ns of CPU per request'.padEnd(46)}${'this'.padStart(8)}${'other'.padStart(8)}${'ratio'.padStart(7)}`);
  const goals = [];
  CASES.forEach(([label], i) => {
    const [a, b] = names.map((n) => median(figures[n][i]));
    console.log(`${label.padEnd(46)}${a.toFixed(0).padStart(8)}${b.toFixed(0).padStart(8)}${(a / b).toFixed(2).padStart(7)}`);
    goals.push([`${label}: at most ${GOAL}x the other's CPU per request`, a / b <= GOAL]);
  });
  for (const [goal, met] of goals) console.log(`${met ? 'met   ' : 'MISSED'} ${goal}`);
  process.exit(goals.every(([, met]) => met) ? 0 : 1);
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});

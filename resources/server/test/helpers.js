'use strict';
// Shared fixtures for the server's tests: temporary trees, an in-process app on
// an ephemeral loopback port, a raw HTTP client and the real server as a child.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { spawn } = require('node:child_process');
const { loadConfig, sessionsFile } = require('../lib/config');
const { Library } = require('../lib/library');
const { createProber } = require('../lib/probe');
const { createRemote } = require('../lib/remote');
const { createAuth } = require('../lib/auth');
const { fileSessionStore } = require('../lib/sessions');
const { runWebServerTest } = require('../lib/webtest');
const { createApp } = require('../lib/app');
const { Converter } = require('../lib/convert/converter');
const { createHttpServer } = require('../lib/listen');

const SERVER_JS = path.join(__dirname, '..', 'server.js');

// What must have ended before a test's folders are removed: an app still
// scanning or saving would write into a folder while it goes (ENOTEMPTY).
const beforeRemoval = new WeakMap();

function settleFirst(t, fn) {
  if (!beforeRemoval.has(t)) beforeRemoval.set(t, []);
  beforeRemoval.get(t).push(fn);
}

async function settle(t) {
  const pending = beforeRemoval.get(t) || [];
  beforeRemoval.delete(t);
  for (const fn of pending) await fn();
}

function tempDir(t, prefix = 'tl-server-') {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), prefix)));
  t.after(async () => {
    await settle(t);
    // A child killed a moment ago may still be letting go of its files.
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
  });
  return dir;
}

// Resolves once the library has no scan running or queued and its durations are saved.
async function libraryIdle(library) {
  while (library.current || library.pending) await (library.pending || library.current).catch(() => {});
  await library.whenMeasured().catch(() => {});
}

// files: { "rel/path": "content" | Buffer | { link: target } }; folders are created.
function makeTree(root, files) {
  for (const [rel, content] of Object.entries(files)) {
    const full = path.join(root, ...rel.split('/'));
    fs.mkdirSync(path.dirname(full), { recursive: true });
    if (content && typeof content === 'object' && 'link' in content) fs.symlinkSync(content.link, full);
    else fs.writeFileSync(full, content);
  }
  return root;
}

// A data dir whose "local/config.json" points at mediaRoot (when given).
function makeDataDir(t, mediaRoot, extra = {}) {
  const dataDir = tempDir(t, 'tl-data-');
  fs.mkdirSync(path.join(dataDir, 'local'));
  if (mediaRoot !== undefined) fs.writeFileSync(path.join(dataDir, 'local', 'config.json'), JSON.stringify({ mediaRoot, coversFolder: null, ...extra }));
  return dataDir;
}

// Runs the routes in this process. `lan: true` on a request (header x-test-peer)
// makes it count as coming from another machine.
// Folders the app asked to show are recorded in `revealed` rather than opened on the desktop.
// `convert` holds further options of the conversion engine (its pause point, its environment).
async function startApp(t, { mediaRoot, env = {}, scan = true, webTest, now, reveal, timeouts, convert = {} } = {}) {
  const dataDir = makeDataDir(t, mediaRoot);
  const config = loadConfig({ FFPROBE_PATH: '/nonexistent/ffprobe', ...env }, dataDir);
  const lines = [];
  const log = (line) => lines.push(line);
  const revealed = [];
  const prober = createProber(config.ffprobe);
  const library = new Library({ root: config.mediaRoot, prober, nominalDuration: config.nominalDuration, log });
  const remote = createRemote({ ftp: config.ftp, nominalDuration: config.nominalDuration });
  const sessions = fileSessionStore({ file: sessionsFile(config), secret: config.authSecret, password: config.viewerPassword, log, now });
  const auth = createAuth({ password: config.viewerPassword, secret: config.authSecret, store: sessions, now });
  // The trash of a test is its own: never the home of whoever runs the suite.
  const converter = new Converter({ config, library, log, env: { XDG_DATA_HOME: path.join(dataDir, 'share') }, ...convert });
  t.after(() => converter.stop());
  if (scan) await converter.recover();
  const handle = createApp({
    config, library, remote, auth, log, now, converter,
    reveal: reveal || (async (folder) => (revealed.push(folder), 'file manager')),
    webTest: webTest || ((ftp) => runWebServerTest(ftp, { timeoutMs: 1500 })),
    isLocalPeer: (req) => req.headers['x-test-peer'] !== 'lan',
  });
  const server = createHttpServer(handle, timeouts);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  let stopped = null;
  const stop = () => {
    stopped = stopped || (async () => {
      await libraryIdle(library);
      await sessions.saved();
      await converter.stop();
      await new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      });
    })();
    return stopped;
  };
  settleFirst(t, stop);
  t.after(stop);
  if (scan) await library.scan();
  return { base: `http://127.0.0.1:${server.address().port}`, library, config, lines, dataDir, revealed, converter, sessions };
}

function request(base, pathname, { method = 'GET', headers = {}, body, lan = false } = {}) {
  return new Promise((resolve, reject) => {
    const url = new URL(base);
    const req = http.request({ host: url.hostname.replace(/^\[|\]$/g, ''), port: url.port, path: pathname, method, headers: { ...headers, ...(lan ? { 'x-test-peer': 'lan' } : {}) } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const buffer = Buffer.concat(chunks);
        resolve({ status: res.statusCode, headers: res.headers, buffer, text: buffer.toString('utf8'), json: () => JSON.parse(buffer.toString('utf8')) });
      });
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// The real server as a child process. Resolves once `waitFor` shows up in its output.
function spawnServer(t, { cwd, env = {}, waitFor = /listening on port (\d+)/ }) {
  const child = spawn(process.execPath, [SERVER_JS], {
    cwd,
    env: { PATH: process.env.PATH, FFPROBE_PATH: '/nonexistent/ffprobe', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  t.after(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, output })));
  const ready = new Promise((resolve, reject) => {
    const onData = (chunk) => {
      output += chunk;
      const m = waitFor.exec(output);
      if (m) resolve(m);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    exited.then(() => reject(new Error(`server exited before ${waitFor}: ${output}`)));
    setTimeout(() => reject(new Error(`no ${waitFor} within 10 s: ${output}`)), 10000).unref();
  });
  return { child, ready, exited, output: () => output };
}

// Polls the health route until the server answers it (it may still be loading the library).
async function untilReady(base) {
  for (let i = 0; i < 200; i++) {
    const res = await request(base, '/api/auth/verify').catch(() => ({ status: 0 }));
    if (res.status === 200) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('never ready');
}

// Asks the app to convert (every video that needs it, or the body's `paths`) and waits for the
// batch. On a busy machine the formats pass can outlast the answer: the batch then starts once the
// pass is done.
async function convertAll(app, body = {}) {
  const res = await request(app.base, '/api/convert', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (res.status !== 202) throw new Error(`convert answered ${res.status}: ${res.text}`);
  if (res.json().pending) {
    const deadline = Date.now() + 60000;
    while (!app.converter.running && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await app.converter.running;
  return res.json();
}

module.exports = { libraryIdle, tempDir, makeTree, makeDataDir, startApp, request, spawnServer, untilReady, convertAll, SERVER_JS };

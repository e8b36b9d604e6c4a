'use strict';
// The real server as a child to kill at a step of a conversion, and the
// check that no byte a user had is lost.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawnServer, untilReady } = require('./helpers');
const { FFMPEG, FFPROBE } = require('./clips');

async function startServer(t, cwd, env) {
  const server = spawnServer(t, { cwd, env: { PORT: '0', FFMPEG_PATH: FFMPEG, FFPROBE_PATH: FFPROBE, ...env } });
  const [, port] = await server.ready;
  const base = `http://127.0.0.1:${port}`;
  await untilReady(base);
  return { ...server, base };
}

function untilOutput(server, pattern, withinMs = 30000) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const timer = setInterval(() => {
      if (pattern.test(server.output())) {
        clearInterval(timer);
        resolve();
      } else if (Date.now() - started > withinMs) {
        clearInterval(timer);
        reject(new Error(`no ${pattern} within ${withinMs} ms: ${server.output()}`));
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

// The processes whose command line names a file inside `dir`.
function writersIn(dir) {
  const out = [];
  for (const name of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const argv = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0');
      if (argv.some((a) => a.replace(/^file:/, '').startsWith(dir + path.sep))) out.push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return out.filter((pid) => !ended(pid));
}

// sha256 → paths of every file under the folders (links not followed),
// leaving out the server's own ".telvane".
function contents(dirs) {
  const out = new Map();
  const visit = (dir) => {
    let entries;
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries) {
      const full = path.join(dir, e.name);
      if (e.name === '.telvane') continue;
      if (e.isDirectory()) visit(full);
      else if (e.isFile()) {
        const hash = crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex');
        out.set(hash, [...(out.get(hash) || []), full]);
      }
    }
  };
  dirs.forEach(visit);
  return out;
}

// Every file that was there before is still there, byte for byte, in its
// place or set aside: in the folder outside ".telvane", or in the trash.
function assertNothingLost(before, root, { trash, label = '' } = {}) {
  const after = contents([root, trash].filter(Boolean));
  for (const [hash, paths] of before) {
    assert.ok(after.has(hash), `${label}: the bytes of ${paths.join(', ')} are gone; left: ${[...after.values()].flat().join(', ')}`);
  }
  return after;
}

module.exports = { startServer, untilOutput, gone, writersIn, contents, assertNothingLost };

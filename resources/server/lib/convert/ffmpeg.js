'use strict';
// One ffmpeg run at low CPU priority, with its progress read from ffmpeg's own
// "-progress" output against the source's duration, and its last error line
// kept as the reason when it fails.

const { spawn } = require('node:child_process');
const os = require('node:os');
const { lastLine } = require('./formats');
const { toolEnvironment } = require('../childenv');

const LOW_PRIORITY = 19;
const STDERR_KEEP = 8192;

// Starts ffmpeg writing `output` from `input` with the plan's output options.
// Returns { pid, done, kill }: done resolves to { ok } or { ok: false, reason }.
function runFfmpeg({ ffmpeg, input, output, args, duration, onProgress = () => {} }) {
  // "file:" keeps a name with a colon from being taken for one of ffmpeg's protocols.
  const argv = ['-hide_banner', '-nostdin', '-y', '-v', 'error', '-nostats', '-progress', 'pipe:1', '-i', `file:${input}`, ...args, `file:${output}`];
  const child = spawn(ffmpeg, argv, { stdio: ['ignore', 'pipe', 'pipe'], env: toolEnvironment() });
  // Serving must stay smooth while a conversion runs: the server keeps its
  // priority, the converter gets what is left.
  try {
    if (child.pid) os.setPriority(child.pid, LOW_PRIORITY);
  } catch {
    // the process already ended; its exit reports why
  }
  let stderr = '';
  let pending = '';
  child.stderr.on('data', (chunk) => {
    stderr = (stderr + chunk).slice(-STDERR_KEEP);
  });
  child.stdout.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const m = /^out_time_(us|ms)=(\d+)/.exec(line);
      // ffmpeg names microseconds "out_time_ms" too; both carry microseconds.
      if (m && duration) onProgress(Math.min(1, Number(m[2]) / 1e6 / duration));
      if (line.trim() === 'progress=end') onProgress(1);
    }
  });
  let killed = false;
  const done = new Promise((resolve) => {
    child.on('error', (err) => resolve({ ok: false, reason: `ffmpeg could not run: ${err.message}` }));
    child.on('close', (code, signal) => {
      if (killed) return resolve({ ok: false, stopped: true, reason: 'Stopped' });
      // ffmpeg may end with status 0 after a failed write (a full disk among
      // them); the copy's check then fails, and this line says why.
      if (code === 0) return resolve({ ok: true, lastError: lastLine(stderr) });
      resolve({ ok: false, reason: lastLine(stderr) || `ffmpeg ended with ${signal || `status ${code}`}` });
    });
  });
  return {
    pid: child.pid,
    done,
    kill() {
      killed = true;
      child.kill('SIGKILL');
    },
    child,
  };
}

module.exports = { runFfmpeg };

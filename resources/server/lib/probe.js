'use strict';
// Video durations from ffprobe, one file at a time, each run bounded in time
// and at low priority (see lowpriority.js).

const { execFile } = require('node:child_process');
const { isSaneDuration } = require('./schedule');
const { toolEnvironment } = require('./childenv');
const { lowPriority } = require('./lowpriority');

const PROBE_TIMEOUT_MS = 20000;

// probeOne(file) resolves to { duration } (seconds), { unreadable: true } when
// ffprobe ran and found no sane duration, or { timedOut: true } when it did not
// finish in time or the prober was stopped.
function createProber(ffprobePath, { timeoutMs = PROBE_TIMEOUT_MS } = {}) {
  const running = new Set();
  let stopped = false;

  function probeOne(file) {
    return new Promise((resolve) => {
      if (!ffprobePath || stopped) return resolve({ timedOut: true });
      const args = ['-v', 'error', '-show_entries', 'format=duration', '-of', 'default=noprint_wrappers=1:nokey=1', file];
      let timer;
      const child = execFile(...lowPriority(ffprobePath, args), { maxBuffer: 64 * 1024, env: toolEnvironment() }, (err, stdout) => {
        clearTimeout(timer);
        running.delete(child);
        const seconds = Number.parseFloat(String(stdout).trim());
        if (child.killedForTime) resolve({ timedOut: true });
        else resolve(!err && isSaneDuration(seconds) ? { duration: seconds } : { unreadable: true });
      });
      running.add(child);
      // SIGKILL, because a probe stuck on a hung share may ignore SIGTERM; and
      // the answer does not wait for the exit, which such a process may never reach.
      timer = setTimeout(() => {
        child.killedForTime = true;
        child.kill('SIGKILL');
        running.delete(child);
        resolve({ timedOut: true });
      }, timeoutMs);
    });
  }

  function stop() {
    stopped = true;
    for (const child of running) child.kill('SIGKILL');
    running.clear();
  }

  return { available: Boolean(ffprobePath), probeOne, stop };
}

module.exports = { createProber, PROBE_TIMEOUT_MS };

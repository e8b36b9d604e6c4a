'use strict';
// Video durations from ffprobe, a few at a time, each run bounded in time.

const { execFile } = require('node:child_process');

const PROBE_TIMEOUT_MS = 20000;
const PARALLEL = 4;

function createProber(ffprobePath) {
  const running = new Set();

  function probeOne(file) {
    return new Promise((resolve) => {
      if (!ffprobePath) return resolve(undefined);
      const args = ['-v', 'error', '-show_entries', 'format=duration', '-of', 'default=noprint_wrappers=1:nokey=1', file];
      const child = execFile(ffprobePath, args, { timeout: PROBE_TIMEOUT_MS, maxBuffer: 64 * 1024 }, (err, stdout) => {
        running.delete(child);
        const seconds = Number.parseFloat(String(stdout).trim());
        resolve(!err && Number.isFinite(seconds) && seconds > 0 ? seconds : undefined);
      });
      running.add(child);
    });
  }

  // Resolves to an array of durations (seconds or undefined), in the order of files.
  async function probeAll(files) {
    const results = new Array(files.length);
    let next = 0;
    async function worker() {
      while (next < files.length) {
        const i = next++;
        results[i] = await probeOne(files[i]);
      }
    }
    await Promise.all(Array.from({ length: Math.min(PARALLEL, files.length) }, worker));
    return results;
  }

  function stop() {
    for (const child of running) child.kill('SIGKILL');
    running.clear();
  }

  return { available: Boolean(ffprobePath), probeOne, probeAll, stop };
}

module.exports = { createProber };

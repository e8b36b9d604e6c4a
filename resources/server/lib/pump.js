'use strict';
// Sends a byte range of a file: large reads into buffers that are used again
// (two per stream, so the next read overlaps the socket's write of the last),
// each written only after the socket has taken the one before. No read runs
// ahead of a client that does not read, and the buffers come from a shared
// budget: a few streams read 4 MiB at a time, two thousand stalled ones hold no
// more than the budget between them.

const fsp = require('node:fs/promises');

const READ_BUDGET = 256 * 1024 * 1024;
const MIN_READ = 64 * 1024;
const MAX_READ = 4 * 1024 * 1024;
const POOL_BYTES = 64 * 1024 * 1024;

let streaming = 0;
const pool = new Map(); // size -> free buffers
let pooled = 0;

// The read size for one more stream besides `active` others.
function chunkSize(active) {
  let size = MAX_READ;
  while (size > MIN_READ && size * 2 * active > READ_BUDGET) size /= 2;
  return size;
}

function takeBuffer(size) {
  const free = pool.get(size);
  if (free && free.length) {
    pooled -= size;
    return free.pop();
  }
  return Buffer.allocUnsafeSlow(size);
}

function giveBack(buffer) {
  if (pooled + buffer.length > POOL_BYTES) return;
  if (!pool.has(buffer.length)) pool.set(buffer.length, []);
  pool.get(buffer.length).push(buffer);
  pooled += buffer.length;
}

// Writes `start`..`end` (inclusive) of `file` to `res`, whose head is sent.
async function pumpFile(res, file, start, end) {
  streaming++;
  const length = end - start + 1;
  const size = Math.min(chunkSize(streaming), length);
  const buffers = [takeBuffer(size)];
  if (length > size) buffers.push(takeBuffer(size));
  let gone = false;
  const closed = new Promise((resolve) => res.once('close', () => {
    gone = true;
    resolve();
  }));
  let handle;
  try {
    handle = await fsp.open(file, 'r');
    let pos = start;
    let writing = Promise.resolve();
    for (let i = 0; pos <= end && !gone; i++) {
      const buffer = buffers[i % buffers.length];
      // The buffer read into now was last written two rounds ago, which has completed.
      const { bytesRead } = await handle.read(buffer, 0, Math.min(size, end - pos + 1), pos);
      if (bytesRead === 0) throw new Error('the file became shorter');
      pos += bytesRead;
      await writing;
      if (gone) break;
      const piece = buffer.subarray(0, bytesRead);
      writing = Promise.race([new Promise((resolve, reject) => res.write(piece, (err) => (err ? reject(err) : resolve()))), closed]);
      // The write may fail (the client hung up) while the next read runs,
      // before anything awaits it: a rejection nobody handles yet ends the
      // process. It is still thrown by the await that follows.
      writing.catch(() => {});
    }
    await writing;
    if (!gone) res.end();
  } catch {
    res.destroy();
  } finally {
    streaming--;
    if (handle) await handle.close().catch(() => {});
    // A buffer whose write never completed (the client went) may still be in
    // the socket's queue: it is not used again.
    if (!gone) buffers.forEach(giveBack);
  }
}

module.exports = { pumpFile, chunkSize };

'use strict';
// Sends a byte range of a file: large reads into buffers that are used again,
// each written only after the socket has taken the one before. A range of one
// read (a player's megabyte) gets one buffer; a longer one two, so that the next
// read overlaps the socket's write of the last. No read runs ahead of a client
// that does not read.
//
// The buffers of all streams come from one budget of READ_BUDGET bytes: a
// stream takes a fair share of it at most, and no more than what is left, down
// to one MIN_READ buffer, so two thousand stalled clients hold about the budget
// between them. Free buffers are kept for the next streams up to the budget (a
// new buffer of a megabyte is fresh pages the kernel must fault in and zero,
// and the last one freed is still in the caches) and let go once streaming has
// stopped for a while.

const fs = require('node:fs');
const { soon } = require('./turns');

const READ_BUDGET = 256 * 1024 * 1024;
const MIN_READ = 64 * 1024;
const MAX_READ = 4 * 1024 * 1024;
const KEEP_IDLE_MS = 30000;

let streaming = 0;
let held = 0; // bytes in the buffers of open streams
const pool = new Map(); // size -> free buffers, the last freed on top
let pooled = 0;
let letGo;

// The read size and number of buffers for `length` bytes, as the `active`-th
// open stream.
function plan(length, active) {
  const count = (size) => (length > size ? 2 : 1);
  const fits = (size) => size * count(size) * active <= READ_BUDGET && held + size * count(size) <= READ_BUDGET;
  let size = MIN_READ;
  while (size < length && size < MAX_READ) size *= 2;
  while (size > MIN_READ && !fits(size)) size /= 2;
  // Past the budget a stream still gets one small buffer, without read-ahead.
  return { size, buffers: fits(size) ? count(size) : 1 };
}

function takeBuffer(size) {
  held += size;
  const free = pool.get(size);
  if (free && free.length) {
    pooled -= size;
    return free.pop();
  }
  // Free buffers of other sizes make room for a new one.
  for (const [other, list] of pool) {
    while (list.length && held + pooled > READ_BUDGET) {
      list.pop();
      pooled -= other;
    }
  }
  return Buffer.allocUnsafeSlow(size);
}

function giveBack(buffer) {
  held -= buffer.length;
  if (held + pooled + buffer.length > READ_BUDGET) return;
  if (!pool.has(buffer.length)) pool.set(buffer.length, []);
  pool.get(buffer.length).push(buffer);
  pooled += buffer.length;
}

// A buffer whose write never completed (the client went) may still be queued
// in the socket: it is never used again, and freed once the socket lets go.
function drop(buffer) {
  held -= buffer.length;
}

// Streams of one file at the same time share its descriptor: opening and
// closing it for each megabyte a player asks for were two more trips through
// the thread pool, each waiting for a turn of the event loop. The key holds
// the file's identity, so a file replaced under its name is opened anew.
const opened = new Map(); // key -> { fd: Promise, users }

function openShared(file, stat) {
  const key = stat ? `${file}\0${stat.dev}:${stat.ino}:${stat.size}:${stat.mtimeMs}` : file;
  let entry = opened.get(key);
  if (!entry) {
    entry = { users: 0, fd: new Promise((resolve, reject) => fs.open(file, 'r', (err, fd) => (err ? reject(err) : resolve(fd)))) };
    entry.fd.catch(() => {});
    opened.set(key, entry);
  }
  entry.users++;
  return {
    fd: entry.fd,
    release() {
      if (--entry.users > 0) return;
      if (opened.get(key) === entry) opened.delete(key);
      entry.fd.then((fd) => fs.close(fd, () => {}), () => {});
    },
  };
}

function read(fd, buffer, length, position) {
  return new Promise((resolve, reject) => fs.read(fd, buffer, 0, length, position, (err, bytesRead) => (err ? reject(err) : resolve(bytesRead))));
}

// Sockets that have had a piece written: the first goes ahead (see turns.js).
const started = new WeakSet();

// Resolves once the socket has taken `piece`, or the client has gone.
function write(res, piece, closed) {
  const ahead = !!res.socket && !started.has(res.socket);
  if (ahead) started.add(res.socket);
  const taken = new Promise((resolve, reject) => soon(() => {
    if (res.destroyed) {
      reject(new Error('the client went'));
      return;
    }
    try {
      res.write(piece, (err) => (err ? reject(err) : resolve()));
    } catch (err) {
      reject(err);
      return;
    }
    // The response corks its socket and writes on the next tick, after every
    // write of this turn; written now, the turn's time counts the copy.
    if (res.socket && res.socket.writableCorked) res.socket.uncork();
  }, ahead));
  const either = Promise.race([taken, closed]);
  // The write may fail (the client hung up) while the next read runs, before
  // anything awaits it: a rejection nobody handles yet ends the process. It is
  // still thrown by the await that follows.
  either.catch(() => {});
  return either;
}

// Writes `start`..`end` (inclusive) of `file` to `res`, whose head is set.
// `stat` is the file's, as the range was worked out from.
async function pumpFile(res, file, start, end, stat) {
  streaming++;
  clearTimeout(letGo);
  const { size, buffers: count } = plan(end - start + 1, streaming);
  const buffers = Array.from({ length: count }, () => takeBuffer(size));
  let gone = false;
  let failed = false;
  const closed = new Promise((resolve) => res.once('close', () => {
    gone = true;
    resolve();
  }));
  const handle = openShared(file, stat);
  try {
    const fd = await handle.fd;
    let pos = start;
    let writing = null;
    for (let i = 0; pos <= end && !gone; i++) {
      // With two buffers, the one read into now was last written two rounds
      // ago, and that write completed before the last one began.
      const buffer = buffers[i % count];
      const bytesRead = await read(fd, buffer, Math.min(size, end - pos + 1), pos);
      if (bytesRead === 0) throw new Error('the file became shorter');
      pos += bytesRead;
      if (writing) await writing;
      if (gone) break;
      writing = write(res, buffer.subarray(0, bytesRead), closed);
      if (count === 1) {
        await writing;
        writing = null;
      }
    }
    if (writing) await writing;
    if (!gone) res.end();
  } catch {
    failed = true;
    res.destroy();
  } finally {
    streaming--;
    handle.release();
    for (const buffer of buffers) (gone || failed ? drop : giveBack)(buffer);
    if (streaming === 0) {
      letGo = setTimeout(() => {
        pool.clear();
        pooled = 0;
      }, KEEP_IDLE_MS);
      letGo.unref();
    }
  }
}

module.exports = { pumpFile, READ_BUDGET, MIN_READ };

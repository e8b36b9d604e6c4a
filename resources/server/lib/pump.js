'use strict';
// Sends a byte range of a file: large reads into buffers that are used again,
// each written only after the socket has taken the one before. A range of one
// read (a player's megabyte) gets one buffer; a longer one two, so that the next
// read overlaps the socket's write of the last. No read runs ahead of a client
// that does not read.
//
// The buffers of all streams come from one budget of READ_BUDGET bytes, which
// is all the memory streaming may take however many clients there are (a
// household's box may be small). A stream plans a fair share of it (down to
// one MIN_READ buffer) and, when even that is not free, waits for another
// stream to give its buffers back, first come first served, as the writes
// wait for their turn (see turns.js). Free buffers are kept for the next
// streams within the budget (a new buffer of a megabyte is fresh pages the
// kernel must fault in and zero, and the last one freed is still in the
// caches) and let go once streaming has stopped for a while.

const fs = require('node:fs');
const { soon } = require('./turns');

const READ_BUDGET = 32 * 1024 * 1024;
const MIN_READ = 64 * 1024;
const MAX_READ = 4 * 1024 * 1024;
const KEEP_IDLE_MS = 10000;

let streaming = 0;
let held = 0; // bytes in the buffers of open streams
const pool = new Map(); // size -> free buffers, the last freed on top
let pooled = 0;
let letGo;
const waiters = []; // { bytes, resolve }: streams waiting for room, in order

// The read size and number of buffers for `length` bytes, with `active`
// streams open: together they fit a fair share of the budget.
function plan(length, active) {
  const count = (size) => (length > size ? 2 : 1);
  let size = MIN_READ;
  while (size < length && size < MAX_READ) size *= 2;
  while (size > MIN_READ && size * count(size) * active > READ_BUDGET) size /= 2;
  return { size, buffers: size * count(size) * active <= READ_BUDGET ? count(size) : 1 };
}

// Resolves to true once `bytes` of the budget are this stream's, or to false
// when `closed` (the client went) comes first.
async function reserve(bytes, closed) {
  if (waiters.length === 0 && held + bytes <= READ_BUDGET) {
    held += bytes;
    return true;
  }
  const waiter = { bytes, resolve: null };
  const room = new Promise((resolve) => (waiter.resolve = resolve));
  waiters.push(waiter);
  const got = await Promise.race([room.then(() => true), closed.then(() => false)]);
  if (got) return true;
  const at = waiters.indexOf(waiter);
  if (at >= 0) {
    waiters.splice(at, 1);
    release(0); // the ones behind it may fit now
  } else {
    release(bytes); // its room came in the same turn as the close
  }
  return false;
}

function release(bytes) {
  held -= bytes;
  while (waiters.length && held + waiters[0].bytes <= READ_BUDGET) {
    const next = waiters.shift();
    held += next.bytes;
    next.resolve();
  }
}

function takeBuffer(size) {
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
  if (held + pooled <= READ_BUDGET) {
    if (!pool.has(buffer.length)) pool.set(buffer.length, []);
    pool.get(buffer.length).push(buffer);
    pooled += buffer.length;
  }
  release(buffer.length);
}

// A buffer whose write never completed (the client went) may still be queued
// in the socket: it is never used again, and freed once the socket lets go.
function drop(buffer) {
  release(buffer.length);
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
  let buffers = [];
  let gone = false;
  let failed = false;
  const closed = new Promise((resolve) => res.once('close', () => {
    gone = true;
    resolve();
  }));
  const handle = openShared(file, stat);
  try {
    if (await reserve(size * count, closed)) buffers = Array.from({ length: count }, () => takeBuffer(size));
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

// What the budget holds now, for the tests: the bytes of open streams' buffers
// and the streams waiting for room.
const budgetState = () => ({ held, waiting: waiters.length });

module.exports = { pumpFile, budgetState, READ_BUDGET, MIN_READ };

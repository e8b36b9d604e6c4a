'use strict';
// Sends a byte range of a file: large reads into blocks of memory that are
// used again, each written only after the socket has taken the one before.
// A range of one read (a player's megabyte) takes one block; a longer one
// reads its next block while the socket writes the last. No read runs ahead
// of a client that does not read.
//
// All streams read into one slab of READ_BUDGET bytes, which is all the
// memory streaming takes however many clients there are (a household's box
// may be small): a read takes a free block of it, or waits for one, first
// come first served, as the writes wait for their turn (see turns.js); the
// block is free again once the socket has taken it, or the client has gone.
// Blocks are held for a read and its write only, so a long stream takes its
// turns among the others. One slab of one size, used again and again, leaves
// the allocator nothing to scatter: blocks of varied sizes, made and dropped
// per stream, left the process hundreds of megabytes it never gave back. The
// slab is let go once streaming has stopped for a while.
//
// A client that stops reading (a paused player, a TV gone to standby) keeps
// the blocks it holds until it reads again or its connection times out. So
// that a few of them cannot stop every other stream, a read that has waited
// a second while blocks sit unread in such sockets gets a spare block made
// for it, one per block stuck that long, up to SPARE_BUDGET bytes in all; a
// spare is dropped when it is given back. Past that, reads wait as before:
// memory stays bounded however many clients stop.

const fs = require('node:fs');
const { soon } = require('./turns');
const { giveBackMemory } = require('./heap');

const BLOCK = 1024 * 1024;
const READ_BUDGET = 16 * BLOCK;
// The slab is carved from an allocation beyond the C library's largest mmap
// threshold (32 MiB), so that it is always a mapping of its own, unmapped
// when it is let go. At 16 MiB it was mapped once, and its release raised the
// threshold to its size: every later slab came from the heap and stayed with
// the process after the streams. Pages never written take no memory.
const SLAB_MAPPING = 33 * BLOCK;
const SPARE_BUDGET = 48 * BLOCK;
const STUCK_MS = 1000;
const KEEP_IDLE_MS = 1000;
// Streams come in bursts (a player asks its next range every few seconds):
// the memory they used is given back once they have stopped this long after.
const QUIET_MS = 5000;

let slab = null;
let free = []; // free blocks, the last freed on top (still in the caches)
let taken = 0; // slab blocks out
let spares = 0; // spare blocks out
const out = new Map(); // block out -> { since, spare, covered (a spare was made for it) }
const waiters = []; // resolve(block) of the reads waiting for a block, in order
let streaming = 0;
let letGo;
let quiet;
let stuckCheck = null;

function slabBlocks() {
  slab = Buffer.allocUnsafeSlow(SLAB_MAPPING).subarray(0, READ_BUDGET);
  free = [];
  for (let at = READ_BUDGET - BLOCK; at >= 0; at -= BLOCK) free.push(slab.subarray(at, at + BLOCK));
}

function lend(block, spare) {
  out.set(block, { since: Date.now(), spare, covered: false });
  return block;
}

// Resolves to a block, or to null when `closed` (the client went) comes first.
function takeBlock(closed) {
  if (!slab) slabBlocks();
  if (waiters.length === 0 && free.length) {
    taken++;
    return Promise.resolve(lend(free.pop(), false));
  }
  return new Promise((resolve) => {
    const waiter = (block) => resolve(block);
    waiters.push(waiter);
    watchStuck();
    closed.then(() => {
      const at = waiters.indexOf(waiter);
      if (at >= 0) waiters.splice(at, 1);
      resolve(null);
    });
  }).then((block) => block);
}

// A free block at once, or null: only while no read waits for one, so that a
// second block for a long range never goes ahead of another client's first.
function takeFreeBlock() {
  if (!slab || waiters.length || !free.length) return null;
  taken++;
  return lend(free.pop(), false);
}

function giveBlock(block) {
  const { spare } = out.get(block);
  out.delete(block);
  const next = waiters.shift();
  if (next) return next(lend(block, spare));
  if (spare) {
    spares--;
    return;
  }
  taken--;
  free.push(block);
}

// While reads wait, once a second: a spare for each block stuck in a socket
// for a second that has none yet, as far as the spare budget goes.
function watchStuck() {
  if (stuckCheck) return;
  stuckCheck = setTimeout(() => {
    stuckCheck = null;
    const stuckSince = Date.now() - STUCK_MS;
    for (const entry of out.values()) {
      if (!waiters.length || (spares + 1) * BLOCK > SPARE_BUDGET) break;
      if (entry.covered || entry.since > stuckSince) continue;
      entry.covered = true;
      spares++;
      waiters.shift()(lend(Buffer.allocUnsafeSlow(BLOCK), true));
    }
    if (waiters.length) watchStuck();
  }, STUCK_MS);
}

// What streaming holds now, for the tests: the blocks out and the reads waiting.
const budgetState = () => ({ held: (taken + spares) * BLOCK, waiting: waiters.length });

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

function read(fd, buffers, position) {
  if (buffers.length === 1) return new Promise((resolve, reject) => fs.read(fd, buffers[0], 0, buffers[0].length, position, (err, bytesRead) => (err ? reject(err) : resolve(bytesRead))));
  return new Promise((resolve, reject) => fs.readv(fd, buffers, position, (err, bytesRead) => (err ? reject(err) : resolve(bytesRead))));
}

// The first `length` bytes of `blocks`, as views of them.
function piecesOf(blocks, length) {
  const pieces = [];
  for (let i = 0; i < blocks.length && length > 0; i++) {
    pieces.push(length >= blocks[i].length ? blocks[i] : blocks[i].subarray(0, length));
    length -= blocks[i].length;
  }
  return pieces;
}

// Sockets that have had a piece written: the first goes ahead (see turns.js).
const started = new WeakSet();

// Resolves once the socket has taken `pieces`, or the client has gone;
// `done` when their blocks may be used again: the socket has taken them or let
// them go. Pieces written together leave in one system call.
function write(res, pieces, closed) {
  const ahead = !!res.socket && !started.has(res.socket);
  if (ahead) started.add(res.socket);
  const written = new Promise((resolve, reject) => soon(() => {
    if (res.destroyed) {
      reject(new Error('the client went'));
      return;
    }
    try {
      if (pieces.length > 1) res.cork();
      for (let i = 0; i < pieces.length - 1; i++) res.write(pieces[i]);
      res.write(pieces[pieces.length - 1], (err) => (err ? reject(err) : resolve()));
      if (pieces.length > 1) res.uncork();
    } catch (err) {
      reject(err);
      return;
    }
    // The response corks its socket and writes on the next tick, after every
    // write of this turn; written now, the turn's time counts the copy.
    if (res.socket && res.socket.writableCorked) res.socket.uncork();
  }, ahead));
  const either = Promise.race([written, closed]);
  // The write may fail (the client hung up) while the next read runs, before
  // anything awaits it: a rejection nobody handles yet ends the process. It is
  // still thrown by the await that follows.
  either.catch(() => {});
  // A closed socket writes nothing more: its queued pieces are let go first.
  const done = Promise.race([written.catch(() => {}), closed]);
  return { either, done };
}

// Writes `start`..`end` (inclusive) of `file` to `res`, whose head is set.
// `stat` is the file's, as the range was worked out from.
async function pumpFile(res, file, start, end, stat) {
  streaming++;
  clearTimeout(letGo);
  clearTimeout(quiet);
  let gone = false;
  const closed = new Promise((resolve) => res.once('close', () => {
    gone = true;
    resolve();
  }));
  const handle = openShared(file, stat);
  try {
    const fd = await handle.fd;
    let pos = start;
    let writing = null;
    while (pos <= end && !gone) {
      const block = await takeBlock(closed);
      if (!block) break;
      const left = end - pos + 1;
      // A long range (a download, a player reading ahead) reads two blocks
      // at a time when a second is free: one trip through the thread pool
      // and one write for each two, which is most of what streaming costs
      // beyond copying the bytes.
      const second = left > BLOCK ? takeFreeBlock() : null;
      const blocks = second ? [block, second.subarray(0, Math.min(BLOCK, left - BLOCK))] : [block.subarray(0, Math.min(BLOCK, left))];
      const giveBack = () => {
        giveBlock(block);
        if (second) giveBlock(second);
      };
      let bytesRead;
      try {
        bytesRead = await read(fd, blocks, pos);
        if (bytesRead === 0) throw new Error('the file became shorter');
        if (writing) await writing;
      } catch (err) {
        giveBack();
        throw err;
      }
      if (gone) {
        giveBack();
        break;
      }
      pos += bytesRead;
      const { either, done } = write(res, piecesOf(blocks, bytesRead), closed);
      done.then(giveBack);
      // The next block is read while the socket takes this one.
      writing = either;
    }
    if (writing) await writing;
    if (!gone) res.end();
  } catch {
    res.destroy();
  } finally {
    streaming--;
    handle.release();
    if (streaming === 0) {
      letGo = setTimeout(() => {
        // Blocks still out (writes to clients that are going) keep it alive until they are back.
        if (streaming === 0 && taken === 0) {
          slab = null;
          free = [];
          quiet = setTimeout(() => {
            if (streaming === 0) giveBackMemory();
          }, QUIET_MS);
          quiet.unref();
        }
      }, KEEP_IDLE_MS);
      letGo.unref();
    }
  }
}

module.exports = { pumpFile, budgetState, READ_BUDGET, SPARE_BUDGET, SLAB_MAPPING, MIN_READ: BLOCK };

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { EventEmitter } = require('node:events');
const { pumpFile, budgetState, READ_BUDGET, SPARE_BUDGET, MIN_READ, SLAB_MAPPING } = require('../lib/pump');
const { tempDir } = require('./helpers');

// A response whose socket takes each write when `take` says so.
function fakeResponse(take) {
  const res = new EventEmitter();
  res.pending = [];
  res.pieces = [];
  res.ended = false;
  res.write = (piece, cb) => {
    const entry = { piece, cb };
    res.pending.push(entry);
    take(() => {
      res.pending.splice(res.pending.indexOf(entry), 1);
      res.pieces.push(Buffer.from(piece));
      if (cb) cb();
    }, entry);
    return true;
  };
  res.cork = () => {};
  res.uncork = () => {};
  res.end = () => (res.ended = true);
  res.destroy = () => res.emit('close');
  return res;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

async function until(check) {
  while (!check()) await settle();
}

function sparseFile(t, size) {
  const file = path.join(tempDir(t), 'sparse.mp4');
  fs.writeFileSync(file, '');
  fs.truncateSync(file, size);
  return { file, stat: fs.statSync(file) };
}

test('two thousand stalled streams hold no more than the read and spare budgets; the others wait and go when it frees', { timeout: 60000 }, async (t) => {
  const size = 64 * 1024 * 1024;
  const { file, stat } = sparseFile(t, size);
  global.gc?.();
  const before = process.memoryUsage().arrayBuffers;
  const stalled = [];
  for (let i = 0; i < 2000; i++) {
    const res = fakeResponse(() => {}); // the client never reads
    stalled.push({ res, done: pumpFile(res, file, 0, size - 1, stat) });
  }
  // Every block is out, the spares too: with a piece in a socket, or read ahead behind one.
  const budget = READ_BUDGET + SPARE_BUDGET;
  await until(() => budgetState().held === budget && stalled.filter((s) => s.res.pending.length === 1).length === budget / MIN_READ);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const held = process.memoryUsage().arrayBuffers - before;
  assert.equal(budgetState().held, budget, 'no spare beyond the spare budget');
  assert.equal(budgetState().waiting, 2000, 'every stream waits for a block: the stalled ones for their next');
  // The slab's mapping is counted whole, though only its first READ_BUDGET bytes are ever written.
  assert.ok(held <= SLAB_MAPPING + SPARE_BUDGET + MIN_READ, `${(held / 2 ** 20).toFixed(0)} MiB held`);

  // A client that reads, behind them all: it goes once the stalled ones go,
  // and those that went while waiting never read.
  const bytes = [];
  const reader = fakeResponse((takeNow) => takeNow());
  const readerDone = pumpFile(reader, file, 0, MIN_READ * 3 - 1, stat);
  await settle();
  assert.equal(reader.pieces.length, 0, 'a stream past the budgets waits for room');
  for (const s of stalled) s.res.emit('close');
  await Promise.all(stalled.map((s) => s.done));
  await readerDone;
  bytes.push(...reader.pieces);
  assert.ok(reader.ended);
  assert.equal(Buffer.concat(bytes).length, MIN_READ * 3);
  await settle();
  assert.deepEqual(budgetState(), { held: 0, waiting: 0 });
});

test('a few clients that stop reading do not stop the others', { timeout: 30000 }, async (t) => {
  const size = 64 * 1024 * 1024;
  const { file, stat } = sparseFile(t, size);
  // Paused players: enough of them to hold every block of the slab.
  const paused = [];
  for (let i = 0; i < READ_BUDGET / MIN_READ; i++) {
    const res = fakeResponse(() => {});
    paused.push({ res, done: pumpFile(res, file, 0, size - 1, stat) });
  }
  await until(() => budgetState().held === READ_BUDGET);
  const reader = fakeResponse((takeNow) => takeNow());
  await pumpFile(reader, file, 0, MIN_READ * 4 - 1, stat);
  assert.ok(reader.ended, 'the reading client gets its whole range');
  assert.equal(Buffer.concat(reader.pieces).length, MIN_READ * 4);
  assert.ok(budgetState().held <= READ_BUDGET + SPARE_BUDGET);
  for (const p of paused) p.res.emit('close');
  await Promise.all(paused.map((p) => p.done));
  await settle();
  assert.deepEqual(budgetState(), { held: 0, waiting: 0 }, 'the spares go once they are back');
});

test('every stream gets its bytes, and a buffer still queued in a socket is never read into again', { timeout: 30000 }, async (t) => {
  const bytes = crypto.randomBytes(3 * 1024 * 1024 + 123);
  const file = path.join(tempDir(t), 'random.mp4');
  fs.writeFileSync(file, bytes);
  const stat = fs.statSync(file);

  // A client that takes nothing: its socket keeps the piece queued while the others stream.
  const stuck = fakeResponse((takeNow, entry) => (entry.copy = Buffer.from(entry.piece)));
  const stuckDone = pumpFile(stuck, file, 1000, bytes.length - 1, stat);
  await until(() => stuck.pending.length > 0);
  const queued = [...stuck.pending];

  const ranges = [
    [0, bytes.length - 1],
    [0, 0],
    [bytes.length - 1, bytes.length - 1],
    [1024 * 1024 - 1, 1024 * 1024], // across a read's end
    [5, 1024 * 1024 + 4], // one megabyte, not aligned
    [3, 2 * 1024 * 1024 + 77], // the last read partial
    [bytes.length - 1024 * 1024 - 10, bytes.length - 1],
  ];
  const streams = [];
  for (let i = 0; i < 40; i++) {
    const [start, end] = ranges[i % ranges.length];
    // Writes taken at varied moments, each checked as the socket takes it:
    // a buffer read into while still queued would carry other bytes by then.
    const res = fakeResponse((takeNow, entry) => {
      entry.copy = Buffer.from(entry.piece);
      setTimeout(() => {
        assert.ok(entry.piece.equals(entry.copy), 'a queued piece changed before the socket took it');
        takeNow();
      }, (i * 7) % 5);
    });
    streams.push({ res, start, end, done: pumpFile(res, file, start, end, stat) });
  }
  await Promise.all(streams.map((s) => s.done));
  for (const { res, start, end } of streams) {
    assert.ok(res.ended, `${start}-${end} ended`);
    assert.ok(Buffer.concat(res.pieces).equals(bytes.subarray(start, end + 1)), `${start}-${end} arrived whole and in order`);
  }
  assert.ok(queued.every((q) => q.piece.equals(q.copy)), 'the stuck client\'s queued pieces were read into again');
  stuck.emit('close');
  await stuckDone;
  await settle();
  assert.deepEqual(budgetState(), { held: 0, waiting: 0 }, 'every block is back once its client has gone');
});

test('queued writes all run, in order, a first answer ahead, while connections arrive', async () => {
  const { soon, arrived } = require('../lib/turns');
  const ran = [];
  const busy = (ms) => {
    const until = performance.now() + ms;
    while (performance.now() < until);
  };
  arrived(); // short turns: the queue is left over several turns
  for (let i = 0; i < 20; i++) soon(() => (busy(0.2), ran.push(i)));
  soon(() => ran.push('first'), true);
  await new Promise((resolve) => soon(resolve));
  assert.deepEqual(ran, ['first', ...Array.from({ length: 20 }, (_, i) => i)]);
});

'use strict';
// The media streams' socket writes, run in order in slices of the event loop's
// turns.
//
// libuv accepts one new connection per turn of the loop. A megabyte written to
// a socket costs about half a millisecond of this thread on loopback, so a turn
// that wrote every ready stream's next piece lasted tens of milliseconds with
// a few hundred streams, and two hundred clients connecting at once waited
// seconds to be accepted. While connections keep arriving, a turn here writes
// for SHORT_MS and leaves the rest to the next turns (which accept one more
// each); otherwise for up to LONG_MS, since short turns throughout cost about a
// third of the throughput. A connection's first answer goes ahead of the
// others: it has waited its turns to be accepted already.

const SHORT_MS = 0.3;
const LONG_MS = 30;

const first = [];
const queue = [];
let head = 0;
let scheduled = false;
let turn = 0;
let arrivedTurn = -Infinity;

// Runs `write` (which must not throw) after the writes queued before it, in
// this turn or a later one; if `ahead`, before those that are not.
function soon(write, ahead = false) {
  (ahead ? first : queue).push(write);
  if (!scheduled) {
    scheduled = true;
    setImmediate(run);
  }
}

// A connection was accepted: more may be waiting for the next turns.
function arrived() {
  arrivedTurn = turn;
}

const pending = () => first.length > 0 || head < queue.length;

function run() {
  turn++;
  const stop = performance.now() + (turn - arrivedTurn <= 2 ? SHORT_MS : LONG_MS);
  do {
    if (first.length) {
      first.shift()();
    } else {
      const write = queue[head];
      queue[head++] = undefined;
      write();
    }
  } while (pending() && performance.now() < stop);
  if (head === queue.length) {
    queue.length = 0;
    head = 0;
  } else if (head > 1024) {
    queue.splice(0, head);
    head = 0;
  }
  if (pending()) setImmediate(run);
  else scheduled = false;
}

module.exports = { soon, arrived };

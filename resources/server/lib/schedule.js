'use strict';
// A channel plays its videos one after another in a loop on the wall clock, like
// a TV channel: every viewer who tunes in at the same moment sees the same frame.
// The loop is anchored at the Unix epoch, so no state is needed.

// Longer than this (about eleven and a half days) is no video but a broken
// container or catalog entry: such a value pushes the schedule's times past what
// a date can hold, so it counts as unknown.
const MAX_DURATION = 1e6;

function isSaneDuration(seconds) {
  return typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 && seconds <= MAX_DURATION;
}

// durations: seconds per video in playlist order. Where each video starts in
// the loop, in seconds: one more entry than videos, the last the loop's length.
function loopStarts(durations) {
  const starts = new Float64Array(durations.length + 1);
  for (let i = 0; i < durations.length; i++) starts[i + 1] = starts[i] + durations[i];
  return starts;
}

// The video playing at `nowMs` on a loop of `starts` (see loopStarts) and how
// far into it, or undefined for an empty channel. A search, not a walk: a
// channel of twenty thousand videos answers as fast as one of two.
function tuneInAt(starts, nowMs) {
  const count = starts.length - 1;
  const total = starts[count];
  if (!(total > 0)) return undefined;
  const now = nowMs / 1000;
  const loopStart = now - (now % total);
  const position = now - loopStart;
  // The first video that ends after `position`.
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (starts[mid + 1] > position) hi = mid;
    else lo = mid + 1;
  }
  // Floating-point rounding at the very end of the loop: that is the first video again.
  if (lo === count) return { index: 0, offset: 0, startsAt: (loopStart + total) * 1000, endsAt: (loopStart + total + starts[1]) * 1000, nextIndex: 1 % count };
  return {
    index: lo,
    offset: position - starts[lo],
    startsAt: (loopStart + starts[lo]) * 1000,
    endsAt: (loopStart + starts[lo + 1]) * 1000,
    nextIndex: (lo + 1) % count,
  };
}

function tuneIn(durations, nowMs) {
  return tuneInAt(loopStarts(durations), nowMs);
}

module.exports = { tuneIn, tuneInAt, loopStarts, isSaneDuration, MAX_DURATION };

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

// durations: seconds per video in playlist order. Returns the video playing at
// `nowMs` and how far into it, or undefined for an empty channel.
function tuneIn(durations, nowMs) {
  const total = durations.reduce((sum, d) => sum + d, 0);
  if (!(total > 0)) return undefined;
  const now = nowMs / 1000;
  const loopStart = now - (now % total);
  let position = now - loopStart;
  let start = loopStart;
  for (let index = 0; index < durations.length; index++) {
    const d = durations[index];
    if (position < d) {
      return {
        index,
        offset: position,
        startsAt: start * 1000,
        endsAt: (start + d) * 1000,
        nextIndex: (index + 1) % durations.length,
      };
    }
    position -= d;
    start += d;
  }
  // Floating-point rounding at the very end of the loop: that is the first video again.
  return { index: 0, offset: 0, startsAt: (loopStart + total) * 1000, endsAt: (loopStart + total + durations[0]) * 1000, nextIndex: 1 % durations.length };
}

module.exports = { tuneIn, isSaneDuration, MAX_DURATION };

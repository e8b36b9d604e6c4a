'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { tuneIn } = require('../lib/schedule');

test('tuning in finds the video and offset on the wall clock', () => {
  const durations = [100, 50, 250]; // a 400-second loop anchored at the epoch
  const cases = [
    // [seconds since epoch, index, offset, startsAt (s), next]
    [0, 0, 0, 0, 1],
    [99.5, 0, 99.5, 0, 1],
    [100, 1, 0, 100, 2],
    [149, 1, 49, 100, 2],
    [150, 2, 0, 150, 0],
    [399, 2, 249, 150, 0],
    [400, 0, 0, 400, 1],
    [400 * 1000 + 120, 1, 20, 400 * 1000 + 100, 2],
  ];
  for (const [s, index, offset, startsAt, nextIndex] of cases) {
    const slot = tuneIn(durations, s * 1000);
    assert.equal(slot.index, index, `index at ${s}`);
    assert.ok(Math.abs(slot.offset - offset) < 1e-6, `offset at ${s}: ${slot.offset}`);
    assert.equal(slot.startsAt, startsAt * 1000, `start at ${s}`);
    assert.equal(slot.endsAt, (startsAt + durations[index]) * 1000);
    assert.equal(slot.nextIndex, nextIndex);
  }
});

test('two viewers tuning in at the same moment see the same frame; an empty channel has none', () => {
  const now = Date.UTC(2030, 0, 1, 20, 15, 7);
  assert.deepEqual(tuneIn([1800, 1800, 600], now), tuneIn([1800, 1800, 600], now));
  assert.equal(tuneIn([], now), undefined);
  assert.equal(tuneIn([0, 0], now), undefined);
  assert.deepEqual(tuneIn([60], now + 30000).index, 0);
});

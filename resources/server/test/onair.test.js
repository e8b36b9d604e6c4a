'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { createOnAir, UPCOMING } = require('../lib/onair');

// A library of one channel of `count` videos of varied lengths.
function libraryOf(count) {
  const videos = Array.from({ length: count }, (_, i) => ({ name: `Épisode ${i} « ★ ».mp4`, path: `Show/Episode ${i}.mp4`, duration: 60 + ((i * 37) % 1500) + 0.25 }));
  return {
    version: 1,
    byPath: new Map(videos.map((v) => [v.path, v])),
    channels: [{ id: 'show', name: 'Shōw', videos: videos.map((v) => v.path) }],
    channel(id) {
      return this.channels.find((c) => c.id === id);
    },
    videos,
  };
}

// What plays at `ms` found the long way: walking the loop from its start.
function walked(videos, ms) {
  const total = videos.reduce((s, v) => s + v.duration, 0);
  let position = (ms / 1000) % total;
  for (let i = 0; i < videos.length; i++) {
    if (position < videos[i].duration) return { index: i, offset: position };
    position -= videos[i].duration;
  }
  throw new Error('past the loop');
}

test('what plays now is the video and offset of the loop, with the next few, whatever the channel\'s length', async () => {
  const sizes = [];
  for (const count of [1, 2, 100, 20000]) {
    const library = libraryOf(count);
    let clock = 0;
    const nowOn = createOnAir({ library, now: () => clock });
    const total = library.videos.reduce((s, v) => s + v.duration, 0);
    for (const ms of [0, 59999, 60250, 1e12, 1e12 + 123456, Date.UTC(2031, 4, 6), total * 1000 * 3 + 1]) {
      clock = ms;
      const answer = await nowOn('local', 'show');
      const now = JSON.parse(answer.body);
      assert.equal(answer.length, Buffer.byteLength(answer.body), `${count} videos at ${ms}: the answer's length`);
      const expected = walked(library.videos, ms);
      assert.equal(now.index, expected.index, `${count} videos at ${ms}`);
      assert.ok(Math.abs(now.offset - expected.offset) < 1e-6, `${count} videos at ${ms}: ${now.offset}`);
      const playing = library.videos[now.index];
      assert.deepEqual(now.video, { name: playing.name, path: playing.path, url: `/media/Show/Episode%20${now.index}.mp4`, duration: playing.duration });
      assert.equal(Date.parse(now.endsAt) - Date.parse(now.startsAt), Math.round(playing.duration * 1000));
      assert.deepEqual(now.upcoming.map((v) => v.path), Array.from({ length: UPCOMING }, (_, k) => library.videos[(now.index + k + 1) % count].path));
      assert.deepEqual(now.next, now.upcoming[0]);
      assert.equal(now.count, count);
      assert.deepEqual(now.channel, { id: 'show', name: 'Shōw' });
      sizes.push(JSON.stringify(now).length);
    }
    clock = 0;
    assert.equal(await nowOn('local', 'none'), undefined);
  }
  assert.ok(Math.max(...sizes) < 1200, `answers of at most ${Math.max(...sizes)} bytes`);
});

test('the loop is worked out again when the library moves on, and only then', async () => {
  const library = libraryOf(3);
  const nowOn = createOnAir({ library, now: () => 90 * 1000 });
  const at = async () => JSON.parse((await nowOn('local', 'show')).body);
  assert.equal((await at()).index, 1); // 60.25 s, then 97.25 s
  library.byPath.get('Show/Episode 0.mp4').duration = 100; // measured, not yet shown
  assert.equal((await at()).index, 1, 'the version shown is kept');
  library.version++;
  const now = await at();
  assert.deepEqual([now.index, now.offset, now.video.duration], [0, 90, 100]);
});

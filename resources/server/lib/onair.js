'use strict';
// What plays on a channel now. Each channel's loop (where every video starts)
// is worked out once per version of the library, or per list read from the
// web library's index, so an answer is a search and a few entries: its size
// and its cost stay the same however long the channel is. The answer carries
// what a player needs: the entry playing, how far into it, and the few after.

const { eachSlice } = require('./answers');
const { mediaUrl } = require('./files');
const { loopStarts, tuneInAt } = require('./schedule');

const UPCOMING = 3;

// videos: the channel's entries ({ name, path, url?, duration }) in order.
// Durations are copied, so the loop is the one the library showed when it was read.
async function loopOf(videos) {
  const durations = new Float64Array(videos.length);
  await eachSlice(videos, (v, i) => {
    durations[i] = v.duration;
  });
  return { videos, durations, starts: loopStarts(durations) };
}

function entry(loop, i) {
  const v = loop.videos[i];
  return { name: v.name, path: v.path, url: v.url || mediaUrl(v.path), duration: loop.durations[i] };
}

// The answer { body, length (its bytes) }, whose body is the JSON of
// { channel, index, offset, startsAt, endsAt, video, next, upcoming, count }:
// `upcoming` are the videos after the one playing, in the loop's order
// (`next` is its first), `count` the channel's number of videos. All but the
// offset is the same for every request while one video plays: it is kept
// with the loop, around the offset's place, with its length in bytes.
function answerOf(channel, loop, nowMs) {
  const slot = tuneInAt(loop.starts, nowMs);
  if (!slot) return undefined;
  let text = loop.slot;
  if (!text || text.index !== slot.index || text.startsAt !== slot.startsAt) {
    const count = loop.videos.length;
    const upcoming = [];
    for (let k = 1; k <= UPCOMING; k++) upcoming.push(entry(loop, (slot.index + k) % count));
    const rest = {
      startsAt: new Date(slot.startsAt).toISOString(),
      endsAt: new Date(slot.endsAt).toISOString(),
      video: entry(loop, slot.index),
      next: upcoming[0],
      upcoming,
      count,
    };
    const head = `{"channel":${JSON.stringify({ id: channel.id, name: channel.name })},"index":${slot.index},"offset":`;
    const tail = `,${JSON.stringify(rest).slice(1)}`;
    text = { index: slot.index, startsAt: slot.startsAt, head, tail, bytes: Buffer.byteLength(head) + Buffer.byteLength(tail) };
    loop.slot = text;
  }
  // A number's JSON is ASCII: a byte a character.
  const offset = JSON.stringify(slot.offset);
  return { body: text.head + offset + text.tail, length: text.bytes + offset.length };
}

function createOnAir({ library, remote, now = () => Date.now() }) {
  // channel id -> { promise, loop (once worked out) }
  let local = { version: -1, loops: new Map() };
  const remoteLoops = new WeakMap(); // a channel of the index as read -> Promise of its loop

  function localLoop(id) {
    if (local.version !== library.version) local = { version: library.version, loops: new Map() };
    let kept = local.loops.get(id);
    if (!kept) {
      const channel = library.channel(id);
      if (!channel) return undefined;
      const byPath = library.byPath;
      kept = { promise: null, loop: null };
      kept.promise = loopOf(channel.videos.map((p) => byPath.get(p))).then((l) => (kept.loop = { ...l, channel }));
      local.loops.set(id, kept);
    }
    return kept;
  }

  async function remoteLoop(id) {
    const r = await remote.channels();
    const channel = r.channels.find((c) => c.id === id);
    if (!channel) return undefined;
    if (!remoteLoops.has(channel)) remoteLoops.set(channel, loopOf(channel.videos).then((l) => ({ ...l, channel })));
    return remoteLoops.get(channel);
  }

  const answer = (loop) => loop && answerOf(loop.channel, loop, now());

  // The answer (see answerOf) for channel `id` of `source`, or undefined
  // when there is no such channel or nothing to play on it; a promise of it
  // while the channel's loop is being worked out. A local channel's loop is
  // ready for every request but the first after a change of the library, so
  // what a TV asks most is answered at once.
  return function nowOn(source, id) {
    if (source === 'remote') return remoteLoop(id).then(answer);
    const kept = localLoop(id);
    if (!kept) return undefined;
    return kept.loop ? answer(kept.loop) : kept.promise.then(answer);
  };
}

module.exports = { createOnAir, UPCOMING };

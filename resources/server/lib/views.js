'use strict';
// Plain views of the library that both the JSON answers and the pages are built from.

const { mediaUrl } = require('./files');
const { tuneIn } = require('./schedule');

function videoEntry(v) {
  return { name: v.name, path: v.path, url: v.url || mediaUrl(v.path), duration: v.duration };
}

// Local channels list paths; they become full video entries here.
function localChannelEntry(library, c) {
  const videos = c.videos.map((p) => videoEntry(library.video(p)));
  return { id: c.id, name: c.name, videos, duration: videos.reduce((s, v) => s + v.duration, 0) };
}

function localChannels(library) {
  return library.channels.map((c) => localChannelEntry(library, c));
}

// Channel cards need counts and lengths only: no entry per video.
function localChannelSummaries(library) {
  return library.channels.map((c) => ({ id: c.id, name: c.name, videos: c.videos, duration: c.videos.reduce((s, p) => s + library.video(p).duration, 0) }));
}

function localChannel(library, id) {
  const c = library.channel(id);
  return c && localChannelEntry(library, c);
}

function remoteChannels(list) {
  return list.map((c) => ({ id: c.id, name: c.name, videos: c.videos, duration: c.videos.reduce((s, v) => s + v.duration, 0) }));
}

function channelSummary(c) {
  return { id: c.id, name: c.name, videos: c.videos.length, duration: c.duration };
}

// channels, bytes: when already at hand (they cost a pass over the videos).
function localView(library, channels = localChannelSummaries(library), bytes = library.totalBytes()) {
  return {
    root: library.root || null,
    online: library.online,
    scanning: library.scanning,
    catalogStore: library.catalogStore,
    videos: library.videos,
    bytes,
    channels, // { id, name, videos: [path], duration }
  };
}

// What plays on a channel now: { channel, index, offset, startsAt, endsAt, video, next, videos }.
function nowPlaying(channel, nowMs) {
  const slot = tuneIn(channel.videos.map((v) => v.duration), nowMs);
  if (!slot) return undefined;
  return {
    channel: { id: channel.id, name: channel.name },
    index: slot.index,
    offset: slot.offset,
    startsAt: new Date(slot.startsAt).toISOString(),
    endsAt: new Date(slot.endsAt).toISOString(),
    video: channel.videos[slot.index],
    next: channel.videos[slot.nextIndex],
    videos: channel.videos,
  };
}

module.exports = { localChannels, localChannelSummaries, localChannel, remoteChannels, channelSummary, localView, nowPlaying, videoEntry };

'use strict';
// Plain views of the library that both the JSON answers and the pages are built from.

const { mediaUrl } = require('./files');

function videoEntry(v) {
  return { name: v.name, path: v.path, url: v.url || mediaUrl(v.path), duration: v.duration };
}

// Channel cards need counts and lengths only: no entry per video.
function localChannelSummaries(library) {
  return library.channels.map((c) => ({ id: c.id, name: c.name, videos: c.videos, duration: c.videos.reduce((s, p) => s + library.video(p).duration, 0) }));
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

module.exports = { localChannelSummaries, remoteChannels, channelSummary, localView, videoEntry };

'use strict';
// Plain views of the library that both the JSON answers and the pages are built from.

const { mediaUrl } = require('./files');
const { bufferList } = require('./answers');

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

// A local channel ({ id, name, videos: [path] }) as JSON.stringify writes it,
// as Buffers: its paths a slice at a time, as one channel may hold every video.
async function channelJsonBytes(c) {
  const head = Buffer.from(`{"id":${JSON.stringify(c.id)},"name":${JSON.stringify(c.name)},"videos":[`);
  return [head, ...(await bufferList(c.videos, (p) => JSON.stringify(p), ',')), Buffer.from(']}')];
}

// `channels` as JSON, joined by `separator`, as Buffers.
async function channelsJsonBytes(channels, separator) {
  const parts = [];
  for (let i = 0; i < channels.length; i++) {
    if (i > 0) parts.push(Buffer.from(separator));
    parts.push(...(await channelJsonBytes(channels[i])));
  }
  return parts;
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

module.exports = { channelsJsonBytes, localChannelSummaries, remoteChannels, channelSummary, localView, videoEntry };

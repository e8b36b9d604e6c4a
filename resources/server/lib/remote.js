'use strict';
// The web server library: an index file published beside the videos at the
// public address (REMOTE_MEDIA_BASE), read over HTTP(S).

const path = require('node:path');
const { buildChannels, slugOf } = require('./library');
const { isSaneDuration } = require('./schedule');

const FETCH_TIMEOUT_MS = 8000;
const FRESH_MS = 30000;
const MAX_INDEX_BYTES = 8 * 1024 * 1024;

// The public address of a file in the index's folder: "{public URL}/{name}",
// whether or not the public URL ends in "/". Undefined for no web address.
function publicFileUrl(base, name) {
  try {
    const url = new URL(base);
    if (url.protocol !== 'https:' && url.protocol !== 'http:') return undefined;
    if (!url.pathname.endsWith('/')) url.pathname += '/';
    url.search = '';
    url.hash = '';
    return new URL(encodeURIComponent(name), url).href;
  } catch {
    return undefined;
  }
}

const indexName = (ftp) => (ftp.remotePath && path.posix.basename(ftp.remotePath)) || 'media-index.json';

function indexUrl(ftp) {
  return ftp.publicBase ? publicFileUrl(ftp.publicBase, indexName(ftp)) : undefined;
}

function absoluteUrl(value, base) {
  try {
    const url = new URL(value, base);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : undefined;
  } catch {
    return undefined;
  }
}

function lastSegment(url) {
  const raw = new URL(url).pathname.split('/').pop() || 'video';
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

function normaliseVideo(item, base, nominal) {
  const entry = typeof item === 'string' ? { path: item } : item;
  if (!entry || typeof entry !== 'object') return undefined;
  const rel = typeof entry.path === 'string' ? entry.path.replace(/^\/+/, '') : undefined;
  const url = absoluteUrl(typeof entry.url === 'string' ? entry.url : rel && rel.split('/').map(encodeURIComponent).join('/'), base);
  if (!url) return undefined;
  const name = typeof entry.name === 'string' ? entry.name : lastSegment(url);
  const duration = isSaneDuration(entry.duration) ? entry.duration : nominal;
  return { name, path: rel || name, url, duration };
}

// Accepts either {"channels": [{"id"?, "name", "videos": [...]}]} or a flat
// {"videos": [...]} whose first-level folders become channels.
function channelsFromIndex(index, base, nominal) {
  if (!index || typeof index !== 'object') return [];
  const channels = [];
  if (Array.isArray(index.channels)) {
    const used = new Set();
    for (const c of index.channels) {
      if (!c || typeof c !== 'object' || !Array.isArray(c.videos)) continue;
      const name = typeof c.name === 'string' && c.name ? c.name : typeof c.id === 'string' ? c.id : 'Channel';
      const base_ = slugOf(typeof c.id === 'string' && c.id ? c.id : name);
      let id = base_;
      for (let n = 2; used.has(id); n++) id = `${base_}-${n}`;
      used.add(id);
      channels.push({ id, name, videos: c.videos.map((v) => normaliseVideo(v, base, nominal)).filter(Boolean) });
    }
    return channels;
  }
  if (Array.isArray(index.videos)) {
    const videos = index.videos.map((v) => normaliseVideo(v, base, nominal)).filter(Boolean);
    const byPath = new Map(videos.map((v) => [v.path, v]));
    return buildChannels(videos).map((c) => ({ ...c, videos: c.videos.map((p) => byPath.get(p)) }));
  }
  return [];
}

// The body as text, read only up to `cap` bytes: an index of gigabytes must not
// be held in memory before its size is known.
async function readCapped(res, cap) {
  const declared = Number(res.headers.get('content-length'));
  if (declared > cap) {
    await res.body?.cancel().catch(() => {});
    throw new Error('index too large');
  }
  const chunks = [];
  let size = 0;
  if (res.body) {
    for await (const chunk of res.body) {
      size += chunk.length;
      if (size > cap) throw new Error('index too large'); // leaving the loop cancels the body
      chunks.push(chunk);
    }
  }
  return Buffer.concat(chunks).toString('utf8');
}

function createRemote({ ftp, nominalDuration, fetchImpl = globalThis.fetch, now = () => Date.now() }) {
  const url = indexUrl(ftp);
  let good = null; // { channels, at }
  let inFlight = null;

  async function load() {
    const res = await fetchImpl(url, { signal: AbortSignal.timeout(FETCH_TIMEOUT_MS), redirect: 'follow' });
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    return channelsFromIndex(JSON.parse(await readCapped(res, MAX_INDEX_BYTES)), url, nominalDuration);
  }

  // Resolves to { configured, channels, stale, problem }. A failed fetch keeps
  // the last good list, so a passing outage does not empty the library.
  async function channels() {
    if (!url) return { configured: false, channels: [] };
    if (good && now() - good.at < FRESH_MS) return { configured: true, channels: good.channels };
    if (!inFlight) {
      inFlight = load()
        .then((list) => {
          good = { channels: list, at: now() };
          return { configured: true, channels: list };
        })
        .catch((err) => ({ configured: true, channels: good ? good.channels : [], stale: Boolean(good), problem: err.message }))
        .finally(() => {
          inFlight = null;
        });
    }
    return inFlight;
  }

  return { configured: Boolean(url), indexUrl: url, channels };
}

module.exports = { createRemote, channelsFromIndex, indexUrl, indexName, publicFileUrl };

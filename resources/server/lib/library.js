'use strict';
// The video library of the folder: a walk for video files, one channel per
// first-level folder that holds videos, and a catalog in the folder's ".telvane"
// folder that also remembers measured durations between runs.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { DATA_FOLDER, ORIGINALS_FOLDER, isVideoName, isInside, readEntries, writeJsonAtomic, readJsonSync } = require('./files');

const MAX_ENTRIES = 500000; // bounds a walk over a huge or looping tree
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

// Lists the video files under `root`. Hidden entries and the originals folder are
// never entered; symlinks count only when they lead to a file inside the folder.
async function walkVideos(root) {
  const realRoot = await fsp.realpath(root);
  const videos = [];
  let seen = 0;
  async function visit(dir, rel) {
    for (const entry of await readEntries(dir)) {
      if (++seen > MAX_ENTRIES) return;
      const name = entry.name;
      if (name.startsWith('.') || name === ORIGINALS_FOLDER) continue;
      const full = path.join(dir, name);
      const relPath = rel ? `${rel}/${name}` : name;
      if (entry.isDirectory()) {
        await visit(full, relPath);
        continue;
      }
      if (!isVideoName(name) || !(entry.isFile() || entry.isSymbolicLink())) continue;
      try {
        if (entry.isSymbolicLink() && !isInside(realRoot, await fsp.realpath(full))) continue;
        const st = await fsp.stat(full);
        if (st.isFile()) videos.push({ path: relPath, name, size: st.size, mtimeMs: Math.round(st.mtimeMs) });
      } catch {
        // a dangling link or a file that vanished during the walk
      }
    }
  }
  await visit(realRoot, '');
  videos.sort((a, b) => collator.compare(a.path, b.path));
  return { realRoot, videos };
}

function slugOf(name) {
  const slug = name
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug || 'channel';
}

// Videos directly in the folder play on no channel.
function buildChannels(videos) {
  const byFolder = new Map();
  for (const v of videos) {
    const slash = v.path.indexOf('/');
    if (slash < 0) continue;
    const folder = v.path.slice(0, slash);
    if (!byFolder.has(folder)) byFolder.set(folder, []);
    byFolder.get(folder).push(v.path);
  }
  const used = new Set();
  const channels = [];
  for (const name of [...byFolder.keys()].sort(collator.compare)) {
    const base = slugOf(name);
    let id = base;
    for (let n = 2; used.has(id); n++) id = `${base}-${n}`;
    used.add(id);
    channels.push({ id, name, videos: byFolder.get(name) });
  }
  return channels;
}

class Library {
  constructor({ root, prober, nominalDuration, log }) {
    this.root = root;
    this.prober = prober;
    this.nominalDuration = nominalDuration;
    this.log = log;
    this.loaded = false;
    this.online = false;
    this.scanning = false;
    this.scannedAt = null;
    this.catalogStore = null; // 'disk' once written there, 'memory' when the folder refuses it
    this.videos = [];
    this.channels = [];
    this.byPath = new Map();
    this.readOnlyNoted = false;
    this.pending = null;
    this.current = null;
  }

  catalogFile() {
    return path.join(this.root, DATA_FOLDER, 'catalog.json');
  }

  // Starts a scan, or queues exactly one more after the running one.
  scan() {
    if (!this.current) {
      this.current = this.runScan().finally(() => {
        this.current = null;
      });
      return this.current;
    }
    if (!this.pending) {
      this.pending = this.current.then(() => {
        this.pending = null;
        return this.scan();
      });
    }
    return this.pending;
  }

  async runScan() {
    this.scanning = true;
    try {
      if (!this.root) {
        this.publish(false, []);
        return;
      }
      let walked;
      try {
        walked = await walkVideos(this.root);
      } catch (err) {
        this.log(`Video folder not reachable (${err.code || err.message}): ${this.root}`);
        this.publish(false, []);
        return;
      }
      const known = this.knownDurations();
      const toProbe = [];
      for (const v of walked.videos) {
        const old = known.get(v.path);
        if (old && old.size === v.size && old.mtimeMs === v.mtimeMs && old.durationSource === 'ffprobe') {
          v.duration = old.duration;
          v.durationSource = 'ffprobe';
        } else {
          v.duration = this.nominalDuration;
          v.durationSource = 'nominal';
          if (this.prober.available) toProbe.push(v);
        }
      }
      this.publish(true, walked.videos);
      const count = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
      this.log(`Library: ${count(walked.videos.length, 'video')} in ${count(this.channels.length, 'channel')}`);
      await this.saveCatalog();
      if (toProbe.length > 0) {
        const durations = await this.prober.probeAll(toProbe.map((v) => path.join(walked.realRoot, ...v.path.split('/'))));
        toProbe.forEach((v, i) => {
          if (durations[i] !== undefined) {
            v.duration = durations[i];
            v.durationSource = 'ffprobe';
          }
        });
        await this.saveCatalog();
      }
    } finally {
      this.scanning = false;
    }
  }

  publish(online, videos) {
    this.online = online;
    this.videos = videos;
    this.byPath = new Map(videos.map((v) => [v.path, v]));
    this.channels = buildChannels(videos);
    this.scannedAt = new Date().toISOString();
    this.loaded = true;
  }

  knownDurations() {
    const known = new Map(this.videos.map((v) => [v.path, v]));
    if (known.size === 0 && this.root) {
      const catalog = readJsonSync(this.catalogFile());
      if (catalog && Array.isArray(catalog.videos)) {
        for (const v of catalog.videos) if (v && typeof v.path === 'string' && typeof v.duration === 'number') known.set(v.path, v);
      }
    }
    return known;
  }

  async saveCatalog() {
    const catalog = {
      version: 1,
      scannedAt: this.scannedAt,
      videos: this.videos.map(({ path: p, size, mtimeMs, duration, durationSource }) => ({ path: p, size, mtimeMs, duration, durationSource })),
      channels: this.channels,
    };
    try {
      await fsp.mkdir(path.join(this.root, DATA_FOLDER), { recursive: true });
      await writeJsonAtomic(this.catalogFile(), catalog);
      this.catalogStore = 'disk';
    } catch (err) {
      this.catalogStore = 'memory';
      if (!this.readOnlyNoted) {
        this.readOnlyNoted = true;
        this.log(`The video folder can't be written (${err.code || err.message}): keeping the catalog in memory`);
      }
    }
  }

  channel(id) {
    return this.channels.find((c) => c.id === id);
  }

  video(rel) {
    return this.byPath.get(rel);
  }

  totalBytes() {
    return this.videos.reduce((sum, v) => sum + v.size, 0);
  }
}

module.exports = { Library, walkVideos, buildChannels, slugOf };

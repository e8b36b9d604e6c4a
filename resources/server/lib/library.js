'use strict';
// The video library of the folder: a walk for video files, one channel per
// first-level folder that holds videos, and a catalog in the folder's ".telvane"
// folder that also remembers measured durations between runs.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { isSaneDuration } = require('./schedule');
const { ORIGINALS_FOLDER, isVideoName, isServedRealPath, readEntries } = require('./files');
const { CatalogFile } = require('./catalog');
const { DurationQueue } = require('./durations');
const { channelsJsonBytes } = require('./views');
const { bufferList, eachSlice, sortInSlices } = require('./answers');

const MAX_ENTRIES = 500000; // bounds a walk over a huge or looping tree
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
// Its first comparison loads the collation's data (15 ms): done at start, not in a scan.
collator.compare('a 1', 'b 2');

// Lists the video files under `root`. Hidden entries and the originals folder are
// never entered; symlinks count only when they lead to a file the folder serves.
async function walkVideos(root) {
  const realRoot = await fsp.realpath(root);
  const videos = [];
  let seen = 0;
  async function visit(dir, rel) {
    // Sorting each folder's entries as the walk goes spreads the work over
    // the walk's own turns of the event loop; one sort of 20,000 paths at the
    // end held every request up, and so did one of a folder of 20,000 files.
    const entries = await sortInSlices(await readEntries(dir), (x, y) => collator.compare(x.name, y.name));
    for (const entry of entries) {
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
        if (entry.isSymbolicLink() && !isServedRealPath(realRoot, await fsp.realpath(full))) continue;
        const st = await fsp.stat(full);
        if (st.isFile()) videos.push({ path: relPath, name, size: st.size, mtimeMs: Math.round(st.mtimeMs) });
      } catch {
        // a dangling link or a file that vanished during the walk
      }
    }
  }
  await visit(realRoot, '');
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
  for (const v of videos) addToFolder(byFolder, v);
  return channelsOf(byFolder);
}

// The same, a slice at a time: with tens of thousands of videos (or of
// folders) one pass held every request up.
async function buildChannelsInSlices(videos) {
  const byFolder = new Map();
  await eachSlice(videos, (v) => addToFolder(byFolder, v));
  const names = await sortInSlices([...byFolder.keys()], collator.compare);
  const ids = new Set();
  const channels = [];
  await eachSlice(names, (name) => channels.push(channelOf(name, byFolder.get(name), ids)));
  return channels;
}

function addToFolder(byFolder, v) {
  const slash = v.path.indexOf('/');
  if (slash < 0) return;
  const folder = v.path.slice(0, slash);
  const list = byFolder.get(folder);
  if (list) list.push(v.path);
  else byFolder.set(folder, [v.path]);
}

function channelsOf(byFolder) {
  const used = new Set();
  return [...byFolder.keys()].sort(collator.compare).map((name) => channelOf(name, byFolder.get(name), used));
}

// A channel with an id of its own among those `used` so far.
function channelOf(name, videos, used) {
  const base = slugOf(name);
  let id = base;
  for (let n = 2; used.has(id); n++) id = `${base}-${n}`;
  used.add(id);
  return { id, name, videos };
}

// How a video's duration was found. "unreadable": ffprobe ran and found none;
// the file is not probed again until it changes.
const MEASURED = new Set(['ffprobe', 'unreadable']);
const SAVE_EVERY_MS = 2000;
// While durations come in, the answers that show them are built again at
// most this often: four probes at a time would otherwise make every request
// rebuild the studio and the channels.
const SHOW_DURATIONS_EVERY_MS = 2000;

class Library {
  constructor({ root, prober, nominalDuration, log, saveEveryMs = SAVE_EVERY_MS, showDurationsEveryMs = SHOW_DURATIONS_EVERY_MS }) {
    this.root = root;
    this.prober = prober;
    this.nominalDuration = nominalDuration;
    this.log = log;
    this.saveEveryMs = saveEveryMs;
    this.showDurationsEveryMs = showDurationsEveryMs;
    this.showTimer = null;
    this.durationsShown = true;
    this.loaded = false;
    this.online = false;
    this.scanning = false;
    this.scannedAt = null;
    this.catalogStore = null; // 'disk' once written there, 'memory' when the folder refuses it
    this.videos = [];
    this.channels = [];
    this.byPath = new Map();
    this.version = 0; // moves on whenever anything a listing shows changes
    this.listVersion = 0; // moves on when the files listed change (not their durations)
    this.scansAsked = 0;
    this.scansDone = 0;
    this.readOnlyNoted = false;
    this.pending = null;
    this.current = null;
    this.catalog = root ? new CatalogFile(root) : null;
    this.tidied = false;
    this.saveTimer = null;
    this.realRoot = null;
    this.durations = new DurationQueue({
      probe: (file) => prober.probeOne(file),
      measured: (video, result) => this.measured(video, result),
    });
  }

  catalogFile() {
    return this.catalog.file;
  }

  // Starts a scan, or queues exactly one more after the running one. Resolves
  // once the scan's listing is published; durations fill in afterwards.
  scan() {
    const ticket = ++this.scansAsked;
    const finish = () => {
      this.scansDone = Math.max(this.scansDone, ticket);
    };
    if (!this.current) {
      this.current = this.runScan().finally(() => {
        this.current = null;
        finish();
      });
      return this.current;
    }
    if (!this.pending) {
      this.pending = this.current.then(() => {
        this.pending = null;
        return this.scan();
      });
    }
    // The queued scan answers for every request made while one ran.
    return this.pending.finally(finish);
  }

  // Resolves once every duration the last scan asked for is measured and saved.
  async whenMeasured() {
    await this.durations.idle();
    await this.saveCatalog();
  }

  async runScan() {
    this.scanning = true;
    try {
      if (!this.root) {
        await this.publish(false, []);
        return;
      }
      if (!this.tidied) {
        this.tidied = true;
        await this.catalog.removeStaleTemps();
      }
      let walked;
      try {
        walked = await walkVideos(this.root);
      } catch (err) {
        this.log(`Video folder not reachable (${err.code || err.message}): ${this.root}`);
        this.durations.set([], () => '');
        await this.publish(false, []);
        return;
      }
      const known = await this.knownDurations();
      const toProbe = [];
      await eachSlice(walked.videos, (v) => {
        const old = known.get(v.path);
        if (old && old.size === v.size && old.mtimeMs === v.mtimeMs && MEASURED.has(old.durationSource)) {
          v.duration = old.durationSource === 'ffprobe' ? old.duration : this.nominalDuration;
          v.durationSource = old.durationSource;
        } else {
          v.duration = this.nominalDuration;
          v.durationSource = 'nominal';
          if (this.prober.available) toProbe.push(v);
        }
      });
      this.realRoot = walked.realRoot;
      const published = await this.publish(true, walked.videos);
      const count = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
      this.log(`Library: ${count(walked.videos.length, 'video')} in ${count(this.channels.length, 'channel')}`);
      await this.saveCatalog();
      const fileOf = (v) => path.join(walked.realRoot, ...v.path.split('/'));
      if (published === walked.videos) this.durations.set(toProbe, fileOf);
      // The same library: the probes still running go on, and those that
      // timed out are tried again once they are done.
      else if (this.durations.pending === 0 && this.prober.available) this.durations.set(published.filter((v) => !MEASURED.has(v.durationSource)), fileOf);
    } finally {
      this.scanning = false;
    }
  }

  measured(video, result) {
    if (this.byPath.get(video.path) !== video) return;
    if (result.duration !== undefined) {
      if (video.duration !== result.duration) this.durationsShown = false;
      video.duration = result.duration;
      video.durationSource = 'ffprobe';
    } else if (result.unreadable) {
      video.durationSource = 'unreadable'; // still shown with its nominal length
    } else {
      return; // timed out: tried again on the next scan
    }
    this.showDurationsSoon();
    this.saveSoon();
  }

  // A new version for the durations measured since the last one: at once
  // when the last probe is in, else at most every `showDurationsEveryMs`.
  showDurationsSoon() {
    const show = () => {
      clearTimeout(this.showTimer);
      this.showTimer = null;
      if (this.durationsShown) return;
      this.durationsShown = true;
      this.version++;
    };
    if (this.durations.pending === 0 || this.showDurationsEveryMs === 0) return show();
    if (this.showTimer || this.durationsShown) return;
    this.showTimer = setTimeout(show, this.showDurationsEveryMs);
    this.showTimer.unref();
  }

  // Saves as the durations come in, so a server stopped half-way keeps what it
  // measured; at most every `saveEveryMs`, and at once when the last one is in.
  saveSoon() {
    if (this.durations.pending === 0 || this.saveEveryMs === 0) {
      clearTimeout(this.saveTimer);
      this.saveTimer = null;
      this.saveCatalog();
      return;
    }
    if (this.saveTimer) return;
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      this.saveCatalog();
    }, this.saveEveryMs);
    this.saveTimer.unref();
  }

  // Everything a listing reads is built aside, in slices, then put in place
  // in one step: no request sees half of a new library. A scan that found
  // the library as it was publishes nothing: every kept answer and its ETag
  // stay good, and the videos whose durations are being measured stay the
  // ones measured. Returns the videos now published.
  async publish(online, videos) {
    if (this.loaded && online === this.online && (await this.sameVideos(videos))) {
      this.scannedAt = new Date().toISOString();
      return this.videos;
    }
    const byPath = new Map();
    await eachSlice(videos, (v) => byPath.set(v.path, v));
    const channels = await buildChannelsInSlices(videos);
    this.online = online;
    this.videos = videos;
    this.byPath = byPath;
    this.channels = channels;
    this.scannedAt = new Date().toISOString();
    this.loaded = true;
    this.version++;
    this.listVersion++;
    return videos;
  }

  // Whether `videos` (a walk's, with their durations) show what the published ones do.
  async sameVideos(videos) {
    const old = this.videos;
    if (old.length !== videos.length) return false;
    let same = true;
    await eachSlice(videos, (v, i) => {
      const o = old[i];
      same = same && v.path === o.path && v.size === o.size && v.mtimeMs === o.mtimeMs && v.duration === o.duration && v.durationSource === o.durationSource;
    });
    return same;
  }

  async knownDurations() {
    // The published library's own map: copying it held the event loop.
    if (this.byPath.size > 0 || !this.root) return this.byPath;
    const known = new Map();
    const catalog = await this.catalog.read();
    if (catalog && Array.isArray(catalog.videos)) {
      await eachSlice(catalog.videos, (v) => {
        if (v && typeof v.path === 'string' && isSaneDuration(v.duration)) known.set(v.path, v);
      });
    }
    return known;
  }

  async saveCatalog() {
    if (!this.catalog || !this.online) return;
    const err = await this.catalog.save(async () => {
      const videos = await bufferList(this.videos, ({ path: p, size, mtimeMs, duration, durationSource }) => JSON.stringify({ path: p, size, mtimeMs, duration, durationSource }), ',\n');
      const channels = await channelsJsonBytes(this.channels, ',\n');
      return [Buffer.from(`{"version":1,"scannedAt":${JSON.stringify(this.scannedAt)},\n"videos":[`), ...videos, Buffer.from('],\n"channels":['), ...channels, Buffer.from(']}\n')];
    });
    if (!err) {
      this.catalogStore = 'disk';
      return;
    }
    this.catalogStore = 'memory';
    if (!this.readOnlyNoted) {
      this.readOnlyNoted = true;
      this.log(`The video folder can't be written (${err.code || err.message}): keeping the catalog in memory`);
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

'use strict';
// The catalog file ".telvane/catalog.json" in the video folder: read without
// blocking (the folder may be a share that hangs), written one snapshot at a
// time, and cleared of the temporary files an interrupted write leaves.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { DATA_FOLDER, writeTextAtomic } = require('./files');
const { pace, CHUNK } = require('./answers');

const STALE_TEMP = /^\.catalog\.json\..+\.tmp$/;

const VIDEOS_START = '"videos":[';
const CHANNELS_START = '"channels":';

// The catalog as this server writes it (see Library.saveCatalog): a header
// line, then a video per line, then the channels. Parsed a chunk of lines per
// turn: one JSON.parse of 20,000 videos held the event loop for 25 ms.
// Undefined when the text has another shape; JSON.parse reads that one.
async function readInChunks(text) {
  const lines = text.split('\n');
  const channelsAt = lines.findIndex((l) => l.startsWith(CHANNELS_START));
  if (lines.length < 4 || !lines[1].startsWith(VIDEOS_START) || channelsAt < 0) return undefined;
  const catalog = JSON.parse(`${lines[0]}"videos":[],${lines.slice(channelsAt).join('\n')}`);
  const videos = [];
  const last = channelsAt - 1;
  for (let i = 1; i <= last; i += CHUNK) {
    await pace();
    for (let j = i; j < Math.min(last + 1, i + CHUNK); j++) {
      let line = j === 1 ? lines[j].slice(VIDEOS_START.length) : lines[j];
      line = j === last ? line.replace(/\],$/, '') : line.replace(/,$/, '');
      if (line) videos.push(JSON.parse(line));
    }
  }
  catalog.videos = videos;
  return catalog;
}

class CatalogFile {
  constructor(root) {
    this.file = path.join(root, DATA_FOLDER, 'catalog.json');
    this.writing = Promise.resolve();
    this.next = null; // the newest snapshot still to write
  }

  // The parsed catalog, or undefined when it is missing or unreadable.
  async read() {
    let text;
    try {
      text = await fsp.readFile(this.file, 'utf8');
    } catch {
      return undefined;
    }
    try {
      return (await readInChunks(text).catch(() => undefined)) || JSON.parse(text);
    } catch {
      return undefined;
    }
  }

  // Temporary files of writes cut short by a kill; only safe before this
  // process writes its own.
  async removeStaleTemps() {
    const dir = path.dirname(this.file);
    const names = await fsp.readdir(dir).catch(() => []);
    await Promise.all(names.filter((n) => STALE_TEMP.test(n)).map((n) => fsp.rm(path.join(dir, n), { force: true }).catch(() => {})));
  }

  // Writes the JSON `snapshot()` resolves to (text, or Buffers in order); calls made while a write runs collapse into
  // one more write of the newest state. Resolves to undefined or the error.
  save(snapshot) {
    if (this.next) {
      this.next.snapshot = snapshot;
      return this.next.done;
    }
    const pending = { snapshot };
    pending.done = this.writing.then(async () => {
      this.next = null;
      try {
        await fsp.mkdir(path.dirname(this.file), { recursive: true });
        await writeTextAtomic(this.file, await pending.snapshot());
        return undefined;
      } catch (err) {
        return err;
      }
    });
    this.next = pending;
    this.writing = pending.done;
    return pending.done;
  }
}

module.exports = { CatalogFile };

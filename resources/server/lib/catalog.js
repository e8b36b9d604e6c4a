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
  const headerEnd = text.indexOf('\n');
  const channelsAt = text.indexOf(`\n${CHANNELS_START}`);
  if (headerEnd < 0 || channelsAt < 0 || !text.startsWith(VIDEOS_START, headerEnd + 1)) return undefined;
  const catalog = JSON.parse(`${text.slice(0, headerEnd + 1)}"videos":[],${text.slice(channelsAt + 1)}`);
  const videos = [];
  // Each line from here to the channels is a video and its comma; the last
  // one closes the list.
  let at = headerEnd + 1 + VIDEOS_START.length;
  while (at < channelsAt) {
    await pace();
    for (let n = 0; n < CHUNK && at < channelsAt; n++) {
      let end = text.indexOf('\n', at);
      if (end < 0 || end > channelsAt) end = channelsAt;
      const line = text.slice(at, end).replace(end === channelsAt ? /\],$/ : /,$/, '');
      if (line) videos.push(JSON.parse(line));
      at = end + 1;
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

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
const CHANNELS_START = '\n"channels":[';
const NEWLINE = 10;

// The catalog as this server writes it (see Library.saveCatalog): a header
// line, then a video per line, then a channel per line. Read from its bytes a
// chunk of lines per turn: one JSON.parse of 20,000 videos held the event loop
// for 25 ms, and even decoding the whole file into one string, or parsing the
// channels' lines at once, took milliseconds each.
// Undefined when the bytes have another shape; JSON.parse reads that one.
async function readInChunks(bytes) {
  const headerEnd = bytes.indexOf(NEWLINE);
  const channelsAt = bytes.indexOf(CHANNELS_START);
  const videosAt = headerEnd + 1;
  if (headerEnd < 0 || channelsAt < 0 || bytes.toString('latin1', videosAt, videosAt + VIDEOS_START.length) !== VIDEOS_START) return undefined;
  const catalog = JSON.parse(`${bytes.toString('utf8', 0, videosAt)}"videos":[],"channels":[]}`);
  let end = bytes.length;
  while (end > 0 && bytes[end - 1] === NEWLINE) end--;
  catalog.videos = await linesInChunks(bytes, videosAt + VIDEOS_START.length, channelsAt, /\],$/);
  catalog.channels = await linesInChunks(bytes, channelsAt + CHANNELS_START.length, end, /\]\}$/);
  return catalog;
}

// The items of a list written one per line, each with its comma, from `at` to
// `end`; the last line ends with `close` instead.
async function linesInChunks(bytes, at, end, close) {
  const items = [];
  while (at < end) {
    await pace();
    for (let n = 0; n < CHUNK && at < end; n++) {
      let next = bytes.indexOf(NEWLINE, at);
      if (next < 0 || next > end) next = end;
      const line = bytes.toString('utf8', at, next).replace(next === end ? close : /,$/, '');
      if (line) items.push(JSON.parse(line));
      at = next + 1;
    }
  }
  return items;
}

class CatalogFile {
  constructor(root) {
    this.file = path.join(root, DATA_FOLDER, 'catalog.json');
    this.writing = Promise.resolve();
    this.next = null; // the newest snapshot still to write
  }

  // The parsed catalog, or undefined when it is missing or unreadable.
  async read() {
    let bytes;
    try {
      bytes = await fsp.readFile(this.file);
    } catch {
      return undefined;
    }
    try {
      return (await readInChunks(bytes).catch(() => undefined)) || JSON.parse(bytes.toString('utf8'));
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

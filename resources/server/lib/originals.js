'use strict';
// The "Telvane Originals" folder: the user's files as they were before converting.
// It is the only place the server ever deletes anything.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { ORIGINALS_FOLDER, readEntries } = require('./files');

function originalsFolder(root) {
  return root ? path.join(root, ORIGINALS_FOLDER) : undefined;
}

// The folder itself must be a real directory: a symlink named like it could
// point anywhere, and neither counting nor deleting follows it.
async function realFolder(root) {
  const folder = originalsFolder(root);
  if (!folder) return undefined;
  try {
    const st = await fsp.lstat(folder);
    return st.isDirectory() ? folder : undefined;
  } catch {
    return undefined;
  }
}

// Counts regular files and their bytes; links are not followed. `spare`
// holds the paths of originals that are still the only copy of their video
// (their conversion is unfinished): they are neither counted nor deleted.
async function originalsStats(root, spare = new Set()) {
  const folder = await realFolder(root);
  const stats = { files: 0, bytes: 0 };
  if (!folder) return stats;
  async function visit(dir) {
    for (const entry of await readEntries(dir)) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) await visit(full);
      else if (entry.isFile() && !spare.has(full)) {
        try {
          stats.bytes += (await fsp.lstat(full)).size;
          stats.files += 1;
        } catch {
          // vanished meanwhile
        }
      }
    }
  }
  await visit(folder);
  return stats;
}

// Empties the folder and removes it, but for the spared originals and the
// folders that hold them. fs.rm unlinks symlinks rather than following them,
// so nothing outside the folder is touched.
async function deleteOriginals(root, spare = new Set()) {
  const folder = await realFolder(root);
  if (!folder) return { files: 0, bytes: 0, removed: false };
  const before = await originalsStats(root, spare);
  const holds = (dir) => [...spare].some((p) => p.startsWith(dir + path.sep));
  async function empty(dir) {
    for (const name of await fsp.readdir(dir)) {
      const full = path.join(dir, name);
      if (spare.has(full)) continue;
      const st = await fsp.lstat(full).catch(() => null);
      if (st && st.isDirectory() && holds(full)) await empty(full);
      else await fsp.rm(full, { recursive: true, force: true });
    }
    if (!holds(dir)) await fsp.rmdir(dir).catch(() => {});
  }
  await empty(folder);
  return { ...before, removed: true };
}

// The counts the home screen and the admin page show, read again after 10 s
// and at once after a conversion or a put back: either changes the folder.
const ORIGINALS_FRESH_MS = 10000;

function createOriginalsCounts({ library, converter, now = () => Date.now() }) {
  let cache = null;
  return {
    async get(fresh = false) {
      if (fresh || !cache || now() - cache.at > ORIGINALS_FRESH_MS || cache.changes !== converter.changes) {
        cache = { at: now(), changes: converter.changes, stats: await originalsStats(library.root, await converter.sparedOriginals()) };
      }
      return cache.stats;
    },
    forget() {
      cache = null;
    },
  };
}

module.exports = { originalsFolder, originalsStats, deleteOriginals, createOriginalsCounts };

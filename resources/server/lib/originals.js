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

// Counts regular files and their bytes; links are not followed.
async function originalsStats(root) {
  const folder = await realFolder(root);
  const stats = { files: 0, bytes: 0 };
  if (!folder) return stats;
  async function visit(dir) {
    for (const entry of await readEntries(dir)) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) await visit(full);
      else if (entry.isFile()) {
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

// Empties the folder and removes it. fs.rm unlinks symlinks rather than
// following them, so nothing outside the folder is touched.
async function deleteOriginals(root) {
  const folder = await realFolder(root);
  if (!folder) return { files: 0, bytes: 0, removed: false };
  const before = await originalsStats(root);
  const entries = await fsp.readdir(folder);
  for (const name of entries) await fsp.rm(path.join(folder, name), { recursive: true, force: true });
  await fsp.rmdir(folder).catch(() => {});
  return { ...before, removed: true };
}

module.exports = { originalsFolder, originalsStats, deleteOriginals };

'use strict';
// Which file a media request names, remembered for a moment: a player asks
// for many ranges of one file in a row, and resolving the path (its real path,
// the root's, its size) cost more than sending a megabyte. Only answers that
// found a video are kept, for at most FRESH_MS, so a file that changes or goes
// is seen at once after that.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { resolveInLibrary, isVideoName } = require('./files');

const FRESH_MS = 1000;
const MAX_KEPT = 1000;

function createMediaFiles({ now = () => Date.now() } = {}) {
  const kept = new Map(); // root + "\0" + rel -> { at, found }

  // Resolves to { file, stat }, { refused, status } or { missing: true }.
  async function find(root, rel) {
    const key = `${root}\0${rel}`;
    const hit = kept.get(key);
    if (hit && now() - hit.at < FRESH_MS) return hit.found;
    const resolved = await resolveInLibrary(root, rel);
    if (resolved.refused) return resolved;
    if (!isVideoName(path.basename(resolved.file))) return { refused: 'not a video', status: 403 };
    const stat = await fsp.stat(resolved.file).catch(() => null);
    if (!stat || !stat.isFile()) return { missing: true };
    const found = { file: resolved.file, stat };
    if (kept.size >= MAX_KEPT) kept.delete(kept.keys().next().value);
    kept.delete(key);
    kept.set(key, { at: now(), found });
    return found;
  }

  return { find };
}

module.exports = { createMediaFiles };

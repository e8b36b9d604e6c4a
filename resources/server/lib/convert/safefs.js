'use strict';
// File operations of the conversion engine that never overwrite a name and
// never follow a link: the user may create, replace or link files in the
// folder at any moment, and whatever they made must survive what we do.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');

const exists = (p) => fsp.lstat(p).then(() => true, () => false);

async function readJson(file) {
  try {
    return JSON.parse(await fsp.readFile(file, 'utf8'));
  } catch {
    return undefined;
  }
}

async function syncDir(dir) {
  const fh = await fsp.open(dir, 'r');
  try {
    await fh.sync();
  } finally {
    await fh.close();
  }
}

const NO_FOLLOW = fs.constants.O_NOFOLLOW;

async function syncFile(file) {
  const fh = await fsp.open(file, fs.constants.O_RDWR | NO_FOLLOW);
  try {
    await fh.sync();
  } finally {
    await fh.close();
  }
}

// Written, synced and renamed into place: after a crash the file is either
// the old one or the new one, never half of either.
async function writeDurable(file, value) {
  const tmp = `${file}.${crypto.randomUUID()}.new`;
  try {
    const fh = await fsp.open(tmp, 'w', 0o600);
    try {
      await fh.writeFile(JSON.stringify(value, null, 2) + '\n');
      await fh.sync();
    } finally {
      await fh.close();
    }
    await fsp.rename(tmp, file);
    await syncDir(path.dirname(file));
  } catch (err) {
    await fsp.rm(tmp, { force: true }).catch(() => {});
    throw err;
  }
}

// Filesystems without hard links (FAT, exFAT, some shares) answer link() so.
const NO_LINKS = new Set(['EPERM', 'ENOTSUP', 'EOPNOTSUPP', 'ENOSYS', 'EMLINK']);

function nameTaken(to) {
  return Object.assign(new Error(`${path.basename(to)} is already there`), { code: 'EEXIST' });
}

// Moves `from` to `to` only if `to` does not exist, with no moment at which a
// file that appears at `to` could be replaced: link() fails on an existing
// name, where rename() would overwrite it. A crash between the two calls
// leaves both names on the same file, which recovery recognises by its inode.
// On a filesystem without links the name is checked just before the rename.
async function moveNoReplace(from, to) {
  try {
    await fsp.link(from, to);
  } catch (err) {
    if (err.code === 'EEXIST') throw nameTaken(to);
    if (!NO_LINKS.has(err.code)) throw err;
    if (await exists(to)) throw nameTaken(to);
    await fsp.rename(from, to);
    return;
  }
  await fsp.unlink(from);
}

// What tells one file from another later on. The device number changes
// when a drive is mounted again, so it only counts while it is the same.
function identityOf(st) {
  return { dev: st.dev, ino: st.ino, size: st.size, mtimeMs: st.mtimeMs };
}

function sameFile(st, id) {
  return Boolean(id) && st.isFile() && (st.dev !== id.dev || st.ino === id.ino) && st.size === id.size && st.mtimeMs === id.mtimeMs;
}

// The same file as `id`, by its inode: two names left on one file by a
// move that was cut short. (The device number is left out for the reason above.)
function sameInode(st, id) {
  return Boolean(id) && st.ino === id.ino && st.size === id.size;
}

const EDGE = 1024 * 1024;

// A hash of the first and the last MiB: cheap on a big video, and a file
// written over in place or by another program reads differently there.
async function fingerprint(file) {
  const fh = await fsp.open(file, fs.constants.O_RDONLY | NO_FOLLOW);
  try {
    const { size } = await fh.stat();
    const hash = crypto.createHash('sha256');
    const buf = Buffer.alloc(Math.min(EDGE, size));
    const read = async (pos) => {
      const { bytesRead } = await fh.read(buf, 0, buf.length, pos);
      hash.update(buf.subarray(0, bytesRead));
    };
    await read(0);
    if (size > EDGE) await read(Math.max(EDGE, size - EDGE));
    return hash.digest('hex');
  } finally {
    await fh.close();
  }
}

// Whether `dir` is `root` or lies below it with no link on the way: its real
// path is its own. Where we move files from or to, a link could lead anywhere.
async function plainDirUnder(realRoot, dir) {
  try {
    const real = await fsp.realpath(dir);
    return real === dir && (real === realRoot || real.startsWith(realRoot + path.sep));
  } catch {
    return false;
  }
}

// A regular file itself, not a link to one (a missing file counts as none).
async function plainFileOrNone(file) {
  try {
    return (await fsp.lstat(file)).isFile();
  } catch (err) {
    return err.code === 'ENOENT';
  }
}

module.exports = { exists, readJson, syncDir, syncFile, writeDurable, moveNoReplace, identityOf, sameFile, sameInode, fingerprint, plainDirUnder, plainFileOrNone };

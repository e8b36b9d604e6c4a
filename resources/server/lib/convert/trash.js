'use strict';
// The drive's trash as the freedesktop trash rules place it: the home
// trash for files on the home filesystem, else "$topdir/.Trash/$uid" when the
// drive has a shared, sticky ".Trash", else "$topdir/.Trash-$uid". A network
// share has no trash the desktop shows, so files there are not trashed.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const os = require('node:os');
const path = require('node:path');

// statfs(2) magic numbers of network filesystems.
const NETWORK_FS = new Set([0x6969 /* nfs */, 0x517b /* smb */, 0xff534d42 /* cifs */, 0xfe534d42 /* smb2 */, 0x5346414f /* afs */, 0x00c36400 /* ceph */, 0x73757245 /* coda */, 0x564c /* ncp */, 0x01021997 /* 9p */]);

function homeTrashDir(env = process.env) {
  const dataHome = env.XDG_DATA_HOME && path.isAbsolute(env.XDG_DATA_HOME) ? env.XDG_DATA_HOME : path.join(env.HOME || os.homedir(), '.local', 'share');
  return path.join(dataHome, 'Trash');
}

async function deviceOf(p) {
  // The trash may not exist yet: its nearest existing parent tells the filesystem.
  for (let dir = p; ; dir = path.dirname(dir)) {
    try {
      return (await fsp.stat(dir)).dev;
    } catch {
      if (dir === path.dirname(dir)) return undefined;
    }
  }
}

// The mount point holding `file`: the last ancestor on the same device.
async function topDirOf(file, dev) {
  let dir = path.dirname(file);
  for (;;) {
    const parent = path.dirname(dir);
    if (parent === dir) return dir;
    const st = await fsp.stat(parent).catch(() => undefined);
    if (!st || st.dev !== dev) return dir;
    dir = parent;
  }
}

async function isNetworkFs(file) {
  try {
    return NETWORK_FS.has((await fsp.statfs(file)).type);
  } catch {
    return false;
  }
}

async function ownDir(dir, uid) {
  try {
    const st = await fsp.lstat(dir);
    return st.isDirectory() && st.uid === uid ? dir : undefined;
  } catch (err) {
    if (err.code !== 'ENOENT') return undefined;
  }
  try {
    await fsp.mkdir(dir, { mode: 0o700 });
    return dir;
  } catch {
    return undefined;
  }
}

// The trash for `file`: { dir, topDir } (topDir absent for the home trash), or
// { none: reason } when this file cannot be trashed.
async function trashFor(file, { env = process.env, uid = process.getuid() } = {}) {
  if (await isNetworkFs(file)) return { none: 'network share' };
  const st = await fsp.stat(file);
  const home = homeTrashDir(env);
  if ((await deviceOf(home)) === st.dev) {
    await fsp.mkdir(path.join(home, 'files'), { recursive: true, mode: 0o700 }).catch(() => {});
    await fsp.mkdir(path.join(home, 'info'), { recursive: true, mode: 0o700 }).catch(() => {});
    return (await usable(home)) ? { dir: home } : { none: 'home trash not writable' };
  }
  const topDir = await topDirOf(file, st.dev);
  const shared = path.join(topDir, '.Trash');
  let dir;
  try {
    const s = await fsp.lstat(shared);
    // Only an administrator-made shared trash counts: a real directory with the sticky bit.
    if (s.isDirectory() && (s.mode & 0o1000)) dir = await ownDir(path.join(shared, String(uid)), uid);
  } catch {
    // no shared trash on this drive
  }
  if (!dir) dir = await ownDir(path.join(topDir, `.Trash-${uid}`), uid);
  if (!dir) return { none: 'no trash on this drive' };
  for (const sub of ['files', 'info']) await fsp.mkdir(path.join(dir, sub), { mode: 0o700 }).catch(() => {});
  return (await usable(dir)) ? { dir, topDir } : { none: 'trash not writable' };
}

async function usable(dir) {
  try {
    await fsp.access(path.join(dir, 'files'), fs.constants.W_OK);
    await fsp.access(path.join(dir, 'info'), fs.constants.W_OK);
    return true;
  } catch {
    return false;
  }
}

function encodePath(p) {
  return p.split('/').map((seg) => encodeURIComponent(seg).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`)).join('/');
}

function localDate(d) {
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// Claims a name in the trash by creating its ".trashinfo" exclusively, as the
// freedesktop trash asks, before anything is moved. Resolves to the paths of the
// info file and of where the file itself goes.
async function reserveTrashName(trash, file, now = new Date()) {
  const ext = path.extname(file);
  const stem = path.basename(file, ext);
  const recorded = trash.topDir ? path.relative(trash.topDir, file) : file;
  const body = `[Trash Info]\nPath=${encodePath(recorded)}\nDeletionDate=${localDate(now)}\n`;
  for (let n = 1; n < 10000; n++) {
    const name = n === 1 ? `${stem}${ext}` : `${stem}.${n}${ext}`;
    const info = path.join(trash.dir, 'info', `${name}.trashinfo`);
    const dest = path.join(trash.dir, 'files', name);
    if (fs.existsSync(dest)) continue;
    try {
      const fh = await fsp.open(info, 'wx', 0o600);
      try {
        await fh.writeFile(body);
        await fh.sync();
      } finally {
        await fh.close();
      }
      return { info, dest };
    } catch (err) {
      if (err.code !== 'EEXIST') throw err;
    }
  }
  throw new Error('no free name in the trash');
}

module.exports = { trashFor, reserveTrashName, homeTrashDir, topDirOf, encodePath, isNetworkFs };

'use strict';
// What a start does with the journals a killed run left in ".telvane/convert":
// each is finished (the original is aside: the copy goes in place) or undone
// (the original is in place: the copy goes). A journal that cannot be dealt
// with now (its folder renamed or read-only, a name taken) stays, with every
// file it names, for a later start: its copy may be all there is of the video.
// A journal is read as something anyone could have written: each path it
// names must be where this server puts such files, reached through no link.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { DATA_FOLDER, ORIGINALS_FOLDER } = require('../files');
const { homeTrashDir, topDirOf } = require('./trash');
const { readJson, moveNoReplace, identityOf, sameInode, plainDirUnder, plainFileOrNone } = require('./safefs');

const JOURNAL = /^[0-9a-f-]{36}\.json$/;
const WORK_FILE = /^[0-9a-f-]{36}\.(part|held)\.[A-Za-z0-9]+$/;

function failure(message, code) {
  return Object.assign(new Error(message), { code });
}

const REASONS = {
  ENOENT: 'its folder is not there any more (renamed or moved?)',
  ENOTDIR: 'its folder is not there any more (renamed or moved?)',
  EACCES: 'its folder cannot be written',
  EPERM: 'its folder cannot be written',
  EROFS: 'its folder cannot be written',
  EXDEV: 'its folder is on another drive now',
  ENOSPC: 'no space left on device',
};

const lstatOrNull = (p) => fsp.lstat(p).catch((err) => (err.code === 'ENOENT' || err.code === 'ENOTDIR' ? null : Promise.reject(err)));

// The ffmpeg a killed server left writing one of our temporary files: the
// journal's pid if it still names that file, and any other process that
// does (a kill may come before the pid is written down).
async function killWriters(pid, temp) {
  const pids = new Set((await fsp.readdir('/proc').catch(() => [])).filter((n) => /^\d+$/.test(n)).map(Number));
  if (Number.isInteger(pid) && pid > 1) pids.add(pid);
  for (const p of pids) {
    if (p === process.pid) continue;
    try {
      const argv = (await fsp.readFile(`/proc/${p}/cmdline`, 'utf8')).split('\0');
      if (argv.includes(temp) || argv.includes(`file:${temp}`)) process.kill(p, 'SIGKILL');
    } catch {
      // gone already, or not ours to read
    }
  }
}

class Recovery {
  constructor(r) {
    this.r = r;
  }

  // The trash folders a journal may name: the home trash and the two of the
  // folder's own drive.
  async trashDirs() {
    const uid = String(process.getuid());
    const dirs = [homeTrashDir(this.r.env)];
    const st = await fsp.stat(this.r.dir).catch(() => null);
    if (st) {
      const top = await topDirOf(this.r.dir, st.dev);
      dirs.push(path.join(top, '.Trash', uid), path.join(top, `.Trash-${uid}`));
    }
    return dirs;
  }

  async workFileOk(p) {
    return typeof p === 'string' && path.dirname(p) === this.r.dir && WORK_FILE.test(path.basename(p)) && (await plainFileOrNone(p));
  }

  libraryRelOk(rel) {
    return this.r.insideRel(rel) && ![DATA_FOLDER, ORIGINALS_FOLDER].includes(rel.split('/')[0]);
  }

  async asideOk(j) {
    if (typeof j.aside !== 'string' || !path.isAbsolute(j.aside) || !(await plainFileOrNone(j.aside))) return false;
    if (j.kind === 'putback' || j.kept !== false) {
      const rel = path.relative(this.r.root, j.aside);
      if (!this.r.insideRel(rel) || rel.split(path.sep)[0] !== ORIGINALS_FOLDER) return false;
      const realRoot = await this.r.realRoot();
      const dir = path.join(realRoot, path.dirname(rel));
      return (await lstatOrNull(dir)) === null || plainDirUnder(realRoot, dir);
    }
    const trash = (await this.trashDirs()).find((t) => path.dirname(j.aside) === path.join(t, 'files'));
    return Boolean(trash) && (j.info === null || j.info === path.join(trash, 'info', `${path.basename(j.aside)}.trashinfo`));
  }

  async check(j) {
    const ok =
      j.kind === 'putback'
        ? this.libraryRelOk(j.original) && this.libraryRelOk(j.converted) && (await this.workFileOk(j.held)) && (await this.asideOk(j))
        : this.libraryRelOk(j.source) && (await this.workFileOk(j.temp)) && (j.state === 'writing' || (this.libraryRelOk(j.target) && (await this.asideOk(j))));
    if (!ok) throw failure('its journal names a place this server never uses', 'EOUTSIDE');
  }

  async one(j) {
    await this.check(j);
    if (j.kind === 'putback') return this.putBack(j);
    if (j.state === 'writing') {
      await killWriters(j.pid, j.temp);
      await fsp.rm(j.temp, { force: true });
      this.r.log(`Discarded the unfinished conversion of ${j.source}`);
      return;
    }
    return this.convert(j);
  }

  async convert(j) {
    const { r } = this;
    const source = r.abs(j.source);
    const target = r.abs(j.target);
    let asideSt = await lstatOrNull(j.aside);
    const sourceSt = await lstatOrNull(source);
    // Cut short while moving the original aside: both names are on it.
    if (asideSt && sourceSt && sameInode(sourceSt, identityOf(asideSt))) {
      await fsp.unlink(j.aside);
      asideSt = null;
    }
    if (asideSt) {
      // The original is set aside: the checked copy belongs in its place.
      const targetSt = await lstatOrNull(target);
      const tempSt = await lstatOrNull(j.temp);
      let placed = Boolean(targetSt) && (j.copy ? sameInode(targetSt, j.copy) : !tempSt);
      if (!placed && tempSt) {
        if (!(await r.libraryParentOk(j.target))) throw failure(REASONS.ENOENT, 'ENOENT');
        placed = await moveNoReplace(j.temp, target).then(() => true, (err) => (err.code === 'EEXIST' ? false : Promise.reject(err)));
      }
      if (placed) {
        await fsp.rm(j.temp, { force: true });
        await r.remember(j);
        r.log(`Finished the interrupted conversion of ${j.source}`);
        return;
      }
      // The copy cannot take its place (gone, or another file has the name): the original goes back.
      await moveNoReplace(j.aside, source);
      await fsp.rm(j.temp, { force: true });
      if (j.info) await fsp.rm(j.info, { force: true });
      await r.forget((e) => e.original === j.source && e.converted === j.target);
      r.log(`Undid the interrupted conversion of ${j.source}: its copy could not take its place`);
    } else if (sourceSt) {
      await fsp.rm(j.temp, { force: true });
      if (j.info) await fsp.rm(j.info, { force: true });
      await r.forget((e) => e.original === j.source && e.converted === j.target && e.aside === path.relative(r.root, j.aside));
      r.log(`Undid the interrupted conversion of ${j.source}`);
    } else if (await lstatOrNull(j.temp)) {
      // The original went elsewhere meanwhile; the checked copy is all there is.
      if (!(await r.libraryParentOk(j.target))) throw failure(REASONS.ENOENT, 'ENOENT');
      await moveNoReplace(j.temp, target);
    }
  }

  async putBack(j) {
    const { r } = this;
    const original = r.abs(j.original);
    const converted = r.abs(j.converted);
    const asideSt = await lstatOrNull(j.aside);
    const originalSt = await lstatOrNull(original);
    const heldSt = await lstatOrNull(j.held);
    if (asideSt) {
      if (originalSt && sameInode(originalSt, identityOf(asideSt))) await fsp.unlink(original);
      if (heldSt) {
        const convertedSt = await lstatOrNull(converted);
        if (convertedSt && sameInode(convertedSt, identityOf(heldSt))) await fsp.unlink(j.held);
        else await moveNoReplace(j.held, converted);
      }
      r.log(`Undid an interrupted put-back of ${j.original}`);
    } else if (originalSt) {
      await fsp.rm(j.held, { force: true });
      await r.forget((e) => e.original === j.original);
      r.log(`Finished an interrupted put-back of ${j.original}`);
    } else {
      throw failure('its original is neither in its place nor set aside', 'ENOENT');
    }
  }
}

// Resolves to { touched, unfinished }: how many journals were dealt with, and
// those kept for a later start as [{ path, reason, aside }].
async function recoverAll(r) {
  const unfinished = [];
  const names = await fsp.readdir(r.dir).catch(() => []);
  if (names.length === 0) return { touched: 0, unfinished };
  if (!(await r.workDirOk())) {
    r.log(`${DATA_FOLDER}/convert is a link, not a folder: nothing in it is touched`);
    return { touched: 0, unfinished };
  }
  const recovery = new Recovery(r);
  const keep = new Set();
  let touched = 0;
  for (const name of names.filter((n) => JOURNAL.test(n))) {
    const file = path.join(r.dir, name);
    const j = await readJson(file);
    if (j && typeof j === 'object') {
      try {
        await recovery.one(j);
      } catch (err) {
        // Leave the journal and what it names: a later start tries again, and nothing was lost.
        keep.add(name);
        for (const p of [j.temp, j.held]) if (typeof p === 'string' && path.dirname(p) === r.dir) keep.add(path.basename(p));
        const what = String(j.source || j.original);
        const reason = REASONS[err.code] || err.message;
        r.log(`Couldn't finish an interrupted ${j.kind === 'putback' ? 'put-back' : 'conversion'} of ${what} (${err.code || err.message}): kept for a later start`);
        unfinished.push({ path: what, reason, aside: typeof j.aside === 'string' ? j.aside : null });
        continue;
      }
      touched++;
    }
    await fsp.rm(file, { force: true });
  }
  // Whatever else is in the work folder belongs to no journal.
  for (const name of await fsp.readdir(r.dir).catch(() => [])) {
    if (!keep.has(name) && !/\.json$/.test(name)) await fsp.rm(path.join(r.dir, name), { force: true, recursive: true }).catch(() => {});
  }
  return { touched, unfinished };
}

module.exports = { recoverAll, killWriters };

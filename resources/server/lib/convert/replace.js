'use strict';
// Replacing a video by its checked copy so that nothing is ever lost. The copy
// is written inside ".telvane/convert" (same filesystem as the library) and
// synced; a journal then names every path involved; the original is moved
// aside (kept in "Telvane Originals" or put in the trash), and only then does
// the copy take the original's place. At every moment the original is either
// in its place, or set aside with the checked copy in place or on its way
// there, which the journal lets a restarted server finish or undo (recovery.js).
// No move overwrites a name and none follows a link: whatever the user puts
// in the folder meanwhile stays as they made it.

const fsp = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');
const { DATA_FOLDER, ORIGINALS_FOLDER } = require('../files');
const { trashFor, reserveTrashName } = require('./trash');
const { exists, readJson, syncDir, syncFile, writeDurable, moveNoReplace, identityOf, sameFile, fingerprint, plainDirUnder } = require('./safefs');
const { recoverAll } = require('./recovery');

const WORK = 'convert';
const LEDGER = 'converted.json';

function failure(message, code) {
  return Object.assign(new Error(message), { code });
}

// Flushes a file that another process is writing, every `everyMs`, so that
// the sync before the replacement finds little left to write: the disk works
// while ffmpeg does instead of after it. Resolves the returned stop() once done.
function keepFlushing(file, everyMs = 500) {
  let fh;
  let running = Promise.resolve();
  let stopped = false;
  const timer = setInterval(() => {
    running = running.then(async () => {
      if (stopped) return;
      try {
        fh = fh || (await fsp.open(file, 'r'));
        await fh.datasync();
      } catch {
        // not there yet, or gone: the final sync decides
      }
    });
  }, everyMs);
  return async () => {
    stopped = true;
    clearInterval(timer);
    await running;
    if (fh) await fh.close().catch(() => {});
  };
}

// A free name for the kept original at the same relative path, "name (2).ext"
// when an earlier original of the same name is already there.
async function keptPath(root, rel) {
  const wanted = path.join(root, ORIGINALS_FOLDER, ...rel.split('/'));
  const ext = path.extname(wanted);
  const stem = wanted.slice(0, wanted.length - ext.length);
  for (let n = 1; ; n++) {
    const candidate = n === 1 ? wanted : `${stem} (${n})${ext}`;
    if (!(await exists(candidate))) return candidate;
  }
}

class Replacer {
  constructor({ root, log = () => {}, env = process.env, pause = async () => {} }) {
    this.root = root;
    this.log = log;
    this.env = env;
    this.pause = pause;
    this.dir = path.join(root, DATA_FOLDER, WORK);
    this.ledgerFile = path.join(root, DATA_FOLDER, LEDGER);
  }

  abs(rel) {
    return path.join(this.root, ...rel.split('/'));
  }

  journalOf(id) {
    return path.join(this.dir, `${id}.json`);
  }

  // The folder as its real path: paths below it are compared with their own
  // real paths, and a link anywhere on the way shows as a difference.
  async realRoot() {
    return fsp.realpath(this.root);
  }

  // The real path of a library path's parent, if it stays inside the folder
  // and out of the server's own folders there.
  async libraryParentOk(rel) {
    if (!this.insideRel(rel)) return false;
    const first = rel.split('/')[0];
    if (first === DATA_FOLDER || first === ORIGINALS_FOLDER) return false;
    try {
      const realRoot = await this.realRoot();
      const parent = await fsp.realpath(path.dirname(this.abs(rel)));
      if (parent === realRoot) return true;
      if (!parent.startsWith(realRoot + path.sep)) return false;
      const inner = path.relative(realRoot, parent).split(path.sep)[0];
      return inner !== DATA_FOLDER && inner !== ORIGINALS_FOLDER;
    } catch {
      return false;
    }
  }

  // Our work folder, if it is a real folder of ours and no link elsewhere.
  async workDirOk() {
    const realRoot = await this.realRoot().catch(() => undefined);
    return Boolean(realRoot) && plainDirUnder(realRoot, path.join(realRoot, DATA_FOLDER, WORK));
  }

  // A temporary file for the copy of `rel`, on the library's own filesystem so
  // that the final rename cannot fail half-way. Resolves to { id, temp } or { refused }.
  async prepare(rel, targetRel) {
    await fsp.mkdir(this.dir, { recursive: true });
    if (!(await this.workDirOk())) return { refused: `${DATA_FOLDER}/${WORK} is a link, not a folder` };
    const [work, here] = await Promise.all([fsp.stat(this.dir), fsp.stat(path.dirname(this.abs(rel)))]);
    if (work.dev !== here.dev) return { refused: 'The video lies on another drive than the video folder' };
    const id = crypto.randomUUID();
    return { id, temp: path.join(this.dir, `${id}.part${path.extname(targetRel)}`) };
  }

  // Written before ffmpeg starts, so that a kill at any moment leaves a
  // journal naming the copy; the pid follows once ffmpeg runs.
  async writing(id, { source, temp, pid = null }) {
    await writeDurable(this.journalOf(id), { kind: 'convert', state: 'writing', source, temp, pid });
  }

  async discard(id, temp) {
    await fsp.rm(temp, { force: true }).catch(() => {});
    await fsp.rm(this.journalOf(id), { force: true }).catch(() => {});
  }

  // The temporary copy is complete and checked: sets the original aside by
  // `mode` ("keep" or "trash") and puts the copy in its place. `sourceId` is
  // the original as it was when ffmpeg started; `stillOurs` says whether this
  // server still converts in the folder. Resolves to the ledger entry.
  async replace({ id, source, target, temp, mode, sourceId, stillOurs = async () => true }) {
    await syncFile(temp);
    const copy = { ...identityOf(await fsp.lstat(temp)), hash: await fingerprint(temp) };
    const original = this.abs(source);
    let aside;
    let info;
    let kept = mode !== 'trash';
    if (!kept) {
      const trash = await trashFor(original, { env: this.env });
      if (trash.none) {
        kept = true;
        this.log(`No trash for ${source} (${trash.none}): keeping the original aside instead`);
      } else {
        ({ info, dest: aside } = await reserveTrashName(trash, original));
      }
    }
    if (kept) aside = await keptPath(this.root, source);
    const journal = { kind: 'convert', state: 'checked', source, target, temp, aside, info: info || null, kept, copy, sourceId };
    try {
      await writeDurable(this.journalOf(id), journal);
    } catch (err) {
      // Nothing has moved yet: a full disk here only costs the copy.
      if (info) await fsp.rm(info, { force: true }).catch(() => {});
      throw err;
    }
    const changed = () => failure('It changed while it was being converted', 'ECHANGED');
    let entry;
    let ledgerBefore;
    let moved = false;
    try {
      await this.pause('synced');
      if (!(await stillOurs())) throw failure('Another server took over converting in this folder', 'ELOCKLOST');
      if (!sameFile(await fsp.lstat(original), sourceId)) throw changed();
      // Put back and the old address need the ledger: if it cannot be
      // written, the original stays where it is.
      ledgerBefore = await this.ledger();
      entry = await this.remember(journal);
      // A link inside "Telvane Originals" would take the original out of the folder.
      const linked = () => failure(`${ORIGINALS_FOLDER} holds a link where the original would go`, 'ELINK');
      if (kept && !(await this.keptDirOk(path.dirname(aside)))) throw linked();
      await fsp.mkdir(path.dirname(aside), { recursive: true });
      if (kept && !(await this.keptDirOk(path.dirname(aside)))) throw linked();
      await moveNoReplace(original, aside);
      moved = true;
      // Replaced or written to in the moment since the check: it goes back.
      if (!sameFile(await fsp.lstat(aside), sourceId)) throw changed();
      await syncDir(path.dirname(aside));
      await syncDir(path.dirname(original));
      await this.pause('aside');
      await moveNoReplace(temp, this.abs(target));
      await syncDir(path.dirname(this.abs(target)));
    } catch (err) {
      // A step failed while this process runs: the original goes back to its place.
      const back = !moved || (await moveNoReplace(aside, original).then(() => true, () => false));
      if (back) {
        if (info) await fsp.rm(info, { force: true }).catch(() => {});
        // The entries this one replaced are still true: they come back with it gone.
        if (entry) await writeDurable(this.ledgerFile, ledgerBefore).catch(() => {});
        await fsp.rm(this.journalOf(id), { force: true }).catch(() => {});
      } else {
        // Something took the original's name meanwhile: the original stays
        // aside and its journal tells the next start what to finish.
        err.keepJournal = true;
        this.log(`Couldn't put ${source} back in its place: it stays in ${kept ? ORIGINALS_FOLDER : 'the trash'}`);
      }
      throw err;
    }
    await fsp.rm(this.journalOf(id), { force: true });
    return entry;
  }

  // Whether a folder in "Telvane Originals", or the part of it that exists,
  // is reached through no link.
  async keptDirOk(dir) {
    const realRoot = await this.realRoot();
    for (let d = dir; d.startsWith(this.root + path.sep); d = path.dirname(d)) {
      if (await exists(d)) return plainDirUnder(realRoot, path.join(realRoot, path.relative(this.root, d)));
    }
    return true;
  }

  async ledger() {
    const list = await readJson(this.ledgerFile);
    return Array.isArray(list) ? list.filter((e) => e && typeof e.original === 'string') : [];
  }

  // The ledger is the only record of a conversion once its journal goes:
  // it is written as durably as the journal.
  async remember({ source, target, aside, kept, copy }) {
    const entry = { original: source, converted: target, aside: path.relative(this.root, aside), kept, at: new Date().toISOString(), copy: copy || null };
    const list = (await this.ledger()).filter((e) => e.original !== source && e.converted !== target);
    list.push(entry);
    await writeDurable(this.ledgerFile, list);
    return entry;
  }

  async forget(pred) {
    const list = await this.ledger();
    const left = list.filter((e) => !pred(e));
    if (left.length !== list.length) await writeDurable(this.ledgerFile, left);
  }

  insideRel(rel) {
    if (typeof rel !== 'string' || rel === '' || path.isAbsolute(rel) || rel.includes('\0')) return false;
    return rel.split(/[\\/]/).every((seg) => seg !== '' && seg !== '.' && seg !== '..');
  }

  // Where a kept original lies, if that is a plain file in "Telvane Originals"
  // reached through no link: a link there could lead anywhere on the disk.
  async keptFileOk(asideRel) {
    if (!this.insideRel(asideRel) || asideRel.split('/')[0] !== ORIGINALS_FOLDER) return false;
    const realRoot = await this.realRoot().catch(() => undefined);
    if (!realRoot || !(await plainDirUnder(realRoot, path.join(realRoot, path.dirname(asideRel))))) return false;
    return fsp.lstat(path.join(realRoot, asideRel)).then((st) => st.isFile(), () => false);
  }

  // The originals kept aside that can still go back: their kept file is there.
  // Every path must stay inside the folder, whatever the ledger file says.
  async keptOriginals() {
    const out = [];
    for (const e of await this.ledger()) {
      if (!e.kept || !(await this.libraryParentOk(e.original)) || !(await this.libraryParentOk(e.converted))) continue;
      if (await this.keptFileOk(e.aside)) out.push(e);
    }
    return out;
  }

  // Whether the file now at the converted path is the copy we made: anything
  // else there is the user's and must not go.
  async isOurCopy(st, file, copy) {
    if (!copy || !sameFile(st, copy)) return false;
    return (await fingerprint(file).catch(() => null)) === copy.hash;
  }

  // Puts a kept original back in its place; its converted copy goes. The copy
  // is first moved into ".telvane/convert", so the original is never without a place.
  async putBack(original) {
    const entry = (await this.keptOriginals()).find((e) => e.original === original);
    if (!entry) return { ok: false, message: 'That original is not kept any more.' };
    if (!(await this.workDirOk().catch(() => false)) && (await exists(this.dir))) return { ok: false, message: `${DATA_FOLDER}/${WORK} is a link, not a folder.` };
    await fsp.mkdir(this.dir, { recursive: true });
    const converted = this.abs(entry.converted);
    const target = this.abs(entry.original);
    if ((await exists(target)) && entry.original !== entry.converted) {
      return { ok: false, message: `A file named ${entry.original} is already there.` };
    }
    const st = await fsp.lstat(converted).catch(() => null);
    if (st && !entry.copy) {
      // Converted by an earlier version, which kept no record of its copy.
      return { ok: false, message: `Nothing tells whether ${entry.converted} is still the converted copy, so nothing was moved. Move it away to put the original back.` };
    }
    if (st && !(await this.isOurCopy(st, converted, entry.copy))) {
      return { ok: false, message: `${entry.converted} is not the converted copy any more (it was changed or replaced), so nothing was moved. Move it away to put the original back.` };
    }
    const id = crypto.randomUUID();
    const held = path.join(this.dir, `${id}.held${path.extname(entry.converted)}`);
    const journal = { kind: 'putback', original: entry.original, converted: entry.converted, aside: path.join(this.root, entry.aside), held, copy: entry.copy || null };
    await writeDurable(this.journalOf(id), journal);
    let heldCopy = false;
    try {
      if (st) {
        await moveNoReplace(converted, held);
        heldCopy = true;
        // Swapped for another file in the moment since the check: it goes back.
        if (!sameFile(await fsp.lstat(held), entry.copy)) throw failure(`${entry.converted} changed as it was being put back`, 'ECHANGED');
      }
      await this.pause('held');
      await fsp.mkdir(path.dirname(target), { recursive: true });
      await moveNoReplace(journal.aside, target);
      await syncDir(path.dirname(target));
    } catch (err) {
      if (heldCopy) await moveNoReplace(held, converted).catch(() => {});
      if (!(await exists(held))) await fsp.rm(this.journalOf(id), { force: true }).catch(() => {});
      return { ok: false, message: `Couldn't put ${entry.original} back: ${err.code === 'EEXIST' || err.code === 'ECHANGED' ? err.message : err.code || err.message}. Nothing was lost.` };
    }
    await this.pause('returned');
    await fsp.rm(held, { force: true });
    await this.forget((e) => e.original === entry.original);
    await fsp.rm(this.journalOf(id), { force: true });
    return { ok: true, original: entry.original };
  }

  // Finishes or undoes what a killed run left, then removes every stray
  // temporary file. Run before anything else touches the library, and only
  // by the server that holds the folder's conversion lock.
  // Resolves to { touched, unfinished: [{ path, reason, aside }] }.
  recover() {
    return recoverAll(this);
  }

  // Originals whose journal is still open: recovery could not finish them,
  // so they are the only copy and never count as deletable.
  async pendingAsides() {
    const out = new Set();
    for (const name of await fsp.readdir(this.dir).catch(() => [])) {
      if (!/^[0-9a-f-]{36}\.json$/.test(name)) continue;
      const j = await readJson(path.join(this.dir, name));
      if (j && typeof j.aside === 'string') out.add(path.resolve(j.aside));
    }
    return out;
  }
}

module.exports = { Replacer, writeDurable, keepFlushing };

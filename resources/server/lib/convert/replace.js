'use strict';
// Replacing a video by its checked copy so that nothing is ever lost. The copy
// is written inside ".telvane/convert" (same filesystem as the library) and
// synced; a journal then names every path involved; the original is moved
// aside (kept in "Telvane Originals" or put in the trash), and only then does
// the copy take the original's place. At every moment the original is either
// in its place, or set aside with the checked copy in place or on its way
// there, which the journal lets a restarted server finish or undo.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');
const { DATA_FOLDER, ORIGINALS_FOLDER, writeJsonAtomic } = require('../files');
const { trashFor, reserveTrashName } = require('./trash');

const WORK = 'convert';
const LEDGER = 'converted.json';

const exists = (p) => fsp.lstat(p).then(() => true, () => false);

async function syncDir(dir) {
  const fh = await fsp.open(dir, 'r');
  try {
    await fh.sync();
  } finally {
    await fh.close();
  }
}

async function syncFile(file) {
  const fh = await fsp.open(file, 'r+');
  try {
    await fh.sync();
  } finally {
    await fh.close();
  }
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

// Written, synced and renamed into place: after a crash the journal is either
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

async function readJson(file) {
  try {
    return JSON.parse(await fsp.readFile(file, 'utf8'));
  } catch {
    return undefined;
  }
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

// The ffmpeg a killed server left running on one of our temporary files.
function killOrphan(pid, temp) {
  if (!Number.isInteger(pid) || pid <= 1) return;
  try {
    const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    if (argv.includes(temp) || argv.includes(`file:${temp}`)) process.kill(pid, 'SIGKILL');
  } catch {
    // gone already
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

  // A temporary file for the copy of `rel`, on the library's own filesystem so
  // that the final rename cannot fail half-way. Resolves to { id, temp } or { refused }.
  async prepare(rel, targetRel) {
    await fsp.mkdir(this.dir, { recursive: true });
    const [work, here] = await Promise.all([fsp.stat(this.dir), fsp.stat(path.dirname(this.abs(rel)))]);
    if (work.dev !== here.dev) return { refused: 'The video lies on another drive than the video folder' };
    const id = crypto.randomUUID();
    return { id, temp: path.join(this.dir, `${id}.part${path.extname(targetRel)}`) };
  }

  async writing(id, { source, temp, pid }) {
    await writeDurable(this.journalOf(id), { kind: 'convert', state: 'writing', source, temp, pid });
  }

  async discard(id, temp) {
    await fsp.rm(temp, { force: true }).catch(() => {});
    await fsp.rm(this.journalOf(id), { force: true }).catch(() => {});
  }

  // The temporary copy is complete and checked: sets the original aside by
  // `mode` ("keep" or "trash") and puts the copy in its place. Resolves to the
  // ledger entry.
  async replace({ id, source, target, temp, mode }) {
    await syncFile(temp);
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
    const journal = { kind: 'convert', state: 'checked', source, target, temp, aside, info: info || null, kept };
    try {
      await writeDurable(this.journalOf(id), journal);
    } catch (err) {
      // Nothing has moved yet: a full disk here only costs the copy.
      if (info) await fsp.rm(info, { force: true }).catch(() => {});
      throw err;
    }
    try {
      await this.pause('synced');
      await fsp.mkdir(path.dirname(aside), { recursive: true });
      await fsp.rename(original, aside);
      await syncDir(path.dirname(aside));
      await syncDir(path.dirname(original));
      await this.pause('aside');
      await fsp.rename(temp, this.abs(target));
      await syncDir(path.dirname(this.abs(target)));
    } catch (err) {
      // A step failed while this process runs: the original goes back to its place.
      if (!(await exists(original)) && (await exists(aside))) await fsp.rename(aside, original).catch(() => {});
      if (await exists(original)) {
        if (info) await fsp.rm(info, { force: true }).catch(() => {});
        await fsp.rm(this.journalOf(id), { force: true }).catch(() => {});
      }
      throw err;
    }
    const entry = await this.remember(journal).catch(() => undefined);
    await fsp.rm(this.journalOf(id), { force: true });
    return entry;
  }

  async ledger() {
    const list = await readJson(this.ledgerFile);
    return Array.isArray(list) ? list.filter((e) => e && typeof e.original === 'string') : [];
  }

  async remember({ source, target, aside, kept }) {
    const entry = { original: source, converted: target, aside: path.relative(this.root, aside), kept, at: new Date().toISOString() };
    const list = (await this.ledger()).filter((e) => e.original !== source && e.converted !== target);
    list.push(entry);
    // Only put-back reads the ledger, and a journal rewrites its entry after a
    // crash: it need not cost the syncs a journal does.
    await writeJsonAtomic(this.ledgerFile, list);
    return entry;
  }

  async forget(pred) {
    const list = await this.ledger();
    const left = list.filter((e) => !pred(e));
    if (left.length !== list.length) await writeJsonAtomic(this.ledgerFile, left);
  }

  // The originals kept aside that can still go back: their kept file is there.
  // Every path must stay inside the folder, whatever the ledger file says.
  async keptOriginals() {
    const out = [];
    for (const e of await this.ledger()) {
      if (!e.kept || ![e.original, e.converted, e.aside].every((p) => this.insideRel(p))) continue;
      if (await exists(path.join(this.root, e.aside))) out.push(e);
    }
    return out;
  }

  insideRel(rel) {
    if (typeof rel !== 'string' || rel === '' || path.isAbsolute(rel)) return false;
    return rel.split(/[\\/]/).every((seg) => seg !== '' && seg !== '.' && seg !== '..');
  }

  // Puts a kept original back in its place; its converted copy goes. The copy
  // is first moved into ".telvane/convert", so the original is never without a place.
  async putBack(original) {
    const entry = (await this.keptOriginals()).find((e) => e.original === original);
    if (!entry) return { ok: false, message: 'That original is not kept any more.' };
    await fsp.mkdir(this.dir, { recursive: true });
    const id = crypto.randomUUID();
    const held = path.join(this.dir, `${id}.held${path.extname(entry.converted)}`);
    const journal = { kind: 'putback', original: entry.original, converted: entry.converted, aside: path.join(this.root, entry.aside), held };
    if ((await exists(this.abs(entry.original))) && entry.original !== entry.converted) {
      return { ok: false, message: `A file named ${entry.original} is already there.` };
    }
    await writeDurable(this.journalOf(id), journal);
    if (await exists(this.abs(entry.converted))) await fsp.rename(this.abs(entry.converted), held);
    await fsp.mkdir(path.dirname(this.abs(entry.original)), { recursive: true });
    await fsp.rename(journal.aside, this.abs(entry.original));
    await syncDir(path.dirname(this.abs(entry.original)));
    await fsp.rm(held, { force: true });
    await this.forget((e) => e.original === entry.original);
    await fsp.rm(this.journalOf(id), { force: true });
    return { ok: true, original: entry.original };
  }

  // Finishes or undoes what a killed run left, then removes every stray
  // temporary file. Run before anything else touches the library.
  async recover() {
    const names = await fsp.readdir(this.dir).catch(() => []);
    let touched = 0;
    for (const name of names.filter((n) => /^[0-9a-f-]{36}\.json$/.test(n))) {
      const file = path.join(this.dir, name);
      const j = await readJson(file);
      if (j) {
        try {
          await this.recoverOne(j);
        } catch (err) {
          // Leave the journal: a later start tries again, and nothing was lost.
          this.log(`Couldn't finish an interrupted conversion of ${j.source || j.original} (${err.code || err.message})`);
          continue;
        }
        touched++;
      }
      await fsp.rm(file, { force: true });
    }
    // Whatever is left in the work folder belongs to no journal.
    for (const name of await fsp.readdir(this.dir).catch(() => [])) {
      if (!/\.json$/.test(name)) await fsp.rm(path.join(this.dir, name), { force: true, recursive: true }).catch(() => {});
    }
    return touched;
  }

  async recoverOne(j) {
    if (j.kind === 'putback') {
      if (await exists(j.aside)) {
        if ((await exists(j.held)) && !(await exists(this.abs(j.converted)))) await fsp.rename(j.held, this.abs(j.converted));
        this.log(`Undid an interrupted put-back of ${j.original}`);
      } else {
        await fsp.rm(j.held, { force: true });
        await this.forget((e) => e.original === j.original);
        this.log(`Finished an interrupted put-back of ${j.original}`);
      }
      return;
    }
    if (j.state === 'writing') {
      killOrphan(j.pid, j.temp);
      await fsp.rm(j.temp, { force: true });
      this.log(`Discarded the unfinished conversion of ${j.source}`);
      return;
    }
    const target = this.abs(j.target);
    if (await exists(j.aside)) {
      // The original is set aside: the checked copy belongs in its place.
      if (await exists(j.temp)) {
        if (await exists(target)) await fsp.rm(j.temp, { force: true });
        else await fsp.rename(j.temp, target);
      }
      await this.remember(j);
      this.log(`Finished the interrupted conversion of ${j.source}`);
    } else if (await exists(this.abs(j.source))) {
      await fsp.rm(j.temp, { force: true });
      if (j.info) await fsp.rm(j.info, { force: true });
      this.log(`Undid the interrupted conversion of ${j.source}`);
    } else if ((await exists(j.temp)) && !(await exists(target))) {
      // The original went elsewhere meanwhile; the checked copy is all there is.
      await fsp.rename(j.temp, target);
    }
  }
}

module.exports = { Replacer, writeDurable, keepFlushing };

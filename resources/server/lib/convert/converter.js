'use strict';
// The conversion engine: which videos of the folder need readying for the TV,
// and batches that convert them one at a time. A converted copy replaces its
// original only once checked (Replacer); a stopped batch keeps the ones done
// and discards the one in progress.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { DATA_FOLDER, writeJsonAtomic } = require('../files');
const { probeStreams, planFor, checkCopy, durationOf } = require('./formats');
const { runFfmpeg } = require('./ffmpeg');
const { Replacer, keepFlushing } = require('./replace');
const { FolderLease } = require('./folderlease');
const { identityOf } = require('./safefs');
const { pausePoint } = require('./pause');

const CLASSIFY_PARALLEL = 2;
// How long a request to convert everything waits for the formats pass before
// it is answered and the batch starts once the pass is done.
const ANSWER_WITHIN_MS = 2000;

class Converter {
  constructor({ config, library, log = () => {}, env = process.env, pause = pausePoint(env), answerWithinMs = ANSWER_WITHIN_MS, lockOptions = {} }) {
    this.answerWithinMs = answerWithinMs;
    this.ffmpeg = config.ffmpeg;
    this.ffprobe = config.ffprobe;
    this.keepOriginals = config.keepOriginals !== false;
    this.library = library;
    this.log = log;
    this.pause = pause;
    this.replacer = library.root ? new Replacer({ root: library.root, log, env, pause }) : null;
    // One server converts in a folder at a time.
    this.folder = library.root
      ? new FolderLease({ dir: path.join(library.root, DATA_FOLDER), recover: () => this.recoverHeld(), onHolder: () => this.events++, log, lockOptions })
      : null;
    this.unfinished = []; // interrupted conversions recovery could not finish: [{ path, reason }]
    this.retried = new Set();
    this.formats = new Map(); // path → { size, mtimeMs, plan } or { …, error }
    this.formatsChanged = 0; // moves on with every change to `formats`
    this.neededOf = { key: '', paths: [] };
    this.classified = -1; // library version the formats were last read for
    this.classifying = null;
    this.formatsLoaded = false;
    this.queue = [];
    this.current = null; // { path, progress }
    this.batch = null; // { total, finished, converted, failed }
    this.failures = new Map(); // path → { path, reason, at }
    this.running = null;
    this.stopping = false;
    this.abortCurrent = null;
    this.deferred = null; // a batch of everything waiting for the formats pass
    this.lock = Promise.resolve();
    this.changes = 0; // moves on whenever an original is set aside or put back
    this.events = 0; // moves on whenever a batch starts, a file finishes or a batch ends
  }

  // Moves on whenever the conversion card would read differently, its
  // percentages aside (the card redraws those itself).
  stateVersion() {
    return `${this.changes}.${this.events}.${this.classified}.${this.classifying ? 1 : 0}.${this.folder ? this.folder.key() : ''}.${this.unfinished.length}`;
  }

  get available() {
    return Boolean(this.ffmpeg && this.ffprobe && this.replacer);
  }

  // Runs `fn` while no replacement is under way, here or by another server on
  // the same folder: the originals folder and the ledger change only through
  // here. Rejects with the holder's name when another server converts here.
  exclusive(fn) {
    const step = async () => {
      await this.takeFolder();
      try {
        return await fn();
      } finally {
        await this.dropFolder();
      }
    };
    const run = this.lock.then(step, step);
    this.lock = run.catch(() => {});
    return run;
  }

  takeFolder() {
    return this.folder ? this.folder.take() : Promise.resolve();
  }

  dropFolder() {
    return this.folder ? this.folder.drop() : Promise.resolve();
  }

  // Finishes or undoes what a killed run left, once this server holds the folder.
  async recoverHeld() {
    const { touched, unfinished } = await this.replacer.recover();
    if (touched || unfinished.length !== this.unfinished.length) this.changes++;
    this.unfinished = unfinished;
    this.recovered = touched;
  }

  // Finishes or undoes what a killed run left. Called once, before the first
  // scan; when another server converts in the folder, its work is left alone
  // and looked at again when this one next takes the folder.
  async recover() {
    if (!this.replacer) return 0;
    this.recovered = 0;
    // Nothing was left: no need to take the folder (nor to write in it) at every start.
    if ((await fsp.readdir(this.replacer.dir).catch(() => [])).length === 0) return 0;
    try {
      await this.exclusive(async () => {});
    } catch (err) {
      if (!err.holder) throw err;
      this.log(`${err.message} Its conversions are left to it.`);
      return 0;
    }
    return this.recovered;
  }

  // Originals that recovery could not finish: each is the only copy of its
  // video until its conversion is finished, so it is never deleted.
  async sparedOriginals() {
    return this.replacer ? this.replacer.pendingAsides() : new Set();
  }

  // Reads the streams of every video not read since it last changed, in the
  // background; the counts fill in as it goes.
  refresh() {
    if (this.folder) this.folder.readHolder();
    if (!this.ffprobe || this.classifying || this.classified === this.library.version) return this.classifying || Promise.resolve();
    this.classifying = this.classify().finally(() => {
      this.classifying = null;
    });
    return this.classifying;
  }

  // The formats read by an earlier run, so that a start does not read a big library again.
  async loadFormats() {
    this.formatsLoaded = true;
    try {
      const saved = JSON.parse(await fsp.readFile(this.formatsFile(), 'utf8'));
      for (const [rel, entry] of Object.entries(saved.formats || {})) {
        if (entry && entry.plan && Number.isFinite(entry.size) && !this.formats.has(rel)) {
          this.formats.set(rel, entry);
          this.formatsChanged++;
        }
      }
    } catch {
      // none yet, or unreadable: read them again
    }
  }

  formatsFile() {
    return path.join(this.library.root, DATA_FOLDER, 'formats.json');
  }

  async classify() {
    if (!this.formatsLoaded && this.library.root) await this.loadFormats();
    const version = this.library.version;
    const videos = this.library.videos.slice();
    const keep = new Set(videos.map((v) => v.path));
    for (const p of this.formats.keys()) if (!keep.has(p) && this.formats.delete(p)) this.formatsChanged++;
    const todo = videos.filter((v) => {
      const known = this.formats.get(v.path);
      return !known || known.size !== v.size || known.mtimeMs !== v.mtimeMs;
    });
    let next = 0;
    const worker = async () => {
      while (next < todo.length) {
        const v = todo[next++];
        await this.readFormat(v.path, v);
      }
    };
    await Promise.all(Array.from({ length: Math.min(CLASSIFY_PARALLEL, todo.length) }, worker));
    this.classified = version;
    if (todo.length > 0) {
      const saved = Object.fromEntries([...this.formats].filter(([, e]) => e.plan && Number.isFinite(e.size)));
      await writeJsonAtomic(this.formatsFile(), { version: 1, formats: saved }).catch(() => {});
    }
  }

  async readFormat(rel, known) {
    const info = await probeStreams(this.ffprobe, this.absPath(rel));
    const entry = { size: known && known.size, mtimeMs: known && Math.round(known.mtimeMs) };
    if (info.error) entry.error = info.error;
    else {
      entry.plan = planFor(info, rel);
      entry.duration = durationOf(info);
    }
    this.formats.set(rel, entry);
    this.formatsChanged++;
    return { info, entry };
  }

  absPath(rel) {
    return path.join(this.library.root, ...rel.split('/'));
  }

  // Paths of the videos that do not play on the TV yet and can be converted.
  // Kept until the library or a format changes: every page with the
  // conversion card asks, and a big library took milliseconds each time.
  needed() {
    const key = `${this.library.version}.${this.formatsChanged}`;
    if (this.neededOf.key === key && this.neededOf.videos === this.library.videos) return this.neededOf.paths;
    const out = [];
    for (const v of this.library.videos) {
      const f = this.formats.get(v.path);
      if (f && f.plan && !f.plan.plays && !f.plan.unconvertible) out.push(v.path);
    }
    this.neededOf = { key, videos: this.library.videos, paths: out };
    return out;
  }

  status() {
    const active = this.queue.length + (this.current ? 1 : 0);
    const b = this.batch;
    return {
      active,
      queued: this.queue.length,
      available: this.available,
      checking: Boolean(this.classifying),
      needed: this.needed().length,
      batch: b && {
        progress: b.total ? Math.min(1, (b.finished + (this.current ? this.current.progress : 0)) / b.total) : 0,
        finished: b.finished,
        total: b.total,
        failed: b.failed,
        current: this.current && { path: this.current.path, progress: this.current.progress },
      },
      failed: [...this.failures.values()],
      elsewhere: this.folder && this.folder.elsewhere && { host: this.folder.elsewhere.host, here: this.folder.elsewhere.here },
      unfinished: this.unfinished.map(({ path: p, reason }) => ({ path: p, reason })),
    };
  }

  // Starts a batch of the named videos, or of every one that needs it; named
  // videos join a running batch. Resolves to { ok, added, total } or { ok: false, message }.
  async start(paths) {
    if (!this.available) return { ok: false, message: this.replacer ? 'ffmpeg or ffprobe was not found.' : 'No video folder is set.' };
    // A batch being stopped ends first, so that it cannot drop the new one.
    if (this.stopping && this.running) await this.running;
    let wanted;
    if (Array.isArray(paths)) {
      wanted = paths.filter((p) => typeof p === 'string' && this.library.video(p));
    } else {
      const read = this.refresh().then(() => true);
      let timer;
      const waited = new Promise((resolve) => {
        timer = setTimeout(() => resolve(false), this.answerWithinMs);
      });
      const done = await Promise.race([read, waited]);
      clearTimeout(timer);
      if (!done) {
        // A big library's first pass takes a while: the batch follows it, unless stopped meanwhile.
        const ticket = {};
        this.deferred = ticket;
        read.then(() => this.deferred === ticket && ((this.deferred = null), this.start()));
        return { ok: true, added: 0, pending: true, total: this.batch ? this.batch.total : 0 };
      }
      wanted = this.needed();
    }
    const busy = new Set(this.queue);
    if (this.current) busy.add(this.current.path);
    const added = [...new Set(wanted)].filter((p) => !busy.has(p));
    if (added.length === 0) return { ok: true, added: 0, total: this.batch ? this.batch.total : 0 };
    if (!this.running) {
      // The batch holds the folder for its whole length.
      try {
        await this.takeFolder();
      } catch (err) {
        if (err.holder) return { ok: false, message: err.message, elsewhere: this.status().elsewhere };
        return { ok: false, message: `Couldn't start converting in the video folder (${err.code || err.message}).` };
      }
      if (this.running) await this.dropFolder();
    }
    if (!this.batch) this.batch = { total: 0, finished: 0, converted: 0, failed: 0 };
    this.batch.total += added.length;
    this.queue.push(...added);
    this.events++;
    if (!this.running) this.running = this.run();
    return { ok: true, added: added.length, total: this.batch.total };
  }

  // Stops the batch: the one in progress is discarded before this resolves.
  async stop() {
    this.deferred = null;
    if (!this.running) return { stopped: 0 };
    const stopped = this.queue.length + (this.current ? 1 : 0);
    this.stopping = true;
    this.queue = [];
    if (this.abortCurrent) this.abortCurrent();
    await this.running;
    return { stopped };
  }

  async run() {
    try {
      while (this.queue.length > 0 && !this.stopping) {
        const rel = this.queue.shift();
        this.current = { path: rel, progress: 0 };
        this.failures.delete(rel);
        let outcome;
        try {
          outcome = await this.convertOne(rel);
        } catch (err) {
          outcome = { ok: false, reason: err.code === 'ENOSPC' ? 'No space left on device' : err.message };
          if (err.code === 'ECHANGED') Object.assign(outcome, { changed: true, reason: `${err.message}: its copy was discarded, and it is converted once it stays the same` });
        }
        this.current = null;
        this.events++;
        if (outcome.stopped) break;
        // Still being written (a download, a copy): tried once more at the end of the batch.
        if (outcome.changed && !this.retried.has(rel)) {
          this.retried.add(rel);
          this.queue.push(rel);
          continue;
        }
        this.batch.finished++;
        if (outcome.ok) {
          if (outcome.converted) this.batch.converted++;
        } else {
          this.batch.failed++;
          this.failures.set(rel, { path: rel, reason: outcome.reason, at: new Date().toISOString() });
          this.log(`Couldn't convert ${rel}: ${outcome.reason}`);
        }
      }
    } finally {
      this.current = null;
      this.queue = [];
      this.batch = null;
      this.running = null;
      this.stopping = false;
      this.abortCurrent = null;
      this.retried.clear();
      this.events++;
      await this.dropFolder();
    }
  }

  async convertOne(rel) {
    const source = this.absPath(rel);
    const st = await fsp.lstat(source);
    // Moving a link aside would set aside a name, not the video.
    if (!st.isFile()) return { ok: false, reason: 'It is a link to another file; convert that file instead' };
    // The reading of the formats pass serves while the file is unchanged.
    let entry = this.formats.get(rel);
    if (!entry || !entry.plan || entry.size !== st.size || entry.mtimeMs !== Math.round(st.mtimeMs)) ({ entry } = await this.readFormat(rel, st));
    if (entry.error) return { ok: false, reason: entry.error };
    const plan = entry.plan;
    if (plan.plays) return { ok: true };
    if (plan.unconvertible) return { ok: false, reason: `Can't be converted: ${plan.unconvertible}` };
    if (plan.target !== rel && (await fsp.lstat(this.absPath(plan.target)).then(() => true, () => false))) {
      return { ok: false, reason: `A file named ${path.posix.basename(plan.target)} is already there` };
    }
    if (this.stopping) return { stopped: true };
    const prep = await this.replacer.prepare(rel, plan.target);
    if (prep.refused) return { ok: false, reason: prep.refused };

    const duration = entry.duration;
    let firstProgress;
    const progressed = new Promise((resolve) => {
      firstProgress = resolve;
    });
    // The journal is on disk before ffmpeg starts: a kill at any moment
    // leaves a journal that names the copy, and so the ffmpeg writing it.
    await this.replacer.writing(prep.id, { source: rel, temp: prep.temp });
    const job = runFfmpeg({
      ffmpeg: this.ffmpeg,
      input: source,
      output: prep.temp,
      args: plan.args,
      duration,
      onProgress: (p) => {
        if (this.current) this.current.progress = p;
        if (p > 0) firstProgress();
      },
    });
    const stopped = new Promise((resolve) => {
      this.abortCurrent = () => {
        job.kill();
        resolve();
      };
    });
    const stopFlushing = keepFlushing(prep.temp);
    try {
      await this.pause('started', { onPause: () => job.child.kill('SIGSTOP') });
      if (job.pid) await this.replacer.writing(prep.id, { source: rel, temp: prep.temp, pid: job.pid });
      await Promise.race([progressed, job.done]);
      await Promise.race([this.pause('writing', { onPause: () => job.child.kill('SIGSTOP') }), stopped]);
      const result = await job.done;
      await stopFlushing();
      if (!result.ok || this.stopping) {
        await this.replacer.discard(prep.id, prep.temp);
        return this.stopping ? { stopped: true } : { ok: false, reason: result.reason };
      }
      const check = checkCopy(duration, await probeStreams(this.ffprobe, prep.temp));
      if (!check.ok || this.stopping) {
        await this.replacer.discard(prep.id, prep.temp);
        return this.stopping ? { stopped: true } : { ok: false, reason: result.lastError || check.reason };
      }
      this.abortCurrent = null;
      const mode = this.keepOriginals ? 'keep' : 'trash';
      const stillOurs = () => (this.folder ? this.folder.stillHeld() : Promise.resolve(true));
      await this.exclusive(() => this.replacer.replace({ id: prep.id, source: rel, target: plan.target, temp: prep.temp, mode, sourceId: identityOf(st), stillOurs }));
      this.changes++;
      this.formats.set(plan.target, { plan: { plays: true } });
      this.formatsChanged++;
      this.log(`Converted ${rel}${plan.remux ? ' (streams copied)' : ''}`);
      await this.library.scan();
      return { ok: true, converted: true };
    } catch (err) {
      job.kill();
      await job.done;
      await stopFlushing();
      // With the original set aside and its name taken, the journal and the
      // copy stay for recovery to finish.
      if (!err.keepJournal) await this.replacer.discard(prep.id, prep.temp);
      throw err;
    }
  }

  // Where the video once at `rel` went when it was converted, if it is there.
  async convertedPathOf(rel) {
    if (!this.replacer) return undefined;
    const entry = (await this.replacer.ledger()).find((e) => e.original === rel && e.converted !== rel && this.replacer.insideRel(e.converted));
    return entry && this.library.video(entry.converted) ? entry.converted : undefined;
  }

  keptOriginals() {
    return this.replacer ? this.replacer.keptOriginals() : Promise.resolve([]);
  }

  async putBack(original) {
    if (!this.replacer) return { ok: false, message: 'No video folder is set.' };
    if (this.current && (this.current.path === original || this.queue.includes(original))) {
      return { ok: false, message: 'That video is being converted.' };
    }
    let done;
    try {
      done = await this.exclusive(() => this.replacer.putBack(original));
    } catch (err) {
      if (!err.holder) throw err;
      return { ok: false, message: err.message };
    }
    if (done.ok) {
      this.changes++;
      this.log(`Put back the original of ${original}`);
      await this.library.scan();
    }
    return done;
  }
}

module.exports = { Converter };

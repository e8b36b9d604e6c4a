'use strict';
// One server converts in a video folder at a time. Two servers can share a
// folder (two users of one computer, or two computers on one share), and
// each would take the other's half-written copies for its own crash's
// leftovers. The lock is the file ".telvane/convert.lock", created
// exclusively (O_EXCL holds on local filesystems and on NFS and SMB shares
// alike) and naming its holder's host and process. While held it carries a
// heartbeat, so a holder that vanished with its computer is taken over once
// its heartbeat has stopped; a holder on this computer is over as soon as its
// process is. Idle servers hold nothing and wake for nothing.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');

const HEARTBEAT_MS = 10000;
// A heartbeat unchanged for this long, as this server's own clock sees it,
// means the holder is gone. Clocks of two computers need not agree, so the
// holder's own time only counts once it is far in the past.
const STALE_MS = 60000;
const LONG_STALE_MS = 30 * 60000;

function startTimeOf(pid) {
  try {
    // Field 22 of /proc/PID/stat, after the command name in parentheses.
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19];
  } catch {
    return undefined;
  }
}

function alive(pid, start) {
  if (!Number.isInteger(pid) || pid <= 0) return false;
  try {
    process.kill(pid, 0);
  } catch (err) {
    if (err.code !== 'EPERM') return false;
  }
  // A number used again by a later process is not the holder.
  const now = startTimeOf(pid);
  return start === undefined || now === undefined || now === start;
}

class FolderLock {
  constructor({ dir, host = os.hostname(), pid = process.pid, heartbeatMs = HEARTBEAT_MS, staleMs = STALE_MS, now = () => Date.now(), log = () => {} }) {
    this.file = path.join(dir, 'convert.lock');
    this.host = host;
    this.pid = pid;
    this.start = startTimeOf(pid);
    this.heartbeatMs = heartbeatMs;
    this.staleMs = staleMs;
    this.now = now;
    this.log = log;
    this.token = null; // ours while we hold the lock
    this.timer = null;
    this.beat = 0;
    this.seen = null; // { text, at }: the other holder's file as last read, and since when unchanged
    this.lost = false;
  }

  get held() {
    return this.token !== null;
  }

  record() {
    return { host: this.host, pid: this.pid, start: this.start, token: this.token, beat: this.beat, at: new Date(this.now()).toISOString() };
  }

  // Resolves to { ok: true } once held, or { ok: false, holder } with the
  // holder's { host, pid, here, at } while another server holds it.
  async acquire() {
    if (this.held) return { ok: true };
    // Not recursive: a folder that is not there (a share not mounted) must
    // not be made on the disk beneath it.
    await fsp.mkdir(path.dirname(this.file)).catch((err) => (err.code === 'EEXIST' ? undefined : Promise.reject(err)));
    for (let attempt = 0; attempt < 3; attempt++) {
      this.token = crypto.randomUUID();
      this.beat = 0;
      try {
        const fh = await fsp.open(this.file, 'wx', 0o644);
        try {
          await fh.writeFile(JSON.stringify(this.record()) + '\n');
          await fh.sync();
        } finally {
          await fh.close();
        }
      } catch (err) {
        this.token = null;
        if (err.code !== 'EEXIST') throw err;
        const other = await this.inspect();
        if (!other.stale) return { ok: false, holder: other.holder };
        await this.takeOver(other.text);
        continue;
      }
      this.lost = false;
      this.seen = null;
      this.timer = setInterval(() => this.heartbeat(), this.heartbeatMs);
      this.timer.unref();
      return { ok: true };
    }
    const other = await this.inspect();
    return { ok: false, holder: other.holder };
  }

  // Who holds the lock and whether they are gone: { holder, stale, text }.
  async inspect() {
    let text;
    try {
      text = await fsp.readFile(this.file, 'utf8');
    } catch (err) {
      if (err.code === 'ENOENT') return { holder: null, stale: true, text: null };
      throw err;
    }
    let rec = {};
    try {
      rec = JSON.parse(text) || {};
    } catch {
      // being written this very moment, or left half-written: judged by its heartbeat alone
    }
    const holder = { host: typeof rec.host === 'string' ? rec.host : null, pid: Number.isInteger(rec.pid) ? rec.pid : null, at: typeof rec.at === 'string' ? rec.at : null };
    holder.here = holder.host === this.host;
    const t = this.now();
    if (!this.seen || this.seen.text !== text) this.seen = { text, at: t };
    // Ours, left by a release that could not remove it.
    if (holder.here && rec.pid === this.pid && rec.start === this.start) return { holder, stale: true, text };
    if (holder.here && holder.pid !== null) return { holder, stale: !alive(holder.pid, rec.start), text };
    const written = Date.parse(holder.at);
    const stale = t - this.seen.at >= this.staleMs || (Number.isFinite(written) && t - written > LONG_STALE_MS);
    return { holder, stale, text };
  }

  // Moves the stale lock out of the way, unless it changed since it was read
  // (its holder came back, or another server took it over first).
  async takeOver(staleText) {
    const aside = `${this.file}.${crypto.randomUUID()}.stale`;
    try {
      await fsp.rename(this.file, aside);
    } catch (err) {
      if (err.code === 'ENOENT') return;
      throw err;
    }
    const moved = await fsp.readFile(aside, 'utf8').catch(() => null);
    if (staleText !== null && moved !== staleText) {
      // Not the one judged stale: it goes back, and we wait our turn.
      await fsp.link(aside, this.file).catch(() => {});
    } else {
      this.log(`Took over the conversion lock of ${this.seen && this.seen.text ? this.describe(moved) : 'a server that is gone'}`);
    }
    await fsp.unlink(aside).catch(() => {});
    this.seen = null;
  }

  describe(text) {
    try {
      const rec = JSON.parse(text);
      return `${rec.host} (process ${rec.pid})`;
    } catch {
      return 'a server that is gone';
    }
  }

  async ours() {
    try {
      return JSON.parse(await fsp.readFile(this.file, 'utf8')).token === this.token;
    } catch {
      return false;
    }
  }

  async heartbeat() {
    if (!this.held || this.beating) return;
    this.beating = true;
    try {
      if (!(await this.ours())) {
        this.lost = true;
        this.log('The conversion lock was taken by another server');
        return;
      }
      this.beat++;
      await fsp.writeFile(this.file, JSON.stringify(this.record()) + '\n');
    } catch {
      // a share that is away for a moment: the next beat tries again
    } finally {
      this.beating = false;
    }
  }

  // Whether we still hold it, read from the file: a share that was away
  // longer than the heartbeat may have let another server take over.
  async stillHeld() {
    return this.held && !this.lost && (await this.ours());
  }

  async release() {
    if (!this.held) return;
    clearInterval(this.timer);
    this.timer = null;
    if (await this.ours()) await fsp.unlink(this.file).catch(() => {});
    this.token = null;
  }
}

module.exports = { FolderLock };

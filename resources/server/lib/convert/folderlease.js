'use strict';
// This server's hold on the folder's conversion lock (FolderLock), shared by
// what needs it at once: a batch holds it for its whole length, and each
// exclusive step (a replacement, a put back, deleting the originals) takes
// another lease. Taken afresh, the folder is first brought back to a known
// state by `recover`: no other server converts there now, so every journal
// in it is a leftover. When another server holds the lock, its holder is
// known here for the conversion card.

const { FolderLock } = require('./folderlock');

// How often the pages' questions may read who holds the folder's lock.
const HOLDER_FRESH_MS = 2000;

function busyError(holder) {
  const who = holder && holder.host ? (holder.here ? 'Another Telvane server on this computer' : holder.host) : 'Another Telvane server';
  return Object.assign(new Error(`${who} is converting videos in this folder. This server converts once it has finished.`), { holder });
}

class FolderLease {
  // onHolder(): the holder elsewhere changed.
  constructor({ dir, recover, onHolder = () => {}, log = () => {}, lockOptions = {} }) {
    this.lock = new FolderLock({ dir, log, ...lockOptions });
    this.recover = recover;
    this.onHolder = onHolder;
    this.log = log;
    this.leases = 0;
    this.taking = null;
    this.elsewhere = null; // { host, pid, here, at } of the server converting here, when not this one
    this.readAt = 0;
  }

  // Takes a lease; rejects with an error carrying `holder` while another server holds the folder.
  async take() {
    while (this.taking) await this.taking.catch(() => {});
    if (this.leases > 0) {
      this.leases++;
      return;
    }
    this.taking = (async () => {
      const got = await this.lock.acquire();
      this.readAt = Date.now();
      if (!got.ok) {
        this.note(got.holder);
        throw busyError(got.holder);
      }
      this.note(null);
      this.leases = 1;
      try {
        await this.recover();
      } catch (err) {
        this.log(`Couldn't check for interrupted conversions: ${err.message}`);
      }
    })();
    try {
      await this.taking;
    } finally {
      this.taking = null;
    }
  }

  async drop() {
    if (this.leases === 0) return;
    if (--this.leases === 0) await this.lock.release().catch(() => {});
  }

  stillHeld() {
    return this.lock.stillHeld();
  }

  key() {
    return this.elsewhere ? `${this.elsewhere.host}:${this.elsewhere.pid}` : '';
  }

  note(holder) {
    const before = this.key();
    this.elsewhere = holder ? { host: holder.host, pid: holder.pid, here: holder.here, at: holder.at } : null;
    if (before !== this.key()) this.onHolder();
  }

  // Who converts in the folder when it is not this server, read now and then
  // as pages ask, so that an idle server wakes for nothing.
  readHolder() {
    if (this.leases > 0 || this.taking || Date.now() - this.readAt < HOLDER_FRESH_MS) return;
    this.readAt = Date.now();
    this.lock
      .inspect()
      .then(({ holder, stale }) => this.leases === 0 && this.note(stale ? null : holder))
      .catch(() => {});
  }
}

module.exports = { FolderLease };

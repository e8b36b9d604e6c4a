'use strict';
// What viewer sessions must remember across restarts of the server, kept in
// "local/sessions.json" of the data directory: the ids signed out (until their
// last cookie would have expired anyway) and the password generation that
// every cookie is signed with. The generation is new whenever the viewer
// password differs from the one it was made for, so a password changed and
// then set back does not bring the old sessions back. The file names the
// password only by an HMAC keyed with the server's secret.

const crypto = require('node:crypto');
const fs = require('node:fs');
const { writeJsonAtomic } = require('./files');

const MAX_REVOKED = 100000;

const newGeneration = () => crypto.randomBytes(8).toString('hex');

// A store that forgets with the process: for a server without a data file.
function memorySessionStore() {
  const revoked = new Map();
  return {
    generation: newGeneration(),
    isRevoked: (id) => revoked.has(id),
    revoke: async (id, until, at) => {
      for (const [old, expiry] of revoked) if (expiry <= at) revoked.delete(old);
      if (revoked.size < MAX_REVOKED) revoked.set(id, until);
    },
  };
}

function readState(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (err) {
    return err.code === 'ENOENT' ? { missing: true } : { unreadable: err.code || err.message };
  }
  try {
    const state = JSON.parse(text);
    if (state && typeof state.generation === 'string' && typeof state.password === 'string' && state.revoked && typeof state.revoked === 'object') return { state };
  } catch {
    // fall through: not a file of ours
  }
  return { unreadable: 'not a sessions file' };
}

// file: the JSON file; secret and password: the server's. Reads the file once,
// synchronously, at start.
function fileSessionStore({ file, secret, password, now = () => Date.now(), log = () => {} }) {
  const fingerprint = crypto.createHmac('sha256', secret).update(`viewer-password:${password || ''}`).digest('hex');
  const read = readState(file);
  // A file that is gone or unreadable tells nothing of the sessions it
  // revoked: a new generation ends them all rather than letting them back.
  if (read.unreadable) log(`Couldn't read the viewer sessions (${read.unreadable}): every viewer signs in again`);
  const same = read.state && read.state.password === fingerprint;
  const at = now() / 1000;
  const revoked = new Map();
  if (same) for (const [id, until] of Object.entries(read.state.revoked)) if (typeof until === 'number' && until > at) revoked.set(id, until);
  const generation = same ? read.state.generation : newGeneration();

  let writing = Promise.resolve();
  function save() {
    const state = { generation, password: fingerprint, revoked: Object.fromEntries(revoked) };
    // One write at a time, each with everything known when it starts.
    writing = writing.then(() => writeJsonAtomic(file, state)).catch((err) => log(`Couldn't save the viewer sessions: ${err.code || err.message}`));
    return writing;
  }
  if (!same) save();

  return {
    generation,
    isRevoked: (id) => revoked.has(id),
    // Resolves once the revocation is on disk (or its write has failed and been logged).
    revoke(id, until, nowSeconds) {
      for (const [old, expiry] of revoked) if (expiry <= nowSeconds) revoked.delete(old);
      if (revoked.size < MAX_REVOKED) revoked.set(id, until);
      return save();
    },
    saved: () => writing,
  };
}

module.exports = { fileSessionStore, memorySessionStore };

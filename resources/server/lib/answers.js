'use strict';
// Answers kept ready until what they show changes: each is built once per
// version of the library (big ones in chunks, so no request waits long behind
// another), compressed once off the main thread, and revalidated by ETag.
// A kept answer is a list of Buffers that is never joined: copying a listing
// of megabytes into one Buffer held the event loop as long as building it.

const crypto = require('node:crypto');
const zlib = require('node:zlib');

const MIN_COMPRESS = 1024;
// Long work runs in chunks of CHUNK entries, and yields to the event loop once
// a turn has spent TURN_MS on it. The budget is shared: answers built at the
// same time (after a change, every page at once) together take no more.
// Chunks are short because each answer being built may start one just before
// the budget ends: with every page building at once, chunks of 50 rows let a
// turn run several milliseconds past it.
const CHUNK = 16;
const TURN_MS = 3;
const MAX_VARIANTS = 16;
// Up to this size an answer goes out in one write (one system call with its
// headers); a bigger one in pieces, so that a turn of the event loop copies
// at most a piece per client into the socket.
const ONE_WRITE = 1024 * 1024;
const PIECE = 256 * 1024;
// ETags from another run of the server must never match this one's answers.
const BOOT = crypto.randomBytes(6).toString('base64url');

// Work waiting for a turn with budget left. The first turn after a wait opens
// a budget of TURN_MS; whoever resumes after it is spent waits for the next.
// The first waiter of a turn goes on whatever the clock says, so that work
// always moves even when something else took the turn's budget.
let turnEnds = 0;
const waiting = [];
let turnAsked = false;
function nextBudget() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    if (turnAsked) return;
    turnAsked = true;
    setImmediate(() => {
      turnAsked = false;
      turnEnds = performance.now() + TURN_MS;
      waiting.splice(0).forEach((go, i) => go(i === 0));
    });
  });
}

// Resolves at once while this turn's budget lasts, else in a later turn.
async function pace() {
  while (performance.now() >= turnEnds) if (await nextBudget()) return;
}

// Calls fn(item, index) for every item, a chunk at a time.
async function eachSlice(items, fn) {
  for (let i = 0; i < items.length; i += CHUNK) {
    await pace();
    const end = Math.min(items.length, i + CHUNK);
    for (let j = i; j < end; j++) fn(items[j], j);
  }
}

// `items` sorted by `compare` (stably) into a new array, a slice at a time: a
// merge sort of short runs, so a folder of twenty thousand names never holds
// a turn of the event loop for the whole sort.
const RUN = 64;
async function sortInSlices(items, compare) {
  let from = items.slice();
  const n = from.length;
  if (n <= RUN) return from.sort(compare);
  for (let i = 0; i < n; i += RUN) {
    await pace();
    const run = from.slice(i, i + RUN).sort(compare);
    for (let k = 0; k < run.length; k++) from[i + k] = run[k];
  }
  let to = new Array(n);
  let moved = 0;
  for (let width = RUN; width < n; width *= 2) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n);
      const hi = Math.min(lo + 2 * width, n);
      let i = lo;
      let j = mid;
      for (let k = lo; k < hi; k++) {
        if (++moved % RUN === 0) await pace();
        to[k] = j >= hi || (i < mid && compare(from[i], from[j]) <= 0) ? from[i++] : from[j++];
      }
    }
    [from, to] = [to, from];
  }
  return from;
}

// The JSON array of `items` mapped by `each`, as an array of Buffers.
async function jsonBytes(items, each) {
  return [Buffer.from('['), ...(await bufferList(items, (item) => JSON.stringify(each(item)), ',')), Buffer.from(']')];
}

// The bytes of `items` by `each` (text), joined by `separator`, a chunk at a
// time, as an array of Buffers.
async function bufferList(items, each, separator = '') {
  const parts = [];
  const sep = Buffer.from(separator);
  const texts = [];
  let length = 0;
  for (let i = 0; i < items.length; i += CHUNK) {
    await pace();
    const text = items.slice(i, i + CHUNK).map(each).join(separator);
    texts.push(i > 0 && sep.length ? separator + text : text);
    length += text.length;
    // Fewer, bigger Buffers: each one is a write of its own when sent.
    if (length >= 64 * 1024 || i + CHUNK >= items.length) {
      parts.push(Buffer.from(texts.join(''), 'utf8'));
      texts.length = 0;
      length = 0;
    }
  }
  return parts;
}

// A text with one long part already in bytes (Buffers): `text` holds
// PLACEHOLDER where `parts` go.
const PLACEHOLDER = '\u0000part\u0000';
function spliceBytes(text, parts) {
  const at = text.indexOf(PLACEHOLDER);
  if (at < 0) return [Buffer.from(text, 'utf8')];
  return [Buffer.from(text.slice(0, at), 'utf8'), ...parts, Buffer.from(text.slice(at + PLACEHOLDER.length), 'utf8')];
}

const lengthOf = (parts) => parts.reduce((sum, p) => sum + p.length, 0);

// Small answers are joined, so that they go out in one write of one Buffer.
function compact(parts, length) {
  return parts.length > 1 && length <= ONE_WRITE ? [Buffer.concat(parts, length)] : parts;
}

// Gzip of the parts in zlib's thread pool; resolves to its output parts.
function gzipParts(parts) {
  return new Promise((resolve, reject) => {
    const z = zlib.createGzip({ level: 6, chunkSize: 64 * 1024 });
    const out = [];
    z.on('data', (chunk) => out.push(chunk));
    z.on('end', () => resolve(out));
    z.on('error', reject);
    for (const p of parts) z.write(p);
    z.end();
  });
}

// built: a string, an array of Buffers in order, or { parts, ...more } where
// `more` travels with the entry (what a route needs to send a variant of it).
async function entryOf(built, type, tag) {
  const source = typeof built === 'string' ? [Buffer.from(built, 'utf8')] : Array.isArray(built) ? built : built.parts;
  const length = lengthOf(source);
  const parts = compact(source, length);
  let gzip = null;
  if (length >= MIN_COMPRESS) {
    await pace();
    const packed = await gzipParts(parts);
    const packedLength = lengthOf(packed);
    if (packedLength < length) gzip = { parts: compact(packed, packedLength), length: packedLength };
  }
  const more = typeof built === 'object' && !Array.isArray(built) ? built : {};
  return { ...more, parts, length, gzip, type, etag: `"${BOOT}-${tag}"` };
}

// One answer per key (a route and its variant), rebuilt when version(key) moves.
// build(key, context) resolves to the answer (see entryOf); context is what
// the request that started the build passed along. type is its Content-Type.
// A request made after a change always waits for an answer built after it:
// the version is read when the request comes, and a build is kept under the
// version it started at, so a change during a build makes the next request
// build again.
class AnswerCache {
  constructor({ version, build, type }) {
    this.version = version;
    this.build = build;
    this.type = type;
    this.entries = new Map(); // key -> { version, promise, built (once resolved) }
  }

  get(key = '', context = undefined) {
    const version = this.version(key);
    const known = this.entries.get(key);
    if (known && known.version === version) return known.promise;
    const tag = `${version}-${crypto.createHash('sha1').update(key).digest('base64url').slice(0, 10)}`;
    // Builds start in a turn of their own: requests that come together
    // (a page and what it loads) would otherwise each start one in the turn
    // that reads them.
    const promise = nextBudget()
      .then(pace)
      .then(() => this.build(key, context))
      .then((built) => entryOf(built, this.type, tag));
    const entry = { version, promise, built: null };
    // A failed build is forgotten, unless a newer one has taken its place.
    promise.then(
      (built) => {
        entry.built = built;
      },
      () => {
        if (this.entries.get(key) === entry) this.entries.delete(key);
      },
    );
    this.entries.delete(key);
    if (this.entries.size >= MAX_VARIANTS) this.entries.delete(this.entries.keys().next().value);
    this.entries.set(key, entry);
    return promise;
  }

  // The answer for key when it is built and current, else null: the caller
  // sends it at once instead of waiting for a promise of it.
  ready(key = '') {
    const known = this.entries.get(key);
    return known && known.built && known.version === this.version(key) ? known.built : null;
  }
}

function acceptsGzip(req) {
  return /\bgzip\b/i.test(req.headers['accept-encoding'] || '');
}

function matchesTag(req, etag) {
  const given = req.headers['if-none-match'];
  return typeof given === 'string' && given.split(',').some((t) => t.trim().replace(/^W\//, '') === etag);
}

// Writes the parts and ends the answer: small ones at once (the writes of one
// turn leave in one system call), big ones a piece per turn of the event loop.
// Waiting for 'drain' alone is not enough: a write bigger than the stream's
// high-water mark always asks for one, and when the socket took it at once
// (a loopback client reads as fast as we write) 'drain' comes on the next
// tick, so the whole answer went out before the event loop moved on.
function writeParts(res, parts, length) {
  if (length <= ONE_WRITE) {
    for (let i = 0; i < parts.length - 1; i++) res.write(parts[i]);
    return res.end(parts[parts.length - 1]);
  }
  let index = 0;
  let at = 0;
  const more = () => {
    if (res.destroyed) return;
    let sent = 0;
    while (sent < PIECE) {
      const part = parts[index];
      const piece = at === 0 && part.length <= PIECE - sent ? part : part.subarray(at, at + PIECE - sent);
      at += piece.length;
      sent += piece.length;
      if (at >= part.length) {
        index++;
        at = 0;
      }
      if (index >= parts.length) return res.end(piece);
      if (!res.write(piece)) return res.once('drain', () => setImmediate(more));
    }
    setImmediate(more);
  };
  more();
}

// The headers of an entry's answers, made once per entry and route rather
// than spread together for every request.
function headersOf(entry, extra) {
  if (entry.headers && entry.headers.extra === extra) return entry.headers;
  const common = { ETag: entry.etag, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding', ...extra };
  const plain = { ...common, 'Content-Type': entry.type, 'Content-Length': entry.length };
  const packed = entry.gzip && { ...common, 'Content-Type': entry.type, 'Content-Length': entry.gzip.length, 'Content-Encoding': 'gzip' };
  entry.headers = { extra, common, plain, packed };
  return entry.headers;
}

// Sends a cached answer: 304 when the client has it, gzip when it takes it.
const NO_HEADERS = {};
function sendCached(req, res, entry, status = 200, extra = NO_HEADERS) {
  const headers = headersOf(entry, extra);
  if (status === 200 && matchesTag(req, entry.etag)) {
    res.writeHead(304, headers.common);
    return res.end();
  }
  const packed = entry.gzip && acceptsGzip(req) ? entry.gzip : null;
  const { parts, length } = packed || entry;
  res.writeHead(status, packed ? headers.packed : headers.plain);
  if (req.method === 'HEAD' || length === 0) return res.end();
  writeParts(res, parts, length);
}

// The bytes from `start` to `end` of a list of parts, as views into them.
function bytesBetween(parts, start, end) {
  const out = [];
  let at = 0;
  for (const part of parts) {
    const from = at;
    at += part.length;
    const a = Math.max(start, from);
    const b = Math.min(end, at);
    if (a < b) out.push(a === from && b === at ? part : part.subarray(a - from, b - from));
  }
  return out;
}

// The parts of a kept answer with its bytes from `start` to `end` replaced
// by `insert` (a Buffer), without copying the rest.
function replaceBytes(entry, start, end, insert) {
  return [...bytesBetween(entry.parts, 0, start), insert, ...bytesBetween(entry.parts, end, entry.length)];
}

module.exports = { AnswerCache, sendCached, replaceBytes, writeParts, acceptsGzip, MIN_COMPRESS, ONE_WRITE, jsonBytes, bufferList, eachSlice, sortInSlices, pace, spliceBytes, PLACEHOLDER, CHUNK };

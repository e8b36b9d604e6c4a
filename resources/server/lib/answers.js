'use strict';
// Answers kept ready until what they show changes: each is built once per
// version of the library (big ones in slices, so no request waits long behind
// another), compressed once off the main thread, and revalidated by ETag.

const crypto = require('node:crypto');
const zlib = require('node:zlib');
const { promisify } = require('node:util');
const { writeInPieces } = require('./http');

const gzip = promisify(zlib.gzip);
const MIN_COMPRESS = 1024;
const SLICE = 500; // list entries serialised between two turns of the event loop
const MAX_VARIANTS = 16;
// ETags from another run of the server must never match this one's answers.
const BOOT = crypto.randomBytes(6).toString('base64url');

const nextTurn = () => new Promise((resolve) => setImmediate(resolve));

// The JSON array of `items` mapped by `each`, as an array of Buffers.
async function jsonBytes(items, each) {
  return [Buffer.from('['), ...(await bufferList(items, (item) => JSON.stringify(each(item)), ',')), Buffer.from(']')];
}

// The bytes of `items` by `each` (text), joined, a slice at a time, as an
// array of Buffers: encoding a big answer's text in one go, or copying it
// from piece to piece, held the event loop as long as building it.
async function bufferList(items, each, separator = '') {
  const parts = [];
  const sep = Buffer.from(separator);
  for (let i = 0; i < items.length; i += SLICE) {
    if (i > 0) {
      await nextTurn();
      if (sep.length) parts.push(sep);
    }
    parts.push(Buffer.from(items.slice(i, i + SLICE).map(each).join(separator), 'utf8'));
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

// text: a string, or its bytes as an array of Buffers (copied together once).
async function entryOf(text, type, tag) {
  const body = typeof text === 'string' ? Buffer.from(text, 'utf8') : Buffer.concat(text);
  const packed = body.length >= MIN_COMPRESS ? await gzip(body, { level: 6 }) : null;
  return { body, gzip: packed && packed.length < body.length ? packed : null, type, etag: `"${BOOT}-${tag}"` };
}

// One answer per key (a route and its variant), rebuilt when version() moves.
// build(key) resolves to the text; type is its Content-Type.
class AnswerCache {
  constructor({ version, build, type }) {
    this.version = version;
    this.build = build;
    this.type = type;
    this.entries = new Map(); // key -> { version, promise }
  }

  get(key = '') {
    const version = this.version();
    const known = this.entries.get(key);
    if (known && known.version === version) return known.promise;
    const tag = `${version}-${crypto.createHash('sha1').update(key).digest('base64url').slice(0, 10)}`;
    const promise = Promise.resolve(this.build(key)).then((text) => entryOf(text, this.type, tag));
    promise.catch(() => this.entries.delete(key));
    this.entries.delete(key);
    if (this.entries.size >= MAX_VARIANTS) this.entries.delete(this.entries.keys().next().value);
    this.entries.set(key, { version, promise });
    return promise;
  }
}

function acceptsGzip(req) {
  return /\bgzip\b/i.test(req.headers['accept-encoding'] || '');
}

function matchesTag(req, etag) {
  const given = req.headers['if-none-match'];
  return typeof given === 'string' && given.split(',').some((t) => t.trim().replace(/^W\//, '') === etag);
}

// Sends a cached answer: 304 when the client has it, gzip when it takes it.
function sendCached(req, res, entry, status = 200, headers = {}) {
  const common = { ETag: entry.etag, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding', ...headers };
  if (status === 200 && matchesTag(req, entry.etag)) {
    res.writeHead(304, common);
    return res.end();
  }
  const packed = entry.gzip && acceptsGzip(req);
  const body = packed ? entry.gzip : entry.body;
  res.writeHead(status, { ...common, 'Content-Type': entry.type, 'Content-Length': body.length, ...(packed ? { 'Content-Encoding': 'gzip' } : {}) });
  if (req.method === 'HEAD') return res.end();
  writeInPieces(res, body);
}

module.exports = { AnswerCache, sendCached, jsonBytes, bufferList, spliceBytes, PLACEHOLDER, nextTurn };

'use strict';
// Small HTTP helpers shared by the routes.

const zlib = require('node:zlib');
const { writeParts, acceptsGzip, MIN_COMPRESS, ONE_WRITE } = require('./answers');

const MAX_FORM_BYTES = 8192;
// A sign-in form is a few dozen bytes: one still arriving after this is being
// dripped to hold the connection.
const FORM_WITHIN_MS = 10000;
// Compressing this much costs the event loop less than a trip through the
// thread pool (which the streams' reads wait on) would cost the answer.
const INLINE_GZIP = 8 * 1024;

const JSON_HEADERS = { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' };

function sendJson(res, status, value, headers = undefined) {
  sendBody(res, status, JSON.stringify(value), headers ? { ...JSON_HEADERS, ...headers } : JSON_HEADERS);
}

// The heads of an answer built per request, made once per set of headers:
// the headers as a list of names and values, plainly, varying with the
// encoding too (an answer that may be compressed) and gzip-encoded, each
// ending in the place of the length. Spreading the headers into a new object
// for every answer cost a small answer, such as what plays now, more than all
// its other work.
const ADDED = new Set(['vary', 'content-encoding', 'content-length']);
const heads = new WeakMap();
function headsOf(headers) {
  let h = heads.get(headers);
  if (!h) {
    const list = Object.entries(headers)
      .filter(([name]) => !ADDED.has(name.toLowerCase()))
      .flat();
    const given = Object.keys(headers).find((name) => name.toLowerCase() === 'vary');
    const plain = given ? [...list, 'Vary', headers[given]] : list;
    const vary = [...list, 'Vary', given ? `Accept-Encoding, ${headers[given]}` : 'Accept-Encoding'];
    h = { plain: [...plain, 'Content-Length', 0], varied: [...vary, 'Content-Length', 0], packed: [...vary, 'Content-Encoding', 'gzip', 'Content-Length', 0] };
    heads.set(headers, h);
  }
  return h;
}

function withLength(head, length) {
  const list = head.slice();
  list[list.length - 1] = length;
  return list;
}

// An answer built for one request, gzip-compressed for a client that takes it
// (browsers and TVs do) when that makes it smaller. `byteLength` is the
// body's length in bytes when the caller knows it.
function sendBody(res, status, body, headers, byteLength = undefined) {
  const text = typeof body === 'string';
  const length = byteLength !== undefined ? byteLength : text ? Buffer.byteLength(body, 'utf8') : body.length;
  let bytes = text ? null : body;
  const head = headsOf(headers);
  const compressible = length >= MIN_COMPRESS;
  const plain = () => {
    res.writeHead(status, withLength(compressible ? head.varied : head.plain, length));
    // Text that fits one write goes out as it is: Node joins it to the head,
    // one write of one string, with no copy into a buffer of its own first
    // (a tenth of the cost of a small answer such as what plays now).
    if (text && length <= ONE_WRITE) return res.end(body, 'utf8');
    writeParts(res, [bytes || Buffer.from(body, 'utf8')], length);
  };
  if (!compressible) return plain();
  const req = res.req;
  if (!req || req.method === 'HEAD' || !acceptsGzip(req)) return plain();
  if (!bytes) bytes = Buffer.from(body, 'utf8');
  const packed = (gzip) => {
    if (gzip.length >= length) return plain();
    res.writeHead(status, withLength(head.packed, gzip.length));
    writeParts(res, [gzip], gzip.length);
  };
  if (length <= INLINE_GZIP) return packed(zlib.gzipSync(bytes));
  zlib.gzip(bytes, (err, gzip) => {
    if (res.destroyed) return;
    if (err) plain();
    else packed(gzip);
  });
}

// Every page: only this server's own pages may frame it, so no other page can
// lay its own clicks over "Delete originals…".
const PAGE_HEADERS = {
  'X-Content-Type-Options': 'nosniff',
  'Content-Security-Policy': "frame-ancestors 'self'",
  'X-Frame-Options': 'SAMEORIGIN',
};

// A big page goes out a piece per turn of the event loop (see writeParts).
// Pages speak the language the request asks for.
function sendHtml(res, status, body, headers = {}) {
  sendBody(res, status, body, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store', ...PAGE_HEADERS, Vary: 'Accept-Language', ...headers });
}

// A header carries no text beyond Latin-1, so a path with other letters (a video
// named in Japanese) goes out percent-encoded; browsers decode it the same way.
function redirect(res, location, headers = {}) {
  const ascii = location.replace(/[^\x21-\x7e]/gu, (c) => encodeURIComponent(c));
  res.writeHead(303, { Location: ascii, 'Content-Length': 0, ...headers });
  res.end();
}

// Resolves to the form fields of a small urlencoded body, or undefined when it
// is too large or too slow (the connection is then closed).
function readForm(req, { withinMs = FORM_WITHIN_MS } = {}) {
  return new Promise((resolve) => {
    let size = 0;
    const chunks = [];
    const give = (value) => {
      clearTimeout(timer);
      resolve(value);
    };
    const refuse = () => {
      give(undefined);
      req.destroy();
    };
    const timer = setTimeout(refuse, withinMs);
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_FORM_BYTES) return refuse();
      chunks.push(chunk);
    });
    req.on('end', () => give(Object.fromEntries(new URLSearchParams(Buffer.concat(chunks).toString('utf8')))));
    req.on('error', () => give(undefined));
  });
}

module.exports = { PAGE_HEADERS, JSON_HEADERS, sendJson, sendBody, sendHtml, redirect, readForm };

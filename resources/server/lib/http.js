'use strict';
// Small HTTP helpers shared by the routes.

const { writeParts } = require('./answers');

const MAX_FORM_BYTES = 8192;
// A sign-in form is a few dozen bytes: one still arriving after this is being
// dripped to hold the connection.
const FORM_WITHIN_MS = 10000;

function sendJson(res, status, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(body);
}

// Every page: only this server's own pages may frame it, so no other page can
// lay its own clicks over "Delete originals…".
const PAGE_HEADERS = {
  'X-Content-Type-Options': 'nosniff',
  'Content-Security-Policy': "frame-ancestors 'self'",
  'X-Frame-Options': 'SAMEORIGIN',
};

function sendHtml(res, status, body, headers = {}) {
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
    ...PAGE_HEADERS,
    ...headers,
  });
  // A big page goes out a piece per turn of the event loop (see writeParts).
  const bytes = typeof body === 'string' ? Buffer.from(body, 'utf8') : body;
  writeParts(res, [bytes], bytes.length);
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

module.exports = { PAGE_HEADERS, sendJson, sendHtml, redirect, readForm };

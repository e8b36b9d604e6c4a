'use strict';
// Viewer sessions: when a viewer password is set, people on the network sign in
// once and get an HttpOnly cookie "{expiry}.{id}.{HMAC-SHA256(secret, expiry, id
// and password)}": changing the password ends every session signed under the
// old one. A session lasts a week from its last use (it is renewed once a day of
// use) and signing out revokes its id for as long as its cookie could live.

const crypto = require('node:crypto');
const net = require('node:net');

const COOKIE = 'tl_viewer';
const SESSION_SECONDS = 7 * 24 * 3600;
const RENEW_AFTER_SECONDS = 24 * 3600;
const MAX_REVOKED = 100000;

function isLoopbackAddress(address) {
  if (typeof address !== 'string') return false;
  const a = address.toLowerCase();
  return a === '::1' || a.startsWith('127.') || a.startsWith('::ffff:127.');
}

// A web page elsewhere can point its own domain name at 127.0.0.1 (DNS
// rebinding) and so reach the loopback-only controls through the user's
// browser. Such requests carry that domain in Host; the app and local browsers
// name an address, "localhost" or this machine.
function isLocalHostHeader(host, names) {
  if (typeof host !== 'string' || host === '') return false;
  const name = host.replace(/:\d+$/, '').replace(/^\[|\]$/g, '').toLowerCase();
  return net.isIP(name) !== 0 || name === 'localhost' || names.includes(name);
}

// Hashing both sides first makes the comparison constant-time whatever the lengths.
function safeEqual(a, b) {
  const ha = crypto.createHash('sha256').update(String(a)).digest();
  const hb = crypto.createHash('sha256').update(String(b)).digest();
  return crypto.timingSafeEqual(ha, hb);
}

function sign(secret, payload, password) {
  return crypto.createHmac('sha256', secret).update(`viewer:${payload}:${password}`).digest('hex');
}

function parseCookies(header) {
  const cookies = {};
  if (typeof header !== 'string') return cookies;
  for (const part of header.split(';')) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    cookies[part.slice(0, eq).trim()] = part.slice(eq + 1).trim();
  }
  return cookies;
}

function createAuth({ password, secret, now = () => Date.now() }) {
  const revoked = new Map(); // session id -> expiry (seconds) of its newest cookie

  function cookieFor(id) {
    const expiry = Math.floor(now() / 1000) + SESSION_SECONDS;
    return `${COOKIE}=${expiry}.${id}.${sign(secret, `${expiry}.${id}`, password)}; HttpOnly; SameSite=Lax; Path=/; Max-Age=${SESSION_SECONDS}`;
  }

  const sessionCookie = () => cookieFor(crypto.randomBytes(16).toString('hex'));

  // The valid session the request carries: { id, expiry }, or undefined.
  function sessionOf(req) {
    const value = parseCookies(req.headers.cookie)[COOKIE];
    if (!value) return undefined;
    const m = /^(\d{1,12})\.([0-9a-f]{32})\.([0-9a-f]{64})$/.exec(value);
    if (!m) return undefined;
    const expiry = Number(m[1]);
    if (expiry <= now() / 1000 || revoked.has(m[2])) return undefined;
    const good = crypto.timingSafeEqual(Buffer.from(m[3], 'hex'), Buffer.from(sign(secret, `${m[1]}.${m[2]}`, password), 'hex'));
    return good ? { id: m[2], expiry } : undefined;
  }

  // A fresh cookie for a session used a day or more after its cookie was set.
  function renewal(session) {
    if (!session || session.expiry - now() / 1000 > SESSION_SECONDS - RENEW_AFTER_SECONDS) return undefined;
    return cookieFor(session.id);
  }

  function revoke(req) {
    const session = sessionOf(req);
    if (!session) return;
    const at = now() / 1000;
    for (const [id, expiry] of revoked) if (expiry <= at) revoked.delete(id);
    // Renewals keep the id, so the revocation must outlive the newest cookie.
    if (revoked.size < MAX_REVOKED) revoked.set(session.id, at + SESSION_SECONDS);
  }

  return {
    required: Boolean(password),
    checkPassword: (given) => Boolean(password) && typeof given === 'string' && safeEqual(given, password),
    sessionCookie,
    clearCookie: () => `${COOKIE}=; HttpOnly; SameSite=Lax; Path=/; Max-Age=0`,
    sessionOf,
    hasSession: (req) => Boolean(sessionOf(req)),
    renewal,
    revoke,
  };
}

// Only a path on this server, never another site, may follow a sign-in. Browsers
// drop tabs and line breaks from a Location, so "/\t/host" would become "//host".
function safeNext(next) {
  return typeof next === 'string' && /^\/(?![/\\])/.test(next) && !/[\x00-\x1f\x7f]/.test(next) ? next : '/player';
}

module.exports = { createAuth, isLoopbackAddress, isLocalHostHeader, safeEqual, parseCookies, safeNext, COOKIE };

'use strict';
// Viewer sessions: when a viewer password is set, people on the network sign in
// once and get an HttpOnly cookie "{expiry}.{HMAC-SHA256(secret, expiry and password)}":
// changing the password ends every session signed under the old one.

const crypto = require('node:crypto');
const net = require('node:net');

const COOKIE = 'tl_viewer';
const SESSION_SECONDS = 30 * 24 * 3600;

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
  function sessionCookie() {
    const expiry = Math.floor(now() / 1000) + SESSION_SECONDS;
    return `${COOKIE}=${expiry}.${sign(secret, expiry, password)}; HttpOnly; SameSite=Lax; Path=/; Max-Age=${SESSION_SECONDS}`;
  }

  function hasSession(req) {
    const value = parseCookies(req.headers.cookie)[COOKIE];
    if (!value) return false;
    const m = /^(\d{1,12})\.([0-9a-f]{64})$/.exec(value);
    if (!m) return false;
    if (Number(m[1]) <= now() / 1000) return false;
    return crypto.timingSafeEqual(Buffer.from(m[2], 'hex'), Buffer.from(sign(secret, m[1], password), 'hex'));
  }

  return {
    required: Boolean(password),
    checkPassword: (given) => Boolean(password) && typeof given === 'string' && safeEqual(given, password),
    sessionCookie,
    clearCookie: () => `${COOKIE}=; HttpOnly; SameSite=Lax; Path=/; Max-Age=0`,
    hasSession,
  };
}

// Only a path on this server, never another site, may follow a sign-in. Browsers
// drop tabs and line breaks from a Location, so "/\t/host" would become "//host".
function safeNext(next) {
  return typeof next === 'string' && /^\/(?![/\\])/.test(next) && !/[\x00-\x1f\x7f]/.test(next) ? next : '/player';
}

module.exports = { createAuth, isLoopbackAddress, isLocalHostHeader, safeEqual, parseCookies, safeNext, COOKIE };

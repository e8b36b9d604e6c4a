'use strict';
// Viewer sessions: when a viewer password is set, people on the network sign in
// once and get an HttpOnly cookie "{expiry}.{id}.{HMAC-SHA256(secret, expiry, id,
// password generation and password)}": changing the password ends every session
// signed under the old one. A session lasts a week from its last use (it is
// renewed once a day of use) and signing out revokes its id for as long as its
// cookie could live. The store (sessions.js) keeps both across restarts.

const crypto = require('node:crypto');
const net = require('node:net');
const { memorySessionStore } = require('./sessions');

const COOKIE = 'tl_viewer';
const SESSION_SECONDS = 7 * 24 * 3600;
const RENEW_AFTER_SECONDS = 24 * 3600;

function isLoopbackAddress(address) {
  if (typeof address !== 'string') return false;
  const a = address.toLowerCase();
  return a === '::1' || a.startsWith('127.') || a.startsWith('::ffff:127.');
}

// A web page elsewhere can point its own domain name at this machine's address
// (DNS rebinding), on the LAN as on 127.0.0.1, and so read the library and the
// controls through the browser of anyone who opens it. Such requests carry that
// domain in Host; the app, the TVs and the browsers that came here name an
// address, "localhost" or this machine. An address cannot be a rebound name, so
// every address is accepted (a port forward may name one of the router's).
function isLocalHostHeader(host, names) {
  if (typeof host !== 'string' || host === '') return false;
  let name = host.toLowerCase();
  if (name.startsWith('[')) {
    const close = name.indexOf(']');
    if (close < 0 || !/^(:\d{1,5})?$/.test(name.slice(close + 1))) return false;
    return net.isIPv6(name.slice(1, close));
  }
  name = name.replace(/:\d{1,5}$/, '');
  // "den.local." is the same name as "den.local".
  if (name.endsWith('.')) name = name.slice(0, -1);
  return net.isIPv4(name) || name === 'localhost' || names.includes(name);
}

// The header that carries the application's token.
const APP_TOKEN_HEADER = 'x-telvane-token';

// Which requests are the application's own. A forwarder on this machine (a
// reverse proxy, an SSH tunnel) makes every client it passes on look like
// loopback, so the address alone is not enough: the application gives the
// server a token for each run and sends it with every request. A server
// started by hand, without one, trusts this machine as before.
function appPeerCheck(token) {
  if (!token) return (req) => isLoopbackAddress(req.socket.remoteAddress);
  return (req) => {
    const given = req.headers[APP_TOKEN_HEADER];
    return typeof given === 'string' && isLoopbackAddress(req.socket.remoteAddress) && safeEqual(given, token);
  };
}

// Hashing both sides first makes the comparison constant-time whatever the lengths.
function safeEqual(a, b) {
  const ha = crypto.createHash('sha256').update(String(a)).digest();
  const hb = crypto.createHash('sha256').update(String(b)).digest();
  return crypto.timingSafeEqual(ha, hb);
}

function sign(secret, payload, generation, password) {
  return crypto.createHmac('sha256', secret).update(`viewer:${payload}:${generation}:${password}`).digest('hex');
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

function createAuth({ password, secret, now = () => Date.now(), store = memorySessionStore() }) {
  const generation = store.generation;

  function cookieFor(id) {
    const expiry = Math.floor(now() / 1000) + SESSION_SECONDS;
    return `${COOKIE}=${expiry}.${id}.${sign(secret, `${expiry}.${id}`, generation, password)}; HttpOnly; SameSite=Lax; Path=/; Max-Age=${SESSION_SECONDS}`;
  }

  const sessionCookie = () => cookieFor(crypto.randomBytes(16).toString('hex'));

  // The valid session the request carries: { id, expiry }, or undefined.
  function sessionOf(req) {
    const value = parseCookies(req.headers.cookie)[COOKIE];
    if (!value) return undefined;
    const m = /^(\d{1,12})\.([0-9a-f]{32})\.([0-9a-f]{64})$/.exec(value);
    if (!m) return undefined;
    const expiry = Number(m[1]);
    if (expiry <= now() / 1000 || store.isRevoked(m[2])) return undefined;
    const good = crypto.timingSafeEqual(Buffer.from(m[3], 'hex'), Buffer.from(sign(secret, `${m[1]}.${m[2]}`, generation, password), 'hex'));
    return good ? { id: m[2], expiry } : undefined;
  }

  // A fresh cookie for a session used a day or more after its cookie was set.
  function renewal(session) {
    if (!session || session.expiry - now() / 1000 > SESSION_SECONDS - RENEW_AFTER_SECONDS) return undefined;
    return cookieFor(session.id);
  }

  // Resolves once the store has the revocation.
  async function revoke(req) {
    const session = sessionOf(req);
    if (!session) return;
    const at = now() / 1000;
    // Renewals keep the id, so the revocation must outlive the newest cookie.
    await store.revoke(session.id, at + SESSION_SECONDS, at);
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

module.exports = { createAuth, isLoopbackAddress, isLocalHostHeader, appPeerCheck, APP_TOKEN_HEADER, safeEqual, parseCookies, safeNext, COOKIE };

'use strict';
// Slows down, then locks out, repeated wrong viewer passwords. The first few
// mistakes of a client cost nothing; after them each attempt must wait longer
// than the one before, and too many within the window lock the client out for
// a while. Attempts that come too early are refused without looking at the
// password, so parallel guesses gain nothing. The count starts again after a
// quarter of an hour without a mistake.
//
// A client is an IPv4 address or an IPv6 /64: one machine on IPv6 has a whole
// /64 to pick new addresses from. Guesses spread over many clients still meet
// the limit of the whole server: past a few dozen mistakes a minute, everyone
// waits the same growing times (the routes spare the application and
// viewers already signed in).

const net = require('node:net');

const FREE_ATTEMPTS = 5;
const FIRST_DELAY_MS = 1000;
const MAX_DELAY_MS = 60000;
const LOCK_AFTER = 20;
const LOCK_MS = 15 * 60000;
const WINDOW_MS = 15 * 60000;
const MAX_CLIENTS = 10000;
const SERVER_FAILURES_PER_MINUTE = 30;
const MINUTE_MS = 60000;

// The first four groups of an IPv6 address, "::" and a dotted tail expanded.
function prefix64(address) {
  const parse = (part) => (part ? part.split(':') : []).flatMap((p) => {
    if (!net.isIPv4(p)) return [parseInt(p, 16)];
    const [a, b, c, d] = p.split('.').map(Number);
    return [a * 256 + b, c * 256 + d];
  });
  const gap = address.indexOf('::');
  const head = parse(gap < 0 ? address : address.slice(0, gap));
  const tail = gap < 0 ? [] : parse(address.slice(gap + 2));
  const groups = [...head, ...new Array(Math.max(0, 8 - head.length - tail.length)).fill(0), ...tail];
  return groups.slice(0, 4).map((g) => g.toString(16)).join(':');
}

// The key a client's mistakes are counted under.
function clientKey(address) {
  if (typeof address !== 'string') return '';
  let a = address.toLowerCase();
  const zone = a.indexOf('%');
  if (zone >= 0) a = a.slice(0, zone);
  if (a.startsWith('::ffff:') && net.isIPv4(a.slice(7))) return a.slice(7);
  return net.isIPv6(a) ? `${prefix64(a)}::/64` : a;
}

const growingDelay = (n) => Math.min(MAX_DELAY_MS, FIRST_DELAY_MS * 2 ** n);

function createSignInLimiter({ now = () => Date.now() } = {}) {
  const clients = new Map(); // key -> { failures, last, notBefore }
  const recent = []; // when the server's mistakes of the last minute were made, oldest first
  let beyond = 0; // mistakes made while the server's allowance was spent
  let serverNotBefore = 0;

  const expired = (c, at) => at - c.last > WINDOW_MS && at >= c.notBefore;

  function prune(at) {
    for (const [key, c] of clients) if (expired(c, at)) clients.delete(key);
  }

  // 0 when the client may try now, else the milliseconds it must wait.
  // `server: false` leaves out the limit of the whole server.
  function waitFor(address, { server = true } = {}) {
    const at = now();
    const key = clientKey(address);
    const c = clients.get(key);
    let wait = 0;
    if (c && expired(c, at)) clients.delete(key);
    else if (c) wait = Math.max(0, c.notBefore - at);
    return server ? Math.max(wait, serverNotBefore - at) : wait;
  }

  function failedOnServer(at) {
    while (recent.length && at - recent[0] >= MINUTE_MS) recent.shift();
    recent.push(at);
    if (recent.length > SERVER_FAILURES_PER_MINUTE) serverNotBefore = at + growingDelay(beyond++);
    else beyond = 0;
  }

  function failed(address) {
    const at = now();
    const key = clientKey(address);
    let c = clients.get(key);
    if (!c || expired(c, at)) {
      if (clients.size >= MAX_CLIENTS) prune(at);
      if (clients.size >= MAX_CLIENTS) clients.delete(clients.keys().next().value);
      c = { failures: 0, last: at, notBefore: 0 };
      clients.set(key, c);
    }
    c.failures++;
    c.last = at;
    if (c.failures >= LOCK_AFTER) c.notBefore = at + LOCK_MS;
    else if (c.failures >= FREE_ATTEMPTS) c.notBefore = at + growingDelay(c.failures - FREE_ATTEMPTS);
    failedOnServer(at);
  }

  const succeeded = (address) => clients.delete(clientKey(address));

  return { waitFor, failed, succeeded };
}

module.exports = { createSignInLimiter, clientKey, FREE_ATTEMPTS, LOCK_AFTER, LOCK_MS, SERVER_FAILURES_PER_MINUTE };

'use strict';
// Slows down, then locks out, repeated wrong viewer passwords from one client
// address. The first few mistakes cost nothing; after them each attempt must
// wait longer than the one before, and too many within the window lock the
// address out for a while. Attempts that come too early are refused without
// looking at the password, so parallel guesses gain nothing. The count starts
// again after a quarter of an hour without a mistake.

const FREE_ATTEMPTS = 5;
const FIRST_DELAY_MS = 1000;
const MAX_DELAY_MS = 60000;
const LOCK_AFTER = 20;
const LOCK_MS = 15 * 60000;
const WINDOW_MS = 15 * 60000;
const MAX_CLIENTS = 10000;

function createSignInLimiter({ now = () => Date.now() } = {}) {
  const clients = new Map(); // address -> { failures, last, notBefore }

  function prune(at) {
    for (const [address, c] of clients) if (at - c.last > WINDOW_MS && at >= c.notBefore) clients.delete(address);
  }

  // 0 when the address may try now, else the milliseconds it must wait.
  function waitFor(address) {
    const c = clients.get(address);
    if (!c) return 0;
    const at = now();
    if (at - c.last > WINDOW_MS && at >= c.notBefore) {
      clients.delete(address);
      return 0;
    }
    return Math.max(0, c.notBefore - at);
  }

  function failed(address) {
    const at = now();
    let c = clients.get(address);
    if (!c || (at - c.last > WINDOW_MS && at >= c.notBefore)) {
      if (clients.size >= MAX_CLIENTS) prune(at);
      if (clients.size >= MAX_CLIENTS) clients.delete(clients.keys().next().value);
      c = { failures: 0, last: at, notBefore: 0 };
      clients.set(address, c);
    }
    c.failures++;
    c.last = at;
    if (c.failures >= LOCK_AFTER) c.notBefore = at + LOCK_MS;
    else if (c.failures >= FREE_ATTEMPTS) c.notBefore = at + Math.min(MAX_DELAY_MS, FIRST_DELAY_MS * 2 ** (c.failures - FREE_ATTEMPTS));
  }

  const succeeded = (address) => clients.delete(address);

  return { waitFor, failed, succeeded };
}

module.exports = { createSignInLimiter, FREE_ATTEMPTS, LOCK_AFTER, LOCK_MS };

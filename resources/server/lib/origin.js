'use strict';
// Requests that change something must come from this server's own pages or
// from the application. A page elsewhere (another port on this machine, a
// file:// page, a web site) can make the user's browser send a form post or a
// no-cors fetch here; browsers mark those with Sec-Fetch-Site and Origin. The
// application and other programs send neither, and are let through.

const SAFE_METHODS = new Set(['GET', 'HEAD', 'OPTIONS']);

function isCrossSiteWrite(req) {
  if (SAFE_METHODS.has(req.method)) return false;
  const site = req.headers['sec-fetch-site'];
  if (site !== undefined) return site !== 'same-origin';
  const origin = req.headers.origin;
  if (origin === undefined) return false;
  // A same-origin request names the very host it was sent to; "null" (file://,
  // sandboxed frames) names none.
  const host = req.headers.host;
  return typeof host !== 'string' || origin.toLowerCase() !== `http://${host.toLowerCase()}`;
}

module.exports = { isCrossSiteWrite };

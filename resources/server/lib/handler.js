'use strict';
// Every request passes here before its route: the Host check, who the peer
// is, cross-site writes, then the access level the route declares. Three
// kinds of request:
//  - open: readiness and sign-in, for everyone;
//  - viewer: the player, its media and the listings it reads; people on the
//    network sign in first when a viewer password is set;
//  - app: studio, admin and every control; only the application itself, on
//    this machine. A path no route serves counts as the application's, so
//    the network learns nothing of what exists.

const { isLocalHostHeader } = require('./auth');
const { isCrossSiteWrite } = require('./origin');
const { sendJson, redirect } = require('./http');
const { closeIfBodyUnread } = require('./caps');
const { decodeParams, routePath } = require('./router');

// Longer request targets are refused before any work on them; browsers and TVs
// stay far below, and path handling is linear anyway.
const MAX_TARGET = 8192;

// A request target of only these characters is its own path: the URL parser
// would hand it back unchanged (no query, no escapes, no dot segments).
const PLAIN_TARGET = /^\/(?!\/)[\w\-/]*$/;

// What the routes know of a request. The URL of a plain target is parsed
// only when a route reads it.
class RequestContext {
  constructor(req, url, local, signedIn) {
    this.req = req;
    this.parsed = url;
    this.local = local;
    this.signedIn = signedIn;
    this.params = {};
  }

  // Only the pages ask whether the application's own web view shows them.
  get inApp() {
    return /TelvaneMac/.test(this.req.headers['user-agent'] || '');
  }

  get url() {
    if (!this.parsed) this.parsed = new URL(this.req.url, 'http://localhost');
    return this.parsed;
  }

  // Which library a listing or page is about. A plain target has no query,
  // so what a TV asks most is not parsed for one.
  get source() {
    return this.parsed && this.parsed.searchParams.get('source') === 'remote' ? 'remote' : 'local';
  }
}

function createHandler({ router, config, auth, isLocalPeer, log }) {
  // A client sends the same Host with every request: the last one's verdict is kept.
  let lastHost = null;
  let lastHostLocal = false;
  const localHost = (host) => {
    if (host !== lastHost) {
      lastHostLocal = isLocalHostHeader(host, config.localNames);
      lastHost = host;
    }
    return lastHostLocal;
  };

  const failed = (req, res, pathname, err) => {
    if (err instanceof URIError) return sendJson(res, 400, { ok: false, message: 'Bad request.' });
    log(`Request ${req.method} ${pathname} failed: ${err.message}`);
    if (!res.headersSent) sendJson(res, 500, { ok: false, message: 'Something went wrong.' });
    else res.destroy();
  };

  // Not an async function: what a TV asks most is answered in the turn that
  // reads it, without a promise and its turns of the microtask queue; a route
  // that waits returns a promise, and its failure is caught here.
  return function handle(req, res) {
    closeIfBodyUnread(req, res);
    // The cheap checks first, before any work on the path.
    if (req.url.length > MAX_TARGET) return sendJson(res, 414, { ok: false, message: 'Request address too long.' });
    // Every route checks Host, for every peer: a page whose own domain name
    // points at this machine (DNS rebinding) must not reach the player's
    // library or the controls through the browser of whoever opens it.
    if (!localHost(req.headers.host)) return sendJson(res, 403, { ok: false, message: 'Refused: unknown host name.' });
    const local = isLocalPeer(req);
    if (isCrossSiteWrite(req)) return sendJson(res, 403, { ok: false, message: 'Refused: the request came from another site.' });
    // A plain target is parsed only if a route reads its (empty) query.
    let url = null;
    if (!PLAIN_TARGET.test(req.url)) {
      try {
        url = new URL(req.url, 'http://localhost');
      } catch {
        return sendJson(res, 400, { ok: false, message: 'Bad request.' });
      }
    }
    const pathname = routePath(url ? url.pathname : req.url);
    const method = req.method === 'HEAD' ? 'GET' : req.method;
    const found = router.match(method, pathname);
    const route = found && found.route;
    const access = route ? route.access : 'app';
    if (access === 'app' && !local) {
      return sendJson(res, 403, { ok: false, message: 'Only available on the computer that runs the server.' });
    }
    const session = auth.required && !local ? auth.sessionOf(req) : undefined;
    const ctx = new RequestContext(req, url, local, Boolean(session));
    const renewed = (!route || route.renewsSession !== false) && auth.renewal(session);
    if (renewed) res.setHeader('Set-Cookie', renewed);
    if (access === 'viewer' && !local && auth.required && !ctx.signedIn) {
      if (route.toSignIn) return redirect(res, `/login?next=${encodeURIComponent(pathname + ctx.url.search)}`);
      return sendJson(res, 401, { ok: false, message: 'Sign in first.' });
    }
    if (!found) return sendJson(res, 404, { ok: false, message: 'Not found.' });
    if (!found.allowed) return sendJson(res, 405, { ok: false, message: 'Method not allowed.' });
    let answered;
    try {
      ctx.params = decodeParams(found.rawParams);
      answered = route.handle(req, res, ctx);
    } catch (err) {
      return failed(req, res, pathname, err);
    }
    if (answered && typeof answered.then === 'function') return answered.catch((err) => failed(req, res, pathname, err));
    return answered;
  };
}

module.exports = { createHandler };

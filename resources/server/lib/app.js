'use strict';
// Routes of the media server. Three kinds of request:
//  - open: readiness and sign-in, for everyone;
//  - viewer: the player, its media and the listings it reads; people on the
//    network sign in first when a viewer password is set;
//  - app: studio, admin and every control; only from this machine (loopback),
//    where the app itself calls them without credentials.

const fsp = require('node:fs/promises');
const path = require('node:path');
const { appPeerCheck, isLocalHostHeader, safeNext } = require('./auth');
const { isCrossSiteWrite } = require('./origin');
const { createSignInLimiter } = require('./signin-limit');
const { sendFile } = require('./media');
const { sendJson, sendBody, sendHtml, redirect, readForm, JSON_HEADERS } = require('./http');
const { closeIfBodyUnread } = require('./caps');
const { createKeptAnswers } = require('./kept');
const { createMediaFiles } = require('./mediafiles');
const { createOnAir } = require('./onair');
const { originalsFolder, originalsStats, deleteOriginals } = require('./originals');
const views = require('./views');
const pages = require('./pages');
const { revealFolder } = require('./reveal');
const { Converter } = require('./convert/converter');
const { mediaUrl } = require('./files');
const { convertRoutes } = require('./convert/routes');
const { convertCardBody } = require('./convert/page');

const ORIGINALS_FRESH_MS = 10000;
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
    this.inApp = /TelvaneMac/.test(req.headers['user-agent'] || '');
  }

  get url() {
    if (!this.parsed) this.parsed = new URL(this.req.url, 'http://localhost');
    return this.parsed;
  }
}

// The path without its trailing slashes, in one pass.
function routePath(pathname) {
  let end = pathname.length;
  while (end > 1 && pathname.charCodeAt(end - 1) === 47) end--;
  return pathname.slice(0, end);
}

function createApp({ config, library, remote, auth, webTest, log, converter = new Converter({ config, library, log }), reveal = revealFolder, isLocalPeer = appPeerCheck(config.appToken), now = () => Date.now(), signInLimiter = createSignInLimiter({ now }) }) {
  let originalsCache = null;
  async function originals(fresh = false) {
    // A conversion or a put-back changes the folder at once; the home screen must see it.
    if (fresh || !originalsCache || now() - originalsCache.at > ORIGINALS_FRESH_MS || originalsCache.changes !== converter.changes) {
      originalsCache = { at: now(), changes: converter.changes, stats: await originalsStats(library.root, await converter.sparedOriginals()) };
    }
    return originalsCache.stats;
  }

  async function remoteChannels() {
    const r = await remote.channels();
    return { configured: r.configured, channels: views.remoteChannels(r.channels), problem: r.problem, stale: r.stale };
  }

  async function convertView() {
    converter.refresh();
    return { convert: converter.status(), kept: await converter.keptOriginals() };
  }
  const mediaFiles = createMediaFiles({ now });
  const nowOn = createOnAir({ library, remote, now });
  const services = { ffprobe: Boolean(config.ffprobe), ai: config.ai.configured, tmdb: config.tmdb.configured, viewerPassword: auth.required };
  const kept = createKeptAnswers({ library, config, services, remoteInfo: () => remoteInfo(), convert: { view: convertView, version: () => converter.stateVersion(), status: () => converter.status() } });

  const notReady = (res) => sendJson(res, 503, { ok: false, message: 'The library is still loading.' });
  const remoteInfo = () => ({ configured: remote.configured, base: config.ftp.publicBase || null });

  const routes = {
    'GET /api/auth/verify': (req, res, ctx) => (library.loaded ? sendJson(res, 200, { ok: true, viewer: ctx.local || ctx.signedIn }) : notReady(res)),

    // The folder's path is this machine's business: null for the network.
    'GET /api/source': (req, res, ctx) => {
      if (!library.loaded) return notReady(res);
      sendJson(res, 200, {
        ok: true,
        local: { configured: Boolean(library.root), root: (ctx.local && library.root) || null, online: library.online, videos: library.videos.length, channels: library.channels.length },
        remote: remoteInfo(),
      });
    },

    'POST /api/library/scan': (req, res) => {
      library.scan().catch((err) => log(`Library scan failed: ${err.message}`));
      sendJson(res, 202, { ok: true, scanning: true, scan: library.scansAsked });
    },

    // How far the scans have come: a page that asked for scan N waits for "done" >= N.
    'GET /api/library/scan': (req, res) =>
      sendJson(res, 200, { scanning: library.scanning || library.scansDone < library.scansAsked, done: library.scansDone, videos: library.videos.length, channels: library.channels.length }),

    'GET /api/library': (req, res) => kept.sendLibrary(req, res),

    'GET /api/setup': async (req, res) => {
      converter.refresh();
      const o = await originals();
      const local = await kept.localView();
      sendJson(res, 200, {
        library: { root: library.root || null, online: library.online, total: library.videos.length, bytes: local.bytes, scanning: library.scanning, scannedAt: library.scannedAt, catalog: library.catalogStore },
        channels: local.channels.map(views.channelSummary),
        convert: converter.status(),
        originals: { files: o.files, bytes: o.bytes, folder: originalsFolder(library.root) || null, keep: config.keepOriginals },
        remote: remoteInfo(),
        services: { ffprobe: Boolean(config.ffprobe), ffmpeg: Boolean(config.ffmpeg), ai: config.ai.configured, tmdb: config.tmdb.configured, viewerPassword: auth.required },
      });
    },

    'GET /api/channels': async (req, res, ctx) => {
      const source = ctx.url.searchParams.get('source') === 'remote' ? 'remote' : 'local';
      if (source === 'local') return kept.sendLocalChannels(req, res);
      const r = await remoteChannels();
      const answer = { source, configured: r.configured, channels: r.channels.map(views.channelSummary) };
      if (r.problem) Object.assign(answer, { problem: r.problem, stale: Boolean(r.stale) });
      sendJson(res, 200, answer);
    },

    ...convertRoutes({ converter }),

    // The app only asks; showing the folder on this machine's desktop is done here.
    'POST /api/convert/originals': async (req, res) => {
      const o = await originals(true);
      const folder = originalsFolder(library.root) || null;
      const exists = folder ? await fsp.lstat(folder).then((s) => s.isDirectory(), () => false) : false;
      const shown = exists ? await reveal(folder) : 'no folder';
      if (shown === 'failed') log(`Couldn't show the originals folder: ${folder}`);
      sendJson(res, 200, { ok: true, folder, exists, shown, files: o.files, bytes: o.bytes });
    },

    'DELETE /api/convert/originals': async (req, res) => {
      try {
        const done = await converter.exclusive(async () => deleteOriginals(library.root, await converter.sparedOriginals()));
        originalsCache = null;
        if (done.removed) log(`Deleted the originals: ${done.files} files, ${done.bytes} bytes`);
        sendJson(res, 200, { ok: true, deleted: { files: done.files, bytes: done.bytes } });
      } catch (err) {
        originalsCache = null;
        sendJson(res, 500, { ok: false, message: `Couldn't delete every original (${err.code || err.message}).` });
      }
    },

    'POST /api/web-server/test': async (req, res) => sendJson(res, 200, await webTest(config.ftp)),

    'GET /api/find/link': (req, res, ctx) => {
      const q = (ctx.url.searchParams.get('q') || '').slice(0, 200);
      res.writeHead(302, { Location: `https://www.themoviedb.org/search?query=${encodeURIComponent(q)}`, 'Content-Length': 0 });
      res.end();
    },

    'GET /login': (req, res, ctx) => sendHtml(res, 200, pages.loginPage({ next: safeNext(ctx.url.searchParams.get('next')), wrong: false })),

    // The application never signs in (loopback needs no password), so only
    // the network's attempts are counted and limited.
    'POST /login': async (req, res, ctx) => {
      const form = await readForm(req);
      // Too large or too slow: the connection is gone, and no password was tried.
      if (!form) return;
      const next = safeNext(form.next);
      const client = req.socket.remoteAddress || '';
      // A viewer already signed in is not held up by guesses made elsewhere.
      const wait = ctx.local ? 0 : signInLimiter.waitFor(client, { server: !ctx.signedIn });
      if (wait > 0) return sendHtml(res, 429, pages.loginPage({ next, wrong: false, waitSeconds: Math.ceil(wait / 1000) }), { 'Retry-After': String(Math.ceil(wait / 1000)) });
      if (auth.checkPassword(form.password)) {
        signInLimiter.succeeded(client);
        return redirect(res, next, { 'Set-Cookie': auth.sessionCookie() });
      }
      if (!ctx.local) signInLimiter.failed(client);
      sendHtml(res, 401, pages.loginPage({ next, wrong: true }));
    },

    'POST /logout': async (req, res) => {
      await auth.revoke(req);
      redirect(res, '/login', { 'Set-Cookie': auth.clearCookie() });
    },

    'GET /': (req, res) => redirect(res, '/player'),

    'GET /studio': async (req, res, ctx) => {
      const source = ctx.url.searchParams.get('source') === 'remote' ? 'remote' : 'local';
      if (source === 'local') return kept.sendPage(req, res, 'studio', { inApp: ctx.inApp });
      kept.sendRemotePage(req, res, 'remoteStudio', { inApp: ctx.inApp }, await remoteChannels());
    },

    'GET /studio/setup': (req, res, ctx) => kept.sendPage(req, res, 'setup', { inApp: ctx.inApp }),

    // The pages' conversion card alone, which redraws itself while a batch runs.
    'GET /studio/convert': async (req, res) => {
      const view = await convertView();
      sendHtml(res, 200, convertCardBody(view.convert, view.kept).text);
    },

    // The originals' counts are part of the page's key: they change with no
    // change to the library.
    'GET /admin': async (req, res, ctx) => {
      const o = await originals();
      return kept.sendPage(req, res, 'admin', { inApp: ctx.inApp, originals: { files: o.files, bytes: o.bytes } });
    },

    'GET /admin/upload': (req, res, ctx) => kept.sendPage(req, res, 'upload', { inApp: ctx.inApp }),

    'GET /admin/find': (req, res, ctx) => kept.sendPage(req, res, 'find', { inApp: ctx.inApp }),

    'GET /player': async (req, res, ctx) => {
      const source = ctx.url.searchParams.get('source') === 'remote' ? 'remote' : 'local';
      if (source === 'local') return kept.sendPlayer(req, res, { inApp: ctx.inApp, playing: ctx.url.searchParams.get('file') });
      kept.sendRemotePage(req, res, 'remotePlayer', { inApp: ctx.inApp }, await remoteChannels());
    },
  };

  async function channelNow(req, res, ctx, id) {
    // What a TV asks most: its plain target is not parsed for a query it lacks.
    const source = ctx.parsed && ctx.url.searchParams.get('source') === 'remote' ? 'remote' : 'local';
    const playing = await nowOn(source, id);
    if (!playing) return sendJson(res, 404, { ok: false, message: 'No such channel.' });
    sendBody(res, 200, playing, JSON_HEADERS);
  }

  async function media(req, res, rel) {
    const found = await mediaFiles.find(library.root, rel);
    // A TV may still hold the address a video had before it was converted.
    const moved = (found.missing || found.status === 404) && (await converter.convertedPathOf(rel));
    if (moved) {
      res.writeHead(307, { Location: mediaUrl(moved), 'Content-Length': 0, 'Cache-Control': 'no-cache' });
      return res.end();
    }
    if (found.missing) return sendJson(res, 404, { ok: false, message: 'Not found.' });
    if (found.refused) return sendJson(res, found.status, { ok: false, message: `Refused: ${found.refused}.` });
    sendFile(req, res, found.file, found.stat);
  }

  function accessOf(pathname) {
    if (pathname === '/api/auth/verify' || pathname === '/api/source' || pathname === '/login' || pathname === '/logout' || pathname === '/') return 'open';
    if (pathname === '/player' || pathname.startsWith('/media/') || pathname === '/api/library' || pathname.startsWith('/api/channels') || pathname === '/api/find/link') return 'viewer';
    return 'app';
  }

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

  return async function handle(req, res) {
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
    const session = auth.required && !local ? auth.sessionOf(req) : undefined;
    const ctx = new RequestContext(req, url, local, Boolean(session));
    const access = accessOf(pathname);
    if (access === 'app' && !local) {
      return sendJson(res, 403, { ok: false, message: 'Only available on the computer that runs the server.' });
    }
    const renewed = pathname !== '/logout' && auth.renewal(session);
    if (renewed) res.setHeader('Set-Cookie', renewed);
    if (access === 'viewer' && !local && auth.required && !ctx.signedIn) {
      if (pathname === '/player') return redirect(res, `/login?next=${encodeURIComponent(pathname + ctx.url.search)}`);
      return sendJson(res, 401, { ok: false, message: 'Sign in first.' });
    }
    const method = req.method === 'HEAD' ? 'GET' : req.method;
    try {
      const route = routes[`${method} ${pathname}`];
      if (route) return await route(req, res, ctx);
      const nowMatch = /^\/api\/channels\/([^/]+)\/now$/.exec(pathname);
      if (nowMatch && method === 'GET') return await channelNow(req, res, ctx, decodeURIComponent(nowMatch[1]));
      if (pathname.startsWith('/media/') && method === 'GET') return await media(req, res, decodeURIComponent(pathname.slice('/media/'.length)));
      const known = Object.keys(routes).some((k) => k.endsWith(` ${pathname}`));
      sendJson(res, known ? 405 : 404, { ok: false, message: known ? 'Method not allowed.' : 'Not found.' });
    } catch (err) {
      if (err instanceof URIError) return sendJson(res, 400, { ok: false, message: 'Bad request.' });
      log(`Request ${req.method} ${pathname} failed: ${err.message}`);
      if (!res.headersSent) sendJson(res, 500, { ok: false, message: 'Something went wrong.' });
      else res.destroy();
    }
  };
}

module.exports = { createApp, routePath };

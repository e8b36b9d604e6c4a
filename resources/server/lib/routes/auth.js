'use strict';
// Readiness and signing in and out: open to everyone, the sign-in page above
// all, or nobody on the network could ever get in.

const { safeNext } = require('../auth');
const { sendJson, sendHtml, redirect, readForm } = require('../http');
const pages = require('../pages');
const { languageOf } = require('../language');
const { notReady } = require('./replies');

function authRoutes({ library, auth, signInLimiter }) {
  return [
    {
      method: 'GET',
      path: '/api/auth/verify',
      access: 'open',
      handle: (req, res, ctx) => (library.loaded ? sendJson(res, 200, { ok: true, viewer: ctx.local || ctx.signedIn }) : notReady(res)),
    },
    {
      method: 'GET',
      path: '/login',
      access: 'open',
      handle: (req, res, ctx) => sendHtml(res, 200, pages.loginPage({ lang: languageOf(req), next: safeNext(ctx.url.searchParams.get('next')), wrong: false })),
    },
    // The application never signs in (loopback needs no password), so only
    // the network's attempts are counted and limited.
    {
      method: 'POST',
      path: '/login',
      access: 'open',
      handle: async (req, res, ctx) => {
        const form = await readForm(req);
        // Too large or too slow: the connection is gone, and no password was tried.
        if (!form) return;
        const next = safeNext(form.next);
        const client = req.socket.remoteAddress || '';
        // A viewer already signed in is not held up by guesses made elsewhere.
        const wait = ctx.local ? 0 : signInLimiter.waitFor(client, { server: !ctx.signedIn });
        if (wait > 0) return sendHtml(res, 429, pages.loginPage({ lang: languageOf(req), next, wrong: false, waitSeconds: Math.ceil(wait / 1000) }), { 'Retry-After': String(Math.ceil(wait / 1000)) });
        if (auth.checkPassword(form.password)) {
          signInLimiter.succeeded(client);
          return redirect(res, next, { 'Set-Cookie': auth.sessionCookie() });
        }
        if (!ctx.local) signInLimiter.failed(client);
        sendHtml(res, 401, pages.loginPage({ lang: languageOf(req), next, wrong: true }));
      },
    },
    // A renewed cookie would bring back the session being ended.
    {
      method: 'POST',
      path: '/logout',
      access: 'open',
      renewsSession: false,
      handle: async (req, res) => {
        await auth.revoke(req);
        redirect(res, '/login', { 'Set-Cookie': auth.clearCookie() });
      },
    },
  ];
}

module.exports = { authRoutes };

'use strict';
// The server's pages: the player for viewers, the studio, setup and admin
// pages for the application. The local ones are kept between changes of what
// they show (see kept.js).

const { redirect } = require('../http');
const { remoteChannels } = require('./replies');

function pagesRoutes({ remote, kept, originals }) {
  return [
    { method: 'GET', path: '/', access: 'open', handle: (req, res) => redirect(res, '/player') },
    {
      method: 'GET',
      path: '/player',
      access: 'viewer',
      toSignIn: true,
      handle: async (req, res, ctx) => {
        if (ctx.source === 'local') return kept.sendPlayer(req, res, { inApp: ctx.inApp, playing: ctx.url.searchParams.get('file') });
        kept.sendRemotePage(req, res, 'remotePlayer', { inApp: ctx.inApp }, await remoteChannels(remote));
      },
    },
    {
      method: 'GET',
      path: '/studio',
      access: 'app',
      handle: async (req, res, ctx) => {
        if (ctx.source === 'local') return kept.sendPage(req, res, 'studio', { inApp: ctx.inApp });
        kept.sendRemotePage(req, res, 'remoteStudio', { inApp: ctx.inApp }, await remoteChannels(remote));
      },
    },
    { method: 'GET', path: '/studio/setup', access: 'app', handle: (req, res, ctx) => kept.sendPage(req, res, 'setup', { inApp: ctx.inApp }) },
    // The originals' counts are part of the page's key: they change with no
    // change to the library.
    {
      method: 'GET',
      path: '/admin',
      access: 'app',
      handle: async (req, res, ctx) => {
        const o = await originals.get();
        return kept.sendPage(req, res, 'admin', { inApp: ctx.inApp, originals: { files: o.files, bytes: o.bytes } });
      },
    },
    { method: 'GET', path: '/admin/upload', access: 'app', handle: (req, res, ctx) => kept.sendPage(req, res, 'upload', { inApp: ctx.inApp }) },
    { method: 'GET', path: '/admin/find', access: 'app', handle: (req, res, ctx) => kept.sendPage(req, res, 'find', { inApp: ctx.inApp }) },
    // Find's "Look it up": the browser goes to the search itself; the server asks the site nothing.
    {
      method: 'GET',
      path: '/api/find/link',
      access: 'viewer',
      handle: (req, res, ctx) => {
        const q = (ctx.url.searchParams.get('q') || '').slice(0, 200);
        res.writeHead(302, { Location: `https://www.themoviedb.org/search?query=${encodeURIComponent(q)}`, 'Content-Length': 0 });
        res.end();
      },
    },
  ];
}

module.exports = { pagesRoutes };

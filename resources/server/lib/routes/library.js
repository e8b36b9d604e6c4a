'use strict';
// The library: its state, the scans, the listing, the channels and what plays
// on each now. The listing and the channels are the viewers' (the player and
// the TVs read them); the scans and the setup's summary are the application's.

const { sendJson, sendBody, JSON_HEADERS } = require('../http');
const { originalsFolder } = require('../originals');
const views = require('../views');
const { notReady, remoteInfo, remoteChannels } = require('./replies');

function libraryRoutes({ config, library, remote, auth, converter, kept, originals, onAir, log }) {
  return [
    // The folder's path is this machine's business: null for the network.
    {
      method: 'GET',
      path: '/api/source',
      access: 'open',
      handle: (req, res, ctx) => {
        if (!library.loaded) return notReady(res);
        sendJson(res, 200, {
          ok: true,
          local: { configured: Boolean(library.root), root: (ctx.local && library.root) || null, online: library.online, videos: library.videos.length, channels: library.channels.length },
          remote: remoteInfo({ remote, config }),
        });
      },
    },
    {
      method: 'POST',
      path: '/api/library/scan',
      access: 'app',
      handle: (req, res) => {
        library.scan().catch((err) => log(`Library scan failed: ${err.message}`));
        sendJson(res, 202, { ok: true, scanning: true, scan: library.scansAsked });
      },
    },
    // How far the scans have come: a page that asked for scan N waits for "done" >= N.
    {
      method: 'GET',
      path: '/api/library/scan',
      access: 'app',
      handle: (req, res) =>
        sendJson(res, 200, { scanning: library.scanning || library.scansDone < library.scansAsked, done: library.scansDone, videos: library.videos.length, channels: library.channels.length }),
    },
    { method: 'GET', path: '/api/library', access: 'viewer', handle: (req, res) => kept.sendLibrary(req, res) },
    {
      method: 'GET',
      path: '/api/setup',
      access: 'app',
      handle: async (req, res) => {
        converter.refresh();
        const o = await originals.get();
        const local = await kept.localView();
        sendJson(res, 200, {
          library: { root: library.root || null, online: library.online, total: library.videos.length, bytes: local.bytes, scanning: library.scanning, scannedAt: library.scannedAt, catalog: library.catalogStore },
          channels: local.channels.map(views.channelSummary),
          convert: converter.status(),
          originals: { files: o.files, bytes: o.bytes, folder: originalsFolder(library.root) || null, keep: config.keepOriginals },
          remote: remoteInfo({ remote, config }),
          services: { ffprobe: Boolean(config.ffprobe), ffmpeg: Boolean(config.ffmpeg), ai: config.ai.configured, tmdb: config.tmdb.configured, viewerPassword: auth.required },
        });
      },
    },
    {
      method: 'GET',
      path: '/api/channels',
      access: 'viewer',
      handle: async (req, res, ctx) => {
        if (ctx.source === 'local') return kept.sendLocalChannels(req, res);
        const r = await remoteChannels(remote);
        const answer = { source: 'remote', configured: r.configured, channels: r.channels.map(views.channelSummary) };
        if (r.problem) Object.assign(answer, { problem: r.problem, stale: Boolean(r.stale) });
        sendJson(res, 200, answer);
      },
    },
    // What a TV asks most.
    {
      method: 'GET',
      path: '/api/channels/:id/now',
      access: 'viewer',
      handle: (req, res, ctx) => {
        const playing = onAir(ctx.source, ctx.params.id);
        const send = (answer) => (answer ? sendBody(res, 200, answer.body, JSON_HEADERS, answer.length) : sendJson(res, 404, { ok: false, message: 'No such channel.' }));
        return playing && typeof playing.then === 'function' ? playing.then(send) : send(playing);
      },
    },
  ];
}

module.exports = { libraryRoutes };

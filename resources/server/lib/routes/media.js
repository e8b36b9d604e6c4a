'use strict';
// The videos themselves, for the player and the TVs.

const { sendFile } = require('../media');
const { sendJson } = require('../http');
const { mediaUrl } = require('../files');

function mediaRoutes({ library, converter, mediaFiles }) {
  return [
    {
      method: 'GET',
      path: '/media/*path',
      access: 'viewer',
      handle: async (req, res, ctx) => {
        const rel = ctx.params.path;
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
      },
    },
  ];
}

module.exports = { mediaRoutes };

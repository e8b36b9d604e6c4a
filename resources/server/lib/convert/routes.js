'use strict';
// The conversion endpoints. The studio page and the setup steps start batches
// and put originals back; the app's home screen stops them.

const { sendJson } = require('../http');

const MAX_BODY_BYTES = 64 * 1024;

// Resolves to the parsed JSON body, {} for an empty one, or undefined when it
// is too large or not JSON.
function readJsonBody(req) {
  return new Promise((resolve) => {
    let size = 0;
    const chunks = [];
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        resolve(undefined);
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8').trim();
      if (text === '') return resolve({});
      try {
        resolve(JSON.parse(text));
      } catch {
        resolve(undefined);
      }
    });
    req.on('error', () => resolve(undefined));
  });
}

function convertRoutes({ converter }) {
  const badBody = (res) => sendJson(res, 400, { ok: false, message: 'Send a JSON object.' });
  return {
    'GET /api/convert': async (req, res) => {
      converter.refresh();
      sendJson(res, 200, { ...converter.status(), originals: await converter.keptOriginals() });
    },

    // Body {} for every video that needs it, or {"paths": [library paths]}.
    'POST /api/convert': async (req, res) => {
      const body = await readJsonBody(req);
      if (!body || typeof body !== 'object' || Array.isArray(body)) return badBody(res);
      if (body.paths !== undefined && !Array.isArray(body.paths)) return badBody(res);
      const started = await converter.start(body.paths);
      if (!started.ok) return sendJson(res, 409, started);
      sendJson(res, 202, { ...started, convert: converter.status() });
    },

    'DELETE /api/convert': async (req, res) => {
      const { stopped } = await converter.stop();
      sendJson(res, 200, { ok: true, active: converter.status().active, stopped });
    },

    // Body {"path": library path of the original}.
    'POST /api/convert/putback': async (req, res) => {
      const body = await readJsonBody(req);
      if (!body || typeof body.path !== 'string') return badBody(res);
      const done = await converter.putBack(body.path);
      sendJson(res, done.ok ? 200 : 409, done);
    },
  };
}

module.exports = { convertRoutes, readJsonBody };

'use strict';
// The conversion endpoints, all the application's. The studio page and the
// setup steps start batches and put originals back; the app's home screen
// stops them, shows the originals folder and deletes the originals.

const fsp = require('node:fs/promises');
const { sendJson, sendHtml } = require('../http');
const { originalsFolder, deleteOriginals } = require('../originals');
const { convertCardBody } = require('../convert/page');
const { languageOf } = require('../language');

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

// What the conversion card shows.
async function convertView(converter) {
  converter.refresh();
  return { convert: converter.status(), kept: await converter.keptOriginals() };
}

function convertRoutes({ library, converter, originals, reveal, log }) {
  const badBody = (res) => sendJson(res, 400, { ok: false, message: 'Send a JSON object.' });
  return [
    {
      method: 'GET',
      path: '/api/convert',
      access: 'app',
      handle: async (req, res) => {
        converter.refresh();
        sendJson(res, 200, { ...converter.status(), originals: await converter.keptOriginals() });
      },
    },
    // Body {} for every video that needs it, or {"paths": [library paths]}.
    {
      method: 'POST',
      path: '/api/convert',
      access: 'app',
      handle: async (req, res) => {
        const body = await readJsonBody(req);
        if (!body || typeof body !== 'object' || Array.isArray(body)) return badBody(res);
        if (body.paths !== undefined && !Array.isArray(body.paths)) return badBody(res);
        const started = await converter.start(body.paths);
        if (!started.ok) return sendJson(res, 409, started);
        sendJson(res, 202, { ...started, convert: converter.status() });
      },
    },
    {
      method: 'DELETE',
      path: '/api/convert',
      access: 'app',
      handle: async (req, res) => {
        const { stopped } = await converter.stop();
        sendJson(res, 200, { ok: true, active: converter.status().active, stopped });
      },
    },
    // Body {"path": library path of the original}.
    {
      method: 'POST',
      path: '/api/convert/putback',
      access: 'app',
      handle: async (req, res) => {
        const body = await readJsonBody(req);
        if (!body || typeof body.path !== 'string') return badBody(res);
        const done = await converter.putBack(body.path);
        sendJson(res, done.ok ? 200 : 409, done);
      },
    },
    // The pages' conversion card alone, which redraws itself while a batch runs.
    {
      method: 'GET',
      path: '/studio/convert',
      access: 'app',
      handle: async (req, res) => {
        const view = await convertView(converter);
        sendHtml(res, 200, convertCardBody(view.convert, view.kept, languageOf(req)).text);
      },
    },
    // The app only asks; showing the folder on this machine's desktop is done here.
    {
      method: 'POST',
      path: '/api/convert/originals',
      access: 'app',
      handle: async (req, res) => {
        const o = await originals.get(true);
        const folder = originalsFolder(library.root) || null;
        const exists = folder ? await fsp.lstat(folder).then((s) => s.isDirectory(), () => false) : false;
        const shown = exists ? await reveal(folder) : 'no folder';
        if (shown === 'failed') log(`Couldn't show the originals folder: ${folder}`);
        sendJson(res, 200, { ok: true, folder, exists, shown, files: o.files, bytes: o.bytes });
      },
    },
    {
      method: 'DELETE',
      path: '/api/convert/originals',
      access: 'app',
      handle: async (req, res) => {
        try {
          const done = await converter.exclusive(async () => deleteOriginals(library.root, await converter.sparedOriginals()));
          originals.forget();
          if (done.removed) log(`Deleted the originals: ${done.files} files, ${done.bytes} bytes`);
          sendJson(res, 200, { ok: true, deleted: { files: done.files, bytes: done.bytes } });
        } catch (err) {
          originals.forget();
          sendJson(res, 500, { ok: false, message: `Couldn't delete every original (${err.code || err.message}).` });
        }
      },
    },
  ];
}

module.exports = { convertRoutes, convertView, readJsonBody };

'use strict';
// Answers and views that routes of several areas share.

const { sendJson } = require('../http');
const views = require('../views');

const notReady = (res) => sendJson(res, 503, { ok: false, message: 'The library is still loading.' });

// The web library as the pages and answers name it.
function remoteInfo({ remote, config }) {
  return { configured: remote.configured, base: config.ftp.publicBase || null };
}

// The web library's channels, read through the remote's own cache.
async function remoteChannels(remote) {
  const r = await remote.channels();
  return { configured: r.configured, channels: views.remoteChannels(r.channels), problem: r.problem, stale: r.stale };
}

module.exports = { notReady, remoteInfo, remoteChannels };

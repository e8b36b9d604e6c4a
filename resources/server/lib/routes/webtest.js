'use strict';
// The web server test of the settings: it logs in to the FTP server with the
// stored password, so only the application may start it.

const { sendJson } = require('../http');

function webTestRoutes({ config, webTest }) {
  return [{ method: 'POST', path: '/api/web-server/test', access: 'app', handle: async (req, res) => sendJson(res, 200, await webTest(config.ftp)) }];
}

module.exports = { webTestRoutes };

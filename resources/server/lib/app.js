'use strict';
// The media server's request handler: the parts the routes share, the routes
// of each area, and the checks every request passes (handler.js). Each route
// declares who may call it; see router.js.

const { appPeerCheck } = require('./auth');
const { createSignInLimiter } = require('./signin-limit');
const { createKeptAnswers } = require('./kept');
const { createMediaFiles } = require('./mediafiles');
const { createOnAir } = require('./onair');
const { createOriginalsCounts } = require('./originals');
const { revealFolder } = require('./reveal');
const { Converter } = require('./convert/converter');
const { createRouter } = require('./router');
const { createHandler } = require('./handler');
const { remoteInfo } = require('./routes/replies');
const { authRoutes } = require('./routes/auth');
const { libraryRoutes } = require('./routes/library');
const { mediaRoutes } = require('./routes/media');
const { pagesRoutes } = require('./routes/pages');
const { convertRoutes, convertView } = require('./routes/convert');
const { webTestRoutes } = require('./routes/webtest');

// Every route of the server, by area. Building them only takes hold of
// `shared`: nothing is read or started until a request comes.
function appRoutes(shared) {
  return [...authRoutes(shared), ...libraryRoutes(shared), ...mediaRoutes(shared), ...pagesRoutes(shared), ...convertRoutes(shared), ...webTestRoutes(shared)];
}

function createApp({ config, library, remote, auth, webTest, log, converter = new Converter({ config, library, log }), reveal = revealFolder, isLocalPeer = appPeerCheck(config.appToken), now = () => Date.now(), signInLimiter = createSignInLimiter({ now }) }) {
  const services = { ffprobe: Boolean(config.ffprobe), ai: config.ai.configured, tmdb: config.tmdb.configured, viewerPassword: auth.required };
  const kept = createKeptAnswers({
    library,
    config,
    services,
    remoteInfo: () => remoteInfo({ remote, config }),
    convert: { view: () => convertView(converter), version: () => converter.stateVersion(), status: () => converter.status() },
  });
  const shared = {
    config, library, remote, auth, converter, kept, log, reveal, webTest, signInLimiter,
    mediaFiles: createMediaFiles({ now }),
    onAir: createOnAir({ library, remote, now }),
    originals: createOriginalsCounts({ library, converter, now }),
  };
  return createHandler({ router: createRouter(appRoutes(shared)), config, auth, isLocalPeer, log });
}

module.exports = { createApp, appRoutes };

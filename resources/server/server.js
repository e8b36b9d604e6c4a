'use strict';
// Telvane media server: serves the video folder as TV-style channels to the
// player and to TVs on the local network. Started by the Telvane Server app as
// `node server/server.js` in its data directory; configured by the environment
// and by the data files in "local/".

// Before anything else is allocated: the limit holds from the heap's start.
require('./lib/heap').keepYoungGenerationSmall();

const { loadConfig, sessionsFile } = require('./lib/config');
const { Library } = require('./lib/library');
const { createProber } = require('./lib/probe');
const { createRemote } = require('./lib/remote');
const { createAuth } = require('./lib/auth');
const { fileSessionStore } = require('./lib/sessions');
const { runWebServerTest } = require('./lib/webtest');
const { createApp } = require('./lib/app');
const { Converter } = require('./lib/convert/converter');
const { createHttpServer } = require('./lib/listen');
const { forgetSecrets } = require('./lib/childenv');

const log = (line) => process.stdout.write(`${line}\n`);

function main() {
  const config = loadConfig(process.env, process.cwd());
  forgetSecrets(process.env);
  const prober = createProber(config.ffprobe);
  const library = new Library({ root: config.mediaRoot, prober, nominalDuration: config.nominalDuration, log });
  const remote = createRemote({ ftp: config.ftp, nominalDuration: config.nominalDuration });
  const auth = createAuth({ password: config.viewerPassword, secret: config.authSecret, store: fileSessionStore({ file: sessionsFile(config), secret: config.authSecret, password: config.viewerPassword, log }) });
  const converter = new Converter({ config, library, log });
  const handle = createApp({ config, library, remote, auth, webTest: runWebServerTest, log, converter });

  const server = createHttpServer(handle);

  server.on('error', (err) => {
    // Same shape as Node's own uncaught listen failure, e.g.
    // "Error: listen EADDRINUSE: address already in use :::3000".
    process.stderr.write(`Error: ${err.message}\n`);
    prober.stop();
    process.exit(1);
  });

  // No host: Node listens on every interface, IPv6 and IPv4 alike.
  server.listen(config.port, () => {
    log(`Telvane media server listening on port ${server.address().port}: ${config.displayAddress}`);
    log(config.mediaRoot ? `Video folder: ${config.mediaRoot}` : 'No video folder set');
    if (config.viewerPassword) log('Viewers on the network sign in with the viewer password');
    if (!config.appToken) log('Started without the application: every program on this computer may use the controls');
    // A conversion cut short by a kill is finished or undone before the
    // library is read, so the first listing already shows the outcome.
    converter
      .recover()
      .catch((err) => log(`Couldn't check for interrupted conversions: ${err.message}`))
      .then(() => library.scan())
      .catch((err) => log(`Library scan failed: ${err.message}`));
  });

  let stopping = false;
  function stop(signal) {
    if (stopping) return;
    stopping = true;
    log(`Stopping (${signal})`);
    prober.stop();
    converter.stop();
    server.close(() => process.exit(0));
    if (server.closeAllConnections) server.closeAllConnections(); // Node 18.2 and later
    // A client that holds on to a stream must not keep the process alive.
    setTimeout(() => process.exit(0), 2000).unref();
  }
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
}

main();

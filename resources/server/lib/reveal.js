'use strict';
// Shows a folder to the user: the desktop's file manager through its
// FileManager1 service on the session bus, else the folder opened with the
// desktop's default application for it.

const { execFile } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { desktopEnvironment } = require('./childenv');

const TIMEOUT_MS = 5000;

function run(file, args, env) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: TIMEOUT_MS, env: desktopEnvironment(env) }, (err) => resolve(!err));
  });
}

// gdbus reads its arguments as GVariant text, so the URI goes in as a quoted literal.
function gvariantString(text) {
  return `'${text.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`;
}

// Resolves to "file manager", "opened" or "failed".
async function revealFolder(folder, { env = process.env } = {}) {
  const uri = pathToFileURL(folder).href;
  const showItems = [
    'call', '--session', '--timeout', String(TIMEOUT_MS / 1000),
    '--dest', 'org.freedesktop.FileManager1', '--object-path', '/org/freedesktop/FileManager1',
    '--method', 'org.freedesktop.FileManager1.ShowItems', `[${gvariantString(uri)}]`, "''",
  ];
  if (await run('gdbus', showItems, env)) return 'file manager';
  if (await run('gio', ['open', uri], env)) return 'opened';
  return 'failed';
}

module.exports = { revealFolder, gvariantString };

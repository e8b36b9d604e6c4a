'use strict';
// The server's whole configuration: the environment the app composes and the
// two data files of the working directory ("local/config.json", "local/originals.json").

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { readJsonSync } = require('./files');

const NOMINAL_DURATION = 1800; // seconds, for videos ffprobe cannot measure
// Only for a server started by hand: the application always passes PORT, from its
// own setting and its default.
const FALLBACK_PORT = 3000;

function nonEmpty(value) {
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}

function isExecutable(file) {
  if (!file) return false;
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

function parsePort(text, fallback) {
  const n = Number(text);
  return Number.isInteger(n) && n >= 0 && n <= 65535 ? n : fallback;
}

function readMediaRoot(dataDir) {
  const config = readJsonSync(path.join(dataDir, 'local', 'config.json'));
  if (config && typeof config === 'object' && !Array.isArray(config)) {
    const root = nonEmpty(config.mediaRoot);
    if (root && path.isAbsolute(root)) return root;
  }
  return undefined;
}

function readKeepOriginals(dataDir, env) {
  const file = readJsonSync(path.join(dataDir, 'local', 'originals.json'));
  if (file && (file.mode === 'keep' || file.mode === 'trash')) return file.mode === 'keep';
  return env.KEEP_ORIGINALS !== 'false';
}

// The address shown to people: NEXTAUTH_URL is the app's LAN address; HOSTNAME
// is only a display name when it is not a bind-all address.
function displayAddress(env, port) {
  const lan = nonEmpty(env.NEXTAUTH_URL);
  if (lan && /^https?:\/\//.test(lan)) return lan.replace(/\/+$/, '');
  const host = nonEmpty(env.HOSTNAME);
  const name = host && host !== '0.0.0.0' && host !== '::' ? host : os.hostname();
  return `http://${name}:${port}`;
}

// Names this machine answers to in a Host header, besides addresses and "localhost".
function localNames(display) {
  const host = os.hostname().toLowerCase();
  const names = new Set([host, host.endsWith('.local') ? host.slice(0, -6) : `${host}.local`]);
  // The network announces the first label alone: "den.example.org" is "den.local" there.
  const label = host.split('.')[0];
  if (label) names.add(label).add(`${label}.local`);
  try {
    names.add(new URL(display).hostname.toLowerCase());
  } catch {
    // not a URL: nothing to add
  }
  return [...names];
}

function ftpSettings(env) {
  return {
    host: nonEmpty(env.FTP_HOST),
    port: parsePort(env.FTP_PORT, 21) || 21,
    user: nonEmpty(env.FTP_USER),
    password: nonEmpty(env.FTP_PASS),
    remotePath: nonEmpty(env.FTP_REMOTE_PATH),
    secure: env.FTP_SECURE === 'true',
    publicBase: nonEmpty(env.REMOTE_MEDIA_BASE),
  };
}

function loadConfig(env = process.env, cwd = process.cwd()) {
  const port = parsePort(env.PORT, FALLBACK_PORT);
  const dataDir = nonEmpty(env.TL_DATA_DIR) || cwd;
  const ffprobe = nonEmpty(env.FFPROBE_PATH);
  const ffmpeg = nonEmpty(env.FFMPEG_PATH);
  const secret = nonEmpty(env.NEXTAUTH_SECRET);
  const display = displayAddress(env, port);
  return {
    port,
    dataDir,
    mediaRoot: readMediaRoot(dataDir),
    displayAddress: display,
    localNames: localNames(display),
    viewerPassword: nonEmpty(env.VIEWER_PASSWORD),
    // Without a configured secret, viewer sessions last as long as this process.
    authSecret: secret || crypto.randomBytes(32).toString('hex'),
    authSecretConfigured: Boolean(secret),
    // The application's per-run token: its requests carry it (see auth.js).
    appToken: nonEmpty(env.TL_APP_TOKEN),
    keepOriginals: readKeepOriginals(dataDir, env),
    ffprobe: isExecutable(ffprobe) ? ffprobe : undefined,
    ffmpeg: isExecutable(ffmpeg) ? ffmpeg : undefined,
    nominalDuration: NOMINAL_DURATION,
    ftp: ftpSettings(env),
    ai: {
      configured: Boolean(nonEmpty(env.ANTHROPIC_API_KEY)),
      proxy: Boolean(nonEmpty(env.ANTHROPIC_BASE_URL)),
    },
    tmdb: { configured: Boolean(nonEmpty(env.TMDB_API_KEY)) },
  };
}

// The viewer sessions' memory (see sessions.js), beside the other data files.
const sessionsFile = (config) => path.join(config.dataDir, 'local', 'sessions.json');

module.exports = { sessionsFile, loadConfig, isExecutable, NOMINAL_DURATION };

'use strict';
// What the server hands to the programs it starts (ffprobe, ffmpeg, the desktop's folder
// handler): enough to run, and for the desktop's own programs to reach the display and the
// session bus, never the server's configuration or its secrets.

// The secrets the app gives the server. They are read once, at start, and then leave the
// environment, so that nothing started later can inherit them.
const SECRETS = ['VIEWER_PASSWORD', 'NEXTAUTH_SECRET', 'ANTHROPIC_API_KEY', 'ANTHROPIC_AUTH_TOKEN', 'TMDB_API_KEY', 'FTP_PASS', 'TL_APP_TOKEN'];

const BASE = ['PATH', 'HOME', 'USER', 'LOGNAME', 'LANG', 'LANGUAGE', 'TZ', 'TMPDIR'];
const DESKTOP = [
  'DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
  'XDG_CURRENT_DESKTOP', 'XDG_SESSION_TYPE', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME',
  'XDG_DATA_DIRS', 'XDG_CONFIG_DIRS',
];

function pick(env, names) {
  const out = {};
  for (const [name, value] of Object.entries(env)) {
    if (value !== undefined && (names.includes(name) || name.startsWith('LC_'))) out[name] = value;
  }
  return out;
}

// For tools that only read and write files.
function toolEnvironment(env = process.env) {
  return pick(env, BASE);
}

// For the desktop's programs, which talk to the session.
function desktopEnvironment(env = process.env) {
  return pick(env, [...BASE, ...DESKTOP]);
}

function forgetSecrets(env = process.env) {
  for (const name of SECRETS) delete env[name];
}

module.exports = { toolEnvironment, desktopEnvironment, forgetSecrets, SECRETS };

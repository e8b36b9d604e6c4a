'use strict';
// The web server test: honest checks of the FTP settings the server was given.
// Each check is { id, label, status: "ok"|"warn"|"fail"|"skip", detail }.

const net = require('node:net');

const TIMEOUT_MS = 8000;

function check(id, label, status, detail) {
  return { id, label, status, detail };
}

// Reads FTP replies ("220 text", multi-line "220-…" up to "220 …") from a socket.
function replyReader(socket) {
  let buffer = '';
  const waiters = [];
  const replies = [];
  let ended = null;
  function settle() {
    while (waiters.length && (replies.length || ended)) {
      const w = waiters.shift();
      if (replies.length) w.resolve(replies.shift());
      else w.reject(ended);
    }
  }
  let open = null; // a multi-line reply "220-…" waiting for its "220 …" line
  socket.on('data', (chunk) => {
    buffer += chunk.toString('latin1');
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl).replace(/\r$/, '');
      buffer = buffer.slice(nl + 1);
      if (open) {
        if (line === String(open.code) || line.startsWith(`${open.code} `)) {
          replies.push(open);
          open = null;
        }
        continue;
      }
      const m = /^(\d{3})(-| |$)(.*)$/.exec(line);
      if (!m) replies.push({ code: 0, text: line.slice(0, 80) }); // not an FTP server
      else if (m[2] === '-') open = { code: Number(m[1]), text: m[3].trim() };
      else replies.push({ code: Number(m[1]), text: m[3].trim() });
    }
    settle();
  });
  socket.on('error', (err) => {
    ended = err;
    settle();
  });
  socket.on('close', () => {
    ended = ended || new Error('the connection closed');
    settle();
  });
  return () => new Promise((resolve, reject) => {
    waiters.push({ resolve, reject });
    settle();
  });
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no ${what} within ${Math.round(ms / 1000)} s`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// Connects, waits for the 220 greeting and, for FTPS, asks for TLS (234 expected).
async function checkFtpServer(ftp, timeoutMs) {
  const where = `${ftp.host}:${ftp.port}`;
  const socket = net.connect({ host: ftp.host, port: ftp.port });
  socket.setNoDelay(true);
  const next = replyReader(socket);
  try {
    await withTimeout(new Promise((resolve, reject) => {
      socket.once('connect', resolve);
      socket.once('error', reject);
    }), timeoutMs, 'connection');
    const greeting = await withTimeout(next(), timeoutMs, 'greeting');
    if (greeting.code !== 220) {
      const said = greeting.code ? `${greeting.code} ${greeting.text}` : `“${greeting.text}”`;
      return check('ftp', 'FTP server', 'fail', `${where} answered ${said} instead of a 220 greeting.`);
    }
    if (ftp.secure) {
      socket.write('AUTH TLS\r\n');
      const auth = await withTimeout(next(), timeoutMs, 'answer to AUTH TLS');
      if (auth.code !== 234) return check('ftp', 'FTP server', 'fail', `${where} greets, but refused FTPS (AUTH TLS answered ${auth.code} ${auth.text}).`);
      return check('ftp', 'FTP server', 'ok', `${where} greets and offers FTPS.`);
    }
    socket.write('QUIT\r\n');
    return check('ftp', 'FTP server', 'ok', `${where} greets: 220 ${greeting.text}`.trim());
  } catch (err) {
    return check('ftp', 'FTP server', 'fail', `Couldn't reach ${where}: ${err.code || err.message}.`);
  } finally {
    socket.destroy();
  }
}

async function checkPublicUrl(base, timeoutMs, fetchImpl) {
  let url;
  try {
    url = new URL(base);
  } catch {
    return check('public', 'Public URL', 'fail', `“${base}” is not a web address.`);
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return check('public', 'Public URL', 'fail', `“${base}” is not an HTTP(S) address.`);
  try {
    const res = await fetchImpl(url.href, { method: 'GET', redirect: 'follow', signal: AbortSignal.timeout(timeoutMs) });
    res.body?.cancel().catch(() => {});
    const plain = url.protocol === 'http:' ? ' It is plain HTTP: players on other networks may refuse it; HTTPS is better.' : '';
    if (res.status >= 500) return check('public', 'Public URL', 'fail', `${url.host} answered HTTP ${res.status}.`);
    if (res.status >= 400) return check('public', 'Public URL', 'warn', `${url.host} answers, with HTTP ${res.status} for the folder itself (fine when listings are off).${plain}`);
    return check('public', 'Public URL', plain ? 'warn' : 'ok', `${url.host} answers (HTTP ${res.status}).${plain}`);
  } catch (err) {
    const reason = err.name === 'TimeoutError' ? `no answer within ${Math.round(timeoutMs / 1000)} s` : (err.cause && err.cause.code) || err.message;
    return check('public', 'Public URL', 'fail', `Couldn't reach ${url.host}: ${reason}.`);
  }
}

// ftp: the settings of config.ftp. Resolves to { ok, checks }.
async function runWebServerTest(ftp, { timeoutMs = TIMEOUT_MS, fetchImpl = globalThis.fetch } = {}) {
  const required = [
    ['FTP_HOST', ftp.host],
    ['FTP_USER', ftp.user],
    ['FTP_PASS', ftp.password],
    ['FTP_REMOTE_PATH', ftp.remotePath],
    ['REMOTE_MEDIA_BASE', ftp.publicBase],
  ];
  const missing = required.filter(([, value]) => !value).map(([name]) => name);
  const checks = [];
  if (missing.length === required.length) {
    checks.push(check('settings', 'Settings', 'fail', 'The server was given no web server settings.'));
  } else if (missing.length) {
    checks.push(check('settings', 'Settings', 'fail', `Missing: ${missing.join(', ')}.`));
  } else {
    checks.push(check('settings', 'Settings', 'ok', `FTP${ftp.secure ? 'S' : ''} login for ${ftp.user} at ${ftp.host}:${ftp.port}, index ${ftp.remotePath}.`));
  }
  const [ftpCheck, publicCheck] = await Promise.all([
    ftp.host ? checkFtpServer(ftp, timeoutMs) : check('ftp', 'FTP server', 'skip', 'No FTP host given.'),
    ftp.publicBase ? checkPublicUrl(ftp.publicBase, timeoutMs, fetchImpl) : check('public', 'Public URL', 'skip', 'No public URL given.'),
  ]);
  checks.push(ftpCheck, publicCheck);
  return { ok: !checks.some((c) => c.status === 'fail'), checks };
}

module.exports = { runWebServerTest, checkFtpServer, checkPublicUrl };

'use strict';
// The web server test: honest checks of what the web server library needs. It
// logs in over FTP (after AUTH TLS for FTPS), opens the index file's folder,
// stores a small test file there and deletes it again, and fetches the index's
// public address (or, while there is no index yet, the test file's).
// Each check is { id, label, status: "ok"|"warn"|"fail"|"skip", detail }, its
// detail a sentence for the user.

const crypto = require('node:crypto');
const path = require('node:path');
const { FtpControl } = require('./ftp');
const { indexName, publicFileUrl } = require('./remote');

const TIMEOUT_MS = 8000;

function check(id, label, status, detail) {
  return { id, label, status, detail };
}

const seconds = (ms) => `${Math.round(ms / 1000)} s`;

// Why a connection to host:port failed, in words.
function connectionTrouble(err, host, port, timeoutMs) {
  switch (err.code) {
    case 'ENOTFOUND':
    case 'EAI_AGAIN':
    case 'EAI_NONAME':
    case 'EAI_FAIL':
      return `Couldn't find ${host}: check the host name.`;
    case 'ECONNREFUSED':
      return `${host} refused the connection on port ${port}: check the port, and that the FTP server is running.`;
    case 'ETIMEDOUT':
      return `${host} didn't answer on port ${port} within ${seconds(timeoutMs)}: check the host name, the port and any firewall.`;
    case 'EHOSTUNREACH':
    case 'ENETUNREACH':
      return `${host} can't be reached from this network.`;
    case 'ECONNRESET':
    case 'EPIPE':
      return `${host} closed the connection.`;
    default:
      return `Couldn't connect to ${host} on port ${port} (${err.message}).`;
  }
}

// Why the FTPS handshake failed, in words.
function certificateTrouble(err, host, timeoutMs) {
  switch (err.code) {
    case 'DEPTH_ZERO_SELF_SIGNED_CERT':
    case 'SELF_SIGNED_CERT_IN_CHAIN':
      return `The FTP server's certificate is self-signed, so this computer can't tell it is really ${host}.`;
    case 'CERT_HAS_EXPIRED':
      return "The FTP server's certificate has expired.";
    case 'CERT_NOT_YET_VALID':
      return "The FTP server's certificate isn't valid yet: check this computer's date and time.";
    case 'ERR_TLS_CERT_ALTNAME_INVALID':
      return `The FTP server's certificate is for another name than ${host}: enter the host name it was made for.`;
    case 'UNABLE_TO_VERIFY_LEAF_SIGNATURE':
    case 'UNABLE_TO_GET_ISSUER_CERT':
    case 'UNABLE_TO_GET_ISSUER_CERT_LOCALLY':
      return "The FTP server's certificate isn't signed by an authority this computer trusts.";
    case 'ETIMEDOUT':
      return `${host} didn't finish the secure connection within ${seconds(timeoutMs)}.`;
    default:
      return `The secure connection to ${host} failed (${err.code || err.message}).`;
  }
}

const said = (reply) => (reply.code ? `${reply.code} ${reply.text}`.trim() : `“${reply.text}”`);

// A step of the FTP conversation that went wrong: what the user is told.
class Trouble extends Error {
  constructor(detail) {
    super(detail);
    this.detail = detail;
  }
}

// Logs in: greeting, AUTH TLS for FTPS, USER and PASS.
async function logIn(control, ftp, timeoutMs) {
  let greeting;
  try {
    greeting = await control.connect();
  } catch (err) {
    throw new Trouble(connectionTrouble(err, ftp.host, ftp.port, timeoutMs));
  }
  if (greeting.code !== 220) throw new Trouble(`${ftp.host}:${ftp.port} answered ${said(greeting)} instead of an FTP greeting.`);
  if (ftp.secure) {
    const auth = await control.command('AUTH TLS');
    if (auth.code !== 234) throw new Trouble(`The FTP server doesn't offer FTPS (AUTH TLS answered ${said(auth)}): turn off Use FTPS, or ask your host.`);
    try {
      await control.upgrade();
    } catch (err) {
      throw new Trouble(certificateTrouble(err, ftp.host, timeoutMs));
    }
  }
  const user = await control.command(`USER ${ftp.user}`);
  let done = user;
  if (user.code === 331 || user.code === 332) done = await control.command(`PASS ${ftp.password}`);
  if (done.code === 530) throw new Trouble('The FTP server refused the user name or password (530).');
  if (done.code !== 230 && done.code !== 202) throw new Trouble(`The FTP server refused the login (${said(done)}).`);
  if (ftp.secure) {
    // Data connections secured too: the test file and the index go encrypted.
    await control.command('PBSZ 0');
    const prot = await control.command('PROT P');
    if (prot.code !== 200) throw new Trouble(`The FTP server won't secure file transfers (PROT P answered ${said(prot)}).`);
  }
}

// In the index's folder: whether the index is there, and a test file stored.
// Returns { indexThere, probe } once the test file is stored; the caller deletes it.
async function proveFolder(control, ftp) {
  const folder = path.posix.dirname(ftp.remotePath);
  const cwd = await control.command(`CWD ${folder}`);
  if (cwd.code !== 250) throw new Trouble(`The folder “${folder}” isn't on the FTP server, or this login can't open it (${said(cwd)}).`);
  const size = await control.command(`SIZE ${indexName(ftp)}`);
  const probe = { name: `.telvane-test-${crypto.randomBytes(6).toString('hex')}.txt`, text: `Telvane web server test ${new Date().toISOString()}\n` };
  let stored;
  try {
    stored = await control.store(probe.name, Buffer.from(probe.text));
  } catch (err) {
    if (err.reply) throw new Trouble(`The FTP server refused a file transfer (${said(err.reply)}).`);
    throw new Trouble(`A test file couldn't be sent to “${folder}” (${err.message}): the FTP server or a firewall may be blocking passive transfers.`);
  }
  if (stored.code !== 226 && stored.code !== 250) throw new Trouble(`This login can't write in “${folder}” (${said(stored)}).`);
  return { folder, indexThere: size.code === 213, probe };
}

function plainNote(url) {
  return url.startsWith('http:') ? ' It is plain HTTP: players on other networks may refuse it; HTTPS is better.' : '';
}

// GET url; resolves to { status, text } (text only when `read`), or { trouble }.
async function fetchPublic(url, { timeoutMs, fetchImpl, read }) {
  try {
    const res = await fetchImpl(url, { method: 'GET', redirect: 'follow', signal: AbortSignal.timeout(timeoutMs) });
    const text = read && res.status === 200 ? (await res.text()).slice(0, 4096) : undefined;
    if (!read || res.status !== 200) res.body?.cancel().catch(() => {});
    return { status: res.status, text };
  } catch (err) {
    const host = new URL(url).host;
    if (err.name === 'TimeoutError') return { trouble: `${host} didn't answer within ${seconds(timeoutMs)}.` };
    const code = (err.cause && err.cause.code) || err.code;
    return { trouble: code ? connectionTrouble({ code, message: err.message }, host, new URL(url).port || (url.startsWith('https:') ? 443 : 80), timeoutMs) : `Couldn't reach ${host} (${err.message}).` };
  }
}

// The index's public address serves the index, or, with no index yet, the
// test file just stored (which proves the address is the index's folder).
async function checkPublic(ftp, folderState, { timeoutMs, fetchImpl }) {
  const label = 'Public URL';
  const indexUrl = publicFileUrl(ftp.publicBase, indexName(ftp));
  if (!indexUrl) return check('public', label, 'fail', `“${ftp.publicBase}” is not a web address (it starts with https://).`);
  const plain = plainNote(indexUrl);
  if (folderState && !folderState.indexThere) {
    const probeUrl = publicFileUrl(ftp.publicBase, folderState.probe.name);
    const got = await fetchPublic(probeUrl, { timeoutMs, fetchImpl, read: true });
    if (got.trouble) return check('public', label, 'fail', got.trouble);
    if (got.status !== 200) return check('public', label, 'fail', `A test file put in “${folderState.folder}” isn't at ${probeUrl} (HTTP ${got.status}): the public URL must be the address of that folder.`);
    if (got.text !== folderState.probe.text) return check('public', label, 'fail', `${probeUrl} answers, but not with the test file put in “${folderState.folder}”: the public URL must be the address of that folder.`);
    return check('public', label, plain ? 'warn' : 'ok', `A test file put in “${folderState.folder}” is served at ${ftp.publicBase}; the index will be at ${indexUrl}.${plain}`);
  }
  const got = await fetchPublic(indexUrl, { timeoutMs, fetchImpl, read: false });
  if (got.trouble) return check('public', label, 'fail', got.trouble);
  if (got.status === 200) return check('public', label, plain ? 'warn' : 'ok', `The index is served at ${indexUrl}.${plain}`);
  const where = folderState ? 'The index is on the FTP server, but' : "The index's folder couldn't be checked, and";
  return check('public', label, 'fail', `${where} ${indexUrl} answers HTTP ${got.status}: the public URL must be the address of the index's folder.`);
}

// ftp: the settings of config.ftp. Resolves to { ok, checks }.
// tlsOptions: extra options for the FTPS connections (a test's own authority).
async function runWebServerTest(ftp, { timeoutMs = TIMEOUT_MS, fetchImpl = globalThis.fetch, tlsOptions } = {}) {
  const required = [
    ['FTP_HOST', ftp.host],
    ['FTP_USER', ftp.user],
    ['FTP_PASS', ftp.password],
    ['FTP_REMOTE_PATH', ftp.remotePath],
    ['REMOTE_MEDIA_BASE', ftp.publicBase],
  ];
  const missing = required.filter(([, value]) => !value).map(([name]) => name);
  const checks = [];
  // A line break in a command's argument would start another command.
  const broken = [ftp.user, ftp.password, ftp.remotePath].some((v) => typeof v === 'string' && /[\r\n\0]/.test(v));
  if (missing.length === required.length) checks.push(check('settings', 'Settings', 'fail', 'The server was given no web server settings.'));
  else if (missing.length) checks.push(check('settings', 'Settings', 'fail', `Missing: ${missing.join(', ')}.`));
  else if (broken) checks.push(check('settings', 'Settings', 'fail', "The user name, the password and the index file path can't contain line breaks."));
  else checks.push(check('settings', 'Settings', 'ok', `FTP${ftp.secure ? 'S' : ''} login for ${ftp.user} at ${ftp.host}:${ftp.port}, index ${ftp.remotePath}.`));

  let login = check('ftp', 'FTP login', 'skip', 'Needs the host, the user name and the password.');
  let folder = check('folder', 'Index folder', 'skip', 'Needs the FTP login and the index file path.');
  let folderState = null;
  let publicCheck = null;
  const checkPublicNow = () => checkPublic(ftp, folderState, { timeoutMs, fetchImpl });
  if (ftp.host && ftp.user && ftp.password && !broken) {
    const control = new FtpControl({ host: ftp.host, port: ftp.port, timeoutMs, tlsOptions });
    try {
      await logIn(control, ftp, timeoutMs);
      login = check('ftp', 'FTP login', 'ok', `Logged in as ${ftp.user} at ${ftp.host}:${ftp.port}${ftp.secure ? ' over FTPS' : ''}.`);
      if (ftp.remotePath) {
        try {
          folderState = await proveFolder(control, ftp);
          // The public address is checked while the test file is still there.
          if (ftp.publicBase) publicCheck = await checkPublicNow();
          const del = await control.command(`DELE ${folderState.probe.name}`).catch(() => ({ code: 0, text: 'no answer' }));
          const leftover = del.code === 250 ? '' : ` The test file “${folderState.probe.name}” couldn't be deleted (${said(del)}): delete it by hand.`;
          folder = check('folder', 'Index folder', leftover ? 'warn' : 'ok', `“${folderState.folder}” can be written to${folderState.indexThere ? ' and holds the index' : '; no index file there yet'}.${leftover}`);
        } catch (err) {
          folder = check('folder', 'Index folder', 'fail', err instanceof Trouble ? err.detail : connectionTrouble(err, ftp.host, ftp.port, timeoutMs));
        }
      }
    } catch (err) {
      login = check('ftp', 'FTP login', 'fail', err instanceof Trouble ? err.detail : connectionTrouble(err, ftp.host, ftp.port, timeoutMs));
    } finally {
      control.close();
    }
  }
  checks.push(login, folder);
  if (!publicCheck) publicCheck = ftp.publicBase ? await checkPublicNow() : check('public', 'Public URL', 'skip', 'No public URL given.');
  checks.push(publicCheck);
  return { ok: !checks.some((c) => c.status === 'fail'), checks };
}

module.exports = { runWebServerTest, connectionTrouble, certificateTrouble };

'use strict';
// A small real FTP server for the web server test, over a folder of the test:
// login, AUTH TLS (with a certificate made by openssl for the test), CWD, SIZE,
// passive STOR (secured after PROT P), DELE. Beside it, an HTTP server that
// serves the same folder, as a web host serves its FTP folder.

const fs = require('node:fs');
const net = require('node:net');
const tls = require('node:tls');
const path = require('node:path');
const http = require('node:http');
const { execFileSync } = require('node:child_process');

// A self-signed certificate for 127.0.0.1 and "localhost": { key, cert }.
function makeCertificate(dir) {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=localhost', '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost'], { stdio: 'ignore' });
  return { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
}

const listening = (server, address = '127.0.0.1') => new Promise((resolve) => server.listen(0, address, () => resolve(server.address().port)));

// root: the folder served; options: user, password, tls ({ key, cert }: AUTH TLS offered),
// readOnly (STOR refused), address (the loopback address it listens on). Resolves to { port, seen, stored }.
async function ftpServer(t, root, { user = 'me', password = 'hunter2', tls: credentials, readOnly = false, address } = {}) {
  const seen = []; // the commands received, the password masked
  const stored = []; // { name, secure } of each file received
  const sockets = new Set();
  const passives = new Set();
  const server = net.createServer((raw) => {
    let socket = raw;
    let cwd = '/';
    let loggedIn = false;
    let named = null;
    let protect = false;
    let secure = false;
    let passive = null; // a server waiting for the data connection
    let buffer = '';
    sockets.add(raw);
    raw.on('close', () => sockets.delete(raw));
    const reply = (line) => socket.write(`${line}\r\n`);
    const inRoot = (name) => {
      const full = path.join(root, path.posix.resolve(cwd, name));
      return full.startsWith(root) ? full : null;
    };
    let dataArrived = null; // the next data connection, which a client opens before its command
    const openPassive = async () => {
      if (passive) passive.close();
      passive = net.createServer();
      passives.add(passive);
      dataArrived = new Promise((resolve) => passive.once('connection', resolve));
      return listening(passive);
    };
    const takeData = async () => {
      const data = await dataArrived;
      sockets.add(data);
      data.on('close', () => sockets.delete(data));
      if (!protect) return data;
      const wrapped = new tls.TLSSocket(data, { isServer: true, key: credentials.key, cert: credentials.cert });
      wrapped.on('error', () => {});
      return wrapped;
    };
    const commands = {
      USER: (arg) => ((named = arg), reply('331 Password please')),
      PASS: (arg) => {
        loggedIn = named === user && arg === password;
        reply(loggedIn ? '230 Logged in' : '530 Login incorrect');
      },
      AUTH: (arg) => {
        if (!credentials || arg !== 'TLS') return reply('502 Not here');
        reply('234 Go ahead');
        socket.removeListener('data', onData);
        socket = new tls.TLSSocket(socket, { isServer: true, key: credentials.key, cert: credentials.cert });
        socket.on('error', () => {});
        socket.on('data', onData);
        socket.once('secure', () => (secure = true));
      },
      PBSZ: () => reply('200 PBSZ=0'),
      PROT: (arg) => ((protect = arg === 'P' && secure), reply(protect ? '200 Protected' : '536 Not without TLS')),
      CWD: (arg) => {
        const full = inRoot(arg);
        if (!full || !fs.existsSync(full) || !fs.statSync(full).isDirectory()) return reply('550 No such folder');
        cwd = path.posix.resolve(cwd, arg);
        reply('250 Folder changed');
      },
      SIZE: (arg) => {
        const full = inRoot(arg);
        if (full && fs.existsSync(full)) reply(`213 ${fs.statSync(full).size}`);
        else reply('550 No such file');
      },
      TYPE: () => reply('200 Binary'),
      EPSV: async () => reply(`229 Entering Extended Passive Mode (|||${await openPassive()}|)`),
      STOR: async (arg) => {
        const full = inRoot(arg);
        if (!passive) return reply('425 Use EPSV first');
        if (readOnly || !full) return reply('553 Not allowed');
        const data = takeData();
        reply('150 Send it');
        const channel = await data;
        const chunks = [];
        channel.on('data', (c) => chunks.push(c));
        channel.on('end', () => {
          fs.writeFileSync(full, Buffer.concat(chunks));
          stored.push({ name: arg, secure: channel instanceof tls.TLSSocket });
          passive.close();
          passive = null;
          reply('226 Stored');
        });
      },
      DELE: (arg) => {
        const full = inRoot(arg);
        if (!full || !fs.existsSync(full)) return reply('550 No such file');
        fs.rmSync(full);
        reply('250 Deleted');
      },
      QUIT: () => (reply('221 Bye'), socket.end()),
    };
    function onData(chunk) {
      buffer += chunk.toString('latin1');
      let nl;
      while ((nl = buffer.indexOf('\r\n')) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 2);
        const [verb, ...rest] = line.split(' ');
        const arg = rest.join(' ');
        seen.push(verb === 'PASS' ? 'PASS ***' : line);
        if (!loggedIn && !['USER', 'PASS', 'AUTH', 'QUIT', 'PBSZ', 'PROT'].includes(verb)) reply('530 Log in first');
        else if (commands[verb]) commands[verb](arg);
        else reply('502 Not implemented');
      }
    }
    raw.on('error', () => {});
    socket.on('data', onData);
    reply('220 Test FTP ready');
  });
  const port = await listening(server, address);
  t.after(() => {
    for (const s of sockets) s.destroy();
    for (const p of passives) p.close();
    server.close();
  });
  return { port, seen, stored };
}

// Serves the files of `root` over HTTP at their paths.
async function webServer(t, root) {
  const server = http.createServer((req, res) => {
    const full = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!full.startsWith(root) || !fs.existsSync(full) || !fs.statSync(full).isFile()) return res.writeHead(404).end('not here');
    res.writeHead(200).end(fs.readFileSync(full));
  });
  const port = await listening(server);
  t.after(() => {
    server.closeAllConnections();
    server.close();
  });
  return `http://127.0.0.1:${port}`;
}

module.exports = { ftpServer, webServer, makeCertificate };

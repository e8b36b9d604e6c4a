'use strict';
// A small FTP client for the web server test: the control connection (plain,
// or upgraded with AUTH TLS), and passive data connections to store a file.
// Every wait is bounded; every failure is an Error with a `code`.

const net = require('node:net');
const tls = require('node:tls');

function timeoutError(what, ms) {
  const err = new Error(`no ${what} within ${Math.round(ms / 1000)} s`);
  err.code = 'ETIMEDOUT';
  return err;
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(timeoutError(what, ms)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// Resolves once `socket` is connected (or, for TLS, its handshake is done).
function connected(socket, event, ms, what) {
  return withTimeout(new Promise((resolve, reject) => {
    socket.once(event, resolve);
    socket.once('error', reject);
  }), ms, what);
}

// Reads FTP replies ("220 text", multi-line "220-…" up to "220 …") from a
// socket. Returns next(): a promise of the next reply, and detach().
function replyReader(socket) {
  let buffer = '';
  const waiters = [];
  const replies = [];
  let ended = null;
  let open = null; // a multi-line reply "220-…" waiting for its "220 …" line
  function settle() {
    while (waiters.length && (replies.length || ended)) {
      const w = waiters.shift();
      if (replies.length) w.resolve(replies.shift());
      else w.reject(ended);
    }
  }
  function onData(chunk) {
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
    // A server that never ends its line must not grow this without bound.
    if (buffer.length > 8192) buffer = buffer.slice(-8192);
    settle();
  }
  function onError(err) {
    ended = err;
    settle();
  }
  function onClose() {
    if (!ended) {
      ended = new Error('the connection closed');
      ended.code = 'ECONNRESET';
    }
    settle();
  }
  socket.on('data', onData);
  socket.on('error', onError);
  socket.on('close', onClose);
  return {
    next: () => new Promise((resolve, reject) => {
      waiters.push({ resolve, reject });
      settle();
    }),
    detach() {
      socket.off('data', onData);
      socket.off('error', onError);
      socket.off('close', onClose);
    },
  };
}

class FtpControl {
  // tlsOptions: extra options of tls.connect (a test's own authority).
  constructor({ host, port, timeoutMs, tlsOptions = {} }) {
    this.host = host;
    this.port = port;
    this.timeoutMs = timeoutMs;
    this.tlsOptions = tlsOptions;
    this.socket = null;
    this.reader = null;
    this.secure = false;
  }

  // Resolves to the greeting reply.
  async connect() {
    this.socket = net.connect({ host: this.host, port: this.port });
    this.socket.setNoDelay(true);
    this.reader = replyReader(this.socket);
    await connected(this.socket, 'connect', this.timeoutMs, 'connection');
    return this.reply('greeting');
  }

  reply(what) {
    return withTimeout(this.reader.next(), this.timeoutMs, what);
  }

  // Sends one command and resolves to its reply.
  command(line) {
    this.socket.write(`${line}\r\n`);
    return this.reply(`answer to ${line.split(' ')[0]}`);
  }

  tlsOptionsFor(socket) {
    return {
      socket,
      // The name the certificate is checked against (without it, "localhost").
      host: this.host,
      // Only a name, never an address, goes in the handshake's server name.
      servername: net.isIP(this.host) ? undefined : this.host,
      rejectUnauthorized: true,
      ...this.tlsOptions,
    };
  }

  // After a 234 to AUTH TLS: the rest of the conversation goes over TLS.
  async upgrade() {
    this.reader.detach();
    const secured = tls.connect(this.tlsOptionsFor(this.socket));
    this.socket = secured;
    this.reader = replyReader(secured);
    await connected(secured, 'secureConnect', this.timeoutMs, 'secure connection');
    this.secure = true;
  }

  // Opens a passive data connection: EPSV, else PASV. Only the control
  // connection's own host is ever connected to, whatever address a PASV
  // reply names (it may be a private one behind NAT, or someone else's).
  async openData() {
    let port;
    const epsv = await this.command('EPSV');
    const extended = /\(([^\d])\1\1(\d{1,5})\1\)/.exec(epsv.text);
    if (epsv.code === 229 && extended) {
      port = Number(extended[2]);
    } else {
      const pasv = await this.command('PASV');
      const numbers = /(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3})/.exec(pasv.text);
      if (pasv.code !== 227 || !numbers) {
        const err = new Error(`passive mode refused (${pasv.code} ${pasv.text})`);
        err.reply = pasv;
        throw err;
      }
      port = Number(numbers[5]) * 256 + Number(numbers[6]);
    }
    const plain = net.connect({ host: this.socket.remoteAddress || this.host, port });
    plain.on('error', () => {});
    await connected(plain, 'connect', this.timeoutMs, 'data connection');
    return plain;
  }

  // Stores `bytes` as `name` in the current folder. Resolves to the final reply.
  async store(name, bytes) {
    await this.command('TYPE I');
    const data = await this.openData();
    const started = await this.command(`STOR ${name}`);
    if (started.code !== 150 && started.code !== 125) {
      data.destroy();
      return started;
    }
    // The data connection goes secure only once the server knows what it is for.
    let channel = data;
    if (this.secure) {
      channel = tls.connect({ ...this.tlsOptionsFor(data), session: this.socket.getSession() });
      channel.on('error', () => {});
      await connected(channel, 'secureConnect', this.timeoutMs, 'secure data connection');
    }
    await new Promise((resolve) => channel.end(bytes, resolve));
    return this.reply('answer to the stored file');
  }

  close() {
    if (!this.socket) return;
    if (!this.socket.destroyed) this.socket.end('QUIT\r\n');
    this.socket.destroy();
  }
}

module.exports = { FtpControl };

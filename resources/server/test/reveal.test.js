'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { revealFolder } = require('../lib/reveal');
const { tempDir } = require('./helpers');

const PYTHON = '/usr/bin/python3';

function haveMockBus() {
  try {
    execFileSync('dbus-daemon', ['--version'], { stdio: 'ignore' });
    execFileSync(PYTHON, ['-c', 'import dbusmock'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A private session bus with a mocked FileManager1 service that logs its calls.
async function mockFileManager(t) {
  const dir = tempDir(t, 'tl-bus-');
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => daemon.kill());
  const address = await new Promise((resolve) => daemon.stdout.once('data', (d) => resolve(String(d).trim())));
  const env = { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: address };
  const logFile = path.join(dir, 'calls.log');
  const mock = spawn(PYTHON, ['-m', 'dbusmock', '-l', logFile, 'org.freedesktop.FileManager1', '/org/freedesktop/FileManager1', 'org.freedesktop.FileManager1'], { env, stdio: 'ignore' });
  t.after(() => mock.kill());
  const addMethod = ['call', '--session', '--dest', 'org.freedesktop.FileManager1', '--object-path', '/org/freedesktop/FileManager1',
    '--method', 'org.freedesktop.DBus.Mock.AddMethod', 'org.freedesktop.FileManager1', 'ShowItems', 'ass', "''", "''"];
  for (let i = 0; ; i++) {
    try {
      execFileSync('gdbus', addMethod, { env, stdio: 'ignore' });
      break;
    } catch (err) {
      if (i > 100) throw err;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return { env, calls: () => fs.readFileSync(logFile, 'utf8') };
}

test('the originals folder is shown through the file manager service of the session bus', { skip: !haveMockBus() && 'needs dbus-daemon and python3-dbusmock' }, async (t) => {
  const bus = await mockFileManager(t);
  const folder = path.join(tempDir(t), "Bob's \\ films", 'Telvane Originals');
  fs.mkdirSync(folder, { recursive: true });
  assert.equal(await revealFolder(folder, { env: bus.env }), 'file manager');
  const calls = bus.calls();
  assert.match(calls, /ShowItems/);
  assert.ok(calls.includes(pathToFileURL(folder).href), calls);
});

test('without a file manager service the folder is opened instead', async (t) => {
  const bin = tempDir(t, 'tl-bin-');
  const record = path.join(bin, 'opened');
  fs.writeFileSync(path.join(bin, 'gio'), `#!/bin/sh\necho "$@" > '${record}'\n`, { mode: 0o755 });
  fs.symlinkSync(execFileSync('sh', ['-c', 'command -v gdbus']).toString().trim(), path.join(bin, 'gdbus'));
  const env = { PATH: bin, DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(bin, 'no-bus')}` };
  const folder = path.join(bin, 'Telvane Originals');
  assert.equal(await revealFolder(folder, { env }), 'opened');
  assert.equal(fs.readFileSync(record, 'utf8').trim(), `open ${pathToFileURL(folder).href}`);
  fs.rmSync(path.join(bin, 'gio'));
  assert.equal(await revealFolder(folder, { env }), 'failed');
});

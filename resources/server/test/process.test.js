'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const http = require('node:http');
const { tempDir, makeTree, makeDataDir, request, spawnServer, untilReady } = require('./helpers');

test('the server starts, says where, serves, and ends cleanly on SIGTERM', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'abc' });
  const cwd = makeDataDir(t, root);
  const server = spawnServer(t, { cwd, env: { PORT: '0', NEXTAUTH_URL: 'http://den.local:3000' } });
  const [line, port] = await server.ready;
  assert.match(line, /listening on port \d+/);
  assert.match(server.output(), /http:\/\/den\.local:3000/);
  const base = `http://127.0.0.1:${port}`;
  await untilReady(base);
  assert.equal((await request(base, '/api/library')).json().videos[0].path, 'News/a.mp4');
  assert.equal((await request(`http://[::1]:${port}`, '/api/source')).status, 200, 'IPv6 too');

  // An idle keep-alive connection must not hold the process up.
  const agent = new http.Agent({ keepAlive: true });
  await new Promise((resolve) => http.get(`${base}/api/source`, { agent }, (res) => res.resume().on('end', resolve)));
  const asked = Date.now();
  server.child.kill('SIGTERM');
  const { code, signal, output } = await server.exited;
  agent.destroy();
  assert.deepEqual([code, signal], [0, null]);
  assert.ok(Date.now() - asked < 1500, `took ${Date.now() - asked} ms`);
  assert.doesNotMatch(output, /error/i, 'a clean run prints no line the app would take for a failure reason');
});

test('a taken port ends with the EADDRINUSE line and exit code 1', async (t) => {
  const blocker = net.createServer();
  await new Promise((resolve) => blocker.listen(0, resolve)); // all interfaces, like the server
  t.after(() => blocker.close());
  const port = blocker.address().port;
  const server = spawnServer(t, { cwd: makeDataDir(t, undefined), env: { PORT: String(port) }, waitFor: /^.*EADDRINUSE.*$/m });
  const [line] = await server.ready;
  const { code } = await server.exited;
  assert.equal(code, 1);
  assert.ok(line.trimEnd().endsWith(`:${port}`), line);
  // The app takes the last ":"-separated piece of that line as the busy port.
  assert.equal(line.split(':').filter(Boolean).pop().trim(), String(port));
  assert.match(line, /^Error: listen EADDRINUSE: address already in use /);
});
